/*
 * Writes a span into a dialog field as minutes and seconds, or reads the field back, leaving the
 * span untouched when the text is refused or the control does not exist.
 */
#include "operator_panel/widgets/edits/ddx_time_span.h"

#include "platform/ui/message_box.h"
#include "platform/ui/wnd.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kInvalidTimeText = 1721;

} // namespace

void DDX_TimeSpanMS(CWnd* dialog, CDataExchange* dx, int id, CTimeSpanExt& span) {
    if (!dx->m_bSaveAndValidate) {
        CString text;
        text.Format(u"%02lld:%02d", span.GetTotalMinutes(), static_cast<int>(span.GetSeconds()));
        dialog->SetDlgItemText(id, text);
        return;
    }
    CWnd* control = dialog->GetDlgItem(id);
    if (control == nullptr)
        return;
    CString text;
    control->GetWindowText(text);
    int minutes = 0;
    int seconds = 0;
    if (CTimeSpanExt::ValidateMS(text, &minutes, &seconds) != 0) {
        span = CTimeSpanExt(0, minutes, seconds);
        return;
    }
    if (!control->IsWindowEnabled())
        return;
    // The control is named first so that Fail can return the focus to it. Fail ends the exchange,
    // so the message must come before it.
    dx->PrepareEditCtrl(id);
    AfxMessageBox(TOCGenUtil::LoadStringW(kInvalidTimeText), MB_ICONSTOP | MB_TOPMOST);
    dx->Fail();
}
