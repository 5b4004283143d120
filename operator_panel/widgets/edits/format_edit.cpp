/*
 * Joins a real edit window to the rules of its kind. Window messages go from the message map to
 * Behavior(), which works back on the window through the EditField methods. The Default methods
 * call the edit's own procedure and skip the map, while SendChar and SendKey go through it and so
 * reach the rules again. Focus and taps also steer the shared keypad, and these steps do nothing
 * while KeypadIfReady gives none.
 */
#include "operator_panel/widgets/edits/format_edit.h"

#include "operator_panel/widgets/edits/edit_behavior.h"
#include "operator_panel/widgets/keypad/keypad.h"
#include "operator_panel/widgets/keypad/keypad_instance.h"
#include "operator_panel/widgets/keypad/keypad_messages.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"

namespace {

constexpr int kKeypadShown = 5;

} // namespace

// WM_KILLFOCUS is mapped as a plain message so that its handler gets the next window as a raw
// handle, which the rules compare with the keypad's.
BEGIN_MESSAGE_MAP(CFormatEdit, CEdit)
ON_WM_CHAR()
ON_WM_KEYDOWN()
ON_WM_SETFOCUS()
ON_MESSAGE(WM_KILLFOCUS, OnKillFocus)
ON_WM_LBUTTONUP()
ON_MESSAGE(WM_CUT, OnCut)
ON_MESSAGE(WM_CLEAR, OnClear)
ON_MESSAGE(WM_PASTE, OnPaste)
ON_MESSAGE(WM_SETTEXT, OnSetText)
END_MESSAGE_MAP()

CString CFormatEdit::FieldText() const {
    return GetWindowTextString(this);
}

void CFormatEdit::SetFieldText(const CString& text) {
    // Sends WM_SETTEXT, so OnSetText runs and clears the error-reported flag.
    SetWindowText(text);
}

void CFormatEdit::GetSelection(int& start, int& end) const {
    GetSel(start, end);
}

void CFormatEdit::Select(int start, int end) {
    SetSel(start, end);
}

void CFormatEdit::ReplaceSelection(const CString& text) {
    ReplaceSel(text, TRUE);
}

void CFormatEdit::ScrollCaret() {
    SendMessage(EM_SCROLLCARET);
}

void CFormatEdit::DefaultChar(UINT ch) {
    // Sending WM_CHAR to the window here would lead back into OnChar and the rules without end.
    CEdit::DefWindowProc(WM_CHAR, ch, 0);
}

void CFormatEdit::DefaultKey(UINT key) {
    CEdit::DefWindowProc(WM_KEYDOWN, key, 0);
}

void CFormatEdit::DefaultPaste() {
    CEdit::DefWindowProc(WM_PASTE, 0, 0);
}

void CFormatEdit::CopySelection() {
    SendMessage(WM_COPY);
}

void CFormatEdit::SendChar(UINT ch) {
    // Handled in full before this returns, so a caller must have the text and caret ready first.
    SendMessage(WM_CHAR, ch, 0);
}

void CFormatEdit::SendKey(UINT key) {
    SendMessage(WM_KEYDOWN, key, 0);
}

void CFormatEdit::PostKey(UINT key) {
    PostMessage(WM_KEYDOWN, key, 0);
}

bool CFormatEdit::Exists() const {
    return IsWindow();
}

bool CFormatEdit::IsReadOnly() const {
    return (GetStyle() & ES_READONLY) != 0;
}

bool CFormatEdit::IsEnabled() const {
    return IsWindowEnabled() != FALSE;
}

void CFormatEdit::Beep() {
    MessageBeep(MB_ICONEXCLAMATION);
}

void CFormatEdit::ShowMessage(const CString& text, UINT type) {
    AfxMessageBox(text, type);
}

void CFormatEdit::TakeFocus() {
    // Getting the focus back also runs OnSetFocus, which makes this field the keypad's target
    // again.
    SetFocus();
}

