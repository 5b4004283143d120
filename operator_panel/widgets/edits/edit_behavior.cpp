/*
 * Holds the editing steps that the kinds of field share, all working through m_edit. Paste and
 * Redraw let the edit or the program change the text first and then repair it with the kind's
 * GetValidText. Cut and clear send a Delete key, so the kind's own OnKeyDown decides what is
 * removed. The typing helpers clear the error-reported flag, which SkipsFocusCheck reads to keep
 * one text from being reported twice.
 */
#include "operator_panel/widgets/edits/edit_behavior.h"

#include "operator_panel/widgets/keypad/keypad_instance.h"
#include "platform/ui/messages.h"

#include <algorithm>

bool IsPrintable(UINT ch) {
    // Leaves out both control ranges, 0x00 to 0x1F and 0x80 to 0x9F, and 0x7F. Backspace therefore
    // counts as not printable.
    return ch >= 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0);
}

bool IsDigit(UINT ch) {
    return ch >= '0' && ch <= '9';
}

void CEditBehavior::OnKeyDown(UINT key) {
    m_edit->DefaultKey(key);
    if (key == VK_DELETE)
        m_edit->SetErrorReported(false);
}

void CEditBehavior::OnKillFocus(HWND next) {
    m_edit->KeypadFocusLost(next);
}

BOOL CEditBehavior::ShouldEnter(UINT) const {
    return TRUE;
}

void CEditBehavior::OnPaste() {
    int start = 0;
    int end = 0;
    // Taken before the paste, which moves the caret. If the pasted text needs no repair, the caret
    // stays where the paste left it.
    m_edit->GetSelection(start, end);
    m_edit->DefaultPaste();
    const CString valid = GetValidText();
    if (valid != m_edit->FieldText()) {
        m_edit->SetFieldText(valid);
        m_edit->Select(start, end);
        m_edit->ScrollCaret();
    }
}

void CEditBehavior::OnCut() {
    int start = 0;
    int end = 0;
    m_edit->GetSelection(start, end);
    if (start == end)
        return;
    // The copy must come first, while the selection still stands.
    m_edit->CopySelection();
    m_edit->SendKey(VK_DELETE);
}

void CEditBehavior::OnClear() {
    int start = 0;
    int end = 0;
    m_edit->GetSelection(start, end);
    if (start != end)
        m_edit->SendKey(VK_DELETE);
}

void CEditBehavior::ModifyFlags(DWORD add, DWORD remove) {
    // A bit in both arguments ends up set, as adding comes last. Flags 0x30 with 0x40 added and
    // 0x10 removed become 0x60.
    const DWORD flags = (m_flags & ~remove) | add;
    if (flags == m_flags)
        return;
    m_flags = flags;
    Redraw();
}

void CEditBehavior::Redraw() {
    if (!m_edit->Exists())
        return;
    const CString valid = GetValidText();
    if (valid != m_edit->FieldText())
        m_edit->SetFieldText(valid);
}

void CEditBehavior::Overtype(int at, const CString& text) {
    m_edit->Select(at, at + 1);
    m_edit->ScrollCaret();
    m_edit->ReplaceSelection(text);
    m_edit->SetErrorReported(false);
}

void CEditBehavior::ReplaceAtStart(const CString& text) {
    int start = 0;
    int end = 0;
    m_edit->GetSelection(start, end);
    // Only one character is replaced unless the selection reaches the end: "9" typed on "1234"
    // gives "1934" with 1 to 3 selected, but "129" with 2 to 4 selected.
    if (end != m_edit->FieldText().GetLength()) {
        Overtype(start, text);
        return;
    }
    m_edit->ScrollCaret();
    m_edit->ReplaceSelection(text);
    m_edit->SetErrorReported(false);
}

void CEditBehavior::TypeOverOrAppend(UINT ch) {
    const int start = SelectionStart();
    if (start < m_edit->FieldText().GetLength())
        Overtype(start, CString(static_cast<TCHAR>(ch)));
    else
        EnterByDefault(ch);
}

void CEditBehavior::EnterByDefault(UINT ch) {
    // Goes to the edit's own handling and not back through OnChar, so a kind may call this from
    // its OnChar.
    m_edit->DefaultChar(ch);
    m_edit->SetErrorReported(false);
}

void CEditBehavior::SetTextKeepingSelection(const CString& text) {
    int start = 0;
    int end = 0;
    m_edit->GetSelection(start, end);
    m_edit->SetFieldText(text);
    const int length = text.GetLength();
    m_edit->Select(std::min(start, length), std::min(end, length));
}

int CEditBehavior::SelectionStart() const {
    int start = 0;
    int end = 0;
    m_edit->GetSelection(start, end);
    return start;
}

bool CEditBehavior::SkipsFocusCheck(HWND next) const {
    return IsKeypadWindow(next) || m_edit->IsErrorReported();
}

void CEditBehavior::ReportOnFocusLoss(bool empty, bool valid, const std::function<void()>& show) {
    // Every bit asked for must be set. A message flag alone shows nothing, and a focus-back flag
    // alone returns the focus without a message.
    const auto has = [this](DWORD bits) { return (m_flags & bits) == bits; };
    if (empty) {
        if (has(MessageIfEmpty | FocusBackIfEmpty))
            show();
        if (has(FocusBackIfEmpty))
            m_edit->TakeFocus();
    } else if (!valid) {
        if (has(MessageIfInvalid | FocusBackIfInvalid))
            show();
        // Comes after the message, since a box opened later would take the focus away again.
        if (has(FocusBackIfInvalid))
            m_edit->TakeFocus();
    }
}
