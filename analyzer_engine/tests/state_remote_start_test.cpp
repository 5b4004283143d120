// The remote-start wait: when it is needed, and what ends it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/tests/board_test_support.h"
#include "analyzer_engine/tests/hang_guard.h"
#include "analyzer_engine/tests/scripted_states.h"
#include "analyzer_engine/tests/state_test_support.h"
#include "platform/os/clock.h"

namespace {

using engine_test::BoardTest;
using engine_test::HangGuard;
using engine_test::RunLikeTheRunThread;
using engine_test::StateTestOn;
using scripted::Script;

constexpr std::uint8_t kMainBoard = 0x05;
// Relay input 1 is bit 3 (0x4) of the control register; 0 means triggered.
constexpr std::uint16_t kRelay1High = 0x4;
// Input enabled, purpose remote start (1), once per sample (1) at point 1.
constexpr int kOncePerSample = 1;
constexpr int kRemoteStart = 1;

class RemoteStartTest : public StateTestOn<BoardTest> {
protected:
    void SetUp() override {
        StateTestOn<BoardTest>::SetUp();
        Board();
        m_sim->SetRegister(kMainBoard, 0, kRelay1High);
    }

    // Runs machine 1 through a Wait Spl visit that waits for relay 1 after
    // pausing itself; `release` ends the wait from the test's thread once
    // the machine shows that it waits. The wait's result.
    int RunWaitingVisit(const std::function<void()>& release) {
        HangGuard guard;
        CStateMachine1& machine = *CStateMachineController1::GetInstance()->GetStateMachine(1);
        guard.Watch({&machine});
        machine.SetChamberID(1);
        std::atomic<int> result{-99};
        Script script;
        script.onRun = [&](CState1& state) {
            // A machine run by its controller thread is paused by the internal
            // pause; here the visit pauses itself the same way.
            state.GetStateMachine()->SetRunStatus(SM_PAUSED);
            m_messageBefore = state.GetStateMessage().ToUtf8();
            result.store(state.GetStateMachine()->WaitForRemoteStart(true, kOncePerSample, kOncePerSample,
                                                                      kRemoteStart, 1));
            m_messageAfter = state.GetStateMessage().ToUtf8();
        };
        m_states.Set(1, kRowWaitToPrepSample, script);
        machine.SetCurrentState(machine.GetStateByRow(kRowWaitToPrepSample));
        std::thread run([&] { RunLikeTheRunThread(machine); });
        while (Status().GetDtldStateMessage(SM_FIRST).ToUtf8() != engine_test::Text(1928)) {
            platform::Clock::Sleep(50);
        }
        EXPECT_EQ(engine_test::Text(288), Status().GetStateMsg(SM_FIRST).ToUtf8());
        release();
        run.join();
        guard.Watch({});
        return result.load();
    }

    scripted::ScriptedStates m_states;
    std::string m_messageBefore;
    std::string m_messageAfter;
};

TEST_F(RemoteStartTest, WaitsOnlyForARelaySetUpToStartAtThisPoint) {
    CStateMachine1 machine(SM_FIRST);
    EXPECT_EQ(1, machine.WaitForRemoteStart(false, kOncePerSample, kOncePerSample, kRemoteStart, 1));
    EXPECT_EQ(1, machine.WaitForRemoteStart(true, 2, kOncePerSample, kRemoteStart, 1));
    EXPECT_EQ(1, machine.WaitForRemoteStart(true, kOncePerSample, kOncePerSample, 2, 2));
    EXPECT_EQ(-1, machine.WaitForRemoteStart(true, kOncePerSample, kOncePerSample, kRemoteStart, 3));
    EXPECT_NE(std::string::npos, DebugLog().find("CStateMachine1::WaitForRemoteStart - Do NOT wait for Relay 1"));
}

TEST_F(RemoteStartTest, TheRelayInputEndsTheWaitAndResumesTheRun) {
    const int result = RunWaitingVisit([this] { m_sim->SetRegister(kMainBoard, 0, 0); });
    EXPECT_EQ(0, result);
    EXPECT_EQ(m_messageBefore, m_messageAfter);
    const std::string log = DebugLog();
    EXPECT_NE(std::string::npos, log.find("Wait ends for Relay 1; Cause: Relay got triggered...."));
    EXPECT_NE(std::string::npos, log.find("CStateMachine1::CheckForRemoteStartProc - Proc Ends for Relay 1"));
    EXPECT_EQ("AnalyzerEngine", CStateMachineController1::GetActingUser().ToUtf8());
    EXPECT_EQ(SM_IDLE, CStateMachineController1::GetInstance()->GetStateMachine(1)->GetRunStatus());
}

TEST_F(RemoteStartTest, AnAbortEndsTheWait) {
    const int result = RunWaitingVisit([] { RunFlags::systemAbort.store(true); });
    EXPECT_EQ(0, result);
    EXPECT_NE(std::string::npos, DebugLog().find("Wait ends for Relay 1; Cause: ABORT pressed...."));
    // The visit then fails on the abort and the machine goes through Abort.
    EXPECT_EQ(1, m_states.Visits(1, kRowAbortVesselDrain));
}

} // namespace
