// The methods of a sequence row chosen on the sequence page: the lists by
// sample type and analysis mode, what the dialog enables, and what the page
// writes back into the rows.
#include "operator_panel/editors/sequence/method_selection_dlg.h"
#include "operator_panel/editors/tests/sequence_editor_fixture.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "platform/ui/testing/text_fit.h"

namespace {

using namespace sequence_testing;

// Opens the method selection dialog from a stored three-row sequence and checks what it lists,
// what it enables and what the page writes back. Choose double-taps a row's method cell, waits
// until the list has arrived, and hands the dialog to the test's script, which has to close it.
// The results are then read from grid columns 5, 7 and 9, which hold the primary and the two
// alternates. The stores are filled before the page runs, and a change accepted in the dialog
// reaches the stored sequence only when the page is saved.
enum : UINT {
    kPrimary = 1133,
    kAlternate1 = 1134,
    kAlternate2 = 1135,
    kCheck1 = 1131,
    kCheck2 = 1132,
    kApplyToAll = 1113,
};

class MethodSelectionTest : public SequenceEditorTest {
protected:
    void SetUp() override {
        SequenceEditorTest::SetUp();
        // Lake was stored in the older form of the TIC mode, which reads as
        // the current one; Tap has another mode.
        Methods().Store(Method(_T("Lake"), AM_TIC));
        Methods().Store(Method(_T("River"), AM_ALT_TIC));
        Methods().Store(Method(_T("Sea"), AM_ALT_TIC));
        Methods().Store(Method(_T("Tap"), AM_ALT_NPOC));
        Methods().Store(Method(_T("DefaultCleanUpMethod"), AM_ALT_TIC));
        // Grid row 1 is a sample (type 0), row 2 a QC (type 2) and row 3 a clean-up (type 20). The
        // first names its method "lake" although the store has "Lake", which lets the tests tell a
        // rewritten cell from an untouched one.
        Sequences().Store(Sequence(
            _T("Seq"), {panel_testing::SequenceRow(_T("S1"), 0, _T("lake")),
                        panel_testing::SequenceRow(_T("Q1"), 2, _T("Sea")),
                        panel_testing::SequenceRow(_T("Clean Up"), 20, _T("DefaultCleanUpMethod"))}));
        Sequences().SetLastLoaded(_T("Seq"));
    }
    // The method cell of the row double-tapped; `script` works the dialog
    // (once its list is in) and closes it.
    static void Choose(PanelDriver& panel, CEditorSequencePage& page, int row,
                       const std::function<void(CMethodSelectionDlg&)>& script) {
        // The first callable opens the dialog and the second works it while it is up. Column 5 is
        // the cell of the primary method.
        WithModal(
            panel, [&] { page.OnGridDoubleClick(static_cast<short>(row), 5); },
            [&] {
                auto* dialog = panel.WaitForWindow<CMethodSelectionDlg>();
                ASSERT_NE(dialog, nullptr);
                // The lists are filled from the device under the busy window, so a script that
                // began sooner could read them empty.
                ASSERT_TRUE(panel.WaitUntil([] { return !IsBusyDialogShown(); }));
                script(*dialog);
                // Fails if the script forgot to press OK or Cancel; the grid is not read before
                // the dialog has gone.
                ASSERT_TRUE(panel.WaitUntil(
                    [] { return ui_testing::FindWindowOf<CMethodSelectionDlg>() == nullptr; }));
            });
    }
    // `id` must name a combo box of the dialog, as the cast is dereferenced directly.
    static CString Selected(PanelDriver& panel, CWnd& dialog, UINT id) {
        CString text;
        panel.OnGui([&] { text = ComboGetSelectedText(*dynamic_cast<CComboBox*>(dialog.GetDlgItem(id))); });
        return text;
    }
    static void Pick(PanelDriver& panel, CWnd& dialog, UINT id, const CString& text) {
        panel.OnGui([&] {
            auto* combo = dynamic_cast<CComboBox*>(dialog.GetDlgItem(id));
            // A text that is not listed gives -1 from FindStringExact, SetCurSel then returns -1
            // too, and the assertion fails instead of a wrong entry being picked.
            ASSERT_GE(combo->SetCurSel(combo->FindStringExact(-1, text)), 0);
            // Selecting from code sends no notification, so the dialog is told by hand; without
            // this it would not refresh what depends on the choice.
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK),
                               reinterpret_cast<LPARAM>(combo->GetSafeHwnd()));
        });
    }
};

