/*
 * Fetches names from the device with a single request and puts them into a list box. The box is
 * cleared only once the answer is known to be good, so a failed request leaves its earlier entries
 * in place.
 */
#include "operator_panel/editors/stored_names.h"

#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/ui_communication.h"
#include "platform/ui/message_box.h"

namespace {
constexpr UINT kUnableToRetrieve = 1588;
}

int LoadStoredNames(LPCTSTR command, UINT busyTextId, UINT listNameId, UINT boxFlags, CListBox& list) {
    using panel_text::Text;
    CStringArray names;
    int result = 0;
    CString error, out1, out2, out3, out4, out5;
    ShowBusyDialog(busyTextId, FALSE);
    const int sent = CUICommunication::SendRequest(_T("LOCALDB"), command, 0, CString(), CString(), CString(),
                                                   CString(), CString(), nullptr, &names, result, error, out1,
                                                   out2, out3, out4, out5);
    HideBusyDialog();
    // A request that was not sent and one the device refused are told alike; an empty reason is
    // replaced by the general error text so the message does not end blank.
    if (sent != 0 || result != 0) {
        if (error.IsEmpty()) {
            error = Text(panel_text::kUnexpectedError);
        }
        CString text;
        text.Format(Text(kUnableToRetrieve).GetString(), Text(listNameId).GetString(),
                    (Text(panel_text::kSeparator) + error).GetString());
        AfxMessageBox(text, boxFlags);
        return -1;
    }
    list.ResetContent();
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        list.AddString(names[i]);
    }
    return 0;
}
