// Activities are set and cleared from several threads at once; no bit may be
// lost, and of two conflicting activities only one may start.
#include "shared_types/status/activity_controller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using Activity = CActivityController::ACTIVITY_MASK;

TEST(ActivityConcurrencyTest, SettingAndClearingFromManyThreadsLosesNoBit) {
    CActivityController controller;
    // Each blocks only itself or nothing, so each thread's own bit decides.
    const Activity activities[] = {
        CActivityController::UPDATE_SYSTEM_INFO,   CActivityController::UPDATE_SYSTEM_COUNTERS,
        CActivityController::LOCAL_USER_SETTINGS,  CActivityController::SWITCH_USER,
        CActivityController::UPDATE_LIMS_SETTINGS, CActivityController::CLEAR_RUN_LOG};
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (Activity activity : activities) {
        threads.emplace_back([&controller, &refused, activity] {
            CString message;
            for (int round = 0; round < 2000; ++round) {
                if (controller.SetActivity(activity, message) != 0 ||
                    controller.IsExecutingActivity(activity) != 1) {
                    ++refused;
                }
                controller.ResetActivity(activity, message);
            }
            if (controller.SetActivity(activity, message) != 0) {
                ++refused;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(0, refused.load());
    ULONGLONG expected = 0;
    for (Activity activity : activities) {
        expected |= 1ULL << activity;
    }
    EXPECT_EQ(expected, controller.GetActivityMask());
}

TEST(ActivityConcurrencyTest, OfTwoConflictingActivitiesOnlyOneStarts) {
    // The self test and the leak test block each other.
    for (int round = 0; round < 200; ++round) {
        CActivityController controller;
        std::atomic<int> started{0};
        std::vector<std::thread> threads;
        for (Activity activity : {CActivityController::SELF_TEST, CActivityController::LEAK_TEST}) {
            threads.emplace_back([&controller, &started, activity] {
                CString message;
                if (controller.SetActivity(activity, message) == 0) {
                    ++started;
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        ASSERT_EQ(1, started.load());
    }
}

} // namespace
