// The CRDS states and the Detect states' CRDS threads on the simulated
// solids module, Solids-EFC and CRDS analyser: a sniff sets the run's split
// only from data, the pulse sends that split first, Pulse Response drains
// only where it started a drain and frees the stage locks, and the valve
// operation opens output 6 for the peak and never after an abort.
#include <algorithm>
#include <string>
#include <vector>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/signal/toc_raw_signal_data_handler.h"
#include "analyzer_engine/states/crds_measurement.h"
#include "analyzer_engine/states/crds_threads.h"
#include "analyzer_engine/states/state_thread.h"
#include "analyzer_engine/testing/condition_wait.h"
#include "analyzer_engine/tests/macros_solids_test_support.h"
#include "analyzer_engine/tests/states_machine_support.h"
#include "shared_types/records/detection_settings.h"

namespace engine_test {
namespace {

using engine_harness::WaitFor;

// Outputs are numbered from one, so output 6 is bit 5 of the output word: 1 << 5 = 0x20.
constexpr int kOutput6 = 0x20;

class StatesCrdsTest : public MachineStatesTestOn<SolidsMacroTest> {
protected:
    // Platform time a CRDS thread may take to get somewhere.
    static constexpr DWORD kWaitMs = 120000;

    // The base SetUp runs first, since the settings below overwrite what it prepared. Apply comes
    // last, after the method and row are filled in; tests that change either one later call Apply
    // again before they run a state.
    void SetUp() override {
        MachineStatesTestOn<SolidsMacroTest>::SetUp();
        // Short times keep a visit to a few seconds: 5 s of sniffing, 2 s of pulse and no baseline
        // delay.
        Ringdown().ctsSniffDetectTime = CTimeSpanExt(0, 0, 5);
        Ringdown().ctsPulseDetectTime = CTimeSpanExt(0, 0, 2);
        Ringdown().ctsBaselineReturnDelay = CTimeSpanExt(0, 0, 0);
        Ringdown().bUseFirstSniffForAll = TRUE;
        Settings().PULSE_MAX_TIMEOUT = 20000;
        m_method.strName = _T("Crds");
        m_method.ctspDrainTm = CTimeSpanExt(0, 0, 2);
        m_row.usReps = 1;
        m_row.strPrimaryMthNm = m_method.strName;
        // Mode 47, replicate 1 of 1, so the current replicate is also the last one; the 1 agrees
        // with usReps above.
        Apply(47, 1, 1);
    }

    // The run flags are shared by all tests in the process. A split left behind would let the next
    // test skip its sniff, so both the flag and the value go back to their unset state.
    void TearDown() override {
        RunFlags::sniffSplitAvailable.store(false);
        RunFlags::sniffSplitFraction.store(0.0f);
        MachineStatesTestOn<SolidsMacroTest>::TearDown();
    }

    // Split setpoints written to the Solids-EFC, in hundredths of a percent: 500 is 5 %, 6500 is
    // 65 % and 10000 is 100 %.
    std::vector<int> SplitWrites() const { return Writes(kEfc, CRingdownDevice::kSplitSetpointRegister); }
    // Each value is a whole output word rather than a single output, so callers mask out the bit
    // they want.
    std::vector<int> OutputWrites() const { return Writes(kModule, CSolidsModule::kOutputRegister); }

    // How often the debug log holds `line`.
    std::size_t CountOf(const std::string& line) const {
        const std::string log = DebugLog();
        std::size_t count = 0;
        // Searching on from at + 1 steps past the match just counted; starting from at again would
        // find the same one forever.
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
            ++count;
        }
        return count;
    }

