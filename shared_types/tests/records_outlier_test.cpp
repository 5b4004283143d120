/*
 * Tests how replicate combinations are held, copied and ranked by their spread. HeaderOf builds a
 * header of numbered candidates, GetBestCombination picks the one with the lowest finite figure,
 * and Numbers turns the result into a vector for comparison. The other tests cover who owns the
 * number array after copying, assignment, self-assignment and Cleanup.
 */
#include "shared_types/records/outlier.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// A null array gives an empty vector, so a cleaned-up combination and one with no numbers look
// alike here.
std::vector<int> Numbers(const CTOCOutlierCombination& combination) {
    std::vector<int> numbers;
    if (const CArray<int, int>* array = combination.GetReplicateNumbers()) {
        for (INT_PTR i = 0; i < array->GetSize(); ++i) {
            numbers.push_back(array->GetAt(i));
        }
    }
    return numbers;
}

struct Candidate {
    float stdDev;
    float relStdDev;
};

// The candidate at position n, counted from 1, gets the numbers n and n + 1, so the first number
// of the winner tells which candidate won. The header must keep its own copy, as each combination
// passed in is a temporary.
CTOCOutlierCombinationHeader HeaderOf(const std::vector<Candidate>& candidates) {
    CTOCOutlierCombinationHeader header;
    int first = 1;
    for (const Candidate& candidate : candidates) {
        int numbers[] = {first, first + 1};
        header.AddCombination(CTOCOutlierCombination(2, numbers, candidate.stdDev, candidate.relStdDev));
        ++first;
    }
    return header;
}

TEST(OutlierCombinations, BestCombination) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // A tie keeps the earlier candidate: relative figures 0.02, 0.01, 0.01 give 2. Figures that
    // are not finite are passed over, even negative infinity, which would otherwise beat 3.0.
    const struct {
        const char* name;
        std::vector<Candidate> candidates;
        bool byRelStdDev;
        int expectedFirstNumber; // 0: no candidate wins
    } cases[] = {
        {"equal keeps the earlier", {{5.0f, 0.02f}, {7.0f, 0.01f}, {4.0f, 0.01f}}, true, 2},
        {"by standard deviation", {{5.0f, 0.02f}, {7.0f, 0.01f}, {4.0f, 0.01f}}, false, 3},
        {"empty", {}, false, 0},
        {"not a number first", {{kNaN, 0.1f}, {9.0f, 0.1f}, {8.0f, 0.1f}}, false, 3},
        {"not a number later", {{9.0f, 0.1f}, {kNaN, 0.1f}}, false, 1},
        {"infinite", {{kInf, 0.1f}, {-kInf, 0.1f}, {3.0f, 0.1f}}, false, 3},
        {"none finite", {{kNaN, kNaN}, {kInf, kInf}}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CTOCOutlierCombinationHeader header = HeaderOf(c.candidates);
        // Starts with numbers and nonzero figures, so that the case without a winner proves they
        // are cleared.
        CTOCOutlierCombination best(3, nullptr, 1.0f, 1.0f);
        // The result is 0 even when no candidate wins; only the emptied combination tells the
        // caller.
        EXPECT_EQ(header.GetBestCombination(c.byRelStdDev, best), 0);
        if (c.expectedFirstNumber == 0) {
            EXPECT_TRUE(Numbers(best).empty());
            EXPECT_EQ(best.fStdDev, 0.0f);
            EXPECT_EQ(best.fRelStdDev, 0.0f);
        } else {
            EXPECT_EQ(Numbers(best), (std::vector<int>{c.expectedFirstNumber, c.expectedFirstNumber + 1}));
        }
    }
}

TEST(OutlierCombinations, NumbersAndFigures) {
    int numbers[] = {2, 3, 4, 5, 6};
    CTOCOutlierCombination combination(3, numbers, 1.5f, 0.1f);
    EXPECT_EQ(Numbers(combination), (std::vector<int>{2, 3, 4}));
    // A null source with count 2 gives two zeros, not an empty array.
    EXPECT_EQ(Numbers(CTOCOutlierCombination(2, nullptr, 0.0f, 0.0f)), (std::vector<int>{0, 0}));

    CTOCOutlierCombination five(5, numbers, 0.0f, 0.0f);
    int others[] = {7, 8, 9};
    EXPECT_EQ(five.SetCombination(3, others, 2.0f, 0.2f), 0);
    EXPECT_EQ(Numbers(five), (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(five.fStdDev, 2.0f);

    CTOCOutlierCombination copy(five);
    five.Cleanup();
    EXPECT_EQ(five.GetReplicateNumbers(), nullptr);
    // After Cleanup, SetCombination fails and creates no new array; the assignment below does
    // restore one.
    EXPECT_EQ(five.SetCombination(3, others, 2.0f, 0.2f), -1);
    EXPECT_EQ(five.GetReplicateNumbers(), nullptr);
    EXPECT_EQ(Numbers(copy), (std::vector<int>{7, 8, 9}));

    five = copy;
    CTOCOutlierCombination& self = five;
    five = self;
    EXPECT_EQ(Numbers(five), (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(five.fRelStdDev, 0.2f);
}

TEST(OutlierCombinations, HeaderCopiesAreDeep) {
    CTOCOutlierCombinationHeader source = HeaderOf({{1.0f, 0.1f}, {2.0f, 0.2f}});
    CTOCOutlierCombinationHeader target = HeaderOf({{9.0f, 0.9f}, {8.0f, 0.8f}, {7.0f, 0.7f}});
    target = source;
    CTOCOutlierCombinationHeader& self = target;
    target = self;
    // Two, not five or four: assignment replaces the old elements, and self-assignment neither
    // loses nor doubles them. The check is fatal because GetHead needs a list that is not empty.
    ASSERT_EQ(target.GetCombinations().GetCount(), 2);
    target.GetCombinations().GetHead()->SetCombination(0, nullptr, 5.0f, 5.0f);
    EXPECT_EQ(source.GetCombinations().GetHead()->fStdDev, 1.0f);
    EXPECT_EQ(Numbers(*source.GetCombinations().GetHead()), (std::vector<int>{1, 2}));
    source.Cleanup();
    EXPECT_TRUE(source.GetCombinations().IsEmpty());
}

} // namespace
