#pragma once

// The on-screen keypad: one topmost window of keys that types into the field
// being edited (its target) and never takes the focus. It has a numeric kind
// of 20 keys and an alphanumeric one of 61 in a QWERTY or an alphabetical
// letter layout, with a Caps Lock that also shifts digits and punctuation.
// Hidden, it is 1 x 1 pixel at the top-left corner; shown, it takes its
// kind's size and stands above or below its target. Everything else talks to
// it through its registered messages (keypad_messages.h) and its caption,
// which shows the field's prompt.
#include "platform/ui/controls.h"
#include "platform/ui/draw/gdi_object.h"

#include <map>

class CKeyPadDlg : public CWnd {
public:
    CKeyPadDlg();
    ~CKeyPadDlg() override;

    // Makes the window and its keys, hidden; FALSE when the window cannot be made.
    BOOL CreateKeyPad(CWnd* parent);
    // Makes one key (visible, no caption, at (10, 10)-(20, 20), in the key
    // font); FALSE when it cannot be made, and the key is then left out.
    BOOL CreateButton(UINT id, CButton& button);
    // The screen rectangle of a grid cell being edited (target flag not 0).
    void SetTargetRect(const RECT& rect);
    // 0 hidden, 5 shown.
    int GetShowState() const { return m_showState; }
    // The kind the next show takes.
    bool IsNumeric() const { return m_numeric; }

protected:
    LRESULT OnShowKeypad(WPARAM target, LPARAM flag);
    LRESULT OnHideKeypad(WPARAM, LPARAM);
    LRESULT OnSetNumericKeypad(WPARAM, LPARAM);
    LRESULT OnSetAlphanumericKeypad(WPARAM, LPARAM);
    LRESULT OnSetKeypadTarget(WPARAM target, LPARAM flag);
    void OnCharacterKey(UINT id);
    void OnTab();
    void OnEnter();
    void OnBackspace();
    void OnSpace();
    void OnLeft();
    void OnRight();
    void OnUp();
    void OnDown();
    void OnHome();
    void OnEnd();
    void OnDelete();
    void OnExit();
    void OnCapsLock();
    void OnLayout();
    void OnSize(UINT type, int cx, int cy);
    void OnClose();
    void OnDestroy();
    void OnLButtonUp(UINT flags, CPoint point);
    HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
    DECLARE_MESSAGE_MAP()

private:
    // The target when it is still a window, else null.
    CWnd* Target() const;
    // A key sent to the target, which then gets the focus.
    void SendKeyToTarget(UINT key);
    // Moves the keypad off its target when it covers a corner of it.
    void Place();
    void Caption();
    void ToggleCapsLock();

    bool m_numeric = true;
    int m_width = 475;
    int m_height = 110;
    HWND m_target = nullptr;
    LPARAM m_targetFlag = 0;
    CRect m_targetRect;
    bool m_placed = true;
    int m_showState = 0;
    bool m_qwerty = true;
    bool m_capsLock = false;
    std::map<UINT, CButton> m_keys;
    CFont m_keyFont;
    CBrush m_whiteBrush;
    CBrush m_letterBrush;
    CBrush m_functionBrush;
    CBrush m_exitBrush;
};
