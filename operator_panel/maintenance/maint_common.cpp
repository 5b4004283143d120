/*
 * Gives the maintenance screens one way to send a device request, show that it runs, report its
 * failure and turn answer text into numbers or displayable text. A screen shows the busy text,
 * calls SendMaintRequest, hides the busy window and, when the answer failed, joins MaintReason to
 * its own message for ShowMaintError. The functions keep no state between calls, so the caller
 * holds the answer and any control state it may have to restore.
 */
#include "operator_panel/maintenance/maint_common.h"

#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/widgets/edits/edits.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/message_box.h"
#include "platform/ui/wnd.h"

BOOL CheckMaintenanceRight() {
    return CheckUserRight(kMaintenanceRight, TRUE, kMaintenanceVerb);
}

MaintAnswer SendMaintRequest(LPCTSTR command, const std::array<CString, 5>& arguments, int payloadType,
                             CObject* payloadIn, CObject* payloadOut, LPCTSTR service) {
    MaintAnswer answer;
    answer.sent = CUICommunication::SendRequest(service, command, payloadType, arguments[0], arguments[1],
                                                arguments[2], arguments[3], arguments[4], payloadIn,
                                                payloadOut, answer.result, answer.error, answer.out[0],
                                                answer.out[1], answer.out[2], answer.out[3], answer.out[4]);
    return answer;
}

// The request itself must have gone through (sent is 0). Then result -15 is enough alone, while
// result 1 counts only with the 11-character code at the very start of the error text; result 1
// with another code stays an ordinary failure.
bool IsRecordNotFound(const MaintAnswer& answer) {
    constexpr int kNotFoundCode = -15;
    return answer.sent == 0 && ((answer.result == 1 && answer.error.Left(11) == _T("[E.01.0806]")) ||
                                answer.result == kNotFoundCode);
}

void ShowMaintBusy(const CString& text) {
    ShowBusyDialogText(text, FALSE);
}

void HideMaintBusy(CWnd* screen) {
    HideBusyDialog();
    // Workers hide the busy window too: the window work runs on the GUI thread.
    platform::ui::RunOnGui([screen] {
        if (screen != nullptr && screen->GetSafeHwnd() != nullptr)
            screen->SetForegroundWindow();
    });
}

CString MaintReason(const CString& reason, bool unexpectedWhenEmpty) {
    const CString text =
        reason.IsEmpty() && unexpectedWhenEmpty ? panel_text::Text(panel_text::kUnexpectedError) : reason;
    return panel_text::Text(panel_text::kSeparator) + text;
}

void ShowMaintError(const CString& text) {
    AfxMessageBox(text, MB_ICONSTOP | MB_TOPMOST);
}

bool ParseAnswerNumber(const CString& text, long long low, long long high, int& value) {
    CString trimmed = text;
    trimmed.Trim();
    int i = 0;
    const bool negative = trimmed.GetLength() > 0 && trimmed[0] == _T('-');
    if (negative || (trimmed.GetLength() > 0 && trimmed[0] == _T('+')))
        i = 1;
    // An empty text or a lone sign leaves no digit and is refused. At most 12 digits, leading
    // zeros included, keep the sum below well inside a long long, so the loop needs no overflow
    // check.
    if (i >= trimmed.GetLength() || trimmed.GetLength() - i > 12)
        return false;
    long long number = 0;
    for (; i < trimmed.GetLength(); ++i) {
        if (trimmed[i] < _T('0') || trimmed[i] > _T('9'))
            return false;
        number = number * 10 + (trimmed[i] - _T('0'));
    }
    number = negative ? -number : number;
    if (number < low || number > high)
        return false;
    // The cast keeps the number only if the caller's bounds lie within int. For " -5 " the loop
    // gives 5, the sign makes it -5, and bounds of -10 and 10 let it pass.
    value = static_cast<int>(number);
    return true;
}

CString ShownAsData(const CString& text, int limit, bool keepLineBreaks) {
    CString shown;
    // The limit counts characters read, not written: an escape character is one character read but
    // adds the six of "<0x1B>".
    for (int i = 0; i < text.GetLength() && i < limit; ++i) {
        const TCHAR ch = text[i];
        // A lone CR, a lone LF and a CR LF pair each give one break; the LF of a pair is skipped
        // so that it does not add a second.
        if (keepLineBreaks && (ch == _T('\r') || ch == _T('\n'))) {
            shown += _T("\r\n");
            if (ch == _T('\r') && i + 1 < text.GetLength() && text[i + 1] == _T('\n'))
                ++i;
        } else if (ch == _T('\r')) {
            shown += _T("<CR>");
        } else if (ch == _T('\n')) {
            shown += _T("<LF>");
        } else if (ch < 0x20 || ch == 0x7F) {
            CString code;
            code.Format(_T("<0x%02X>"), static_cast<unsigned>(ch));
            shown += code;
        } else {
            shown += ch;
        }
    }
    if (text.GetLength() > limit)
        shown += _T("...");
    return shown;
}

void ShowOutputPair(CWnd& page, UINT on, UINT off, bool isOn) {
    page.CheckDlgButton(static_cast<int>(on), isOn ? BST_CHECKED : BST_UNCHECKED);
    page.CheckDlgButton(static_cast<int>(off), isOn ? BST_UNCHECKED : BST_CHECKED);
}

// If On is touched while Off is still checked, the output was off; if Off is already clear, it was
// on before the touch.
bool OutputPairWasOn(CWnd& page, UINT on, UINT off, bool touchedOn) {
    // The partner still shows the state before the touch.
    const bool partnerChecked =
        page.IsDlgButtonChecked(static_cast<int>(touchedOn ? off : on)) == BST_CHECKED;
    return partnerChecked ? !touchedOn : touchedOn;
}

// A caller must stop its own set-up on true: EndDialog only marks the dialog to close, and the
// code after it still runs.
bool RefuseOpening(CDialog& screen, int activity, UINT format) {
    CString refusal;
    if (CanPerformActivity(activity, refusal) == 0)
        return false;
    CString text;
    text.Format(panel_text::Text(format), refusal.GetString());
    ShowMaintError(text);
    screen.EndDialog(IDCANCEL);
    return true;
}

void SetUpIntegerEdit(CIntegerEdit& edit, UINT prompt, int minimum, int maximum, int initial, DWORD flags) {
    edit.SetKeypadPrompt(panel_text::Text(prompt));
    edit.SetRange(minimum, maximum);
    edit.SetInt(initial);
    edit.ModifyFlags(flags, 0);
}
