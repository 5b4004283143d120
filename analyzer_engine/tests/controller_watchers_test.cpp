// The rotary cover and solids door watchers against the simulated sampler and
// solids module: opening the device pauses the machines whose state needs it
// with the waiting prompt, closing it puts their own texts back and lets them
// go on, and a check request makes a cover left off count as a new opening.
#include <gtest/gtest.h>

#include <atomic>

#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/run_context/system_polling_handler.h"
#include "analyzer_engine/signal/buffered_signal_handler.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "board_test_support.h"
#include "controller_test_support.h"
#include "sim/instrument/boards/rotary_sampler_board.h"
#include "sim/instrument/boards/solids_module_board.h"

namespace engine_test {
namespace {

using Controller = CStateMachineController1;
using scripted::Script;

// Per machine, the state a run starts in, which needs the device, and the
// one after it, which does not.
int NeedsDeviceRow(int id) {
    return id == 1 ? kRowStartUp : kRowWaitToPrepSample;
}
int AfterRow(int id) {
    return id == 1 ? kRowWaitToPrepSample : kRowPrepareSample;
}

struct Device {
    const char* name;
    SampleIntro intro;
    const char* waitingDetail;
};

class ControllerWatchersTest : public ControllerFixture<BoardTest>,
                               public ::testing::WithParamInterface<Device> {
protected:
    void SetUp() override {
        ControllerFixture<BoardTest>::SetUp();
        Board();
        CRotarySampler::SetLocalModbus(&Bus());
        CSolidsModule::SetLocalModbus(&Bus());
    }

    void TearDown() override {
        // The watchers end once their device is no longer the active one.
        SetActiveDevice(SI_NONE);
        Controller::StopRotaryCoverHandler();
        EXPECT_TRUE(WaitFor([] { return Controller::WaitForWatchersToEnd(0); }));
        ControllerFixture<BoardTest>::TearDown();
        CSolidsModule::Release();
        CSolidsModule::SetLocalModbus(nullptr);
        CRotarySampler::Release();
        CRotarySampler::SetLocalModbus(nullptr);
    }

    static void SetActiveDevice(SampleIntro intro) {
        TOCConfigStruct config;
        config.m_bEnableChamber1 = TRUE;
        config.m_bEnableChamber2 = TRUE;
        config.siActvIntroDevice = intro;
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
    }

    bool Rotary() const { return GetParam().intro == SI_ROTARY_AS; }

    void StartWatcher() {
        SetActiveDevice(GetParam().intro);
        if (Rotary()) {
            Controller::StartRotaryCoverHandler(nullptr);
        } else {
            Controller::StartSolidDoorHandler(nullptr);
        }
    }

    void SetOpen(bool open) {
        if (Rotary()) {
            dynamic_cast<sim::RotarySamplerBoard&>(*m_sim->Simulator().Bank(CRotarySampler::kSlave))
                .SetCoverOff(open);
        } else {
            dynamic_cast<sim::SolidsModuleBoard&>(*m_sim->Simulator().Bank(CSolidsModule::kSlave))
                .SetDoorOpen(open);
        }
    }

    void MarkNeedsDevice(CState1& state) const {
        if (Rotary()) {
            state.SetAutosamplerInUse(true);
        } else {
            state.SetDoorClosedRequired(true);
        }
    }

    // The machine's row that needs the device shows its own texts, marks
    // itself, runs `onRun`, then stays until the watcher has asked for its
    // pause (which lands as the state ends), however late a loaded machine
    // lets the watcher read; the next row runs until abort.
    void ScriptMachine(int id, std::function<void(CState1&)> onRun) {
        Script needs;
        needs.pausable = true;
        needs.onRun = [this, id, onRun](CState1& state) {
            state.SetStateMessage(CString(OwnMessage(id).c_str()), MSG_TYPE_WARNING);
            state.SetDetailedStateMessage(CString(OwnDetail(id).c_str()));
            MarkNeedsDevice(state);
            onRun(state);
            EXPECT_TRUE(WaitFor([id] { return RunFlags::internalPauseRequest[id].load(); }));
        };
        States().Set(id, NeedsDeviceRow(id), needs);
        Script after;
        after.runMs = 600000;
        States().Set(id, AfterRow(id), after);
        States().Chain(id, {NeedsDeviceRow(id), AfterRow(id)});
        // Abort drains for a while, long enough for the other machine's next
        // abort check.
        Script abort;
        abort.onRun = [](CState1&) { platform::Clock::Sleep(3000); };
        States().Set(id, kRowAbortVesselDrain, abort);
    }

    static std::string OwnMessage(int id) { return "Sampling " + std::to_string(id); }
    static std::string OwnDetail(int id) { return "Drawing vial " + std::to_string(id); }

    CState1& NeedsDeviceState(int id) { return *Machine(id).GetStateByRow(NeedsDeviceRow(id)); }

    // Waits until the machine is paused with the prompt put on its state.
    void ExpectWaiting(int id) {
        CState1& state = NeedsDeviceState(id);
        ASSERT_TRUE(WaitFor([this, id, &state] {
            return Machine(id).GetRunStatus() == SM_PAUSED &&
                   state.GetDetailedStateMessage().ToUtf8() != OwnDetail(id);
        }));
        EXPECT_EQ("Waiting...", state.GetStateMessage().ToUtf8()) << id;
        EXPECT_EQ(MSG_TYPE_FLASH_WARNING, state.GetStateMessageType()) << id;
        EXPECT_EQ(GetParam().waitingDetail, state.GetDetailedStateMessage().ToUtf8()) << id;
    }

    void ExpectOwnTexts(int id) {
        CState1& state = NeedsDeviceState(id);
        EXPECT_EQ(OwnMessage(id), state.GetStateMessage().ToUtf8()) << id;
        EXPECT_EQ(MSG_TYPE_WARNING, state.GetStateMessageType()) << id;
        EXPECT_EQ(OwnDetail(id), state.GetDetailedStateMessage().ToUtf8()) << id;
    }

    static bool Blinking() {
        return CTOCHardwareResource::GetStatusStruct()->GetASStatusMessageBlinking() != 0;
    }

    void AbortAndWait() {
        CString error;
        ASSERT_EQ(0, Controller().AbortStateMachine(_T("alice"), error, CString())) << error.ToUtf8();
        ASSERT_TRUE(WaitForRunEnd());
    }
};

TEST_P(ControllerWatchersTest, OpeningWithNoRunOnlyBlinks) {
    HangGuard guard;
    StartWatcher();
    SetOpen(true);
    ASSERT_TRUE(WaitFor([] { return Blinking(); }));
    SetOpen(false);
    ASSERT_TRUE(WaitFor([] { return !Blinking(); }));
    EXPECT_EQ(SM_IDLE, Machine(1).GetRunStatus());
}

// At shut-down the device stays the active one: the poll's stop alone must end
// the watcher before the core releases the bus it reads.
TEST_P(ControllerWatchersTest, ThePollsStopEndsTheWatcherWhileItsDeviceStaysInUse) {
    StartWatcher();
    CSystemPollingHandler::GetInstance()->StopPolling();
    EXPECT_TRUE(Controller::WaitForWatchersToEnd(20000));
    CBufferedSignalHandler::Release();
}

TEST_P(ControllerWatchersTest, OpeningPausesTheMachineAndClosingRestoresItsTexts) {
    HangGuard guard;
    guard.Watch({&Machine(1), &Machine(2)});
    StartWatcher();
    // Opened while the state runs: the watcher's next reading sees it there.
    ScriptMachine(1, [this](CState1&) { SetOpen(true); });
    CString error;
    ASSERT_EQ(0, Controller().StartStateMachine(_T("alice"), error, CString(), false)) << error.ToUtf8();

    ExpectWaiting(1);
    EXPECT_TRUE(Blinking());

    SetOpen(false);
    ASSERT_TRUE(WaitFor([this] {
        return Machine(1).GetRunStatus() == SM_RUNNING &&
               Machine(1).GetCurrentState() == Machine(1).GetStateByRow(AfterRow(1));
    }));
    ExpectOwnTexts(1);
    EXPECT_FALSE(Blinking());
    AbortAndWait();
}

TEST_P(ControllerWatchersTest, BothMachinesArePausedAndBothResumeWithTheirOwnTexts) {
    HangGuard guard;
    guard.Watch({&Machine(1), &Machine(2)});
    StartWatcher();
    std::atomic<bool> secondIn{false};
    ScriptMachine(2, [&secondIn](CState1&) { secondIn = true; });
    ScriptMachine(1, [this, &secondIn](CState1&) {
        CString startError;
        EXPECT_EQ(0, Controller().StartOtherStateMachine(1, startError)) << startError.ToUtf8();
        ASSERT_TRUE(WaitFor([&secondIn] { return secondIn.load(); }));
        SetOpen(true);
    });
    CString error;
    ASSERT_EQ(0, Controller().StartStateMachine(_T("alice"), error, CString(), false)) << error.ToUtf8();

    ExpectWaiting(1);
    ExpectWaiting(2);

    SetOpen(false);
    ASSERT_TRUE(WaitFor([this] {
        return Machine(1).GetRunStatus() == SM_RUNNING && Machine(2).GetRunStatus() == SM_RUNNING;
    }));
    ExpectOwnTexts(1);
    ExpectOwnTexts(2);
    AbortAndWait();
}

INSTANTIATE_TEST_SUITE_P(
    Devices, ControllerWatchersTest,
    ::testing::Values(Device{"RotaryCover", SI_ROTARY_AS, "Waiting for A/s ..."},
                      Device{"SolidsDoor", SI_SOLIDS, "Waiting for sample door to close..."}),
    [](const ::testing::TestParamInfo<Device>& info) { return std::string(info.param.name); });

// The request's promise is a time: its 6 s wait covers two of the watcher's
// 3-s check periods. At the fixture's speed that margin is 60 ms of host time,
// which a loaded machine takes from the watcher thread, so this runs the
// clock at a pace where the margin is over a second.
class RotaryCheckRequestTest : public ControllerWatchersTest {
protected:
    static constexpr double kRequestTimeScale = 2.0;

