// How the Sequence page reads the active sequence: the Type column's texts,
// where a sample's rows are, which samples the state machines are at, and
// the rows a removal sends (from the records behind the selected rows).
#include "operator_panel/monitor/sequence_rows.h"
#include "platform/ui/testing/gui_test.h"
#include "shared_types/util/toc_gen_util.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace sequence_rows;

// Builds short sequences in memory and checks what the sequence_rows functions make of them. Make
// appends a test's listed rows to the fixture's sequence and returns the Rows that the search and
// removal functions work on; the text and progress tests fill a single row or status record by
// hand. Row positions, in arguments and results, count from 1. A continuation row has its sample's
// number negated and type 25.
struct RowSpec {
    int number;
    int type;
    int vial = 0;
};

class SequenceRowsTest : public ui_testing::GuiTest {
protected:
    void SetUp() override {
        ui_testing::GuiTest::SetUp();
        ASSERT_EQ(TOCGenUtil::SetResourceModule("panel_text"), 0);
    }
    // Adds to m_sequence without emptying it, so a second call in one test would put its rows
    // behind the first call's.
    Rows Make(const std::vector<RowSpec>& specs) {
        for (const RowSpec& spec : specs) {
            auto* row = new CTOCActiveSequenceRow;
            row->nSeqRowID = spec.number;
            row->smplType = static_cast<SmplType>(spec.type);
            row->nVialNum = spec.vial;
            m_sequence.lstRows.AddTail(row);
        }
        return RowsOf(m_sequence, 1000);
    }
    // Keeps the removal's order, so a comparison with the result checks the order of the rows as
    // well as their contents.
    static std::vector<std::vector<int>> Sent(const Removal& removal) {
        std::vector<std::vector<int>> sent;
        for (const CTOCActiveSequenceRow& row : removal.rows)
            sent.push_back({row.nSeqRowID, row.nVialNum, row.smplType});
        return sent;
    }
    CTOCActiveSequence m_sequence;
};

// Numbered types count up from the first of their kind: 2 is QC #1, so 5 is #4; 6 is CkStd #1, so
// 15 is #10. CkStd #12 is type 27, away from that run. Type 17 also depends on nStdNo.
TEST_F(SequenceRowsTest, TypeTexts) {
    const struct {
        int type;
        int standard;
        const TCHAR* text;
    } cases[] = {
        {0, 0, _T("Sample")},
        {2, 0, _T("QC #1")},
        {5, 0, _T("QC #4")},
        {6, 0, _T("CkStd #1")},
        {15, 0, _T("CkStd #10")},
        {16, 0, _T("Reagent Blank")},
        {17, 3, _T("Std #3")},
        {17, 0, _T("RW")},
        {18, 0, _T("QC Blank")},
        {20, 0, _T("Clean Up")},
        {22, 0, _T("RW")},
        {23, 0, _T("500 ppb Benzoquinone")},
        {24, 0, _T("500 ppb Sucrose")},
        {25, 0, _T("-")},
        {27, 0, _T("CkStd #12")},
        {1, 0, _T("")},
        {19, 0, _T("")},
        {-7, 0, _T("")},
    };
    for (const auto& test : cases) {
        CTOCActiveSequenceRow row;
        row.smplType = static_cast<SmplType>(test.type);
        row.nStdNo = test.standard;
        EXPECT_EQ(TypeText(row), CString(test.text)) << test.type;
    }
}

TEST_F(SequenceRowsTest, MassOnlyForSolidsRowsAndNoneForStandards) {
    CTOCActiveSequenceRow row;
    // Set before the first check, so the empty text there comes from the row's mode and not from a
    // zero mass. A solids row shows the mass times 1000 with three decimals: 0.0125 gives 12.500.
    row.dSampleMass = 0.0125;
    EXPECT_EQ(MassText(row), CString());
    row.anaMode = AM_SOLIDS_NPOC_CRDS;
    EXPECT_EQ(MassText(row), CString(_T("12.500")));
    row.smplType = SMPL_TYPE_STANDARD;
    EXPECT_EQ(MassText(row), CString(_T("-")));
}

// Sample 2 is at position 2 with continuations at 3 and 4, so its last row is 2 + 2 = 4; sample 3
// has none and is its own last row, 5.
TEST_F(SequenceRowsTest, SampleRowsWithTheirContinuations) {
    const Rows rows = Make({{1, 0}, {2, 0}, {-2, 25}, {-2, 25}, {3, 0}});
    int continuations = -1;
    EXPECT_EQ(FindSampleRow(rows, 2, continuations), 2);
    EXPECT_EQ(continuations, 2);
    EXPECT_EQ(FindLastRowOfSample(rows, 2), 4);
    EXPECT_EQ(FindLastRowOfSample(rows, 3), 5);
    EXPECT_EQ(FindSampleRow(rows, 42, continuations), 5) << "not in the sequence: the last row";
    EXPECT_EQ(continuations, 0);
}

