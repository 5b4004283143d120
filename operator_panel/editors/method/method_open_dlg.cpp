#include "operator_panel/editors/method/method_open_dlg.h"

#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/ui_communication.h"
#include "platform/ui/message_box.h"

namespace {

using panel_text::Text;

enum : UINT {
    kList = 1028,
    kLoading = 1750,
    kMethodList = 1751,
    kUnableToRetrieve = 1588,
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
        if (selected >= 0) {
            m_lstMethods.GetText(selected, m_strSelectedName);
        }
    }
}

BOOL CEditorMethodOpenDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    if (LoadMethodNames() < 0) {
        OnCancel();
        return TRUE;
    }
    if (CWnd* ok = GetDlgItem(IDOK)) {
        ok->EnableWindow(FALSE);
    }
    if (m_bDeleteMode) {
        SetWindowText(CString());
    }
    return TRUE;
}

int CEditorMethodOpenDlg::LoadMethodNames() {
    CStringArray names;
    int result = 0;
    CString error, out1, out2, out3, out4, out5;
    ShowBusyDialog(kLoading, FALSE);
    const int sent = CUICommunication::SendRequest(_T("LOCALDB"), _T("FindAllMethodKeys"), 0, CString(),
                                                   CString(), CString(), CString(), CString(), nullptr,
                                                   &names, result, error, out1, out2, out3, out4, out5);
    HideBusyDialog();
    if (sent != 0 || result != 0) {
        if (error.IsEmpty()) {
            error = Text(panel_text::kUnexpectedError);
        }
        CString text;
        text.Format(Text(kUnableToRetrieve).GetString(), Text(kMethodList).GetString(),
                    (Text(panel_text::kSeparator) + error).GetString());
        AfxMessageBox(text, MB_ICONSTOP);
        return -1;
    }
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        m_lstMethods.AddString(names[i]);
    }
    return 0;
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