TEST_F(MethodSelectionTest, ASampleRowTakesAPrimaryAndTwoAlternatesOfItsModeAndAppliesThemByType) {
    RunSequence([&](PanelDriver& panel, CEditorSequencePage& page) {
        Answer({});
        CGrid& grid = page.GetGrid();
        Choose(panel, page, 1, [&](CMethodSelectionDlg& dialog) {
            EXPECT_EQ(panel.ListItems(dialog, kPrimary),
                      (std::vector<CString>{_T("Lake"), _T("River"), _T("Sea"), _T("Tap")}));
            EXPECT_EQ(Selected(panel, dialog, kPrimary), CString(_T("Lake"))) << "found ignoring case";
            // An alternate must share the primary's mode and differ from it. With Lake as primary,
            // Tap goes for its mode and Lake as the primary itself, which leaves three. The
            // clean-up method is offered here though the primary list leaves it out.
            EXPECT_EQ(panel.ListItems(dialog, kAlternate1),
                      (std::vector<CString>{_T("DefaultCleanUpMethod"), _T("River"), _T("Sea")}))
                << "the folded TIC mode matches the current one";
            EXPECT_TRUE(IsEnabled(panel, dialog, kCheck1));
            EXPECT_FALSE(IsEnabled(panel, dialog, kAlternate1)) << "until Alternate #1 is checked";
            EXPECT_FALSE(IsEnabled(panel, dialog, kCheck2));
            Check(panel, dialog, kCheck1, true);
            EXPECT_TRUE(IsEnabled(panel, dialog, kAlternate1));
            Pick(panel, dialog, kAlternate1, _T("River"));
            // River, now taken by the first alternate, is gone from the second list, so the three
            // choices become two.
            EXPECT_EQ(panel.ListItems(dialog, kAlternate2),
                      (std::vector<CString>{_T("DefaultCleanUpMethod"), _T("Sea")}));
            EXPECT_TRUE(IsEnabled(panel, dialog, kCheck2));
            Check(panel, dialog, kCheck2, true);
            Pick(panel, dialog, kAlternate2, _T("Sea"));
            Check(panel, dialog, kApplyToAll, true);
            Press(panel, dialog, IDOK);
        });
        // One request serves the whole dialog: refilling the lists after each choice asks the
        // device nothing more. The space at the end belongs to the compared text.
        EXPECT_EQ(SentSince(), std::vector<CString>{_T("FindAllMethodKeyInfo ")});
        const std::vector<CString> sample{Cell(panel, grid, 1, 5), Cell(panel, grid, 1, 7),
                                          Cell(panel, grid, 1, 9)};
        // The row's "lake" comes back as "Lake", since the page writes the name as it is listed.
        EXPECT_EQ(sample, (std::vector<CString>{_T("Lake"), _T("River"), _T("Sea")}));
        // Applying to all changes row 2 from Sea to Lake, while its alternate cell stays empty.
        EXPECT_EQ(Cell(panel, grid, 2, 5), CString(_T("Lake"))) << "a QC row takes the primary only";
        EXPECT_EQ(Cell(panel, grid, 2, 7), CString());
        EXPECT_EQ(Cell(panel, grid, 3, 5), CString(_T("DefaultCleanUpMethod")))
            << "a clean-up row keeps its own";
        // Both alternates survive a save and a reload.
        Press(panel, page, kSave);
        // Marked, so that the reload shows when it has written the rows.
        SetCell(panel, grid, 1, 7, _T("unsaved"));
        Answer({false});
        panel.Click(&page, kOpen);
        PickFromList(panel, _T("Seq"));
        // Waits for the mark "unsaved" to give way to River, the value saved before it.
        ASSERT_TRUE(panel.WaitUntil([&] { return Cell(panel, grid, 1, 7) == _T("River"); }));
        EXPECT_EQ(Cell(panel, grid, 1, 9), CString(_T("Sea")));
        // Unchecking Alternate #1 drops both, whatever the lists show.
        Choose(panel, page, 1, [&](CMethodSelectionDlg& dialog) {
            EXPECT_EQ(Selected(panel, dialog, kAlternate2), CString(_T("Sea")));
            Check(panel, dialog, kCheck1, false);
            EXPECT_FALSE(IsEnabled(panel, dialog, kCheck2));
            Press(panel, dialog, IDOK);
        });
        // Column 7 held River and column 9 Sea; clearing the first check empties both, although
        // the second was left checked.
        EXPECT_EQ(Cell(panel, grid, 1, 7), CString());
        EXPECT_EQ(Cell(panel, grid, 1, 9), CString());
    });
    // The unchecking was accepted in the dialog but not saved on the page, so the store still has
    // the alternates of the earlier save.
    const CTOCSequence stored = Sequences().Get(_T("Seq"));
    ASSERT_EQ(stored.lstRows.GetCount(), 3);
    EXPECT_EQ(stored.lstRows.GetHead()->strAltMthNm2, CString(_T("Sea")));
}

