#pragma once

// The field a formatted edit's rules work on: its text and selection, the
// edit's own handling of a character or a key, the keys it sends itself, and
// its keypad prompt and error-reported flag. The edit control is one such
// field; a field held in memory is another, so that the rules of each kind
// can be tried without a window.
#include "platform/core/cstring.h"
#include "platform/ui/handles.h"

class EditField {
public:
    EditField() = default;
    EditField(const EditField&) = delete;
    EditField& operator=(const EditField&) = delete;
    virtual ~EditField() = default;

    // The text; setting it is the program's (never filtered) and clears the
    // error-reported flag.
    virtual CString FieldText() const = 0;
    virtual void SetFieldText(const CString& text) = 0;
    // The selection; a caret is an empty selection. Positions past the end
    // are taken as the end.
    virtual void GetSelection(int& start, int& end) const = 0;
    virtual void Select(int start, int end) = 0;
    // Replaces the selection (an undoable change); the caret follows it.
    virtual void ReplaceSelection(const CString& text) = 0;
    virtual void ScrollCaret() = 0;

    // The edit's own handling of a character or a key: the character
    // replaces the selection (Backspace deletes it or the character before
    // the caret); the keys move the caret or delete.
    virtual void DefaultChar(UINT ch) = 0;
    virtual void DefaultKey(UINT key) = 0;
    // The edit's own paste, and its copy of the selection.
    virtual void DefaultPaste() = 0;
    virtual void CopySelection() = 0;

    // A character or a key sent to the field itself (its rules handle it
    // at once), and a key posted to it (handled after the current one).
    virtual void SendChar(UINT ch) = 0;
    virtual void SendKey(UINT key) = 0;
    virtual void PostKey(UINT key) = 0;

    virtual bool Exists() const = 0;
    virtual bool IsReadOnly() const = 0;
    virtual bool IsEnabled() const = 0;
    virtual void Beep() = 0;
    // A message box of the field's rules (range messages), and the focus
    // given back to the field after one.
    virtual void ShowMessage(const CString& text, UINT type) = 0;
    virtual void TakeFocus() = 0;
    // The keypad's part of a loss of the focus to `next`.
    virtual void KeypadFocusLost(HWND next) = 0;

    void SetKeypadPrompt(const CString& prompt) { m_prompt = prompt; }
    CString GetKeypadPrompt() const { return m_prompt; }
    bool IsErrorReported() const { return m_errorReported; }
    void SetErrorReported(bool reported) { m_errorReported = reported; }

private:
    CString m_prompt;
    bool m_errorReported = false;
};
