/*
 * Fetches the method list from the device behind a busy text and reports a failure in an error
 * box. The answer counts only when both the sending and the device's own result are 0.
 */
#include "operator_panel/editors/samples/method_list_request.h"

#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/ui_communication.h"
#include "platform/ui/message_box.h"
#include "shared_types/records/method.h"

namespace sample_dialogs {
namespace {

using panel_text::Text;

constexpr UINT kUnableToRetrieve = 1588;
constexpr UINT kLoadingMethods = 1750;
constexpr UINT kMethodListName = 1751;

} // namespace

void ShowRetrieveFailure(UINT thingId, const CString& error) {
    CString text;
    text.Format(Text(kUnableToRetrieve).GetString(), Text(thingId).GetString(),
                (Text(panel_text::kSeparator) + error).GetString());
    AfxMessageBox(text, MB_ICONSTOP | MB_TOPMOST);
}

int LoadMethodList(LPCTSTR command, CTOCMethodKeyInfoHeader& methods) {
    methods.CleanUp();
    int result = 0;
    CString error, out1, out2, out3, out4, out5;
    ShowBusyDialog(kLoadingMethods, FALSE);
    const int sent = CUICommunication::SendRequest(_T("LOCALDB"), command, 0, CString(), CString(), CString(),
                                                   CString(), CString(), nullptr, &methods, result, error,
                                                   out1, out2, out3, out4, out5);
    // Taken down before the result is looked at, so the busy text is gone when the error box
    // opens.
    HideBusyDialog();
    if (sent != 0 || result != 0) {
        // Whatever part of an answer arrived is dropped, so a caller that gets -1 holds an empty
        // list.
        methods.CleanUp();
        ShowRetrieveFailure(kMethodListName, error);
        return -1;
    }
    return 0;
}

} // namespace sample_dialogs