TEST_F(MethodSelectionTest, OtherRowTypesTakeThePrimaryAloneAndAFailedListChangesNothing) {
    RunSequence([&](PanelDriver& panel, CEditorSequencePage& page) {
        Answer({});
        // For the clean-up row the choice is turned round: the one method missing from a sample's
        // primary list is the only one here.
        Choose(panel, page, 3, [&](CMethodSelectionDlg& dialog) {
            EXPECT_EQ(panel.ListItems(dialog, kPrimary), std::vector<CString>{_T("DefaultCleanUpMethod")});
            EXPECT_FALSE(IsEnabled(panel, dialog, kCheck1));
            EXPECT_FALSE(IsEnabled(panel, dialog, kApplyToAll));
            Press(panel, dialog, IDCANCEL);
        });
        Choose(panel, page, 2, [&](CMethodSelectionDlg& dialog) {
            EXPECT_EQ(Selected(panel, dialog, kPrimary), CString(_T("Sea")));
            EXPECT_FALSE(IsEnabled(panel, dialog, kCheck1)) << "a QC row has no alternates";
            EXPECT_FALSE(IsEnabled(panel, dialog, kAlternate1));
            EXPECT_TRUE(IsEnabled(panel, dialog, kApplyToAll));
            Pick(panel, dialog, kPrimary, _T("Tap"));
            Press(panel, dialog, IDOK);
        });
        EXPECT_EQ(Cell(panel, page.GetGrid(), 2, 5), CString(_T("Tap")));
        // Set after two dialogs have had their lists, so that the failure meets the next request
        // alone.
        Methods().SetFailure(_T("FindAllMethodKeyInfo"),
                             _T("[?.01.0065] There are no Method records in the database."));
        // The script is empty because no dialog has to be worked; the refusal shows as a message
        // box, which is read from the log.
        WithModal(
            panel, [&] { page.OnGridDoubleClick(1, 5); }, [] {});
        EXPECT_EQ(BoxTexts(),
                  std::vector<CString>{_T("[E.02.0008] Unable to retrieve method list.\nReason(s):\n\r")
                                       _T("[?.01.0065] There are no Method records in the database.")});
        // Still in lower case, so the cell was not written at all; a write from the list would
        // have made it "Lake".
        EXPECT_EQ(Cell(panel, page.GetGrid(), 1, 5), CString(_T("lake")));
    });
}

// The closed lists show whole the names a device ships with: its built-in
// methods and the shipped examples' methods.
TEST_F(MethodSelectionTest, TheShippedMethodNamesFitTheClosedLists) {
    // Added to the methods of SetUp before the page starts, so they are in the lists when these
    // are first filled.
    for (const TCHAR* name : {_T("DefaultSSTMethod"), _T("Shipped NPOC"), _T("Shipped NPOC TNb")})
        Methods().Store(Method(name, AM_ALT_TIC));
    RunSequence([&](PanelDriver& panel, CEditorSequencePage& page) {
        Answer({});
        // A sample row lists every method but the clean-up one; a clean-up row that one.
        for (const int row : {1, 3})
            Choose(panel, page, row, [&](CMethodSelectionDlg& dialog) {
                Check(panel, dialog, kCheck1, true);
                panel.OnGui([&] {
                    // An empty answer means that no item is cut off; the row and list numbers in
                    // the message tell which list was too narrow.
                    for (const UINT list : {kPrimary, kAlternate1})
                        EXPECT_EQ(ui_testing::ItemOverflow(*dialog.GetDlgItem(list)), "") << row << " " << list;
                });
                Press(panel, dialog, IDCANCEL);
            });
    });
}

} // namespace
