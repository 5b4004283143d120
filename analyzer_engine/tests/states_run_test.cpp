// Whole runs through the real run-start, scheduling, sequence-end and abort
// states against the simulated instrument: the remote start at each of its
// three points and what releases it, the end-of-sequence signal and the
// run-started marker, the automatic repetition of a sequence, and an abort
// from a replicate.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "analyzer_engine/tests/board_test_support.h"
#include "analyzer_engine/tests/states_run_support.h"
#include "local_records/settings/device_ini_configs.h"
#include "platform/os/host_path.h"

namespace engine_test {
namespace {

using scripted::Script;

constexpr std::uint16_t kRelayInput1 = 0x04;
constexpr UINT kWaitingForRemoteStartText = 1928;

bool RunStartedMarkerExists() {
    const auto path =
        platform::HostPath::Resolve(CTOCDeviceIniConfigs::GetInstance()->GetRunStartedDatabasePath().ToUtf8());
    return path.has_value() && std::filesystem::exists(*path);
}

enum class Release { kInput, kRun, kAbort };

struct RemoteStartCase {
    RelayInputFreq frequency;
    int waitingRow;
    Release release;
};

TEST_F(StatesRunTest, RemoteStartWaitsAtItsPointUntilTheInputRunOrAbortReleasesIt) {
    HangGuard guard(600000);
    UseRealStates({kRowStartUp, kRowWaitToPrepSample, kRowWaitToStartRep, kRowAbortVesselDrain, kRowStandby});
    guard.Watch({&Machine(1), &Machine(2)});
    // Each visit of the real Abort writes one line on the acid chase.
    const std::string abortDrainLine = "Persulfate has been injected in Chamber";
    const RemoteStartCase cases[] = {
        {INPUT_FREQ_ONCE_PER_SEQUENCE, kRowStartUp, Release::kInput},
        {INPUT_FREQ_ONCE_PER_SEQUENCE, kRowStartUp, Release::kRun},
        {INPUT_FREQ_ONCE_PER_SEQUENCE, kRowStartUp, Release::kAbort},
        {INPUT_FREQ_ONCE_PER_SAMPLE, kRowWaitToPrepSample, Release::kInput},
        {INPUT_FREQ_ONCE_PER_SAMPLE, kRowWaitToPrepSample, Release::kRun},
        {INPUT_FREQ_ONCE_PER_SAMPLE, kRowWaitToPrepSample, Release::kAbort},
        {INPUT_FREQ_ONCE_PER_REPLICATE, kRowWaitToStartRep, Release::kInput},
        {INPUT_FREQ_ONCE_PER_REPLICATE, kRowWaitToStartRep, Release::kRun},
        {INPUT_FREQ_ONCE_PER_REPLICATE, kRowWaitToStartRep, Release::kAbort},
    };
    for (const RemoteStartCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "frequency " << c.frequency << " release " << static_cast<int>(c.release));
        m_config.bBuiltInInputInternalRelay1 = TRUE;
        m_config.BuiltInInputInternalRelay1Purpose = RELAY_REMOTE_START;
        m_config.BuiltInInputInternalRelay1InputFreq = c.frequency;
        ApplyConfig();
        LoadNpocRows(1, 1);
        const int bodies = Visits(kRowInjectSampleAndReagents);
        const int ends = Visits(kRowEndOfSequence);
        const int aborts = DebugCount(abortDrainLine);
        StartRun();
        CState1* waiting = Machine(1).GetStateByRow(c.waitingRow);
        ASSERT_TRUE(WaitFor([&] {
            return Machine(1).GetCurrentState() == waiting &&
                   Status().GetDtldStateMessage(SM_FIRST).ToUtf8() == Text(kWaitingForRemoteStartText);
        }, kRunLimitMs));
        EXPECT_EQ(bodies, Visits(kRowInjectSampleAndReagents)) << "nothing ran past the wait";
        CString error;
        switch (c.release) {
        case Release::kInput:
            m_sim->SetRegister(kMainBoard, 0, kRelayInputsAtRest & ~kRelayInput1);
            break;
        case Release::kRun:
            EXPECT_EQ(0, Controller().ResumeStateMachine(_T("alice"), error, CString())) << error.ToUtf8();
            break;
        case Release::kAbort:
            EXPECT_EQ(0, Controller().AbortStateMachine(_T("alice"), error, CString())) << error.ToUtf8();
            break;
        }
        WaitForIdle();
        m_sim->SetRegister(kMainBoard, 0, kRelayInputsAtRest);
        const bool aborted = c.release == Release::kAbort;
        EXPECT_EQ(bodies + (aborted ? 0 : 1), Visits(kRowInjectSampleAndReagents));
        EXPECT_EQ(ends + (aborted ? 0 : 1), Visits(kRowEndOfSequence));
        EXPECT_EQ(aborts + (aborted ? 1 : 0), DebugCount(abortDrainLine));
        ExpectBothIdleAndRunDataCleared();
        EXPECT_FALSE(RunStartedMarkerExists());
    }
}

// Both machines share two rows; one of them ends the sequence. The end of
// the sequence is signalled once on the relay configured for it, and the
// run-started marker lives exactly as long as the run.
TEST_F(StatesRunTest, TheSequenceEndSwitchesItsRelayOnceAndTheMarkerLivesWithTheRun) {
    HangGuard guard(600000);
    UseRealStates({kRowStartUp, kRowWaitToPrepSample, kRowWaitToStartRep, kRowEndOfSequence, kRowStandby});
    guard.Watch({&Machine(1), &Machine(2)});
    m_config.m_bEnableChamber2 = TRUE;
    m_config.bBuiltInOutputInternalRelay1 = TRUE;
    m_config.BuiltInOutputInternalRelay1Purpose = RELAY_END_OF_SEQUENCE;
    m_config.ResetBuiltInAlarmsAfter = static_cast<ResetAlarmsAfter>(4);
    ApplyConfig();
    std::atomic<int> markerMissing{0};
    for (int id = 1; id <= 2; ++id) {
        Script body = ReplicateBody(id);
        body.onRun = [id, &markerMissing](CState1&) {
            markerMissing += RunStartedMarkerExists() ? 0 : 1;
            GiveBackReplicateStages(id);
        };
        States().Set(id, kRowInjectSampleAndReagents, body);
    }
    LoadNpocRows(2, 1);
    ASSERT_FALSE(RunStartedMarkerExists());
    m_sim->ClearTranscript();
    StartRun();
    WaitForIdle();
    EXPECT_EQ(2, Visits(kRowInjectSampleAndReagents));
    EXPECT_EQ(0, markerMissing.load());
    EXPECT_FALSE(RunStartedMarkerExists());
    constexpr int kBuiltInRelay1 = 0x10;
    int switchedOn = 0;
    bool on = false;
    for (const Request& request : DecodeRequests(m_sim->Transcript())) {
        if (request.slave != kMainBoard || request.function != 6 || request.reg != 0) {
            continue;
        }
        const bool now = (request.value & kBuiltInRelay1) != 0;
        switchedOn += now && !on ? 1 : 0;
        on = now;
    }
    EXPECT_EQ(1, switchedOn);
    EXPECT_FALSE(on) << "reset at the end of the sequence";
    ExpectBothIdleAndRunDataCleared();
}

// With the sipper and auto-repeat on, the exhausted sequence starts again
// as a new run; a clean-up run never repeats.
TEST_F(StatesRunTest, ASipperSequenceRepeatsItselfUnlessItIsACleanUpRun) {
    HangGuard guard(600000);
    UseRealStates({kRowWaitToPrepSample, kRowWaitToStartRep, kRowWaitToAutoRepeatSequence, kRowRepeatSequence,
                   kRowStandby});
    guard.Watch({&Machine(1), &Machine(2)});
    States().Chain(1, {kRowStartUp, kRowWaitToPrepSample});
    for (const bool cleanUp : {false, true}) {
        SCOPED_TRACE(cleanUp);
        m_config.bEnableAutoRepeatOfSeq = TRUE;
        ApplyConfig();
        Records().Clear();
        const int ends = Visits(kRowEndOfSequence);
        const int bodiesBefore = Visits(kRowInjectSampleAndReagents);
        std::atomic<int> markerMissing{0};
        for (int id = 1; id <= 2; ++id) {
            Script body = ReplicateBody(id);
            body.onRun = [this, id, cleanUp, bodiesBefore, &markerMissing](CState1&) {
                GiveBackReplicateStages(id);
                RunFlags::cleanUpRun.store(cleanUp);
                if (Visits(kRowInjectSampleAndReagents) - bodiesBefore == 2) {
                    // The repeated pass: its marker, and no further repetition.
                    markerMissing += RunStartedMarkerExists() ? 0 : 1;
                    m_config.bEnableAutoRepeatOfSeq = FALSE;
                    ApplyConfig();
                }
            };
            States().Set(id, kRowInjectSampleAndReagents, body);
        }
        LoadNpocRows(1, 1);
        StartRun();
        WaitForIdle();
        const int passes = cleanUp ? 1 : 2;
        EXPECT_EQ(passes, Visits(kRowInjectSampleAndReagents) - bodiesBefore);
        EXPECT_EQ(ends + 1, Visits(kRowEndOfSequence));
        EXPECT_EQ(passes, Records().CounterCount(3)) << "sequences started";
        CString repeated;
        repeated.Format(CString(Text(2482).c_str()).GetString(), _T("Seq"));
        EXPECT_EQ(!cleanUp, Records().LogHas(repeated.ToUtf8()));
        {
            std::lock_guard held(Records().lock);
            const auto coreAudit = std::make_pair(CTOCHardwareResource::GetCoreUserID().ToUtf8(), 1);
            EXPECT_EQ(!cleanUp, std::find(Records().audits.begin(), Records().audits.end(), coreAudit) !=
                                    Records().audits.end());
        }
        EXPECT_EQ(0, markerMissing.load());
        EXPECT_FALSE(RunStartedMarkerExists());
        EXPECT_FALSE(RunFlags::cleanUpRun.load());
    }
}

// An abort while Wait Seq waits to repeat the sequence ends the run through
// the real Abort: no repetition, both machines idle, the run's data cleared.
TEST_F(StatesRunTest, AnAbortWhileWaitingToRepeatEndsTheRun) {
    HangGuard guard(600000);
    UseRealStates({kRowWaitToPrepSample, kRowWaitToStartRep, kRowWaitToAutoRepeatSequence, kRowRepeatSequence,
                   kRowAbortVesselDrain, kRowStandby});
    guard.Watch({&Machine(1), &Machine(2)});
    States().Chain(1, {kRowStartUp, kRowWaitToPrepSample});
    m_config.bEnableAutoRepeatOfSeq = TRUE;
    m_config.ctspAutoRepeatSeq = CTimeSpanExt(1, 0, 0);
    ApplyConfig();
    LoadNpocRows(1, 1);
    StartRun();
    // The machine that finds the sequence exhausted while its partner is done
    // ends it: either one, as the two machines' steps interleave.
    const auto waitingToRepeat = [&](int id) {
        return Machine(id).GetCurrentState() == Machine(id).GetStateByRow(kRowWaitToAutoRepeatSequence) &&
               Status().GetDtldStateMessage(id == 1 ? SM_FIRST : SM_SECOND).ToUtf8() == Text(1921);
    };
    ASSERT_TRUE(WaitFor([&] { return waitingToRepeat(1) || waitingToRepeat(2); }, kRunLimitMs));
    CString error;
    EXPECT_EQ(0, Controller().AbortStateMachine(_T("alice"), error, CString())) << error.ToUtf8();
    WaitForIdle();
    EXPECT_EQ(1, Visits(kRowInjectSampleAndReagents)) << "no repetition";
    EXPECT_EQ(1, DebugCount("Persulfate has been injected in Chamber")) << "one Abort";
    EXPECT_EQ(1, Records().CounterCount(3)) << "sequences started";
    ExpectBothIdleAndRunDataCleared();
    EXPECT_FALSE(RunStartedMarkerExists());
}

struct AbortFromCase {
    int row;
    // The scripted states that lead to it; the last one hands over to it.
    std::vector<int> before;
};

// An abort while the machine is held at a pause point of the sequence-end,
// repetition, preparation and priming states: the state's visit fails, the
// real Abort runs, and both machines end idle with the stages, slots and
// flags the state's predecessors took cleared.
TEST_F(StatesRunTest, AnAbortFromEachRunStateLeavesBothMachinesIdleAndTheRunsDataCleared) {
    HangGuard guard(600000);
    UseRealStates({kRowEndOfSequence, kRowRepeatSequence, kRowPrepareSample, kRowPrimeSample, kRowAbortVesselDrain,
                   kRowStandby});
    guard.Watch({&Machine(1), &Machine(2)});
    // Repeat Seq primes the syringe, so that the abort falls in its own visit.
    m_config.bPerformSyringePrime = TRUE;
    ApplyConfig();
    const AbortFromCase cases[] = {
        {kRowEndOfSequence, {kRowStartUp, kRowWaitToPrepSample}},
        {kRowRepeatSequence, {kRowStartUp, kRowWaitToAutoRepeatSequence}},
        {kRowPrepareSample, {kRowStartUp, kRowWaitToPrepSample}},
        {kRowPrimeSample, {kRowStartUp, kRowWaitToPrepSample, kRowWaitToStartRep}},
    };
    for (const AbortFromCase& c : cases) {
        SCOPED_TRACE(c.row);
        std::vector<int> chain = c.before;
        chain.push_back(c.row);
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
            Script script;
            script.nextRow = chain[i + 1];
            if (i + 2 == chain.size()) {
                // As a replicate's head does: the stages and a slot taken;
                // then the pause that holds the machine inside the next state.
                script.pausable = false;
                script.onRun = [](CState1&) {
                    CStateMachineController1::WaitAndAcquireLockForPreProcessing(1);
                    CStateMachineController1::WaitAndAcquireLockForCommonResource(1);
                    RunFlags::sharedStepOwners[0].store(1);
                    RunFlags::internalPauseRequest[1].store(true);
                };
            }
            States().Set(1, chain[i], script);
        }
        LoadNpocRows(1, 1);
        const int aborts = DebugCount("Persulfate has been injected in Chamber");
        StartRun();
        CState1* target = Machine(1).GetStateByRow(c.row);
        ASSERT_TRUE(WaitFor([&] { return RunFlags::held[1].load() && Machine(1).GetCurrentState() == target; },
                            kRunLimitMs));
        CString error;
        EXPECT_EQ(0, Controller().AbortStateMachine(_T("alice"), error, CString())) << error.ToUtf8();
        WaitForIdle();
        EXPECT_EQ(aborts + 1, DebugCount("Persulfate has been injected in Chamber")) << "one Abort";
        EXPECT_FALSE(RunFlags::internalPauseRequest[1].load());
        ExpectBothIdleAndRunDataCleared();
        EXPECT_FALSE(RunStartedMarkerExists());
        for (const int row : chain) {
            States().Set(1, row, Script{});
        }
    }
}

