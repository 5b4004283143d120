// The sequence editor page with and without sample masses, its list and
// method selection dialogs, and the sample-ID page, against golden pictures.
#include "operator_panel/editors/sequence/method_selection_dlg.h"
#include "operator_panel/editors/sequence/sequence_open_dlg.h"
#include "operator_panel/editors/tests/sequence_editor_fixture.h"
#include "operator_panel/shell/busy_dialog.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"

#include <QImage>

namespace {

using namespace sequence_testing;
using panel_testing::SequenceRow;

// Compares pictures of the sequence page, its dialogs and the sample-ID page with PNG files kept
// in the golden folder. Each test first puts fixed data into the fixture's stores, then runs the
// panel and hands the shown window to Expect. A change to the data, the layout or the drawing
// therefore shows up as a picture that differs.
const ui_testing::GoldenFolder kGoldens(EDITORS_GOLDEN_DIR);

class SequenceGoldensTest : public SequenceEditorTest {
protected:
    // A negative mass stands for none and hides the mass column; zero or more shows it. The three
    // rows cover a sample, a standard and a clean-up.
    void StoreShown(double grams) {
        CTOCSequence sequence = Sequence(
            _T("River Survey"), {SequenceRow(_T("Upstream"), 0, _T("Lake"), 3, grams),
                                 SequenceRow(_T("Cal"), 1, _T("Lake"), 0, grams),
                                 SequenceRow(_T("Clean Up"), 20, _T("DefaultCleanUpMethod"), 1, grams)});
        // A fixed time keeps the pictures from changing with the day of the run.
        sequence.oleDtsLastModifiedDts = COleDateTime(2026, 4, 1, 16, 5, 0);
        Sequences().Store(sequence);
        // Makes the page come up with this sequence without opening it from the list.
        Sequences().SetLastLoaded(sequence.strSeqNm);
        Methods().Store(Method(_T("Lake"), AM_ALT_TIC));
        Methods().Store(Method(_T("River"), AM_ALT_TIC));
    }
    // The window is drawn on the GUI thread, and the comparison follows on the test thread once
    // OnGui has returned.
    template <class Window> static void Expect(PanelDriver& panel, Window& window, const std::string& name) {
        QImage picture;
        panel.OnGui([&] { picture = GrabWindow(window); });
        kGoldens.ExpectPng(name, picture);
    }
};

TEST_F(SequenceGoldensTest, PageWithoutMasses) {
    StoreShown(-1.0);
    RunSequence([&](PanelDriver& panel, CEditorSequencePage& page) { Expect(panel, page, "sequence.png"); });
}

TEST_F(SequenceGoldensTest, PageWithMassesAndItsDialogs) {
    // In grams, so the mass column shows 12.500 mg.
    StoreShown(0.0125);
    RunSequence([&](PanelDriver& panel, CEditorSequencePage& page) {
        Expect(panel, page, "sequence_masses.png");
        panel.Click(&page, kOpen);
        auto* list = panel.WaitForWindow<CEditorSequenceOpenDlg>();
        ASSERT_NE(list, nullptr);
        // A picture taken while the busy dialog is up could catch the list before it is filled.
        ASSERT_TRUE(panel.WaitUntil([] { return !IsBusyDialogShown(); }));
        Expect(panel, *list, "sequence_open.png");
        panel.Click(list, IDCANCEL);
        ASSERT_TRUE(
            panel.WaitUntil([] { return ui_testing::FindWindowOf<CEditorSequenceOpenDlg>() == nullptr; }));
        // The double-click on the method cell of row 1 opens a modal dialog, so the second
        // function works it meanwhile and has to close it at its end.
        WithModal(
            panel, [&] { page.OnGridDoubleClick(1, 5); },
            [&] {
                auto* dialog = panel.WaitForWindow<CMethodSelectionDlg>();
                ASSERT_NE(dialog, nullptr);
                ASSERT_TRUE(panel.WaitUntil([] { return !IsBusyDialogShown(); }));
                Expect(panel, *dialog, "method_selection.png");
                Press(panel, *dialog, IDCANCEL);
            });
    });
}

TEST_F(SequenceGoldensTest, SampleIdPage) {
    CTOCSampleID list;
    for (const auto& [id, description] : {std::pair{_T("Upstream"), _T("Above the weir")},
                                          std::pair{_T("Downstream"), _T("Below the outfall")}}) {
        auto* row = new CTOCSampleIDRow;
        row->strSmplID = id;
        row->strDescription = description;
        list.lstRows.AddTail(row);
    }
    // Stored before the page runs, so that it has the two rows to show.
    Sequences().SetSampleIds(list);
    RunSampleIds(
        [&](PanelDriver& panel, CEditorSampleIDPage& page) { Expect(panel, page, "sample_ids.png"); });
}

} // namespace
