/*
 * Fills a list box with sample IDs requested when the dialog opens and hands the chosen one back
 * in m_strSampleID. OnInitDialog gets the table through LoadTable and passes it to FillList; on
 * failure it shows the reason instead. Every selection change sets the state of the OK button
 * again, and OnOK copies the selected text before it ends the dialog.
 */
#include "operator_panel/editors/sequence/sample_id_list_dlg.h"

#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/ui_communication.h"
#include "platform/ui/message_box.h"
#include "shared_types/records/sequence.h"

namespace {

constexpr UINT kList = 1042;
constexpr UINT kLoading = 1948;
constexpr UINT kUnableToRetrieve = 1588;
constexpr UINT kSampleId = 1476;
constexpr UINT kSelectSampleId = 2178;

// The stored table, or the reason it could not be had.
bool LoadTable(CTOCSampleID& table, CString& reason) {
    int result = 0;
    CString out1, out2, out3, out4, out5;
    ShowBusyDialog(kLoading, FALSE);
    const int sent = CUICommunication::SendRequest(_T("LOCALDB"), _T("GetSampleID"), 0, CString(), CString(),
                                                   CString(), CString(), CString(), nullptr, &table, result,
                                                   reason, out1, out2, out3, out4, out5);
    HideBusyDialog();
    // Two numbers must both be non-negative: the call's own return value and the result it fills
    // in. A failure that brings no text gets the general one, so the caller's message always has a
    // reason to show.
    if (sent >= 0 && result >= 0) {
        return true;
    }
    if (reason.IsEmpty()) {
        reason = panel_text::Text(panel_text::kUnexpectedError);
    }
    return false;
}

} // namespace

BEGIN_MESSAGE_MAP(CSampleIDListDlg, CGreyDialog)
ON_LBN_SELCHANGE(kList, OnSelectionChange)
ON_LBN_DBLCLK(kList, OnOK)
END_MESSAGE_MAP()

void CSampleIDListDlg::FillList(CListBox& list, const CTOCSampleID& table) {
    list.ResetContent();
    for (POSITION at = table.lstRows.GetHeadPosition(); at != nullptr;) {
        list.AddString(table.lstRows.GetNext(at)->strSmplID);
    }
}

void CSampleIDListDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kList, m_list);
}

BOOL CSampleIDListDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    CTOCSampleID table;
    CString reason;
    if (LoadTable(table, reason)) {
        FillList(m_list, table);
    } else {
        CString text;
        text.Format(panel_text::Text(kUnableToRetrieve).GetString(), panel_text::Text(kSampleId).GetString(),
                    (panel_text::Text(panel_text::kSeparator) + reason).GetString());
        AfxMessageBox(text, MB_ICONSTOP | MB_TOPMOST);
    }
    SetForegroundWindow();
    // A newly filled list has no selection and GetCurSel gives -1, so OK starts disabled until an
    // entry is picked.
    EnableOk();
    return TRUE;
}

void CSampleIDListDlg::OnSelectionChange() {
    EnableOk();
}

void CSampleIDListDlg::EnableOk() {
    if (CWnd* ok = GetDlgItem(IDOK)) {
        ok->EnableWindow(m_list.GetCurSel() >= 0 ? TRUE : FALSE);
    }
}

void CSampleIDListDlg::OnOK() {
    // A double tap arrives here without going through the OK button, so the button's disabled
    // state does not cover it and the selection is tested again.
    const int selected = m_list.GetCurSel();
    if (selected < 0) {
        AfxMessageBox(panel_text::Text(kSelectSampleId), MB_ICONINFORMATION);
        return;
    }
    // Copied while the list box still exists; the caller reads the string after the dialog's
    // windows are gone.
    m_list.GetText(selected, m_strSampleID);
    EndDialog(IDOK);
}
