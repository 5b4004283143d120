// The blocking rules of the activity controller, checked pair by pair against
// the rule table as the operators' documentation gives it, for every
// combination of the instrument facts the rules read.
#include "shared_types/status/activity_controller.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using Activity = CActivityController::ACTIVITY_MASK;

// Checks, for one running activity at a time, whether the controller refuses a new activity
// exactly when the rule table says so. The expected answer is the union of a fixed part, kTable,
// and a part that depends on the autosampler, printer and CRDS facts. A separate check of kTable
// guards that union, because a missing or doubled entry would otherwise pass into the expectation
// unnoticed. The last test follows one controller through setting, refusing, resetting and copying
// its mask, so the order of its calls matters.
struct Row {
    std::vector<int> activities;
    std::vector<int> blockers;
};

// "New activity | blocked while any of these runs", without the conditions.
const Row kTable[] = {
    {{0}, {0,  2,  3,  7,  10, 13, 14, 15, 16, 23, 27, 28, 29, 30, 32, 34,
           35, 36, 37, 38, 39, 40, 41, 45, 46, 47, 48, 49, 55, 56, 59, 60}},
    {{1}, {1}},
    {{2, 3}, {0, 2, 3, 4, 7, 55}},
    {{4}, {2, 3, 4, 7}},
    {{5}, {5}},
    {{6}, {6, 55}},
    {{7}, {0, 2, 3, 7, 32, 33, 34, 35, 36, 37, 38, 39, 40, 45, 48, 49, 55}},
    {{8, 32}, {8, 55}},
    {{9, 33}, {9, 33, 55}},
    {{10}, {10, 34, 55}},
    {{11}, {11, 55}},
    {{12}, {12, 55}},
    {{13}, {0, 13, 55}},
    {{14}, {0, 14, 55}},
    {{15}, {0, 15, 48, 55}},
    {{16}, {0, 15, 38, 48, 55}},
    {{17}, {0, 17, 55}},
    {{18, 19}, {0, 18, 19, 35, 36, 37, 55}},
    {{21}, {21}},
    {{22}, {22, 55}},
    {{24}, {24, 55}},
    {{27}, {0, 27}},
    {{28}, {0, 28}},
    {{29}, {0, 29}},
    {{30}, {0, 30}},
    {{31, 46}, {31, 46, 55}},
    {{34}, {0, 55}},
    {{35}, {0, 17, 18, 19, 35, 36, 37, 55, 58}},
    {{36}, {0, 17, 18, 19, 35, 37, 48, 49, 55, 58}},
    {{37}, {0, 17, 18, 19, 35, 36, 37, 40, 45, 48, 49, 55, 58}},
    {{38}, {0, 7, 38, 48, 49, 55}},
    {{39}, {0, 7, 40, 41, 42, 45, 48, 49, 55}},
    {{40, 45}, {0, 7, 37, 39, 40, 41, 42, 45, 48, 49, 55}},
    {{41}, {0, 7, 35, 36, 37, 38, 39, 40, 42, 45, 48, 49, 55}},
    {{42}, {0, 7, 35, 36, 37, 38, 39, 40, 41, 45, 48, 49, 55}},
    {{43}, {43}},
    {{44}, {44}},
    {{47}, {0, 46, 55}},
    {{48}, {0, 7, 32, 33, 34, 35, 36, 37, 38, 39, 40, 42, 45, 49, 55}},
    {{49}, {0, 7, 36, 37, 38, 39, 40, 41, 42, 45, 48, 55}},
    {{50}, {0}},
    {{51}, {51}},
    {{52, 53}, {52}},
    {{54}, {54}},
    {{56}, {0, 56}},
    {{59, 60}, {55, 59, 60}},
    {{20, 23, 25, 26, 55, 57, 58, -1, 61, 62, 63, 100}, {}},
};

