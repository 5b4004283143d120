#pragma once

// The rules of one kind of field, joined with an edit control into a
// formatted edit (format_edit.h): the edit hands its characters, keys, focus
// loss, cut, clear and paste to them, and they read and change the field.
#include "operator_panel/widgets/edits/edit_field.h"

#include <functional>

// The focus-loss options of the numeric and time fields.
inline constexpr DWORD FocusBackIfInvalid = 0x010;
inline constexpr DWORD FocusBackIfEmpty = 0x020;
inline constexpr DWORD MessageIfInvalid = 0x040;
inline constexpr DWORD MessageIfEmpty = 0x080;
inline constexpr DWORD PadWholeDigits = 0x100;
inline constexpr DWORD PadDecimalPlaces = 0x200;

// The separator of the time fields.
inline constexpr TCHAR kTimeSeparator = u':';

// A range message's box: the exclamation icon, on top and in front.
inline constexpr UINT kRangeMessageType = 0x50030;

class CEditBehavior {
public:
    explicit CEditBehavior(EditField* edit) : m_edit(edit) {}
    CEditBehavior(const CEditBehavior&) = delete;
    CEditBehavior& operator=(const CEditBehavior&) = delete;
    virtual ~CEditBehavior() = default;

    // The text corrected to what the kind allows.
    virtual CString GetValidText() const = 0;
    virtual void OnChar(UINT ch) = 0;
    // Default handling; Delete clears the error-reported flag.
    virtual void OnKeyDown(UINT key);
    // The keypad's part of the focus loss; the kinds that check their value
    // add the check.
    virtual void OnKillFocus(HWND next);
    // Whether a character may be entered: every field of the system says yes.
    virtual BOOL ShouldEnter(UINT ch) const;

    // The edit's paste, its text then repaired to the valid text with the
    // selection put back; cut (a copy first) and clear delete a selection as
    // the Delete key does, and do nothing without one.
    void OnPaste();
    void OnCut();
    void OnClear();

    // Flags become (flags without `remove`) with `add`; a change redraws.
    void ModifyFlags(DWORD add, DWORD remove);
    DWORD GetFlags() const { return m_flags; }
    // Shows the valid text when it differs from the field's.
    void Redraw();

protected:
    // Types `text` over the one character at `at`; the error-reported flag
    // is cleared.
    void Overtype(int at, const CString& text);
    // Overtypes at the selection's start, or, with a selection that runs to
    // the end, replaces the selection.
    void ReplaceAtStart(const CString& text);
    // Overtypes the character at the caret, or enters the character by
    // default with the caret at the end.
    void TypeOverOrAppend(UINT ch);
    // The edit's handling of the character; the error-reported flag is cleared.
    void EnterByDefault(UINT ch);
    // Sets the text, keeping the selection as far as the text reaches.
    void SetTextKeepingSelection(const CString& text);
    int SelectionStart() const;
    // The focus-loss check of the numeric and time fields runs neither when
    // the focus goes to the keypad window nor while the field's message for
    // its text has been shown.
    bool SkipsFocusCheck(HWND next) const;
    // Its report: for an empty text, or one that is not valid, the message
    // (`show`) and the focus back to the field as the flags ask.
    void ReportOnFocusLoss(bool empty, bool valid, const std::function<void()>& show);

    EditField* m_edit;
    DWORD m_flags = 0;
};

// A character that shows (letters, digits, punctuation, blanks), not a control.
bool IsPrintable(UINT ch);
bool IsDigit(UINT ch);
