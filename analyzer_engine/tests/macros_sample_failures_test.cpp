// A pump that stays silent, answers an error or stays busy, and one that
// takes a command and then never becomes ready: the injection raises the
// syringe system error with the texts of a failed send or a time-out and
// returns a negative result, within the bounds of its waits.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "analyzer_engine/tests/macros_test_support.h"
#include "platform/os/clock.h"

namespace {

using engine_test::MacroTest;
using HR = CTOCHardwareResource;

// The injection's command when the syringe holds nothing to push: all
// volumes 0, the plunger to 0.
constexpr const char* kEmptyInjection = "/1o2V10000D0M1000D0A0R";

struct PumpFault {
    const char* name;
    bool silent;
    sim::TextFaults faults;
};

class SampleFailuresTest : public MacroTest, public ::testing::WithParamInterface<PumpFault> {};

TEST_P(SampleFailuresTest, PumpThatNeverTakesTheCommandFailsTheSend) {
    UseSyringe(2500);
    const PumpFault& fault = GetParam();
    if (fault.silent) {
        engine_test::ShortenReplyWait();
        m_sim->Silence(sim::kSyringeDevice);
    }
    SetTextFaults(sim::kSyringeDevice, fault.faults);
    CString error;
    EXPECT_GT(0, HR::InjectSampleWithReagents(0, 2, 0, 0, 0, 0, SM_NONE, error, 1));
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(HR::kSyringeErrorBit));
    EXPECT_EQ(1u, RunLogCount(engine_test::Text(2774)));
    EXPECT_EQ(0u, RunLogCount(engine_test::Text(2405)));
    // The pump's readiness is asked ten times; the command itself never goes.
    EXPECT_TRUE(SyringeCommands().empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, SampleFailuresTest,
                         ::testing::Values(PumpFault{"Silent", true, {}},
                                           PumpFault{"ErrorReply", false, {.errorLetter = 'I'}},
                                           PumpFault{"Busy", false, {.busyForever = true}}),
                         [](const ::testing::TestParamInfo<PumpFault>& info) { return info.param.name; });

class SampleTimeOutTest : public MacroTest {};

TEST_F(SampleTimeOutTest, PumpThatStaysBusyAfterTheCommandTimesOut) {
    UseSyringe(2500);
    // Once the command has reached the pump, the pump stays busy for ever.
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        while (!done.load()) {
            for (const std::string& command : SyringeCommands()) {
                if (command == kEmptyInjection) {
                    SetTextFaults(sim::kSyringeDevice, {.busyForever = true});
                    return;
                }
            }
            // The pump runs the command for 1.5 s; a look every 100 ms is
            // soon enough and leaves the simulator its time.
            platform::Clock::Sleep(100);
        }
    });
    CString error;
    const int result = HR::InjectSampleWithReagents(0, 2, 0, 0, 0, 0, SM_NONE, error, 1);
    done.store(true);
    watcher.join();
    EXPECT_EQ(-1, result);
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(HR::kSyringeErrorBit));
    EXPECT_EQ(1u, RunLogCount(engine_test::Text(2405)));
    EXPECT_EQ(0u, RunLogCount(engine_test::Text(2774)));
    EXPECT_EQ(1u, TracesWith("InjectSampleWithReagents - ENDS").size());
}

} // namespace
