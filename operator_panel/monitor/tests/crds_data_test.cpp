// The CRDS data viewer: it opens only with both kinds of results, lays the
// sniff and pulse results out in its grid with the values past the last
// column left out, and rebuilds the open grid when results are handed over.
#include "operator_panel/monitor/crds_data_dlg.h"
#include "operator_panel/widgets/tests/widgets_test_support.h"
#include "platform/com/registration.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/ui/message_box.h"

#include <memory>
#include <vector>

namespace {

// Fills one sniff and one pulse record by hand, passes their addresses to the viewer and compares
// its grid cell by cell with literal texts. SetUp() registers the grid's COM server before any
// window exists, because the viewer's grid comes from it, and scripts the message boxes so that
// none waits for a user. Labelled() allocates the labelled values, whose raw pointers go into the
// records' lists. A test sets both results first, then creates the viewer; TearDown() destroys the
// viewer before the owner window it was created on.
TokenValueWithLabelNumberStruct* Labelled(const TCHAR* label, double value) {
    auto* labelled = new TokenValueWithLabelNumberStruct;
    labelled->strLabel = label;
    labelled->dValue = value;
    return labelled;
}

class CrdsDataTest : public widgets_test::OwnerWindowTest {
protected:
    void SetUp() override {
        m_root = std::make_unique<platform::testing::ScopedTempRoot>("crds-viewer");
        ASSERT_TRUE(m_root->Ok());
        ASSERT_EQ(platform::RegisterServer(platform::testing::BuildBin() + "/libgrid.so"), S_OK);
        widgets_test::OwnerWindowTest::SetUp();
        // Answers a box with the first of its buttons. The script is global to the process, so
        // TearDown() clears it again.
        platform::ui::SetMessageBoxScript([](const platform::ui::MessageBoxRecord& box) {
            return std::optional<int>(platform::ui::MessageBoxButtons(box.type).front());
        });
        m_sniff.strTimeStamp = _T("03/04/2026 15:07");
        // The fractions are chosen to show rounding to whole numbers: 412.6 becomes 413, while
        // 10.2 and 9.6 both become 10.
        m_sniff.dTargetConc = 412.6;
        m_sniff.dInitialSplitFraction = 10.2;
        m_sniff.dCalculatedSplitFraction = 9.6;
        for (const TCHAR* label : {_T("S1"), _T("S2"), _T("S3")})
            m_sniff.lstConcentrations.AddTail(Labelled(label, 1.5));
        // Nine decimals, all of which the grid is expected to show.
        m_pulse.dPulseTime = 0.123456789;
        for (const TCHAR* label : {_T("P1"), _T("P2"), _T("P3"), _T("P4")})
            m_pulse.lstLabelledValues.AddTail(Labelled(label, 2.25));
        m_pulse.astrTexts.Add(_T("Delta"));
        m_pulse.astrTexts.Add(_T("Area"));
        auto* token = new CRingdownPulseToken;
        token->strTokenName = _T("Pulse 1");
        // Nine values, 0.5 to 8.5, for a grid with six value columns: 0.5 to 5.5 are shown and the
        // last three are left out.
        for (int i = 0; i < 9; ++i)
            token->lstValues.AddTail(i + 0.5);
        m_pulse.lstTokens.AddTail(token);
    }
    void TearDown() override {
        // A test whose viewer was never opened has no window to destroy.
        if (m_viewer.GetSafeHwnd() != nullptr)
            m_viewer.DestroyWindow();
        platform::ui::SetMessageBoxScript(nullptr);
        widgets_test::OwnerWindowTest::TearDown();
    }
    // Reads seven columns, the title column and six for values, which is also the width of the
    // expected rows.
    std::vector<CString> Row(short row) {
        std::vector<CString> texts;
        for (short column = 0; column < 7; ++column)
            texts.push_back(m_viewer.GetGrid().GetItemTextEx(row, column));
        return texts;
    }

