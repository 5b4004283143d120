// The number comparison of the grid's sort. Nothing in the control selects
// it, so it is tried on cells that hold only a text.
#include "grid/grid_cell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace grid_test {
namespace {

// CompareCellNumber is a template over the cell type, so this small struct can take the place of a
// real cell and no grid is needed.
struct TextCell {
    CString text;
    CString GetText() const { return text; }
};

int Compare(const char16_t* first, const char16_t* second) {
    const TextCell a{first}, b{second};
    return CompareCellNumber(&a, &b, 0);
}

TEST(CompareCellNumberTest, CellsCompareByTheWholeNumbersTheirTextsBeginWith) {
    struct Case {
        const char16_t* first;
        const char16_t* second;
        int expected;
    };
    // Reading stops at the first character that cannot belong to a whole number: "3.9" counts as
    // 3. Texts without digits count as 0, so "abc" equals "0" and the empty text sorts before "1".
    const Case cases[] = {
        {u"9", u"10", -1},
        {u"10", u"9", 1},
        {u"007", u"7", 0},
        {u"-3", u"2", -1},
        {u" 12", u"12", 0},
        {u"12 mg", u"12", 0},
        {u"3.9", u"3", 0},
        {u"abc", u"0", 0},
        {u"", u"1", -1},
        // Beyond 32 bits the largest value stands in.
        {u"99999999999", u"2147483647", 0},
        {u"-99999999999", u"-2147483648", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.first).ToUtf8() + " vs " + CString(c.second).ToUtf8());
        EXPECT_EQ(Compare(c.first, c.second), c.expected);
    }
    const TextCell cell{u"5"};
    // The type is named here because it cannot be deduced from nullptr. A null on either side
    // compares as equal.
    EXPECT_EQ(CompareCellNumber<TextCell>(nullptr, &cell, 0), 0);
    EXPECT_EQ(CompareCellNumber<TextCell>(&cell, nullptr, 0), 0);
}

TEST(CompareCellNumberTest, ANumberColumnSortsByValueWhereTextsWouldNot) {
    // Compared as texts these would come out as 10, 100, 2, 9.
    std::vector<TextCell> cells{{u"10"}, {u"9"}, {u"100"}, {u"2"}};
    std::vector<const TextCell*> order;
    for (const TextCell& cell : cells)
        order.push_back(&cell);
    // std::sort wants a strict less-than, so only a negative result counts and equal numbers give
    // false both ways.
    std::sort(order.begin(), order.end(),
              [](const TextCell* a, const TextCell* b) { return CompareCellNumber(a, b, 0) < 0; });
    std::vector<CString> sorted;
    for (const TextCell* cell : order)
        sorted.push_back(cell->text);
    EXPECT_EQ(sorted, (std::vector<CString>{u"2", u"9", u"10", u"100"}));
}

} // namespace
} // namespace grid_test