void CFormatEdit::CaptionKeypad() const {
    if (CKeyPadDlg* keypad = KeypadIfReady())
        keypad->SetWindowText(GetKeypadPrompt());
}

void CFormatEdit::PostToKeypad(UINT message) const {
    // Posted, so the field does not wait for the keypad. The window handle tells the keypad which
    // field is meant.
    if (CKeyPadDlg* keypad = KeypadIfReady())
        keypad->PostMessage(message, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CFormatEdit::SetKeypadKind() const {
    CKeyPadDlg* keypad = KeypadIfReady();
    if (keypad == nullptr)
        return;
    const bool numeric = UsesNumericKeypad();
    // Both messages are sent, not posted, so the keypad is hidden before its kind changes.
    if (keypad->IsNumeric() != numeric && keypad->GetShowState() == kKeypadShown)
        keypad->SendMessage(HIDE_KEYPAD);
    keypad->SendMessage(numeric ? SET_NUMERIC_KEYPAD : SET_ALPHANUMERIC_KEYPAD);
}

// The focus retargets the keypad and sets its kind without showing it.
void CFormatEdit::OnSetFocus(CWnd*) {
    // The edit handles the focus first; the keypad follows.
    Default();
    PostToKeypad(SET_KEYPAD_TARGET);
    CaptionKeypad();
    SetKeypadKind();
    PostToKeypad(SET_KEYPAD_TARGET);
    CaptionKeypad();
}

// A tap shows it.
void CFormatEdit::OnLButtonUp(UINT, CPoint) {
    Default();
    SetKeypadKind();
    PostToKeypad(SHOW_KEYPAD);
    CaptionKeypad();
}

void CFormatEdit::KeypadFocusLost(HWND next) {
    CKeyPadDlg* keypad = KeypadIfReady();
    if (!IsKeypadEnabled() || keypad == nullptr)
        return;
    // Focus on a key of the keypad, or on a window without a parent, keeps
    // the keypad's target.
    const CWnd* to = CWnd::FromHandle(next);
    // With no next window the parent is null as well, and the target stays.
    const CWnd* parent = to == nullptr ? nullptr : to->GetParent();
    if (parent == nullptr || parent == keypad)
        return;
    // A target of 0 leaves the keypad without a field, and its caption goes with it.
    keypad->PostMessage(SET_KEYPAD_TARGET, 0, 0);
    keypad->SetWindowText(u"");
}

void CFormatEdit::OnChar(UINT ch, UINT, UINT) {
    Behavior().OnChar(ch);
}

void CFormatEdit::OnKeyDown(UINT key, UINT, UINT) {
    Behavior().OnKeyDown(key);
}

LRESULT CFormatEdit::OnKillFocus(WPARAM next, LPARAM) {
    // The edit finishes its own focus loss before the rules run, as they may open a box or take
    // the focus back.
    Default();
    Behavior().OnKillFocus(reinterpret_cast<HWND>(next));
    return 0;
}

LRESULT CFormatEdit::OnCut(WPARAM, LPARAM) {
    // The edit's own cut is not called: the rules copy the selection and delete it themselves.
    // Clear works the same way.
    Behavior().OnCut();
    return 0;
}

LRESULT CFormatEdit::OnClear(WPARAM, LPARAM) {
    Behavior().OnClear();
    return 0;
}

LRESULT CFormatEdit::OnPaste(WPARAM, LPARAM) {
    // The edit's own paste runs inside this call, through DefaultPaste, so calling Default() as
    // well would paste twice.
    Behavior().OnPaste();
    return 0;
}

LRESULT CFormatEdit::OnSetText(WPARAM, LPARAM) {
    const LRESULT result = Default();
    // A new text has not been reported yet, whoever set it, so the next focus loss may check it.
    SetErrorReported(false);
    return result;
}

CString GetWindowTextString(const CWnd* window) {
    CString text;
    window->GetWindowText(text);
    return text;
}

void SetWindowTextString(CWnd* window, const CString& text) {
    window->SetWindowText(text);
}
