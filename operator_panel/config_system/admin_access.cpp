/*
 * Runs two administrative dialogs: one asks for an access code, the other changes the instrument's
 * identifier and its ports. The login dialog closes with IDOK only after the service code check
 * has accepted the entry, and its mode picks the caption and refusal texts. The settings dialog
 * loads the port record when it opens. Its two Set buttons work apart from each other, each
 * sending its own request to the device and reporting the outcome. m_bModified decides whether the
 * ports are sent at all.
 */
#include "operator_panel/config_system/admin_access.h"

#include "operator_panel/config_system/security_requests.h"
#include "operator_panel/config_system/service_code_check.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"

namespace {

using panel_text::Text;

constexpr UINT kInstrumentId = 1116;
constexpr UINT kLoading = 1986;
constexpr UINT kUpdating = 1927;
constexpr UINT kRetrieveFailed = 1618;
constexpr UINT kUpdateFailed = 1614;
constexpr UINT kSaveFailed = 1640;
constexpr UINT kOtherSettingsName = 57716;
constexpr UINT kInvalidCode = 57736;
constexpr UINT kInstrumentIdName = 57737;
constexpr UINT kInstrumentIdChanged = 57738;
constexpr UINT kPortsEqual = 57739;
constexpr UINT kPortsChanged = 57740;
constexpr UINT kTooManyCodes = 58100;
// Sets both the length of the port lists and the highest port number SelectPort accepts, so the
// two stay in step.
constexpr int kPortCount = 3;
constexpr int kNoRecord = -15;

struct ModeTexts {
    UINT caption;
    UINT refusal;
};

// The mode is a plain int, so the default branch takes ADMIN_ACCESS_VALIDATION and every value
// outside the enum as well.
ModeTexts TextsOf(int mode) {
    switch (mode) {
    case ADMIN_ACCESS_SETTINGS:
        return {57879, 57733};
    case ADMIN_ACCESS_DESKTOP:
        return {57880, 57734};
    default:
        return {57881, 57735};
    }
}

// Selects the port's entry; a port outside the list leaves the first.
void SelectPort(CComboBox& list, int port) {
    // The index is the port number less one because FillPortLists adds the ports in rising order
    // from 1: port 3 selects index 2.
    if (port >= 1 && port <= kPortCount) {
        list.SetCurSel(port - 1);
    }
}

} // namespace

BEGIN_MESSAGE_MAP(CCnfgSysQXAdminLoginDlg, CGreyDialog)
ON_EN_CHANGE(CCnfgSysQXAdminLoginDlg::kAccessCode, OnChangeAccessCode)
END_MESSAGE_MAP()

void CCnfgSysQXAdminLoginDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kAccessCode, m_edtAccessCode);
}

BOOL CCnfgSysQXAdminLoginDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    SetWindowText(Text(TextsOf(m_nAccessMode).caption));
    // The code field starts empty, so OK stays disabled until OnChangeAccessCode sees some text.
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    SetDlgItemText(kInstrumentId, GetAuthenticatedInstrumentId());
    return TRUE;
}

void CCnfgSysQXAdminLoginDlg::OnChangeAccessCode() {
    CString code;
    m_edtAccessCode.GetWindowText(code);
    // Blanks alone count as no code. Trim works on the local copy, so the text in the field is not
    // altered while the operator types.
    GetDlgItem(IDOK)->EnableWindow(code.Trim().IsEmpty() ? FALSE : TRUE);
}

BOOL CCnfgSysQXAdminLoginDlg::ValidateAccessCode(CString& message) {
    CString code;
    m_edtAccessCode.GetWindowText(code);
    code.Trim();
    int seconds = 0;
    // The seconds are used only for the LockedOut answer, where they go into the message.
    const CodeCheck check = CheckServiceCode(service_codes::Code::AdminAccess, code, seconds);
    code.Empty();
    if (check == CodeCheck::Accepted) {
        return TRUE;
    }
    // The message has two parts, the refusal for the mode and then the cause: a wrong code in
    // desktop mode gives text 57734 followed by 57736.
    message = Text(TextsOf(m_nAccessMode).refusal);
    if (check == CodeCheck::LockedOut) {
        CString left;
        // Text 58100 serves as the format string, so every translation of it must keep exactly one
        // integer placeholder for the seconds.
        left.Format(Text(kTooManyCodes).GetString(), seconds);
        message += left;
    } else {
        message += Text(kInvalidCode);
    }
    return FALSE;
}

// A refused code leaves the dialog open for another try. Success ends the dialog directly, without
// the base class's OnOK.
void CCnfgSysQXAdminLoginDlg::OnOK() {
    CString message;
    if (ValidateAccessCode(message)) {
        EndDialog(IDOK);
        return;
    }
    ShowStop(message);
}

BEGIN_MESSAGE_MAP(CCnfgSysQXAdminSettingsDlg, CGreyDialog)
ON_BN_CLICKED(CCnfgSysQXAdminSettingsDlg::kSetSerial, OnSetInstrumentID)
ON_BN_CLICKED(CCnfgSysQXAdminSettingsDlg::kSetPorts, OnSetPorts)
ON_CBN_SELCHANGE(CCnfgSysQXAdminSettingsDlg::kModbusPort, OnPortChanged)
ON_CBN_SELCHANGE(CCnfgSysQXAdminSettingsDlg::kPrinterPort, OnPortChanged)
END_MESSAGE_MAP()

void CCnfgSysQXAdminSettingsDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kCurrentSerial, m_stcCurrentSerial);
    DDX_Control(dx, kNewSerial, m_edtNewSerial);
    DDX_Control(dx, kModbusPort, m_cbModbusPort);
    DDX_Control(dx, kPrinterPort, m_cbPrinterPort);
}

BOOL CCnfgSysQXAdminSettingsDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    GetDlgItem(IDOK)->EnableWindow(TRUE);
    m_stcCurrentSerial.SetWindowText(GetAuthenticatedInstrumentId());
    // The lists must be filled before LoadSettings, which selects entries in them.
    FillPortLists();
    LoadSettings();
    return TRUE;
}

void CCnfgSysQXAdminSettingsDlg::FillPortLists() {
    for (CComboBox* list :
         {static_cast<CComboBox*>(&m_cbModbusPort), static_cast<CComboBox*>(&m_cbPrinterPort)}) {
        list->ResetContent();
        for (int port = 1; port <= kPortCount; ++port) {
            CString name;
            name.Format(_T("Com%d"), port);
            // The port number travels as the entry's data, and ValidatePorts and OnSetPorts read
            // that instead of the list position or the name.
            ComboAddItem(*list, name, static_cast<DWORD>(port));
        }
        list->SetCurSel(0);
    }
}

void CCnfgSysQXAdminSettingsDlg::LoadSettings() {
    DeviceRequest request;
    request.service = _T("LOCALDB");
    request.command = _T("GetDeviceConfigOtherSettings");
    request.payloadType = 69;
    // The answer is written straight into the member, which is why a failure below resets it to
    // the defaults before the lists are set.
    request.payloadOut = &m_cnfgOtherSettings;
    const DeviceAnswer answer = SendBehindBusy(kLoading, request);
    SetForegroundWindow();
    // Only a device that has no record yet (-15) makes the defaults worth
    // storing unchanged: after any other failure the stored ports may be
    // good, and a "Set" without a change would overwrite them.
    m_bModified = answer.sent && answer.result == kNoRecord ? TRUE : FALSE;
    if (!answer.Succeeded()) {
        CDeviceConfigOtherSettings::Initialize(m_cnfgOtherSettings);
        ShowStop(FormatText(kRetrieveFailed, Text(kOtherSettingsName), ReasonLine(answer.error)));
    }
    // Runs after success and failure alike, so the lists show either the stored ports or the
    // defaults.
    SelectPort(m_cbModbusPort, m_cnfgOtherSettings.nModbusPort);
    SelectPort(m_cbPrinterPort, m_cnfgOtherSettings.nPrinterPort);
}

int CCnfgSysQXAdminSettingsDlg::SendInstrumentID(CString& message) {
    CString id;
    m_edtNewSerial.GetWindowText(id);
    DeviceRequest request;
    request.command = _T("UpdateDeviceWithNewInstrumentID");
    request.args[0] = id.Trim();
    const DeviceAnswer answer = SendBehindBusy(kUpdating, request);
    // Both tests are needed: the result says something only if the request was sent at all.
    if (!answer.sent || answer.result != 0) {
        message = FormatText(kUpdateFailed, Text(kInstrumentIdName), ReasonLine(answer.error));
        return -1;
    }
    return 0;
}

void CCnfgSysQXAdminSettingsDlg::OnSetInstrumentID() {
    CString message;
    if (SendInstrumentID(message) != 0) {
        ShowStop(message);
        return;
    }
    ShowNotice(Text(kInstrumentIdChanged));
}

// Windows reports a selection change only when the operator makes it, so the SetCurSel calls
// during loading do not end up here.
void CCnfgSysQXAdminSettingsDlg::OnPortChanged() {
    m_bModified = TRUE;
}

int CCnfgSysQXAdminSettingsDlg::ValidatePorts(CString& reasons) {
    // The two devices cannot share a port: Com2 in both lists compares 2 with 2 and is refused.
    // The reason begins with the separator because it is inserted into a longer sentence.
    if (ComboGetSelectedData(m_cbModbusPort) == ComboGetSelectedData(m_cbPrinterPort)) {
        reasons = Text(panel_text::kSeparator) + Text(kPortsEqual);
        return -1;
    }
    return 0;
}

void CCnfgSysQXAdminSettingsDlg::OnSetPorts() {
    // Without a change nothing is sent and nothing is shown. The exception is a device without a
    // record, where LoadSettings has already set the flag so that the defaults can be stored.
    if (!m_bModified) {
        return;
    }
    CString reasons;
    if (ValidatePorts(reasons) != 0) {
        ShowStop(FormatText(kSaveFailed, Text(kOtherSettingsName), reasons));
        return;
    }
    // The member takes the new ports before the device has answered. If the update fails,
    // m_bModified is still set, so pressing Set again repeats the request.
    m_cnfgOtherSettings.nModbusPort = static_cast<int>(ComboGetSelectedData(m_cbModbusPort));
    m_cnfgOtherSettings.nPrinterPort = static_cast<int>(ComboGetSelectedData(m_cbPrinterPort));
    CDeviceConfigOtherSettings copy(m_cnfgOtherSettings);
    DeviceRequest request;
    request.service = _T("LOCALDB");
    request.command = _T("UpdateDeviceConfigOtherSettings");
    request.payloadType = 69;
    // The request holds only a pointer, so the copy has to live until SendBehindBusy returns.
    request.payloadIn = &copy;
    const DeviceAnswer answer = SendBehindBusy(kUpdating, request);
    SetForegroundWindow();
    if (!answer.Succeeded()) {
        ShowStop(FormatText(kUpdateFailed, Text(kOtherSettingsName), ReasonLine(answer.error)));
        return;
    }
    ShowNotice(Text(kPortsChanged));
}
