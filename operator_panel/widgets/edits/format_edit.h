#pragma once

// The edit window of every formatted field: it hands its characters, keys,
// focus loss, cut, clear and paste to the rules of its kind (a behaviour,
// edit_behavior.h), which read and change it as an EditField, and it drives
// the on-screen keypad when it gets the focus or is tapped.
#include "operator_panel/widgets/edits/edit_field.h"
#include "platform/ui/controls.h"

class CEditBehavior;

class CFormatEdit : public CEdit, public EditField {
public:
    // EditField on the window.
    CString FieldText() const override;
    void SetFieldText(const CString& text) override;
    void GetSelection(int& start, int& end) const override;
    void Select(int start, int end) override;
    void ReplaceSelection(const CString& text) override;
    void ScrollCaret() override;
    void DefaultChar(UINT ch) override;
    void DefaultKey(UINT key) override;
    void DefaultPaste() override;
    void CopySelection() override;
    void SendChar(UINT ch) override;
    void SendKey(UINT key) override;
    void PostKey(UINT key) override;
    bool Exists() const override;
    bool IsReadOnly() const override;
    bool IsEnabled() const override;
    void Beep() override;
    void ShowMessage(const CString& text, UINT type) override;
    void TakeFocus() override;
    void KeypadFocusLost(HWND next) override;

protected:
    // The rules of the field's kind, and whether it types on the numeric
    // keypad (else the alphanumeric one).
    virtual CEditBehavior& Behavior() = 0;
    virtual bool UsesNumericKeypad() const = 0;

    void OnChar(UINT ch, UINT repeats, UINT flags);
    void OnKeyDown(UINT key, UINT repeats, UINT flags);
    void OnSetFocus(CWnd* previous);
    LRESULT OnKillFocus(WPARAM next, LPARAM);
    void OnLButtonUp(UINT flags, CPoint point);
    LRESULT OnCut(WPARAM, LPARAM);
    LRESULT OnClear(WPARAM, LPARAM);
    LRESULT OnPaste(WPARAM, LPARAM);
    LRESULT OnSetText(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // The keypad's caption becomes the prompt.
    void CaptionKeypad() const;
    // Hides a shown keypad of the other kind, then sets this field's kind.
    void SetKeypadKind() const;
    void PostToKeypad(UINT message) const;
};

// A window's text as a string, and setting it.
CString GetWindowTextString(const CWnd* window);
void SetWindowTextString(CWnd* window, const CString& text);
