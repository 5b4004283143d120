/*
 * Edits a cell through a combo box laid over it. Edit hands the cell's text, style and options to
 * Make, which creates the window, fills it and drops the list; after that the cell reaches the box
 * through its window handle. OnSelectionAccepted writes a chosen entry to the grid at once, while
 * Leave and EndEdit report the final text a single time and then close the window. The box deletes
 * itself when its window is destroyed.
 */
#include "grid/grid_cell_combo.h"

#include "grid/grid_ctrl.h"
#include "grid/grid_inplace_end.h"
#include "platform/ui/draw/system_metrics.h"

#include <algorithm>

GRID_IMPLEMENT_DYNCREATE(CGridCellCombo, CGridCell)

namespace {
constexpr int kMaxDropWidth = 200;
// The lines of the dropped list.
constexpr int kListLines = 4;
} // namespace

// CBS_DROPDOWNLIST has no field to type into, so it yields no editor; neither does a handle that
// belongs to no in-place list.
CWnd* CGridCellCombo::GetEditor() const {
    auto* list = dynamic_cast<CGridInPlaceList*>(CWnd::FromHandle(m_editor));
    return list != nullptr && list->ListStyle() != CBS_DROPDOWNLIST ? list : nullptr;
}

CSize CGridCellCombo::GetCellExtent(CDC* dc) {
    const CSize size = CGridCell::GetCellExtent(dc);
    return CSize(size.cx + GetSystemMetrics(SM_CXVSCROLL), size.cy + GetSystemMetrics(SM_CYHSCROLL));
}

BOOL CGridCellCombo::Edit(int row, int col, CRect rect, CPoint, UINT id, UINT character) {
    m_editing = TRUE;
    CGridInPlaceList* list = CGridInPlaceList::Make(m_grid, rect, m_style, id, row, col, GetTextColor(),
                                                    GetBackColor(), m_options, GetText(), character);
    m_editor = list == nullptr ? nullptr : list->m_hWnd;
    return TRUE;
}

void CGridCellCombo::EndEdit() {
    if (auto* list = dynamic_cast<CGridInPlaceList*>(CWnd::FromHandle(m_editor)))
        list->EndEdit();
}

CGridInPlaceList* CGridInPlaceList::Make(CWnd* grid, const CRect& rect, DWORD style, UINT id, int row,
                                         int col, COLORREF, COLORREF, const std::vector<CString>& options,
                                         const CString& text, UINT firstCharacter) {
    if (grid == nullptr || grid->m_hWnd == nullptr)
        return nullptr;
    auto* list = new CGridInPlaceList(row, col, text);
    // The low two bits of the style hold the kind of combo box: CBS_DROPDOWN is 2,
    // CBS_DROPDOWNLIST is 3.
    list->m_listStyle = style & 0x3;
    // Room below the cell for four lines of the list; the closed box is the
    // cell's height.
    const int height = std::max(rect.Height(), 1);
    if (!list->CreateEx(0, u"COMBOBOX", u"",
                        style | WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | CBS_AUTOHSCROLL,
                        CRect(rect.left, rect.top, rect.right,
                              rect.top + height + kListLines * height + GetSystemMetrics(SM_CYHSCROLL)),
                        grid, id)) {
        delete list;
        return nullptr;
    }
    for (const CString& option : options)
        list->AddString(option);
    list->SetItemHeight(-1, static_cast<UINT>(height));
    // Has to follow the filling loop, because GetDropWidth measures the entries already in the
    // list.
    list->SetDroppedWidth(static_cast<UINT>(list->GetDropWidth()));
    if (list->SelectString(-1, text) == CB_ERR)
        list->SetWindowText(text);
    list->SetFocus();
    list->ShowDropDown(TRUE);
    // Replays the key that opened the edit, so the first typed character is not lost; this needs
    // the edit field of CBS_DROPDOWN.
    if (list->m_listStyle == CBS_DROPDOWN && TypesIntoEditor(firstCharacter))
        list->SendMessage(WM_CHAR, firstCharacter, 0);
    return list;
}

// With a scroll bar of 17 and a "0" of 7, a widest entry of 120 gives 144, while one of 190 would
// give 214 and is held to 200.
int CGridInPlaceList::GetDropWidth() const {
    CDC measuring;
    measuring.CreateCompatibleDC(nullptr);
    int widest = 0;
    for (int i = 0; i < GetCount(); ++i) {
        CString entry;
        GetLBText(i, entry);
        widest = std::max<int>(widest, measuring.GetTextExtent(entry).cx);
    }
    return std::min(kMaxDropWidth,
                    widest + GetSystemMetrics(SM_CXVSCROLL) + measuring.GetTextExtent(CString(u"0")).cx);
}

void CGridInPlaceList::OnSelectionAccepted() {
    const int chosen = GetCurSel();
    if (chosen < 0)
        return;
    CString entry;
    GetLBText(chosen, entry);
    if (m_listStyle == CBS_DROPDOWN)
        SetWindowText(entry);
    auto* grid = dynamic_cast<CGridCtrl*>(GetParent());
    if (grid == nullptr)
        return;
    const CGridCellPos focus = grid->GetFocusCell();
    grid->SetCellText(focus.row, focus.col, entry);
    // The text is read back from the grid, so the event carries what the cell now answers.
    grid->FireComboValueChanged(focus.row, focus.col, grid->GetCellText(focus.row, focus.col));
}

BOOL CGridInPlaceList::PreTranslateMessage(MSG* msg) {
    if (msg->message != WM_KEYDOWN || CWnd::FromHandle(msg->hwnd) != this)
        return FALSE;
    const UINT key = static_cast<UINT>(msg->wParam);
    if (key == VK_ESCAPE) {
        // Must come before Leave, since EndEdit reports whatever text the window holds.
        SetWindowText(m_initialText);
        Leave(key);
        return TRUE;
    }
    if (LeavesPicker(key)) {
        Leave(key);
        return TRUE;
    }
    return FALSE;
}

void CGridInPlaceList::Leave(UINT key) {
    m_lastKey = key;
    if (FocusBackToGrid(*this))
        EndEdit();
}

void CGridInPlaceList::EndEdit() {
    if (m_ended)
        return;
    // Set before the report, so a further call made while it is being handled returns at once.
    m_ended = true;
    CString text;
    if (m_hWnd != nullptr)
        GetWindowText(text);
    SendEndOfEdit(*this, m_row, m_col, text, m_lastKey);
    if (m_hWnd != nullptr) {
        ShowDropDown(FALSE);
        // Posted, not sent, so the object still exists when this method returns.
        PostMessage(WM_CLOSE, 0, 0);
    }
}
