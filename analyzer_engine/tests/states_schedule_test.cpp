// Sample scheduling across the two machines: the real Wait Spl hands out the
// replicates of one sequence cursor while scripted states stand in for the
// replicate's body (taking and giving back the locks as a replicate does),
// and exactly one machine ends the sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "analyzer_engine/tests/states_schedule_support.h"

namespace engine_test {
namespace {

using StatesScheduleTest = StatesScheduleFixture;

TEST_F(StatesScheduleTest, BothMachinesShareOneCursorAndOneOfThemEndsTheSequence) {
    HangGuard guard(120000);
    guard.Watch({&Machine(1), &Machine(2)});
    LoadNpocRows(3, 2);
    std::string why;
    ASSERT_TRUE(RunOnce(0, why)) << why;
    ASSERT_EQ(6u, m_replicates.size());
    int perRow[4] = {};
    for (const Replicate& replicate : m_replicates) {
        ASSERT_GE(replicate.row, 1);
        ASSERT_LE(replicate.row, 3);
        ++perRow[replicate.row];
    }
    EXPECT_EQ(2, perRow[1]);
    EXPECT_EQ(2, perRow[2]);
    EXPECT_EQ(2, perRow[3]);
    EXPECT_EQ(3, States().Visits(1, kRowPrepareSample) + States().Visits(2, kRowPrepareSample))
        << "only the first replicate of a new row is prepared";
    EXPECT_TRUE(std::any_of(m_replicates.begin(), m_replicates.end(),
                            [](const Replicate& replicate) { return replicate.machine == 2; }))
        << "the first machine started the second";
    EXPECT_EQ(1, EndSequences());
    for (int id = 1; id <= 2; ++id) {
        EXPECT_EQ(SM_IDLE, Machine(id).GetRunStatus());
    }
    for (const auto& lock : RunFlags::stageLocks) {
        EXPECT_EQ(0, lock.load());
    }
}

// Both machines run out of rows at nearly the same moment: whichever finds
// the cursor empty last ends the sequence, and never both or neither. The
// soak of 1000 such runs is bench/states_soak.cpp.
TEST_F(StatesScheduleTest, MachinesExhaustingTheCursorTogetherEndTheSequenceOnce) {
    constexpr int kRuns = 10;
    HangGuard guard(60000 + kRuns * 3000);
    guard.Watch({&Machine(1), &Machine(2)});
    UseInstantReplicates();
    for (int run = 1; run <= kRuns; ++run) {
        SCOPED_TRACE(run);
        LoadNpocRows(2, 1);
        std::string why;
        ASSERT_TRUE(RunOnce(run - 1, why)) << why;
        ASSERT_EQ(run, EndSequences());
    }
}

} // namespace
} // namespace engine_test
