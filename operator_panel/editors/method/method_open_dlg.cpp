/*
 * Fills a list with the stored names on opening and hands back the one picked. Selecting, double
 * tapping and OK each pull the name out of the list through a saving exchange, so it is set before
 * the dialog closes; cancelling empties it.
 */
#include "operator_panel/editors/method/method_open_dlg.h"

#include "operator_panel/editors/stored_names.h"
#include "platform/ui/message_box.h"

namespace {

enum : UINT {
    kList = 1028,
    kLoading = 1750,
    kMethodList = 1751,
};

} // namespace

BEGIN_MESSAGE_MAP(CEditorMethodOpenDlg, CGreyDialog)
ON_LBN_DBLCLK(kList, OnDblClkList)
ON_LBN_SELCHANGE(kList, OnSelChangeList)
END_MESSAGE_MAP()

CEditorMethodOpenDlg::CEditorMethodOpenDlg(BOOL deleteMode, CWnd* parent)
    : CGreyDialog(IDD, parent), m_bDeleteMode(deleteMode) {}

void CEditorMethodOpenDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kList, m_lstMethods);
    if (dx->m_bSaveAndValidate) {
        const int selected = m_lstMethods.GetCurSel();
        m_strSelectedName.Empty();
        // GetCurSel gives a negative index without a selection, and the name then stays empty.
        if (selected >= 0) {
            m_lstMethods.GetText(selected, m_strSelectedName);
        }
    }
}

BOOL CEditorMethodOpenDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    // Closing from inside OnInitDialog is allowed in MFC; the dialog ends without waiting for
    // input.
    if (LoadMethodNames() < 0) {
        OnCancel();
        return TRUE;
    }
    if (CWnd* ok = GetDlgItem(IDOK)) {
        // Nothing is selected yet; OnSelChangeList enables the button once there is a name.
        ok->EnableWindow(FALSE);
    }
    if (m_bDeleteMode) {
        SetWindowText(CString());
    }
    return TRUE;
}

int CEditorMethodOpenDlg::LoadMethodNames() {
    return LoadStoredNames(_T("FindAllMethodKeys"), kLoading, kMethodList, MB_ICONSTOP, m_lstMethods);
}

void CEditorMethodOpenDlg::OnSelChangeList() {
    UpdateData(TRUE);
    if (CWnd* ok = GetDlgItem(IDOK)) {
        ok->EnableWindow(!m_strSelectedName.IsEmpty());
    }
}

void CEditorMethodOpenDlg::OnDblClkList() {
    // The double tap's selection change has taken the name.
    UpdateData(TRUE);
    // A double tap that hits no entry leaves the dialog open.
    if (!m_strSelectedName.IsEmpty()) {
        CDialog::OnOK();
    }
}

void CEditorMethodOpenDlg::OnOK() {
    UpdateData(TRUE);
    CDialog::OnOK();
}

void CEditorMethodOpenDlg::OnCancel() {
    m_strSelectedName.Empty();
    CDialog::OnCancel();
}
