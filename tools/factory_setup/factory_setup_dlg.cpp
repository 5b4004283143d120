/*
 * Runs the operator's dialog: it opens with the identifier both copies agree on and hands the
 * entered one to ValidateAndSetInstrumentID. The keypad is owned by the dialog but also registered
 * for the whole program, so both buttons and the destructor go through CloseKeypad. A refused
 * identifier keeps the dialog open for another try.
 */
#include "tools/factory_setup/factory_setup_dlg.h"

#include "operator_panel/widgets/keypad/keypad_instance.h"
#include "platform/ui/draw/bitmap_files.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "tools/factory_setup/device_identity.h"
#include "tools/factory_setup/instrument_id.h"

CFactorySetupDlg::CFactorySetupDlg() : CDialog(IDD), m_edit(0, CString(factory_setup::kRefusedCharacters)) {}

CFactorySetupDlg::~CFactorySetupDlg() {
    CloseKeypad();
}

void CFactorySetupDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kEditId, m_edit);
}

// May run twice, for a button and again in the destructor; the reset pointer makes the second call
// do nothing. The registration is cleared before the deletion so that it never points to a deleted
// keypad.
void CFactorySetupDlg::CloseKeypad() {
    if (m_keypad) {
        if (m_keypad->GetSafeHwnd() != nullptr) {
            m_keypad->SendMessage(WM_CLOSE);
        }
        SetKeypadWindow(nullptr);
        m_keypad.reset();
    }
}

BOOL CFactorySetupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (CMenu* systemMenu = GetSystemMenu(FALSE)) {
        systemMenu->AppendMenu(MF_SEPARATOR);
        systemMenu->AppendMenu(MF_STRING, kAboutCommand, CString(kAboutEntry));
    }
    const HICON icon = platform::ui::LoadIconResource(kIconId);
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
    // The identifier is typed on the program's own keypad.
    SetKeypadEnabled(TRUE);
    m_keypad = std::make_unique<CKeyPadDlg>();
    if (m_keypad->CreateKeyPad(nullptr)) {
        SetKeypadWindow(m_keypad.get());
    } else {
        // Without a keypad window the dialog still opens, and CloseKeypad finds nothing to close.
        m_keypad.reset();
    }
    // The identifier both copies agree on, else an empty field.
    CString instrumentId;
    CString error;
    // The result can be ignored: a failure leaves instrumentId as the empty text it started with.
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
        CloseKeypad();
        EndDialog(IDOK);
    } else {
        SetKeypadEnabled(TRUE);
    }
}

void CFactorySetupDlg::OnCancel() {
    CloseKeypad();
    EndDialog(IDCANCEL);
}

BEGIN_MESSAGE_MAP(CFactorySetupDlg, CDialog)
ON_BN_CLICKED(CFactorySetupDlg::kSetId, OnSetInstrumentID)
ON_BN_CLICKED(CFactorySetupDlg::kCancelId, OnCancel)
END_MESSAGE_MAP()
