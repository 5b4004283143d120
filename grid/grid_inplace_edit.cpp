#include "grid/grid_inplace_edit.h"

#include "grid/grid_ctrl.h"
#include "grid/grid_inplace_end.h"
#include "platform/ui/key_state.h"

namespace {

// One end of edit at a time among all text editors; a new editor clears it.
bool g_ending = false;

} // namespace

BEGIN_MESSAGE_MAP(CGridInPlaceEdit, CEdit)
ON_WM_CHAR()
ON_WM_KEYDOWN()
ON_WM_KILLFOCUS()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CGridInPlaceEdit::CGridInPlaceEdit(int row, int col, const CString& text, UINT firstCharacter)
    : m_row(row), m_col(col), m_initialText(text), m_exitOnArrows(firstCharacter != GRID_EDIT_BY_MOUSE) {}

CGridInPlaceEdit* CGridInPlaceEdit::Make(CGridCtrl* grid, const CRect& rect, DWORD style, UINT id, int row,
                                         int col, const CString& text, UINT firstCharacter) {
    if (grid == nullptr || grid->m_hWnd == nullptr)
        return nullptr;
    auto* editor = new CGridInPlaceEdit(row, col, text, firstCharacter);
    g_ending = false;
    editor->m_rect = rect;
    if (!editor->CreateEx(0, u"EDIT", u"", style | WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rect,
                          grid, id)) {
        delete editor;
        return nullptr;
    }
    editor->SetWindowText(text);
    editor->SetFocus();
    switch (firstCharacter) {
    case GRID_EDIT_BY_MOUSE:
    case VK_RETURN:
        editor->SetSel(text.GetLength(), -1);
        break;
    case VK_BACK:
        editor->SetSel(text.GetLength(), -1);
        editor->TypeCharacter(firstCharacter);
        break;
    case VK_TAB:
    case VK_SPACE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        editor->SetSel(0, -1);
        break;
    default:
        editor->SetSel(0, -1);
        editor->TypeCharacter(firstCharacter);
        break;
    }
    return editor;
}

void CGridInPlaceEdit::TypeCharacter(UINT character) {
    // Typed here rather than sent as WM_CHAR: while the grid handles its
    // own key, the layer would leave a sent character to that key's widget.
    if (character == VK_BACK) {
        int start = 0;
        int end = 0;
        GetSel(start, end);
        if (start == end && start > 0)
            SetSel(start - 1, end);
        ReplaceSel(u"");
    } else if (character >= 0x20) {
        const char16_t text[2] = {static_cast<char16_t>(character), 0};
        ReplaceSel(text);
    }
    GrowToText();
}

BOOL CGridInPlaceEdit::PreTranslateMessage(MSG* msg) {
    // The editor wants every key: Return, Escape and Tab end the edit here
    // before a dialog around the grid can take them.
    if (msg->hwnd == m_hWnd && msg->message == WM_KEYDOWN &&
        (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_TAB)) {
        OnChar(static_cast<UINT>(msg->wParam), 1, 0);
        return TRUE;
    }
    return FALSE;
}

void CGridInPlaceEdit::Leave(UINT key) {
    m_lastKey = key;
    // The loss of focus ends the edit (and closes this editor); on a display
    // that does not move the focus at once it ends here.
    if (FocusBackToGrid(*this))
        EndEdit();
}

void CGridInPlaceEdit::OnChar(UINT ch, UINT, UINT) {
    if (m_ended)
        return;
    if (ch == VK_TAB || ch == VK_RETURN) {
        Leave(ch);
        return;
    }
    if (ch == VK_ESCAPE) {
        SetWindowText(m_initialText);
        Leave(ch);
        return;
    }
    Default();
    GrowToText();
}

void CGridInPlaceEdit::GrowToText() {
    CString text;
    GetWindowText(text);
    text += u"  ";
    CDC measuring;
    measuring.CreateCompatibleDC(nullptr);
    const int width = measuring.GetTextExtent(text).cx;
    if (width <= m_rect.Width())
        return;
    CRect client;
    GetParent()->GetClientRect(&client);
    m_rect.right = std::min<LONG>(m_rect.left + width, client.right);
    MoveWindow(m_rect);
}

void CGridInPlaceEdit::OnKeyDown(UINT key, UINT, UINT) {
    if (!m_ended && IsMoveKey(key) && (m_exitOnArrows || GetKeyState(VK_CONTROL) < 0)) {
        Leave(key);
        return;
    }
    Default();
}

void CGridInPlaceEdit::OnKillFocus(CWnd*) {
    Default();
    EndEdit();
}

void CGridInPlaceEdit::OnLButtonDblClk(UINT, CPoint) {
    if (auto* grid = dynamic_cast<CGridCtrl*>(GetParent())) {
        const CGridCellPos focus = grid->GetFocusCell();
        grid->FireCellEvent(GridEventDoubleClick, focus.row, focus.col);
    }
}

void CGridInPlaceEdit::EndEdit() {
    if (g_ending || m_ended)
        return;
    g_ending = true;
    m_ended = true;
    CString text;
    GetWindowText(text);
    const HWND self = m_hWnd;
    SendEndOfEdit(*this, m_row, m_col, text, m_lastKey);
    // The notification may have started the next edit; this editor goes.
    if (CWnd::FromHandle(self) == this)
        SendMessage(WM_CLOSE, 0, 0);
}