struct AbortCase {
    int persulfateMask;
    // The other machine ignores the abort for longer than the grace.
    bool partnerStuck;
    const char* drainLine;
};

// A replicate fails on machine 1 while machine 2 works on the other row:
// the real Abort waits for machine 2 (at most 20 s), drains with an acid
// chase when persulfate is in a chamber, and leaves both machines idle
// with every lock, slot and flag of the run cleared.
TEST_F(StatesRunTest, AnAbortFromAReplicateLeavesBothMachinesIdleAndTheRunsDataCleared) {
    HangGuard guard(600000);
    UseRealStates({kRowWaitToPrepSample, kRowWaitToStartRep, kRowAbortVesselDrain, kRowStandby});
    guard.Watch({&Machine(1), &Machine(2)});
    States().Chain(1, {kRowStartUp, kRowWaitToPrepSample});
    m_config.m_bEnableChamber2 = TRUE;
    ApplyConfig();
    const AbortCase cases[] = {
        {2, false, "Persulfate has been injected in Chamber2 - need to use acid during drain"},
        {0, true, "No Persulfate has been injected in Chamber0 - do not use acid during drain"},
    };
    for (const AbortCase& c : cases) {
        SCOPED_TRACE(c.persulfateMask);
        std::atomic<bool> partnerInBody{false};
        Script partner;
        partner.nextRow = kRowWaitToPrepSample;
        partner.onRun = [&partnerInBody, stuck = c.partnerStuck](CState1&) {
            partnerInBody.store(true);
            if (stuck) {
                // Deaf to the abort for 25 s.
                platform::Clock::Sleep(25000);
            }
        };
        partner.runMs = c.partnerStuck ? 0 : 600000;
        States().Set(2, kRowInjectSampleAndReagents, partner);
        Script failing;
        failing.failAt = scripted::Step::Run;
        failing.failRaisesAbort = true;
        failing.onRun = [&partnerInBody, mask = c.persulfateMask](CState1&) {
            GiveBackReplicateStages(1);
            const DWORD start = platform::Clock::GetTickCount();
            while (!partnerInBody.load() && platform::Clock::GetTickCount() - start < 120000) {
                platform::Clock::Sleep(50);
            }
            CTOCHardwareResource::ms_nPersulfateInjectedChambers.store(mask);
        };
        States().Set(1, kRowInjectSampleAndReagents, failing);
        LoadNpocRows(2, 1);
        StartRun();
        WaitForIdle();
        EXPECT_TRUE(partnerInBody.load());
        EXPECT_TRUE(DebugHas(c.drainLine));
        EXPECT_EQ(c.partnerStuck,
                  DebugHas("ERROR: The Other SM did not go to StandBy state within the grace time of 20 seconds."));
        ExpectBothIdleAndRunDataCleared();
        EXPECT_FALSE(RunStartedMarkerExists());
        CTOCHardwareResource::ms_nPersulfateInjectedChambers.store(0);
    }
}

} // namespace
} // namespace engine_test
