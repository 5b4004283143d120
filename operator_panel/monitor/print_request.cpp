/*
 * Sends a print request and reports what goes wrong in one form. PrintPage asks whether printing
 * is allowed and only then calls SendPrintRequest, which a page with its own guard calls directly.
 * A refusal and a failed request both end in ShowPrintFailure, so after FALSE the operator has
 * already been told and the caller need not show anything.
 */
#include "operator_panel/monitor/print_request.h"

#include "operator_panel/monitor/failure_reason.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/widgets/units/display_units.h"
#include "platform/ui/message_box.h"
#include "platform/ui/wnd.h"

namespace {

constexpr int kPrintingActivity = 6;
constexpr UINT kPrinting = 2477;
constexpr UINT kUnableToPrint = 2465;

CString Decimal(int value) {
    CString text;
    text.Format(_T("%d"), value);
    return text;
}

} // namespace

void ShowPrintFailure(const CString& reason) {
    using panel_text::Text;
    CString text;
    text.Format(Text(kUnableToPrint), FailureReason(reason).GetString());
    AfxMessageBox(text, MB_ICONSTOP | MB_TOPMOST);
}

BOOL SendPrintRequest(CWnd* page, int printType, const CString& variant) {
    int result = 0;
    CString error, out1, out2, out3, out4, out5;
    ShowBusyDialog(kPrinting, FALSE);
    // The arguments travel as strings, so print type 1 goes out as "1". The unit modes are read at
    // the moment of sending.
    const int sent = CUICommunication::SendRequest(_T("CORE"), _T("PerformContextPrinting"), 0,
                                                   Decimal(printType), variant, Decimal(GetVolumeUnitMode()),
                                                   Decimal(GetConcUnitMode()), CString(), nullptr, nullptr,
                                                   result, error, out1, out2, out3, out4, out5);
    HideBusyDialog();
    // The page comes to the front before a failure box is shown. A null page, or one without a
    // window, is passed over.
    if (page != nullptr && page->GetSafeHwnd() != nullptr)
        page->SetForegroundWindow();
    if (sent == 0 && result == 0)
        return TRUE;
    ShowPrintFailure(error);
    return FALSE;
}

BOOL PrintPage(CWnd* page, int printType, const CString& variant) {
    CString reason;
    // Nonzero is a refusal, with the reason filled in for the message.
    if (CanPerformActivity(kPrintingActivity, reason) != 0) {
        ShowPrintFailure(reason);
        return FALSE;
    }
    return SendPrintRequest(page, printType, variant);
}
