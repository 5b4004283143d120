// The sequence editor's Import through the LIMS import dialog itself, against
// the fake device: the file chosen in the dialog, its rows inserted before the
// selected line with their methods resolved, and a file whose rows the dialog
// refuses told with the dialog's reason, the grid left as it was.
#include "operator_panel/editors/samples/import_samples_dlg.h"
#include "operator_panel/editors/samples/sample_dialogs.h"
#include "operator_panel/editors/tests/sequence_editor_fixture.h"
#include "operator_panel/monitor/add_samples_choice.h"
#include "operator_panel/test_support/fake_lims_import.h"

namespace {

using namespace sequence_testing;
using panel_testing::SequenceRow;

constexpr UINT kFiles = 1046;
constexpr UINT kAppend = 1126;
constexpr UINT kInsert = 1127;

// A stored method name: the root and a 28-character suffix.
CString Stored(const CString& root) {
    return root + _T("_20261214_1421_0000000000000");
}

class SequenceImportTest : public SequenceEditorTest {
protected:
    void SetUp() override {
        SequenceEditorTest::SetUp();
        m_lims = std::make_unique<panel_testing::FakeLimsImport>(Device());
        RegisterSampleDialogs();
    }
    void TearDown() override {
        SetAddSamplesDialog(nullptr);
        SequenceEditorTest::TearDown();
        m_lims.reset();
    }
    panel_testing::FakeLimsImport& Lims() { return *m_lims; }

    // Import tapped, the file chosen in the dialog (inserted at the selected
    // row or appended) and OK tapped; returns once the dialog has closed (the
    // page then imports the file's rows).
    static void ImportOnScreen(PanelDriver& panel, CEditorSequencePage& page, int file, bool insert) {
        panel.Click(&page, kImport);
        auto* dialog = panel.WaitForWindow<CImportSamplesDlg>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(panel.WaitUntil([] { return !IsBusyDialogShown(); }));
        panel.OnGui([&] {
            static_cast<CListBox*>(dialog->GetDlgItem(kFiles))->SetCurSel(file);
            dialog->CheckRadioButton(kAppend, kInsert, insert ? kInsert : kAppend);
        });
        panel.Click(dialog, IDOK);
        ASSERT_TRUE(panel.WaitUntil([] { return ui_testing::FindWindowOf<CImportSamplesDlg>() == nullptr; }));
    }

private:
    std::unique_ptr<panel_testing::FakeLimsImport> m_lims;
};

TEST_F(SequenceImportTest, TheChosenFilesRowsAreInsertedAtTheSelectedLineWithTheirMethodsResolved) {
    Methods().Store(Method(Stored(_T("Lake")), AM_ALT_TIC));
    Methods().Store(Method(Stored(_T("River")), AM_ALT_TIC));
    Sequences().Store(Sequence(_T("Seq"), {SequenceRow(_T("S1"), 0, Stored(_T("Lake"))),
                                           SequenceRow(_T("S2"), 0, Stored(_T("Lake")))}));
    Sequences().SetLastLoaded(_T("Seq"));
    Lims().ListFiles({_T("Batch1"), _T("Batch2")});
    CTOCSequenceRow first = SequenceRow(_T("L1"), 0, _T("river"), 2);
    first.strComments = _T("from the LIMS");
    Lims().GiveRows({first, SequenceRow(_T("L2"), 0, _T("LAKE"), 3)});
    RunSequence([&](PanelDriver& panel, CEditorSequencePage& page) {
        CGrid& grid = page.GetGrid();
        ASSERT_EQ(Rows(panel, grid), 3);
        SelectRow(panel, grid, 2);
        Answer({});
        ImportOnScreen(panel, page, 1, true);
        ASSERT_TRUE(panel.WaitUntil([&] { return Rows(panel, grid) == 5; }));
        EXPECT_EQ(BoxTexts(), std::vector<CString>{});
        const struct {
            LPCTSTR number, id, reps, method, comment;
        } rows[] = {
            {_T("1"), _T("S1"), _T("1"), _T("Lake"), _T("")},
            {_T("2"), _T("L1"), _T("2"), _T("River"), _T("from the LIMS")},
            {_T("3"), _T("L2"), _T("3"), _T("Lake"), _T("")},
            {_T("4"), _T("S2"), _T("1"), _T("Lake"), _T("")},
        };
        for (int row = 1; row <= 4; ++row) {
            const auto& expected = rows[row - 1];
            EXPECT_EQ(Cell(panel, grid, row, 0), CString(expected.number)) << row;
            EXPECT_EQ(Cell(panel, grid, row, 1), CString(expected.id)) << row;
            EXPECT_EQ(Cell(panel, grid, row, 4), CString(expected.reps)) << row;
            EXPECT_EQ(Cell(panel, grid, row, 5), Stored(expected.method)) << row;
            EXPECT_EQ(Cell(panel, grid, row, 8), CString(expected.comment)) << row;
        }
        EXPECT_TRUE(page.IsModified());
        // Appended from the other file: a root no method has refuses the
        // whole file with the dialog's reason.
        Lims().GiveRows({SequenceRow(_T("O1"), 0, _T("Ocean"))});
        Answer({});
        ImportOnScreen(panel, page, 0, false);
        ASSERT_TRUE(panel.WaitUntil([] { return !BoxTexts().empty(); }));
        EXPECT_EQ(BoxTexts(),
                  std::vector<CString>{_T("[E.02.0056] Unable to import samples from LIMS database.\n")
                                       _T("Reasons:\n\r  The method with root name 'Ocean' not ")
                                       _T("found.\n[E.02.0057] Invalid Data Format")});
        EXPECT_EQ(Rows(panel, grid), 5);
    });
    const auto asked = Device().RequestsOf(_T("GetSeqenceRowFromLIMSFile"));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].m_strArg1, CString(_T("Batch2")));
    EXPECT_EQ(asked[1].m_strArg1, CString(_T("Batch1")));
}

} // namespace
