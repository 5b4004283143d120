// The Sample page's results as rows: the sections and their places, the
// averages and deviations over the included replicates, the colours of left
// out replicates, and the percent carbon and SOM of solids.
#include "operator_panel/monitor/sample_rows.h"
#include "operator_panel/widgets/units/display_units.h"
#include "platform/ui/testing/gui_test.h"
#include "shared_types/util/toc_gen_util.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using sample_rows::Row;

// Filled by position; the solids test goes as far as somFlag, so a new field belongs at the end.
// The defaults describe an included replicate without percent carbon or SOM.
struct Replicate {
    int number;
    double area;
    double conc = 0.0;
    bool excluded = false;
    double carbon = -1.0;
    double som = -1.0;
    int somFlag = 1;
    double mass = 0.0;
};

class SampleRowsTest : public ui_testing::GuiTest {
protected:
    void SetUp() override {
        ui_testing::GuiTest::SetUp();
        // A fatal failure here keeps the test body from running without its texts.
        ASSERT_EQ(TOCGenUtil::SetResourceModule("panel_text"), 0);
        // The display units are shared state outside the fixture, which is why TearDown resets
        // them before the next test.
        SetDisplayUnits(TRUE, TRUE);
    }
    void TearDown() override {
        ResetDisplayUnits();
        ui_testing::GuiTest::TearDown();
    }
    // Turns each spec into a heap-allocated result and passes it to the list, which is left to
    // release it. Repeated calls on the same list append, and the test of the huge list builds its
    // 40000 entries that way.
    void Add(OwnedList<CTOCSmplReplResults>& list, const std::vector<Replicate>& replicates) {
        for (const Replicate& spec : replicates) {
            auto* result = new CTOCSmplReplResults;
            result->nReplNum = spec.number;
            result->dArea = spec.area;
            result->dConc = spec.conc;
            result->bOutlier = spec.excluded ? 1 : 0;
            result->dCarbon = spec.carbon;
            result->dPercentSOM = spec.som;
            result->bSOMFlag = spec.somFlag;
            result->dMass = spec.mass;
            list.AddTail(result);
        }
    }
    // The texts of columns 1 to 7 of each row ("" for a blank row).
    static std::vector<std::vector<CString>> Texts(const sample_rows::Results& results) {
        std::vector<std::vector<CString>> texts;
        // Cell 0 is dropped, so an index into these texts is one less than the grid column:
        // texts[1][3] is cells[4], the concentration.
        for (const Row& row : results.rows)
            texts.emplace_back(row.cells.begin() + 1, row.cells.end());
        return texts;
    }
    CTOCSmplReplDetails m_details;
};

using Cells = std::vector<CString>;
// Seven empty strings, the width that Texts gives a row.
const Cells kBlank(7);

TEST_F(SampleRowsTest, OneSectionStartsAtTheFirstRowAndEachFurtherOneAfterABlankRow) {
    Add(m_details.lstTC, {{1, 100.4, 12.0, false, -1.0, -1.0, 1, 1.5}});
    Add(m_details.lstTNb, {{1, 50, 3.0}, {2, 52, 4.0}});
    const sample_rows::Results results = sample_rows::Build(m_details, false);
    // Each section grows the grid by its count and three rows.
    ASSERT_EQ(results.rows.size(), 4u + 5u);
    // TNb areas 50 and 52 average 51 with a deviation of sqrt(2) = 1.41, shown as 1, and 1.41 / 51
    // is 2.77 %. The concentrations 3 and 4 average 3.5 and show as 4. With a single replicate, TC
    // has a deviation of 0.
    EXPECT_EQ(Texts(results), (std::vector<Cells>{
                                  {_T("TC"), _T(""), _T(""), _T(""), _T(""), _T(""), _T("")},
                                  {_T("1"), _T("100"), _T("1.500"), _T("12"), _T(""), _T(""), _T("")},
                                  {_T("Avg."), _T("100"), _T("1.500"), _T("12"), _T(""), _T("0"), _T("0.00")},
                                  kBlank,
                                  {_T("TNb"), _T(""), _T(""), _T(""), _T(""), _T(""), _T("")},
                                  {_T("1"), _T("50"), _T("0.000"), _T("3"), _T(""), _T(""), _T("")},
                                  {_T("2"), _T("52"), _T("0.000"), _T("4"), _T(""), _T(""), _T("")},
                                  {_T("Avg."), _T("51"), _T("0.000"), _T("4"), _T(""), _T("1"), _T("2.77")},
                                  kBlank,
                              }));
    EXPECT_TRUE(results.rows[0].heading);
    // A COLORREF keeps blue in the high byte and red in the low one: 0x846300 is red 0, green
    // 0x63, blue 0x84, and the text colour 0x00FFFF is yellow.
    EXPECT_EQ(results.rows[0].back, 0x846300u);
    EXPECT_EQ(results.rows[0].text, 0x00FFFFu);
    EXPECT_TRUE(results.rows[2].average);
}

