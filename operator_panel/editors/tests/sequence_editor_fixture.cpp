/*
 * Works the grids and dialogs of a running panel on behalf of the tests. The grid helpers hand a
 * closure to PanelDriver::OnGui and take the result from a local captured by reference, so they
 * rely on OnGui returning after the closure has run. SetUp attaches a fresh sequence store to the
 * device that the base fixture provides, and TearDown undoes this in reverse. The dialog hooks are
 * global to the tests, so they are cleared there too.
 */
#include "operator_panel/editors/tests/sequence_editor_fixture.h"

#include <thread>

#include "operator_panel/editors/sequence/sequence_dialog_hooks.h"
#include "operator_panel/editors/sequence/sequence_open_dlg.h"
#include "operator_panel/shell/busy_dialog.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing/windows.h"

namespace sequence_testing {

CTOCSequence Sequence(const CString& name, const std::vector<CTOCSequenceRow>& rows) {
    CTOCSequence sequence;
    sequence.strSeqNm = name;
    sequence.strCreatedBy = _T("creator");
    for (const CTOCSequenceRow& row : rows) {
        // The list holds pointers, so each row is copied to the heap and the caller's vector may
        // go.
        sequence.lstRows.AddTail(new CTOCSequenceRow(row));
    }
    return sequence;
}

void SequenceEditorTest::SetUp() {
    MethodEditorTest::SetUp();
    // The store is built on Device(), so the base SetUp has to come first.
    m_store = std::make_unique<panel_testing::FakeSequenceStore>(Device());
}

void SequenceEditorTest::TearDown() {
    sequence_dialogs::SetAddInsertDialog(nullptr);
    sequence_dialogs::SetImportDialog(nullptr);
    m_store.reset();
    MethodEditorTest::TearDown();
}

CString SequenceEditorTest::Cell(PanelDriver& panel, CGrid& grid, int row, int column) {
    CString text;
    panel.OnGui([&] { text = grid.GetItemTextEx(static_cast<short>(row), static_cast<short>(column)); });
    return text;
}

void SequenceEditorTest::SetCell(PanelDriver& panel, CGrid& grid, int row, int column, const CString& text) {
    panel.OnGui([&] { grid.SetItemTextEx(static_cast<short>(row), static_cast<short>(column), text); });
}

int SequenceEditorTest::Rows(PanelDriver& panel, CGrid& grid) {
    int rows = 0;
    panel.OnGui([&] { rows = grid.GetRowCount(); });
    return rows;
}

void SequenceEditorTest::SelectRow(PanelDriver& panel, CGrid& grid, int row) {
    panel.OnGui([&] {
        VARIANT args[2];
        VariantInit(&args[0]);
        VariantInit(&args[1]);
        args[0].vt = args[1].vt = VT_I2;
        args[0].iVal = -1; // every column; the last argument first
        args[1].iVal = static_cast<short>(row);
        DISPPARAMS params{args, nullptr, 2, 0};
        VARIANT result;
        VariantInit(&result);
        ASSERT_EQ(grid.GetControlDispatch()->Invoke(74, IID_NULL, 0, DISPATCH_METHOD, &params, &result,
                                                    nullptr, nullptr),
                  S_OK);
        VariantClear(&result);
    });
}

void SequenceEditorTest::ChangeType(PanelDriver& panel, CEditorSequencePage& page, int row,
                                    const CString& type) {
    SetCell(panel, page.GetGrid(), row, 6, type);
    // The handler is called directly because the test sets the cell by code, not through the combo
    // box.
    panel.OnGui([&] { page.OnGridComboValueChanged(static_cast<short>(row), 6, type.GetString()); });
}

void SequenceEditorTest::WithModal(PanelDriver& panel, const std::function<void()>& work,
                                   const std::function<void()>& dialog) {
    // OnGui does not return until the modal window closes, so it needs a thread of its own while
    // this one answers the dialog. The join keeps the captured references valid.
    std::thread worker([&] { panel.OnGui(work); });
    dialog();
    worker.join();
}

void SequenceEditorTest::PickFromList(PanelDriver& panel, const CString& name) {
    PickFromListOf<CEditorSequenceOpenDlg>(panel, 1026, name);
}

} // namespace sequence_testing
