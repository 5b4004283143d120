/*
 * Fills a list box with the names that a request returns and hands the picked one back to the
 * caller. The filling happens once, from OnInitDialog; from then on each selection change decides
 * whether OK is enabled. A double-click runs the same OnOK as the button, and the chosen text is
 * copied into a member before the dialog ends, so it can be read after the list's window is gone.
 */
#include "operator_panel/monitor/load_active_sequence_dlg.h"

#include "operator_panel/monitor/failure_reason.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/ui_communication.h"
#include "platform/core/collections.h"
#include "platform/ui/message_box.h"

namespace {

using panel_text::Text;

constexpr UINT kList = 1026;
constexpr UINT kLoadingList = 2440, kUnableToRetrieve = 1588, kListOfSequences = 1589;

} // namespace

BEGIN_MESSAGE_MAP(CLoadActiveSequenceDlg, CGreyDialog)
ON_LBN_SELCHANGE(kList, OnSelectionChange)
ON_LBN_DBLCLK(kList, OnOK)
END_MESSAGE_MAP()

void CLoadActiveSequenceDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kList, m_list);
}

BOOL CLoadActiveSequenceDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    if (FillSequenceList() != 0) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // A freshly filled list has no selection, so this call disables OK until a name is picked.
    OnSelectionChange();
    return TRUE;
}

int CLoadActiveSequenceDlg::FillSequenceList() {
    CStringArray names;
    int result = 0;
    CString error, out1, out2, out3, out4, out5;
    ShowBusyDialog(kLoadingList, FALSE);
    const int sent = CUICommunication::SendRequest(_T("LOCALDB"), _T("FindAllSequenceKey"), 0, CString(),
                                                   CString(), CString(), CString(), CString(), nullptr,
                                                   &names, result, error, out1, out2, out3, out4, out5);
    HideBusyDialog();
    SetForegroundWindow();
    // The call's own return value and the result it fills in must both be 0. The list is emptied
    // only after this check.
    if (sent != 0 || result != 0) {
        CString text;
        text.Format(Text(kUnableToRetrieve), Text(kListOfSequences).GetString(),
                    FailureReason(error).GetString());
        SetForegroundWindow();
        AfxMessageBox(text, MB_ICONSTOP);
        return -1;
    }
    m_list.ResetContent();
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        m_list.AddString(names[i]);
    return 0;
}

void CLoadActiveSequenceDlg::OnSelectionChange() {
    if (CWnd* load = GetDlgItem(IDOK))
        load->EnableWindow(m_list.GetCurSel() >= 0 ? TRUE : FALSE);
}

void CLoadActiveSequenceDlg::OnOK() {
    const int selected = m_list.GetCurSel();
    // A double-click reaches this handler without passing the button, so the button's state alone
    // is no guard. GetCurSel gives -1 without a selection, and the dialog then stays open.
    if (selected < 0)
        return;
    m_list.GetText(selected, m_name);
    EndDialog(IDOK);
}