TEST_F(SampleRowsTest, AveragesAndDeviations) {
    // Each case gives the TOC replicates, the mode flag and the expected average row. With one
    // included replicate the deviation must be 0, not a division by n - 1 = 0; with none, the
    // averages must be 0 as well.
    const struct {
        const char* name;
        std::vector<Replicate> toc;
        int modeFlag;
        Cells average;
    } cases[] = {
        {"areas 100, 101 and 103",
         {{1, 100}, {2, 101}, {3, 103}},
         0,
         {_T("Avg."), _T("101"), _T("0.000"), _T("0"), _T(""), _T("1"), _T("1.51")}},
        {"one included replicate",
         {{1, 100}, {2, 500, 0, true}},
         0,
         {_T("Avg."), _T("100"), _T("0.000"), _T("0"), _T(""), _T("0"), _T("0.00")}},
        {"every replicate left out",
         {{1, 100, 5, true}, {2, 300, 7, true}},
         0,
         {_T("Avg."), _T("0"), _T("0.000"), _T("0"), _T(""), _T("0"), _T("0.00")}},
        {"areas truncated before they count",
         {{1, 100.9}, {2, 101.9}},
         0,
         {_T("Avg."), _T("101"), _T("0.000"), _T("0"), _T(""), _T("0"), _T("0.70")}},
        // Concentrations 10, 20 and 30: deviation 10, 50 % of the mean.
        {"mode flag 1: on the concentrations",
         {{1, 100, 10}, {2, 101, 20}, {3, 103, 30}},
         1,
         {_T("Avg."), _T("101"), _T("0.000"), _T("20"), _T(""), _T("10"), _T("50.00")}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh object per case: replicates added to the shared m_details would pile up from one
        // case to the next.
        CTOCSmplReplDetails details;
        details.nDetailValue = test.modeFlag;
        Add(details.lstTOC, test.toc);
        const sample_rows::Results results = sample_rows::Build(details, false);
        // A left out replicate keeps its row, so the count goes by all replicates: heading,
        // replicates, average and a closing blank row.
        ASSERT_EQ(results.rows.size(), test.toc.size() + 3);
        // The heading is row 0 and the replicates are rows 1 to n, which puts the average at n +
        // 1: row 4 for three replicates.
        EXPECT_EQ(Texts(results)[test.toc.size() + 1], test.average);
    }
}

TEST_F(SampleRowsTest, LeftOutReplicatesAreColouredAndANumberZeroShowsOne) {
    Add(m_details.lstTIC, {{1, 100}, {2, 120, 0, true}, {0, 130, 0, true}});
    const sample_rows::Results results = sample_rows::Build(m_details, false);
    // Rows 1 to 3 are the replicates numbered 1, 2 and 0. The two left out share a white
    // background; the text is magenta for number 2 and orange (red 0xFF, green 0x80, blue 0x40)
    // for number 0.
    EXPECT_EQ(results.rows[1].back, sample_rows::kNoColour) << "included";
    EXPECT_EQ(results.rows[2].back, 0xFFFFFFu);
    EXPECT_EQ(results.rows[2].text, 0xFF00FFu);
    EXPECT_EQ(results.rows[3].back, 0xFFFFFFu);
    EXPECT_EQ(results.rows[3].text, 0x4080FFu);
    EXPECT_EQ(results.rows[3].cells[1], CString(_T("1")));
}

TEST_F(SampleRowsTest, TicAndTcHeadingsAreGreyWhenTheModeFlagIsSet) {
    // The flag counts as set for 2 here, not just for the 1 used in the deviations test.
    m_details.nDetailValue = 2;
    Add(m_details.lstTIC, {{1, 1}});
    Add(m_details.lstTOC, {{1, 1}});
    Add(m_details.lstTC, {{1, 1}});
    const sample_rows::Results results = sample_rows::Build(m_details, false);
    std::vector<COLORREF> headings;
    for (const Row& row : results.rows)
        if (row.heading)
            headings.push_back(row.back);
    // The sections come in the order TIC, TOC, TC, so the middle heading, TOC, keeps the usual
    // colour while its neighbours turn grey.
    EXPECT_EQ(headings, (std::vector<COLORREF>{0x8C8C8C, 0x846300, 0x8C8C8C}));
}

TEST_F(SampleRowsTest, ASectionOfEmptyEntriesWritesNothing) {
    // The null entries still count for the size of the section, 2 + 3 rows, but give no heading,
    // replicate or average. TC therefore fills rows 0 to 2, and the remaining six of the nine rows
    // stay blank.
    m_details.lstTIC.AddTail(nullptr);
    m_details.lstTIC.AddTail(nullptr);
    Add(m_details.lstTC, {{1, 10}});
    const sample_rows::Results results = sample_rows::Build(m_details, false);
    // The empty section still grows the grid, but the next one starts at the
    // top, without a blank row before it.
    ASSERT_EQ(results.rows.size(), 5u + 4u);
    EXPECT_EQ(results.rows[0].cells[1], CString(_T("TC")));
    EXPECT_EQ(results.rows[2].cells[1], CString(_T("Avg.")));
    for (std::size_t row = 3; row < results.rows.size(); ++row)
        EXPECT_EQ(Texts(results)[row], kBlank) << row;
}

TEST_F(SampleRowsTest, SolidsShowPercentCarbonAndAMissingOneEndsTheAverageForGood) {
    // The second replicate has no percent carbon and the third has its SOM flag at 0. After the
    // four TIC rows the TOC heading is row 4, the replicates are rows 5 to 7 and the average is
    // row 8.
    Add(m_details.lstTOC,
        {{1, 100, 0, false, 2.0, 3.5}, {2, 110, 0, false, -1.0, 4.5}, {3, 120, 0, false, 4.0, 5.5, 0}});
    Add(m_details.lstTIC, {{1, 100, 7.0, false, 2.0, 3.0}});
    const sample_rows::Results results = sample_rows::Build(m_details, true);
    const std::vector<std::vector<CString>> texts = Texts(results);
    // TIC keeps its concentration; TOC shows percents.
    EXPECT_EQ(texts[1][3], CString(_T("7")));
    EXPECT_EQ(texts[1][4], CString(_T("")));
    EXPECT_EQ(texts[5], (Cells{_T("1"), _T("100"), _T("0.000"), _T("2.00"), _T("3.50"), _T(""), _T("")}));
    EXPECT_EQ(texts[6][3], CString(_T("-")));
    EXPECT_EQ(texts[7][4], CString(_T(""))) << "its %SOM flag is 0";
    // A later percent carbon does not bring the average back; the SOM
    // average counts all three.
    EXPECT_EQ(texts[8],
              (Cells{_T("Avg."), _T("110"), _T("0.000"), _T("-"), _T("4.50"), _T("10"), _T("9.09")}));
}

TEST_F(SampleRowsTest, ValuesPastTheIntegerRangeAndHugeListsStayInBounds) {
    // Converting such a double straight to int is undefined in C++, so the values must be clamped
    // first: the cells show the largest and the smallest 32-bit integer.
    Add(m_details.lstTOC, {{1, 1e300}, {2, -1e300}});
    const sample_rows::Results results = sample_rows::Build(m_details, false);
    EXPECT_EQ(results.rows[1].cells[2], CString(_T("2147483647")));
    EXPECT_EQ(results.rows[2].cells[2], CString(_T("-2147483648")));
    CTOCSmplReplDetails many;
    for (int i = 0; i < 40000; ++i)
        Add(many.lstTIC, {{i, 1}});
    // The one added is the grid's own row of column headings, which the results do not contain but
    // which counts towards the limit.
    EXPECT_EQ(sample_rows::Build(many, false).rows.size() + 1, sample_rows::kMaxGridRows);
}

} // namespace
