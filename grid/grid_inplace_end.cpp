/*
 * Carries the last steps of an in-place edit for any kind of editor: keys are sorted into those
 * that leave or begin an edit, the focus goes back to the parent, and the final text travels there
 * in a WM_NOTIFY.
 */
#include "grid/grid_inplace_end.h"

#include "platform/ui/key_state.h"

bool IsMoveKey(UINT key) {
    return key == VK_PRIOR || key == VK_NEXT || (key >= VK_LEFT && key <= VK_DOWN);
}

bool LeavesPicker(UINT key) {
    return key == VK_TAB || key == VK_RETURN || (IsMoveKey(key) && GetKeyState(VK_CONTROL) < 0);
}

bool TypesIntoEditor(UINT firstCharacter) {
    // Home and End fall inside this range, though IsMoveKey does not count them.
    return firstCharacter != GRID_EDIT_BY_MOUSE && firstCharacter != VK_RETURN &&
           !(firstCharacter >= VK_PRIOR && firstCharacter <= VK_DOWN);
}

bool FocusBackToGrid(CWnd& editor) {
    // Kept beforehand, since the focus change may destroy the editor; afterwards only its address
    // is compared.
    const HWND self = editor.m_hWnd;
    if (CWnd* grid = editor.GetParent())
        grid->SetFocus();
    return CWnd::FromHandle(self) == &editor;
}

void SendEndOfEdit(CWnd& editor, int row, int col, const CString& text, UINT lastKey) {
    GridEditNotify notify;
    notify.header.hwndFrom = editor.m_hWnd;
    notify.header.idFrom = static_cast<UINT_PTR>(editor.GetDlgCtrlID());
    notify.header.code = static_cast<UINT>(LVN_ENDLABELEDITW);
    notify.item.row = row;
    notify.item.col = col;
    notify.item.mask = GVIF_TEXT | GVIF_PARAM;
    notify.item.text = text;
    notify.item.data = static_cast<LPARAM>(lastKey);
    // Sent, not posted, so the record on the stack lives until the grid has handled it.
    if (CWnd* grid = editor.GetParent(); grid != nullptr && grid->m_hWnd != nullptr)
        grid->SendMessage(WM_NOTIFY, static_cast<WPARAM>(editor.GetDlgCtrlID()),
                          reinterpret_cast<LPARAM>(&notify));
}