    std::unique_ptr<platform::testing::ScopedTempRoot> m_root;
    CRingdownSniffResultsData m_sniff;
    CRingdownPulseResultsData m_pulse;
    // Declared after the two records, so it is destroyed before them and the addresses it was
    // given stay valid for its whole life.
    CMonitorCRDSDataDlg m_viewer;
};

// One kind present and the other null must lead to exactly one box. The size is asserted before
// the first entry is read, since an empty log has none.
TEST_F(CrdsDataTest, OpensOnlyWithBothKindsOfResults) {
    m_viewer.SetSniffResults(&m_sniff);
    m_viewer.SetPulseResults(nullptr);
    m_viewer.Create(CMonitorCRDSDataDlg::IDD, &m_owner);
    ASSERT_EQ(platform::ui::MessageBoxLog().size(), 1u);
    EXPECT_EQ(platform::ui::MessageBoxLog()[0].text, CString(_T("CRDS(Sniff/Pulse) data is not available")));
}

// Covers the full layout first and then the same open viewer with both results taken away.
TEST_F(CrdsDataTest, LaysTheSniffAndPulseResultsOut) {
    m_viewer.SetSniffResults(&m_sniff);
    m_viewer.SetPulseResults(&m_pulse);
    ASSERT_TRUE(m_viewer.Create(CMonitorCRDSDataDlg::IDD, &m_owner));
    EXPECT_TRUE(platform::ui::MessageBoxLog().empty());
    const std::vector<std::vector<CString>> expected{
        {_T(""), _T(""), _T(""), _T(""), _T(""), _T(""), _T("")},
        {_T("CRDS Sniff Results"), _T("03/04/2026 15:07"), _T(""), _T(""), _T(""), _T(""), _T("")},
        {_T(""), _T(""), _T(""), _T(""), _T(""), _T(""), _T("")},
        {_T("Target 12CO2 Concentration (ppmV)"), _T("413"), _T(""), _T(""), _T(""), _T(""), _T("")},
        {_T("Initial Sample Split Fraction (%)"), _T("10"), _T(""), _T(""), _T(""), _T(""), _T("")},
        {_T("Calculated Sample Split Fraction (%)"), _T("10"), _T(""), _T(""), _T(""), _T(""), _T("")},
        {_T(""), _T(""), _T(""), _T(""), _T(""), _T(""), _T("")},
        // Four pulse values, then the first two of the sniff's three.
        {_T(""), _T("P1"), _T("P2"), _T("P3"), _T("P4"), _T("S1"), _T("S2")},
        {_T(""), _T("2.25000"), _T("2.25000"), _T("2.25000"), _T("2.25000"), _T("1.50000"), _T("1.50000")},
        {_T(""), _T(""), _T(""), _T(""), _T(""), _T(""), _T("")},
        {_T("CRDS Pulse Results"), _T("0.123456789"), _T(""), _T(""), _T(""), _T(""), _T("")},
        {_T(""), _T("Delta"), _T("Area"), _T(""), _T(""), _T(""), _T("")},
        {_T("Pulse 1"), _T("0.50000"), _T("1.50000"), _T("2.50000"), _T("3.50000"), _T("4.50000"),
         _T("5.50000")},
        {_T(""), _T(""), _T(""), _T(""), _T(""), _T(""), _T("")},
    };
    // A wrong row count stops the test here, so the loop does not ask the grid for rows it lacks.
    ASSERT_EQ(m_viewer.GetGrid().GetRowCount(), static_cast<int>(expected.size()));
    for (short row = 0; row < static_cast<short>(expected.size()); ++row)
        EXPECT_EQ(Row(row), expected[row]) << row;
    // A sample without CRDS results while open: the titles stay, the values go.
    m_viewer.SetSniffResults(nullptr);
    m_viewer.SetPulseResults(nullptr);
    // Called once both pointers are replaced, so the rebuild sees neither an old sniff nor an old
    // pulse result.
    m_viewer.Refresh();
    // The full layout has 14 rows; without the one token row 13 remain, numbered 0 to 12.
    ASSERT_EQ(m_viewer.GetGrid().GetRowCount(), 13) << "no tokens: the names row and the last empty row";
    EXPECT_EQ(Row(1)[0], CString(_T("CRDS Sniff Results")));
    // Row 7 held the labels P1 to S2 and must now be blank in all seven columns, so nothing is
    // left over from the earlier fill.
    EXPECT_EQ(Row(7), (std::vector<CString>(7, CString())));
    EXPECT_EQ(Row(10)[0], CString(_T("CRDS Pulse Results")));
}

} // namespace