// The rules read these numbers differently: any non-zero printer counts as attached, crds has to
// be exactly 1, and autoSampler is compared with single values from 1 to 6. With printer 2 and
// crds 2, the printer conditions apply and the CRDS ones do not.
struct Facts {
    int autoSampler;
    int printer;
    int crds;
};

// The conditional parts of the rows.
std::set<int> ConditionalBlockers(int activity, const Facts& f) {
    std::set<int> blockers;
    const bool printer = f.printer != 0;
    const bool crds = f.crds == 1;
    switch (activity) {
    case 0:
        if (printer) {
            blockers.insert(6);
        }
        // Only 8 depends on the autosampler here, because row 0 of kTable lists 32 without a
        // condition. In the other direction both 8 and 32 depend on it.
        if (f.autoSampler == 1) {
            blockers.insert(8);
        }
        if (f.autoSampler == 2) {
            blockers.insert({9, 33});
        }
        if (f.autoSampler == 3) {
            blockers.insert(12);
        }
        // No branch for autosampler 5 follows, since row 0 already lists 10 for every autosampler.
        // The reverse rule, 0 blocking 10, does need the value 5.
        if (f.autoSampler == 4) {
            blockers.insert(11);
        }
        if (f.autoSampler == 6) {
            blockers.insert(31);
        }
        break;
    case 6:
        if (printer) {
            blockers.insert(0);
        }
        break;
    case 8:
    case 32:
        if (f.autoSampler == 1) {
            blockers.insert(0);
        }
        break;
    case 9:
    case 33:
        if (f.autoSampler == 2) {
            blockers.insert(0);
        }
        break;
    case 10:
        if (f.autoSampler == 5) {
            blockers.insert(0);
        }
        break;
    case 11:
        if (f.autoSampler == 4) {
            blockers.insert(0);
        }
        break;
    case 12:
        if (f.autoSampler == 3) {
            blockers.insert(0);
        }
        break;
    case 31:
    case 46:
        // Either fact is enough here, but CRDS does not work both ways. With autosampler 2 and
        // crds 1, a running 0 blocks 31, while a running 31 does not block 0.
        if (f.autoSampler == 6 || crds) {
            blockers.insert(0);
        }
        break;
    case 59:
    case 60:
        if (crds) {
            blockers.insert(0);
        }
        break;
    default:
        break;
    }
    return blockers;
}

// Merges the conditional blockers with those of each row that lists the activity. For activity 8
// with autosampler 1, {0} and {8, 55} give {0, 8, 55}. An activity that no row lists ends up with
// its conditional blockers alone, which is why the table's coverage has its own test.
std::set<int> ExpectedBlockers(int activity, const Facts& facts) {
    std::set<int> blockers = ConditionalBlockers(activity, facts);
    for (const Row& row : kTable) {
        for (int listed : row.activities) {
            if (listed == activity) {
                blockers.insert(row.blockers.begin(), row.blockers.end());
            }
        }
    }
    return blockers;
}

TEST(ActivityRulesTest, TableCoversEveryActivityOnce) {
    // A multiset keeps duplicates, so an activity listed in two rows counts as 2 instead of
    // collapsing to one entry.
    std::multiset<int> listed;
    for (const Row& row : kTable) {
        listed.insert(row.activities.begin(), row.activities.end());
    }
    for (int activity = 0; activity < CActivityController::kActivityCount; ++activity) {
        EXPECT_EQ(1U, listed.count(activity)) << activity;
    }
}

