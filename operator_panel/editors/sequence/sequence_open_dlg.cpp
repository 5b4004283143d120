#include "operator_panel/editors/sequence/sequence_open_dlg.h"

#include "operator_panel/editors/sequence/sequence_texts.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/ui_communication.h"
#include "platform/ui/data_exchange.h"

using namespace sequence_editor;

namespace {

enum : UINT {
    kList = 1026,
    kLoading = 2440,
    kSequenceList = 1589,
    kDeleteCaption = 2016,
};

} // namespace

BEGIN_MESSAGE_MAP(CEditorSequenceOpenDlg, CGreyDialog)
ON_LBN_SELCHANGE(kList, OnSelChangeList)
END_MESSAGE_MAP()

void CEditorSequenceOpenDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kList, m_lstSequences);
}

BOOL CEditorSequenceOpenDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    if (LoadSequenceList() != 0) {
        CDialog::OnCancel();
        return TRUE;
    }
    if (m_bDeleteMode) {
        SetWindowText(Text(kDeleteCaption));
    }
    if (CWnd* ok = GetDlgItem(IDOK)) {
        ok->EnableWindow(FALSE);
    }
    return TRUE;
}

int CEditorSequenceOpenDlg::LoadSequenceList() {
    CStringArray names;
    int result = 0;
    CString error, out1, out2, out3, out4, out5;
    ShowBusyDialog(kLoading, FALSE);
    const int sent = CUICommunication::SendRequest(_T("LOCALDB"), _T("FindAllSequenceKey"), 0, CString(),
                                                   CString(), CString(), CString(), CString(), nullptr,
                                                   &names, result, error, out1, out2, out3, out4, out5);
    HideBusyDialog();
    if (sent != 0 || result != 0) {
        if (error.IsEmpty()) {
            error = Text(panel_text::kUnexpectedError);
        }
        AfxMessageBox(Format2(kUnableToRetrieve, Text(kSequenceList), Text(panel_text::kSeparator) + error),
                      kStop);
        return -1;
    }
    m_lstSequences.ResetContent();
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        m_lstSequences.AddString(names[i]);
    }
    return 0;
}

void CEditorSequenceOpenDlg::OnSelChangeList() {
    if (CWnd* ok = GetDlgItem(IDOK)) {
        ok->EnableWindow(m_lstSequences.GetCurSel() >= 0);
    }
}

void CEditorSequenceOpenDlg::OnOK() {
    const int selected = m_lstSequences.GetCurSel();
    if (selected < 0) {
        return;
    }
    m_lstSequences.GetText(selected, m_strSelectedName);
    EndDialog(IDOK);
}
