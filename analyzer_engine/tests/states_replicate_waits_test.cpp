// The waits before a detection: Wait for Detector takes the detector in the
// step that finds it free, and Wait TC ends at its set point or after its
// 30 minutes in every mode, raising the furnace error only above 39 degC.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/tests/states_replicate_support.h"
#include "platform/os/clock.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace engine_test {
namespace {

constexpr DWORD kTCFurnaceBit = 0x800;

class StatesReplicateWaitsTest : public ReplicateStatesTest {
protected:
    void SetUp() override {
        ReplicateStatesTest::SetUp();
        Settings().AbortOnSystemError = false;
    }

    void TearDown() override {
        platform::Clock::SetScaleForTesting(1.0);
        CSystemErrorHandler::ClearAllSystemErrors();
        for (auto& lock : RunFlags::stageLocks) {
            lock.store(0);
        }
        ReplicateStatesTest::TearDown();
    }

    template <class Condition> static bool WaitFor(Condition condition) {
        const DWORD start = platform::Clock::GetTickCount();
        while (!condition()) {
            if (platform::Clock::GetTickCount() - start > 60000) {
                return false;
            }
            platform::Clock::Sleep(20);
        }
        return true;
    }

    bool RunLogHas(const std::string& text) {
        for (const std::string& line : RunLog()) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    static std::atomic<int>& DetectorLock() { return RunFlags::stageLocks[RunFlags::kDetector]; }
};

TEST_F(StatesReplicateWaitsTest, WaitForDetectorTakesTheDetectorOnceTheOtherMachineGivesItBack) {
    Activate(28, 4);
    DetectorLock().store(2);
    std::atomic<int> result{99};
    std::thread waiter([&] { result.store(State(kRowWaitForDetector)->Run()); });
    ASSERT_TRUE(WaitFor(
        [&] { return DebugLog().find("WaitAndAcquireLockForDetector - SM1 Waiting") != std::string::npos; }));
    EXPECT_EQ(99, result.load()) << "held by the other machine";
    DetectorLock().store(0);
    ASSERT_TRUE(WaitFor([&] { return result.load() != 99; }));
    waiter.join();
    EXPECT_EQ(0, result.load());
    EXPECT_EQ(1, DetectorLock().load());
    // Already this machine's: taken again at once.
    EXPECT_EQ(0, State(kRowWaitForDetector)->Run());
}

TEST_F(StatesReplicateWaitsTest, WaitForDetectorEndsOnAnAbortWithoutTheDetector) {
    Activate(28, 4);
    DetectorLock().store(2);
    std::atomic<int> result{99};
    std::thread waiter([&] { result.store(State(kRowWaitForDetector)->Run()); });
    ASSERT_TRUE(WaitFor(
        [&] { return DebugLog().find("WaitAndAcquireLockForDetector - SM1 Waiting") != std::string::npos; }));
    RunFlags::systemAbort.store(true);
    waiter.join();
    EXPECT_EQ(-1, result.load());
    EXPECT_EQ(2, DetectorLock().load());
}

struct WaitTCCase {
    int mode;
    WORD setpoint;
    WORD actual;
    bool reached;
};

TEST_F(StatesReplicateWaitsTest, WaitTCEndsAtItsSetpointOrAfterThirtyMinutesInEveryMode) {
    // Thirty platform minutes pass in well under a second.
    platform::Clock::SetScaleForTesting(7200.0);
    const WaitTCCase cases[] = {
        {29, 400, 361, true},  // 9.75 % off
        {29, 400, 360, false}, // exactly 10 %
        {28, 40, 0, false},    // a mode the limit was once missing from
        {28, 39, 0, false},    // too low to count as an error
        {33, 0, 0, false},     // a set point of 0 is never reached
    };
    for (const WaitTCCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << " set " << c.setpoint << " actual " << c.actual);
        CSystemErrorHandler::ClearAllSystemErrors();
        m_runLog.clear();
        m_method.wTOCTCDetectTemp = c.setpoint;
        Activate(c.mode, 4);
        Status().SetTmpForTC(c.actual);
        CState1* wait = State(kRowWaitForTCTemp);
        const DWORD start = platform::Clock::GetTickCount();
        EXPECT_EQ(0, wait->Run());
        const DWORD took = platform::Clock::GetTickCount() - start;
        if (c.reached) {
            EXPECT_LT(took, 1800000u);
            EXPECT_LT(wait->GetBaseTime(), 60000);
        } else {
            EXPECT_GE(took, 1800000u);
        }
        const bool error = !c.reached && c.setpoint > 39;
        EXPECT_EQ(error, CSystemErrorHandler::IsSystemErrorSet(kTCFurnaceBit));
        EXPECT_EQ(error, RunLogHas(Text(2917)));
    }
}

} // namespace
} // namespace engine_test
