/*
 * Lists the stored sequence names and hands the chosen one to the caller: the list is filled as
 * the dialog opens, a selection enables OK, and OK copies the name before closing.
 */
#include "operator_panel/editors/sequence/sequence_open_dlg.h"

#include "operator_panel/editors/sequence/sequence_texts.h"
#include "operator_panel/editors/stored_names.h"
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
        // Ends the dialog during its initialisation, so DoModal returns IDCANCEL and the caller
        // needs no separate error path.
        CDialog::OnCancel();
        return TRUE;
    }
    if (m_bDeleteMode) {
        SetWindowText(Text(kDeleteCaption));
    }
    // Nothing is selected yet; OnSelChangeList enables the button.
    if (CWnd* ok = GetDlgItem(IDOK)) {
        ok->EnableWindow(FALSE);
    }
    return TRUE;
}

int CEditorSequenceOpenDlg::LoadSequenceList() {
    return LoadStoredNames(_T("FindAllSequenceKey"), kLoading, kSequenceList, kStop, m_lstSequences);
}

void CEditorSequenceOpenDlg::OnSelChangeList() {
    if (CWnd* ok = GetDlgItem(IDOK)) {
        ok->EnableWindow(m_lstSequences.GetCurSel() >= 0);
    }
}

void CEditorSequenceOpenDlg::OnOK() {
    const int selected = m_lstSequences.GetCurSel();
    // GetCurSel gives -1 without a selection, and the dialog then stays open.
    if (selected < 0) {
        return;
    }
    m_lstSequences.GetText(selected, m_strSelectedName);
    EndDialog(IDOK);
}
