/*
 * Shows and hides the keypad by moving and resizing its window in answer to registered messages.
 * The two layout messages only set a flag, which the next show reads to pick the height, so a
 * layout sent while the keypad is up changes nothing until it has been hidden and shown again.
 * Closing the window takes the same path as a hide message.
 */
#include "operator_panel/widgets/keypad_dlg.h"

#include "operator_panel/shell/registered_messages.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/widgets/stand_in_calls.h"

BEGIN_MESSAGE_MAP(CKeyPadDlg, CWnd)
ON_REGISTERED_MESSAGE(SHOW_KEYPAD, OnShowKeypad)
ON_REGISTERED_MESSAGE(HIDE_KEYPAD, OnHideKeypad)
ON_REGISTERED_MESSAGE(SET_NUMERIC_KEYPAD, OnSetNumeric)
ON_REGISTERED_MESSAGE(SET_ALPHANUMERIC_KEYPAD, OnSetAlphanumeric)
ON_REGISTERED_MESSAGE(SET_KEYPAD_TARGET, OnSetTarget)
ON_WM_CLOSE()
END_MESSAGE_MAP()

BOOL CKeyPadDlg::CreateKeyPad(CWnd* parent) {
    stand_in::Record("CKeyPadDlg::CreateKeyPad");
    return CreateEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE, nullptr, _T(""), WS_POPUP | WS_VISIBLE | WS_CAPTION,
                    CRect(0, 0, 1, 1), parent, 0);
}

void CKeyPadDlg::SetCaption(const CString& caption) {
    m_caption = caption;
    SetWindowText(caption);
}

LRESULT CKeyPadDlg::OnShowKeypad(WPARAM target, LPARAM kind) {
    stand_in::Record("CKeyPadDlg SHOW_KEYPAD");
    // A disabled or already shown keypad stays as it is, but the new target and kind are stored
    // all the same.
    if (IsKeypadEnabled() && !m_shown) {
        MoveWindow(2, 10, kNumericWidth, m_numeric ? kNumericHeight : kAlphanumericHeight);
        m_shown = true;
    }
    m_target = reinterpret_cast<HWND>(target);
    m_kind = kind;
    return 0;
}

LRESULT CKeyPadDlg::OnHideKeypad(WPARAM, LPARAM) {
    stand_in::Record("CKeyPadDlg HIDE_KEYPAD");
    if (m_shown) {
        MoveWindow(0, 0, 1, 1);
        m_target = nullptr;
        m_kind = 0;
        m_shown = false;
    }
    return 0;
}

LRESULT CKeyPadDlg::OnSetNumeric(WPARAM, LPARAM) {
    m_numeric = true;
    return 0;
}

LRESULT CKeyPadDlg::OnSetAlphanumeric(WPARAM, LPARAM) {
    m_numeric = false;
    return 0;
}

LRESULT CKeyPadDlg::OnSetTarget(WPARAM target, LPARAM kind) {
    stand_in::Record(target == 0 ? "CKeyPadDlg SET_KEYPAD_TARGET none" : "CKeyPadDlg SET_KEYPAD_TARGET");
    m_target = reinterpret_cast<HWND>(target);
    m_kind = kind;
    return 0;
}

void CKeyPadDlg::OnClose() {
    // The default answer to WM_CLOSE would destroy the window; hiding keeps it for the next show.
    SendMessage(HIDE_KEYPAD, 0, 0);
}