    // The count covers the whole debug log, including earlier visits, so a test takes it before a
    // visit and compares the difference afterwards.
    std::size_t DrainsEnded() const {
        return CountOf("ChamberDrain for Chamber Drain in CRDS Pulse Response State. END");
    }
};

// Only the choice of successor is checked; no state is run. Each row's successor is the next row's
// start, so together they form one chain from the sniff to the replicate calculation.
TEST_F(StatesCrdsTest, TheCrdsStatesFollowEachOtherToTheReplicateCalculation) {
    const int rows[][2] = {{kRowCRDSSniff, kRowCRDSBaselineReturn},
                           {kRowCRDSBaselineReturn, kRowCRDSPulse},
                           {kRowCRDSPulse, kRowCRDSPulseResponse},
                           {kRowCRDSPulseResponse, kRowCalculateData}};
    for (const auto& [row, next] : rows) {
        SCOPED_TRACE(row);
        EXPECT_EQ(next, RowOf(State(row).GetNextState()));
    }
}

// The case without data has to come first: it expects the flag to be unset, and the case with data
// leaves it set.
TEST_F(StatesCrdsTest, ASniffWithDataSetsTheRunsSplitAndOneWithoutLeavesItUnset) {
    struct Case {
        const char* name;
        bool data;
    };
    for (const Case& c : {Case{"no data", false}, Case{"data", true}}) {
        SCOPED_TRACE(c.name);
        // Non-numeric answers stand for an analyser that replies but gives no usable
        // concentration.
        Analyser().SetFaults({.nonNumeric = !c.data});
        m_sim->ClearTranscript();
        // The visit returns 0 in both cases, so a sniff without data does not fail the run; only
        // the split flag tells the two apart.
        EXPECT_EQ(0, PrepareAndRun(kRowCRDSSniff));
        EXPECT_EQ(c.data, RunFlags::sniffSplitAvailable.load());
        EXPECT_EQ(!c.data, crds_measurement::SniffNeeded())
            << "the next sample sniffs again only without a split";
        // The sniff starts from the initial 5 %; 400 ppmv toward 5000 gives 65 %.
        EXPECT_EQ(c.data ? (std::vector<int>{500, 6500}) : (std::vector<int>{500}), SplitWrites());
        // Without data the stored fraction has no meaning and is not checked. The exact comparison
        // works because 65 has an exact float representation.
        if (c.data) {
            EXPECT_EQ(65.0f, RunFlags::sniffSplitFraction.load());
        }
    }
}

// The flags are set by hand instead of by a sniff, so each case controls exactly what the pulse
// finds. With the flag unset no setpoint is written at all, and the pulse still triggers.
TEST_F(StatesCrdsTest, APulseSendsTheRunsSplitFirstAndTellsTheMacroAboutAFullSplit) {
    struct Case {
        const char* name;
        bool available;
        float split;
        std::vector<int> splitWrites;
        bool vsoOff;
    };
    const Case cases[] = {{"no split yet", false, 0.0f, {}, false},
                          {"65 %", true, 65.0f, {6500}, false},
                          {"100 %", true, 100.0f, {10000}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFlags::sniffSplitAvailable.store(c.available);
        RunFlags::sniffSplitFraction.store(c.split);
        // The transcript must be emptied for each case, because the split and valve checks below
        // compare complete lists and exact counts.
        m_sim->ClearTranscript();
        EXPECT_EQ(0, PrepareAndRun(kRowCRDSPulse));
        EXPECT_EQ(c.splitWrites, SplitWrites());
        // V0 on, VSO on, V0 off; at 100 % the VSO goes off before the trigger.
        EXPECT_EQ(c.vsoOff ? 4u : 3u, Writes(kEfc, CRingdownDevice::kValveRegister).size());
        EXPECT_GE(CommandsNamed("_Pulse_Trigger_ON"), 1u);
    }
}

// The sample type is changed before Apply, and each case runs with the pre-processing lock already
// held, so the release can be observed. The case without liquid must free the locks too, although
// it drains nothing.
TEST_F(StatesCrdsTest, PulseResponseDrainsWhereItStartedADrainAndFreesTheStageLocks) {
    struct Case {
        const char* name;
        int mode;
        SmplType sampleType;
        bool drains;
    };
    const Case cases[] = {{"wet, acid chase", 47, SMPL_TYPE_SAMPLE, true},
                          {"wet reagent blank", 48, SMPL_TYPE_REAGENT_BLANK, true},
                          {"solids without liquid", 44, SMPL_TYPE_SAMPLE, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_row.smplType = c.sampleType;
        Apply(c.mode, 1, 1);
        CStateMachineController1::AcquireLockForPreProcessing(SM_FIRST);
        // The lock holds the number of the owning machine, 1 here, and 0 when free. Without this
        // check the zeros expected after the visit could come from a lock that was never taken.
        ASSERT_EQ(1, RunFlags::stageLocks[RunFlags::kPreProcessing].load());
        const std::size_t drains = DrainsEnded();
        EXPECT_EQ(0, PrepareAndRun(kRowCRDSPulseResponse));
        EXPECT_EQ(0, state_thread::Running()) << "no drain thread outlives the visit";
        // A draining case adds exactly one end line to the log, so a second drain would fail as
        // surely as a missing one.
        EXPECT_EQ(drains + (c.drains ? 1 : 0), DrainsEnded());
        for (const auto& lock : RunFlags::stageLocks) {
            EXPECT_EQ(0, lock.load());
        }
        // Leaving the state is a separate step from running it, and the publication flags are
        // checked only after this transition.
        ASSERT_EQ(0, State(kRowCRDSPulseResponse).GoToNextState());
        EXPECT_TRUE(RunFlags::publicationPending.load());
        EXPECT_EQ(1, RunFlags::lastPublisher.load());
        EXPECT_FALSE(State(kRowCRDSPulseResponse).GetAbortCheck());
        EXPECT_EQ(kRowCalculateData, RowOf(m_machine->GetCurrentState()));
    }
}

TEST_F(StatesCrdsTest, TheDetectionsCrdsProcessSniffsWhenNeededAndThenPulses) {
    struct Case {
        const char* name;
        bool splitAvailable;
        std::vector<int> splitWrites;
    };
    // Without a split the sniff writes its initial 500 and then its result 6500, and the pulse
    // sends 6500 once more. With a split only the pulse's own 6500 remains.
    const Case cases[] = {{"first CRDS sample", false, {500, 6500, 6500}},
                          {"split of an earlier sniff", true, {6500}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFlags::sniffSplitAvailable.store(c.splitAvailable);
        // The fraction is 65 in both cases. In the first one the flag is unset, so the value must
        // be ignored and the sniff must still start from 500.
        RunFlags::sniffSplitFraction.store(65.0f);
        m_sim->ClearTranscript();
        const std::size_t readings = CommandsNamed("_Meas_GetConcEx");
        const std::size_t triggers = CommandsNamed("_Pulse_Trigger_ON");
        CState1& detect = State(kRowDetectTC);
        {
            // The inner block destroys the thread object before the checks, so nothing it started
            // can still be changing the state or the transcript.
            CCRDSThreads threads;
            threads.StartProcess(detect, "TC");
            ASSERT_TRUE(WaitFor([&] { return threads.AwaitProcess(); }, kWaitMs));
            threads.Join();
        }
        // Concentration readings grow only when a sniff took place, whereas each case must add
        // exactly one pulse trigger.
        EXPECT_EQ(!c.splitAvailable, CommandsNamed("_Meas_GetConcEx") > readings);
        EXPECT_EQ(triggers + 1, CommandsNamed("_Pulse_Trigger_ON"));
        EXPECT_EQ(c.splitWrites, SplitWrites());
        EXPECT_TRUE(RunFlags::sniffSplitAvailable.load());
        // The message combines the "TC" passed to StartProcess with the last step, which shows
        // that the pulse came after any sniff.
        EXPECT_EQ("TC Detect/CRDS Pulse", detect.GetStateMessage().ToUtf8());
        EXPECT_EQ(0, state_thread::Running());
    }
}

// At the last replicate of a solids CRDS mode Detect TC and Detect TOC wait
// for their CRDS process, and their time bookkeeping takes the longer of the
// detection and the CRDS time: a process done long before its time gives
// the rest back to the state's estimate. Here the split of an earlier sample
// spares the sniff while the first sniff is not yet counted, so the wait is
// timed by the sniff's minute and the process is only the pulse's 2 s.
// Detect TC keeps the books with a timed detection too, Detect TOC only with
// signal processing.
TEST_F(StatesCrdsTest, TheDetectionGivesTheEstimateBackWhatTheCrdsTimeLeftUnused) {
    HangGuard guard(240000);
    constexpr DWORD kCrdsMs = 60000;
    struct Case {
        int row;
        int mode;
        bool onTheFly;
    };
    for (const Case& c : {Case{kRowDetectTC, 44, false}, Case{kRowDetectTOC, 45, true}}) {
        SCOPED_TRACE(c.row);
        Settings().UseOnTheFlyPeakDetection = c.onTheFly;
        Ringdown().ctsSniffDetectTime = CTimeSpanExt(0, 1, 0);
        RunFlags::sniffSplitAvailable.store(true);
        RunFlags::sniffSplitFraction.store(65.0f);
        RunFlags::firstSniffTaken.store(false);
        // One second of detection is far below the CRDS minute, so the CRDS time is the longer of
        // the two and decides the bookkeeping.
        m_method.ctspMaxSolidsDetectTm = CTimeSpanExt(0, 0, 1);
        Apply(c.mode, 1, 1);
        CState1& detect = State(c.row);
        // The extra time is read back after the visit, so it has to start at zero to reflect this
        // visit alone.
        detect.SetExtraTime(0);
        const std::size_t ended = CountOf("[INFORMATION] Ringdown thread signalled end of Operation");
        const DWORD start = platform::Clock::GetTickCount();
        EXPECT_EQ(0, PrepareAndRun(c.row));
        const DWORD visit = platform::Clock::GetTickCount() - start;
        // This must be fatal: the lower bound below subtracts visit from kCrdsMs in unsigned
        // arithmetic, which would wrap if the visit took longer.
        ASSERT_LT(visit, kCrdsMs) << "the process should end well before its time";
        EXPECT_EQ(ended + 1, CountOf("[INFORMATION] Ringdown thread signalled end of Operation"));
        EXPECT_EQ(0, state_thread::Running());
        // Time given back is booked as negative extra time, so the sign is turned to compare it as
        // a positive amount.
        const int givenBack = -detect.GetExtraTime();
        // The process cannot last longer than the visit around it, so at least the minute less the
        // visit is returned. For a visit of 5000 ms that allows 55000 to 60000 ms.
        EXPECT_GE(givenBack, static_cast<int>(kCrdsMs - visit));
        EXPECT_LE(givenBack, static_cast<int>(kCrdsMs));
    }
}

class CrdsValveOperationTest : public StatesCrdsTest {
protected:
    void SetUp() override {
        StatesCrdsTest::SetUp();
        CTOCCnfgPeakSettings peak;
        peak.Initialize();
        peak.nPeakMaxWindowStart = 2;
        CString error;
        // A fatal failure in SetUp keeps the test body from running, so no valve test goes ahead
        // without its peak window.
        ASSERT_EQ(0, CUnnamedActiveConfigHandler::GetInstance()->UpdateUnnamedConfigStruct(
                         &peak, UCT_CnfgPeakSettings, error));
        m_sim->ClearTranscript();
    }

    void TearDown() override {
        // The handler holds the peak end event that a test may have set; releasing it keeps that
        // signal out of the next test.
        CTOCRawSignalDataHandler::Release();
        StatesCrdsTest::TearDown();
    }

    // True once any write since the last clearing had the bit set, even if the output was closed
    // again afterwards. Output6Now looks at the last write only, and takes no write at all as
    // shut.
    bool Output6Opened() const {
        const std::vector<int> writes = OutputWrites();
        return std::any_of(writes.begin(), writes.end(), [](int v) { return (v & kOutput6) != 0; });
    }
    // Output 6 as last written.
    int Output6Now() const {
        const std::vector<int> writes = OutputWrites();
        return writes.empty() ? 0 : writes.back() & kOutput6;
    }
};

TEST_F(CrdsValveOperationTest, Output6OpensAfterTheWindowStartAndClosesAtThePeakEnd) {
    CCRDSThreads threads;
    threads.StartValveOperation(600000);
    ASSERT_TRUE(WaitFor([&] { return Output6Opened(); }, kWaitMs));
    EXPECT_NE(0, Output6Now());
    // Signal processing finds the end of the CRDS peak.
    EXPECT_TRUE(WaitFor(
        [&] {
            // The event is set on every poll, so the signal is not lost if the valve thread starts
            // waiting for it only after the first one.
            CTOCRawSignalDataHandler::GetInstance()->m_eventCRDSPeakEnd.Set();
            return Output6Now() == 0;
        },
        kWaitMs));
    // Join comes after the closing was seen, because joining also ends the operation and closes
    // the output; done earlier, it would hide whether the peak end had any effect.
    threads.Join();
    EXPECT_EQ(0, state_thread::Running());
}

TEST_F(CrdsValveOperationTest, TheOutputStaysShutWhenTheDetectionEndsOrAbortsBeforeTheWindow) {
    for (const bool abort : {false, true}) {
        SCOPED_TRACE(abort ? "abort" : "detection left");
        m_sim->ClearTranscript();
        CCRDSThreads threads;
        threads.StartValveOperation(600000);
        if (abort) {
            RunFlags::systemAbort.store(true);
        }
        // The thread must be joined while the abort is still set; clearing the flag first could
        // let the thread miss it.
        threads.Join();
        RunFlags::systemAbort.store(false);
        EXPECT_FALSE(Output6Opened());
        EXPECT_EQ(0, state_thread::Running());
    }
}

TEST_F(CrdsValveOperationTest, ADetectionLeftWhileThePeakIsAwaitedClosesTheOutput) {
    CCRDSThreads threads;
    threads.StartValveOperation(600000);
    // Seeing the output open proves that the window start has passed. No peak end is ever
    // signalled here, so the closing can only come from Join.
    ASSERT_TRUE(WaitFor([&] { return Output6Opened(); }, kWaitMs));
    threads.Join();
    EXPECT_EQ(0, Output6Now());
    EXPECT_EQ(0, state_thread::Running());
}

} // namespace
} // namespace engine_test