    void SetUp() override {
        ControllerWatchersTest::SetUp();
        platform::Clock::SetScaleForTesting(kRequestTimeScale);
    }
};

TEST_P(RotaryCheckRequestTest, ACoverLeftOffPausesAMachineWithinTheCheckRequest) {
    HangGuard guard(30000);
    guard.Watch({&Machine(1), &Machine(2)});
    SetOpen(true);
    StartWatcher();
    // The opening is seen while nothing needs the autosampler.
    ASSERT_TRUE(WaitFor([] { return Blinking(); }));
    std::atomic<bool> requestedInTime{false};
    std::atomic<DWORD> waited{0};
    ScriptMachine(1, [&requestedInTime, &waited](CState1&) {
        const DWORD start = platform::Clock::GetTickCount();
        Controller::EnsureRotaryASStatusIsChecked();
        waited = platform::Clock::GetTickCount() - start;
        requestedInTime = RunFlags::internalPauseRequest[1].load();
    });
    CString error;
    ASSERT_EQ(0, Controller().StartStateMachine(_T("alice"), error, CString(), false)) << error.ToUtf8();

    ASSERT_TRUE(WaitFor([this] { return Machine(1).GetRunStatus() == SM_PAUSED; }));
    EXPECT_TRUE(requestedInTime.load()) << "the pause was asked for before the request's wait ended";
    EXPECT_GE(waited.load(), 6000u);
    ExpectWaiting(1);
    SetOpen(false);
    ASSERT_TRUE(WaitFor([this] { return Machine(1).GetRunStatus() == SM_RUNNING; }));
    AbortAndWait();
}

INSTANTIATE_TEST_SUITE_P(Rotary, RotaryCheckRequestTest,
                         ::testing::Values(Device{"RotaryCover", SI_ROTARY_AS, "Waiting for A/s ..."}),
                         [](const ::testing::TestParamInfo<Device>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace engine_test
