// Both machines failing at the same moment, over many runs with varied
// timing: exactly one of them goes through Abort, the other shows Standby,
// and both threads end.
#include <gtest/gtest.h>

#include <atomic>
#include <random>

#include "analyzer_engine/state_machine/state_catalogue.h"
#include "controller_test_support.h"

namespace engine_test {
namespace {

using scripted::Script;
using scripted::Step;

class ControllerAbortTest : public ControllerTest {};

TEST_F(ControllerAbortTest, WhenBothMachinesFailAtOnceExactlyOneRunsAbort) {
    constexpr int kRuns = 40;
    HangGuard guard(60000);
    guard.Watch({&Machine(1), &Machine(2)});
    std::mt19937 random(12345);
    std::atomic<int> arrived{0};
    std::atomic<int> jitter1{0};
    std::atomic<int> jitter2{0};
    // Both machines meet in Wait Spl, then fail their Run after a small
    // delay of their own.
    const auto meet = [&arrived](std::atomic<int>& jitter) {
        ++arrived;
        const DWORD start = platform::Clock::GetTickCount();
        while (arrived.load() < 2 && platform::Clock::GetTickCount() - start < 20000) {
            platform::Clock::Sleep(1);
        }
        if (jitter.load() > 0) {
            platform::Clock::Sleep(jitter.load());
        }
    };
    Script startUp;
    startUp.runMs = 1000;
    States().Set(1, kRowStartUp, startUp);
    Script first;
    first.failAt = Step::Run;
    first.onRun = [this, &meet, &jitter1](CState1&) {
        CString error;
        EXPECT_EQ(0, Controller().StartOtherStateMachine(1, error)) << error.ToUtf8();
        meet(jitter1);
    };
    States().Set(1, kRowWaitToPrepSample, first);
    States().Chain(1, {kRowStartUp, kRowWaitToPrepSample});
    Script second;
    second.failAt = Step::Run;
    second.onRun = [&meet, &jitter2](CState1&) { meet(jitter2); };
    States().Set(2, kRowWaitToPrepSample, second);

    int aborts = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        arrived.store(0);
        jitter1.store(static_cast<int>(random() % 3) * 20);
        jitter2.store(static_cast<int>(random() % 3) * 20);
        CString error;
        ASSERT_EQ(0, Controller().StartStateMachine(_T("alice"), error, CString(), false)) << error.ToUtf8();
        ASSERT_TRUE(WaitForRunEnd());
        const int abortsNow =
            States().Visits(1, kRowAbortVesselDrain) + States().Visits(2, kRowAbortVesselDrain);
        ASSERT_EQ(aborts + 1, abortsNow) << "exactly one machine ran Abort";
        aborts = abortsNow;
        for (int id = 1; id <= 2; ++id) {
            EXPECT_EQ(SM_IDLE, Machine(id).GetRunStatus());
            ASSERT_NE(nullptr, Machine(id).GetCurrentState());
            EXPECT_EQ(state_id::kStandby, Machine(id).GetCurrentState()->GetStateID());
        }
        // The Standby state gives the run activity back in the device.
        CCoreInterface::ResetActivityToController(0, error);
    }
}

} // namespace
} // namespace engine_test
