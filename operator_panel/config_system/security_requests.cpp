/*
 * Sends a device request behind a busy window and turns the outcome into the message boxes of the
 * security screens. SendBehindBusy gathers the reply in a DeviceAnswer, ReasonLine and FormatText
 * build the text, and ShowStop or ShowNotice displays it. PrintContextReport follows this path
 * from the permission to the failure box.
 */
#include "operator_panel/config_system/security_requests.h"

#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/widgets/units/display_units.h"
#include "platform/ui/message_box.h"
#include "platform/ui/wnd.h"

DeviceAnswer SendBehindBusy(UINT busyText, const DeviceRequest& request) {
    DeviceAnswer answer;
    ShowBusyDialog(busyText, FALSE);
    const auto& args = request.args;
    // A negative return makes sent false. The device's own verdict arrives separately in result,
    // which is why Succeeded tests both.
    answer.sent = CUICommunication::SendRequest(
                      request.service, request.command, request.payloadType, args[0], args[1], args[2],
                      args[3], args[4], request.payloadIn, request.payloadOut, answer.result, answer.error,
                      answer.out[0], answer.out[1], answer.out[2], answer.out[3], answer.out[4]) >= 0;
    // Hidden before the return, so a caller's message box does not compete with the busy window.
    HideBusyDialog();
    return answer;
}

CString ReasonLine(const CString& error) {
    return panel_text::Text(panel_text::kSeparator) +
           (error.IsEmpty() ? panel_text::Text(panel_text::kUnexpectedError) : error);
}

CString FormatText(UINT formatId, const CString& first) {
    CString text;
    // The table's text must hold exactly one string placeholder, because Format reads its
    // arguments as the format dictates.
    text.Format(panel_text::Text(formatId).GetString(), first.GetString());
    return text;
}

CString FormatText(UINT formatId, const CString& first, const CString& second) {
    CString text;
    text.Format(panel_text::Text(formatId).GetString(), first.GetString(), second.GetString());
    return text;
}

void ShowStop(const CString& text) {
    AfxMessageBox(text, MB_ICONSTOP | MB_TOPMOST);
}

void ShowNotice(const CString& text) {
    AfxMessageBox(text, MB_ICONINFORMATION | MB_TOPMOST);
}

void PrintContextReport(CWnd& dialog, LPCTSTR report, const CString& name) {
    constexpr int kContextPrinting = 6;
    constexpr UINT kPrinting = 2477;
    constexpr UINT kPrintFailed = 2465;
    CString refusal;
    // Zero means allowed; otherwise refusal supplies the reason line and nothing is sent.
    if (CanPerformActivity(kContextPrinting, refusal) != 0) {
        ShowStop(FormatText(kPrintFailed, ReasonLine(refusal)));
        return;
    }
    DeviceRequest request;
    request.command = _T("PerformContextPrinting");
    request.args[0] = report;
    request.args[1] = name;
    // The unit modes travel as decimal text because the arguments are strings. The fifth argument
    // stays empty, and the service stays at its default.
    request.args[2].Format(_T("%d"), GetVolumeUnitMode());
    request.args[3].Format(_T("%d"), GetConcUnitMode());
    const DeviceAnswer answer = SendBehindBusy(kPrinting, request);
    // Done on success and failure alike, and before the failure box opens.
    dialog.SetForegroundWindow();
    if (!answer.Succeeded()) {
        ShowStop(FormatText(kPrintFailed, ReasonLine(answer.error)));
    }
}