// A lone processing sample fills processing1, whichever machine has it. A machine standing by does
// not count for highestStarted while the other works (4 beside an idle 6 gives 4); with both
// standing by the larger number is taken. With 10 passed to ReadProgress, 999 becomes 9 in both
// processing fields, but highestStarted keeps 999.
TEST_F(SequenceRowsTest, ProgressOfTheTwoStateMachines) {
    // State types: 2, 5, 6, 7 process; 1, 3, 4 prepare; 0 stands by.
    const struct {
        int type1, sample1, type2, sample2;
        Progress expected;
    } cases[] = {
        {0, 4, 0, 6, {-1, -1, -1, 6}},   {2, 4, 0, 6, {4, -1, -1, 4}}, {0, 4, 7, 6, {6, -1, -1, 6}},
        {5, 4, 6, 6, {4, 6, -1, 6}},     {3, 4, 2, 6, {6, -1, 4, 6}},  {1, 4, 4, 6, {-1, -1, 6, 6}},
        {2, 999, 0, 6, {9, 9, -1, 999}},
    };
    for (const auto& test : cases) {
        CTOCStatusStruct status;
        status.SetStateType(static_cast<StateType>(test.type1), SM_FIRST);
        status.SetCurSmpl(test.sample1, SM_FIRST);
        status.SetStateType(static_cast<StateType>(test.type2), SM_SECOND);
        status.SetCurSmpl(test.sample2, SM_SECOND);
        const Progress progress = ReadProgress(status, 10);
        EXPECT_EQ((std::vector<int>{progress.processing1, progress.processing2, progress.preparing,
                                    progress.highestStarted}),
                  (std::vector<int>{test.expected.processing1, test.expected.processing2,
                                    test.expected.preparing, test.expected.highestStarted}))
            << test.type1 << " " << test.type2;
    }
}

// The selection holds row positions, not sample numbers: 5 is sample 4. Selected rows are sent
// first, in the order selected, then the added partners in list order, so 5 sends samples 4, 3, 5.
// A sample and its continuation row do not bring each other.
TEST_F(SequenceRowsTest, RemovalTakesTheRecordsBehindTheRowsWithTheirSstSets) {
    // 1 sample, 2 sample with a continuation row, an SST set 3-5, 6 sample.
    const Rows rows =
        Make({{1, 0, 11}, {2, 0, 12}, {-2, 25, 0}, {3, 22, 13}, {4, 23, 14}, {5, 24, 15}, {6, 0, 16}});
    const struct {
        const char* name;
        std::vector<int> selected;
        std::vector<std::vector<int>> sent;
        bool partners;
    } cases[] = {
        {"a sample", {2}, {{2, 12, 0}}, false},
        {"a continuation row: its sample's number negated", {3}, {{-2, 0, 25}}, false},
        {"the middle of a set brings the others", {5}, {{4, 14, 23}, {3, 13, 22}, {5, 15, 24}}, true},
        {"the set's head", {4}, {{3, 13, 22}, {4, 14, 23}, {5, 15, 24}}, true},
        {"the set's tail", {6}, {{5, 15, 24}, {3, 13, 22}, {4, 14, 23}}, true},
        {"the whole set selected: no partners", {6, 4, 5}, {{5, 15, 24}, {3, 13, 22}, {4, 14, 23}}, false},
        {"rows past the list are ignored", {0, 8, 32767, 7}, {{6, 16, 0}}, false},
    };
    for (const auto& test : cases) {
        const Removal removal = RemovalRows(rows, test.selected);
        EXPECT_EQ(Sent(removal), test.sent) << test.name;
        EXPECT_EQ(removal.partnersAdded, test.partners) << test.name;
    }
}

TEST_F(SequenceRowsTest, OnlyNeighboursOfTheSetsTypesArePartners) {
    // A benzoquinone row whose neighbours are plain samples has no set.
    const Rows rows = Make({{1, 0}, {2, 23}, {3, 0}});
    const Removal removal = RemovalRows(rows, {2});
    EXPECT_EQ(removal.rows.size(), 1u);
    EXPECT_FALSE(removal.partnersAdded);
}

} // namespace
