// The waits before a detection: Wait for Detector takes the detector in the
// step that finds it free, and Wait TC ends at its set point or after its
// 30 minutes in every mode, raising the furnace error only above 39 degC.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/testing/condition_wait.h"
#include "analyzer_engine/tests/states_machine_support.h"
#include "platform/os/clock.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace engine_test {
namespace {

using engine_harness::WaitFor;

constexpr DWORD kTCFurnaceBit = 0x800;

class StatesReplicateWaitsTest : public ReplicateStatesTest {
protected:
    void SetUp() override {
        ReplicateStatesTest::SetUp();
        Settings().AbortOnSystemError = false;
    }

    void TearDown() override {
        if (m_waiter.joinable()) {
            RunFlags::systemAbort.store(true);
            m_waiter.join();
        }
        platform::Clock::SetScaleForTesting(1.0);
        CSystemErrorHandler::ClearAllSystemErrors();
        ReplicateStatesTest::TearDown();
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

    // Wait for Detector in a thread of its own while the other machine holds
    // the detector, until the state waits for it.
    void StartWaitingForTheDetector() {
        Activate(28, 4);
        DetectorLock().store(2);
        m_waiter = std::thread([this] { m_result.store(State(kRowWaitForDetector).Run()); });
        ASSERT_TRUE(WaitFor([&] {
            return DebugLog().find("WaitAndAcquireLockForDetector - SM1 Waiting") != std::string::npos;
        }));
    }

    // The waiting visit's Run, once it returned.
    int JoinWaiter() {
        m_waiter.join();
        return m_result.load();
    }

    std::thread m_waiter;
    std::atomic<int> m_result{99};
};

TEST_F(StatesReplicateWaitsTest, WaitForDetectorTakesTheDetectorOnceTheOtherMachineGivesItBack) {
    ASSERT_NO_FATAL_FAILURE(StartWaitingForTheDetector());
    EXPECT_EQ(99, m_result.load()) << "held by the other machine";
    DetectorLock().store(0);
    ASSERT_TRUE(WaitFor([&] { return m_result.load() != 99; }));
    EXPECT_EQ(0, JoinWaiter());
    EXPECT_EQ(1, DetectorLock().load());
    // Already this machine's: taken again at once.
    EXPECT_EQ(0, State(kRowWaitForDetector).Run());
}

TEST_F(StatesReplicateWaitsTest, WaitForDetectorEndsOnAnAbortWithoutTheDetector) {
    ASSERT_NO_FATAL_FAILURE(StartWaitingForTheDetector());
    RunFlags::systemAbort.store(true);
    EXPECT_EQ(-1, JoinWaiter());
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
        CState1& wait = State(kRowWaitForTCTemp);
        const DWORD start = platform::Clock::GetTickCount();
        EXPECT_EQ(0, wait.Run());
        const DWORD took = platform::Clock::GetTickCount() - start;
        if (c.reached) {
            EXPECT_LT(took, 1800000u);
            EXPECT_LT(wait.GetBaseTime(), 60000);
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
