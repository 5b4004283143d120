// The keypad for the standards table's typed cells: a concentration or a
// replicate count is typed on the numeric keypad, placed clear of the table.
// The values typed are checked with the page (the row checks), not here.
#include "operator_panel/editors/calibration/calib_mode_page.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/widgets/keypad/keypad.h"
#include "operator_panel/widgets/keypad/keypad_instance.h"
#include "operator_panel/widgets/keypad/keypad_messages.h"
#include "operator_panel/widgets/units/display_units.h"

namespace calib_table_keypad {

using panel_text::Text;

constexpr UINT kGridPlace = 1017, kConcPrompt = 1891, kRepsPrompt = 1892;
constexpr short kRepsColumn = 2;

WPARAM FocusedWindow() {
    CWnd* focus = CWnd::GetFocus();
    return reinterpret_cast<WPARAM>(focus != nullptr ? focus->GetSafeHwnd() : nullptr);
}

void Detach(CKeyPadDlg& keypad) {
    keypad.SetWindowText(CString());
    keypad.PostMessage(SET_KEYPAD_TARGET, 0, 0);
}

} // namespace calib_table_keypad

using namespace calib_table_keypad;

CString CCalibModePage::KeypadPrompt(short row, short column) const {
    // Only the summary view of an uncalibrated page takes typing.
    if (!m_gridMade || !m_bSummaryView || m_bCalibrated || row < 1 || row >= RowCount())
        return CString();
    CString prompt;
    if (column == 1 && row > 1)
        prompt.Format(Text(kConcPrompt).GetString(), GetConcUnitName().GetString(), row - 1);
    else if (column == 2)
        prompt.Format(Text(kRepsPrompt).GetString(), static_cast<int>(row));
    return prompt;
}

void CCalibModePage::PointKeypad(short row, short column, bool relayout) {
    CKeyPadDlg* keypad = KeypadIfReady();
    if (keypad == nullptr)
        return;
    // A selected range reaches the reagent water's replicates only by a double tap.
    const CString prompt = relayout && row <= 1 ? CString() : KeypadPrompt(row, column);
    if (prompt.IsEmpty()) {
        m_keypadRow = 0;
        Detach(*keypad);
        return;
    }
    keypad->SetWindowText(prompt);
    CRect place;
    if (CWnd* placeholder = GetDlgItem(kGridPlace))
        placeholder->GetWindowRect(&place);
    keypad->SetTargetRect(place);
    m_keypadRow = row;
    const WPARAM target = FocusedWindow();
    // A keypad its Exit hid comes back with the next cell selected, as it
    // stays up from cell to cell while shown.
    if (!relayout || !keypad->IsNumeric() || keypad->GetShowState() == 0) {
        if (relayout)
            keypad->SendMessage(HIDE_KEYPAD, 0, 0);
        keypad->SendMessage(SET_NUMERIC_KEYPAD, 0, 0);
        keypad->PostMessage(SHOW_KEYPAD, target, 1);
    }
    // The keypad places itself clear of the table once it holds its target: showing alone
    // would place it by the last target it had, if any.
    keypad->PostMessage(SET_KEYPAD_TARGET, target, 1);
}

bool CCalibModePage::PassesKeypadOn(short row, short column) const {
    const CKeyPadDlg* keypad = KeypadIfReady();
    // Only the concentration and replicate columns take typing: moving on
    // from a row's replicates (Tab, or Right) skips its area and %RSD to the
    // next row's concentration, where the keypad can go on typing.
    return keypad != nullptr && keypad->GetShowState() != 0 && m_gridMade && m_bSummaryView &&
           !m_bCalibrated && row == m_keypadRow && column > kRepsColumn && row < RowCount() - 1;
}

BOOL CCalibModePage::OnGridDoubleClick(short row, short column) {
    PointKeypad(row, column, false);
    return TRUE;
}

BOOL CCalibModePage::OnGridLeftButtonDown(short row, short column) {
    if (m_gridMade && m_grid.IsCellSelectedEx(row, column))
        PointKeypad(row, column, false);
    return TRUE;
}
