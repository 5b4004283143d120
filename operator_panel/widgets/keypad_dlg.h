#pragma once

// The on-screen keypad (stand-in): a topmost window that never takes the
// focus, 1 x 1 at (0, 0) while hidden, at (2, 10) in the size of its layout
// while shown; it keeps its target and kind and records every message.
#include "platform/ui/wnd.h"

class CKeyPadDlg : public CWnd {
public:
    static constexpr int kNumericWidth = 475;
    static constexpr int kNumericHeight = 180;
    static constexpr int kAlphanumericHeight = 275;

    CKeyPadDlg() = default;
    BOOL CreateKeyPad(CWnd* parent);
    // The prompt of the field being edited.
    void SetCaption(const CString& caption);
    CString GetCaption() const { return m_caption; }
    bool IsShown() const { return m_shown; }
    HWND GetTarget() const { return m_target; }

protected:
    LRESULT OnShowKeypad(WPARAM target, LPARAM kind);
    LRESULT OnHideKeypad(WPARAM, LPARAM);
    LRESULT OnSetNumeric(WPARAM, LPARAM);
    LRESULT OnSetAlphanumeric(WPARAM, LPARAM);
    LRESULT OnSetTarget(WPARAM target, LPARAM kind);
    void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    bool m_shown = false;
    bool m_numeric = true;
    HWND m_target = nullptr;
    LPARAM m_kind = 0;
    CString m_caption;
};
