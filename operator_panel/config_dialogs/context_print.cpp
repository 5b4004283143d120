/*
 * Asks the device's guard, then sends one print request behind the busy window and turns the
 * outcome into TRUE or a message box. A refusal by the guard and a failed request share the same
 * message, so the caller needs to show nothing itself.
 */
#include "operator_panel/config_dialogs/context_print.h"

#include "operator_panel/config_dialogs/config_dialog_texts.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/display_units.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "platform/ui/message_box.h"
#include "platform/ui/wnd.h"

namespace {

constexpr int kPrintActivity = 6;

// A failure may come without a text; the unexpected error then stands in, so the message never
// ends after the separator.
void ShowPrintFailure(CString reason) {
    if (reason.IsEmpty())
        reason = panel_text::Text(panel_text::kUnexpectedError);
    CString text;
    text.Format(panel_text::Text(config_text::kPrintFailed),
                panel_text::Text(panel_text::kSeparator) + reason);
    AfxMessageBox(text, MB_ICONSTOP | MB_TOPMOST);
}

CString Decimal(int value) {
    CString text;
    text.Format(_T("%d"), value);
    return text;
}

} // namespace

BOOL PrintStoredPage(CWnd* owner, int printType, const CString& variant) {
    CString reason;
    if (CanPerformActivity(kPrintActivity, reason) != 0) {
        ShowPrintFailure(reason);
        return FALSE;
    }
    ShowBusyDialog(config_text::kPrinting, FALSE);
    int result = 0;
    CString error, out1, out2, out3, out4, out5;
    // The arguments travel as text: the page type, the variant, then the operator's volume and
    // concentration unit modes.
    const int sent = CUICommunication::SendRequest(_T("CORE"), _T("PerformContextPrinting"), 0,
                                                   Decimal(printType), variant, Decimal(GetVolumeUnitMode()),
                                                   Decimal(GetConcUnitMode()), CString(), nullptr, nullptr,
                                                   result, error, out1, out2, out3, out4, out5);
    HideBusyDialog();
    if (owner != nullptr && owner->GetSafeHwnd() != nullptr)
        owner->SetForegroundWindow();
    // The request can fail in the sending or by the device's result code, so both must be 0.
    if (sent == 0 && result == 0)
        return TRUE;
    ShowPrintFailure(error);
    return FALSE;
}