TEST(ActivityRulesTest, EveryPairForEveryCombinationOfFacts) {
    CActivityController controller;
    // The ranges reach past the values the rules name: -1, 0 and 7 select no autosampler
    // condition, and 2 tells "non-zero" apart from "equal to 1". That makes 9 * 3 * 3 = 81
    // combinations on one controller, so all three facts are set again each time.
    for (int autoSampler = -1; autoSampler <= 7; ++autoSampler) {
        for (int printer : {0, 1, 2}) {
            for (int crds : {0, 1, 2}) {
                const Facts facts{autoSampler, printer, crds};
                controller.SetActiveAutoSampler(static_cast<SampleIntro>(autoSampler));
                controller.SetAttachPrinterFlag(printer);
                controller.SetWithCRDSModule(crds);
                // Starts below and ends above the valid activities; -1 and 61 to 63 sit in the
                // last row of kTable with no blockers, so they are expected to be allowed.
                for (int activity = -1; activity <= 63; ++activity) {
                    const std::set<int> expected = ExpectedBlockers(activity, facts);
                    for (int running = 0; running < CActivityController::kActivityCount; ++running) {
                        // Replaces the whole mask, leaving one running activity to explain the
                        // result. The constant has to be 64 bits wide, because the shift goes up
                        // to 60.
                        controller.SetActivityMask(1ULL << running);
                        CString message(u"untouched");
                        const int result =
                            controller.CanPerformOperation(static_cast<Activity>(activity), message);
                        const bool blocked = expected.contains(running);
                        ASSERT_EQ(blocked ? -1 : 0, result)
                            << "activity " << activity << " with " << running << " running, AS "
                            << autoSampler << ", printer " << printer << ", CRDS " << crds;
                        // An allowed operation must leave the caller's text alone, which the
                        // marker set before the call shows.
                        if (!blocked) {
                            ASSERT_EQ(CString(u"untouched"), message);
                        }
                    }
                }
            }
        }
    }
}

TEST(ActivityRulesTest, SetActivityRefusesOrSetsTheBit) {
    CActivityController controller;
    CString message;
    EXPECT_EQ(0, controller.SetActivity(CActivityController::RESET_ALARM, message));
    // Activity 1 is in its own blocker list, so a second start is refused. Activity 48 is not in
    // its own, so setting it twice succeeds and leaves the same single bit.
    EXPECT_EQ(-1, controller.SetActivity(CActivityController::RESET_ALARM, message));
    EXPECT_EQ(0, controller.SetActivity(CActivityController::SELF_TEST, message));
    EXPECT_EQ(0, controller.SetActivity(CActivityController::SELF_TEST, message));
    EXPECT_EQ((1ULL << 1) | (1ULL << 48), controller.GetActivityMask());
    EXPECT_EQ(1, controller.IsExecutingActivity(CActivityController::SELF_TEST));

    // Refused: the mask stays as it was.
    EXPECT_EQ(-1, controller.SetActivity(CActivityController::LEAK_TEST, message));
    EXPECT_EQ(0, controller.IsExecutingActivity(CActivityController::LEAK_TEST));

    CString kept(u"kept");
    EXPECT_EQ(0, controller.ResetActivity(CActivityController::SELF_TEST, kept));
    EXPECT_EQ(CString(u"kept"), kept);
    EXPECT_EQ(0, controller.IsExecutingActivity(CActivityController::SELF_TEST));
    // The same request was refused above; clearing 48 removed its blocker, and the still running 1
    // does not block 49.
    EXPECT_EQ(0, controller.SetActivity(CActivityController::LEAK_TEST, message));

    // Values outside 0 to 60 have no bit: setting them changes nothing.
    for (int outside : {-1, 61, 64, 1000}) {
        EXPECT_EQ(0, controller.SetActivity(static_cast<Activity>(outside), message));
        EXPECT_EQ(0, controller.IsExecutingActivity(static_cast<Activity>(outside)));
    }
    EXPECT_EQ((1ULL << 1) | (1ULL << 49), controller.GetActivityMask());

    EXPECT_EQ(0, controller.ResetAllFlag());
    EXPECT_EQ(0ULL, controller.GetActivityMask());

    // Bit 60 is the highest activity, so the copy has to carry the full width of the mask.
    controller.SetActivityMask(1ULL << 60);
    const CActivityController copy(controller);
    EXPECT_EQ(1, copy.IsExecutingActivity(CActivityController::CRDS_OPERATIONS));
}

} // namespace
