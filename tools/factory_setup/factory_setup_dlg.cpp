#include "tools/factory_setup/factory_setup_dlg.h"

#include "platform/ui/message_box.h"
#include "tools/factory_setup/device_identity.h"
#include "tools/factory_setup/instrument_id.h"

CFactorySetupDlg::CFactorySetupDlg() : CDialog(IDD) {}

BOOL CFactorySetupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The identifier both copies agree on, else an empty field.
    CString instrumentId;
    CString error;
    factory_setup::CCoreInterface::GetDeviceInstrumentID(CString(), instrumentId, error);
    SetDlgItemText(kEditId, instrumentId);
    return TRUE;
}

void CFactorySetupDlg::OnSetInstrumentID() {
    CString instrumentId;
    GetDlgItemText(kEditId, instrumentId);
    CString error;
    const int result = factory_setup::ValidateAndSetInstrumentID(CString(), instrumentId, error);
    if (result < 0) {
        CString text;
        text.Format(_T("Failed to update device Instrument ID.\nReason: %s"), error);
        AfxMessageBox(text, MB_OK | MB_ICONSTOP | MB_TOPMOST);
    }
    if (result == 0) {
        EndDialog(IDOK);
    }
}

void CFactorySetupDlg::OnCancel() {
    EndDialog(IDCANCEL);
}

BEGIN_MESSAGE_MAP(CFactorySetupDlg, CDialog)
ON_BN_CLICKED(CFactorySetupDlg::kSetId, OnSetInstrumentID)
ON_BN_CLICKED(CFactorySetupDlg::kCancelId, OnCancel)
END_MESSAGE_MAP()
