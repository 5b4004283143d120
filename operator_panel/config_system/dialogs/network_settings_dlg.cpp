/*
 * Edits the device's addresses, name servers and two ports, and switches between DHCP and a fixed
 * address. The address mode is read from the radio buttons wherever it matters: for enabling the
 * edits, for the checks and for the exchange. OnOK runs its own sequence of user right, store
 * guard, field checks and Store, and stops at the first step that fails. The checks and the final
 * notice apply only when something was changed.
 */
#include "operator_panel/config_system/dialogs/network_settings_dlg.h"

#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/widgets/edits/format_edit.h"
#include "platform/ui/message_box.h"
#include "shared_types/util/toc_gen_util.h"

using panel_text::Text;

namespace {

constexpr int kNetworkPayload = 7;
constexpr DWORD kSystemRight = 0x200000;
constexpr UINT kSystemVerb = 2107;
constexpr int kNetworkActivity = 24;
constexpr UINT kDisplayName = 2163;
constexpr UINT kFetchFailed = 1642;
constexpr UINT kUpdating = 2531;
constexpr UINT kLoadingNetwork = 2532;
constexpr UINT kValidationFailed = 2162;
constexpr UINT kChangedNotice = 1654;
constexpr UINT kMachineNameBlank = 1644;
constexpr UINT kSamePorts = 1653;
// The characters no address may hold.
constexpr UINT kAddressRefused = 2534;
// Both ports share these limits, which keep them out of the lowest 256 numbers and within 16 bits.
constexpr int kLowestPort = 256;
constexpr int kHighestPort = 65535;
// The machine name's refused characters.
constexpr const TCHAR* kNameRefused = _T(" `~!@#$%^&*()|?/<>:;'=");

ConfigDialogProfile Profile() {
    ConfigDialogProfile profile;
    profile.fetchCommand = _T("GetNetworkSettings");
    profile.storeCommand = _T("UpdateNetworkSettings");
    profile.payloadType = kNetworkPayload;
    profile.fetchPayloadType = kNetworkPayload;
    profile.displayName = kDisplayName;
    // The same right and verb are used again when OnOK asks for the user's right, so the constants
    // keep the two in step.
    profile.right = kSystemRight;
    profile.verb = kSystemVerb;
    profile.activity = kNetworkActivity;
    profile.loadingText = kLoadingNetwork;
    profile.updatingText = kUpdating;
    profile.fetchFailureFormat = kFetchFailed;
    profile.helpPage = _T("Cnfg-Sys-Network-Settings.html");
    profile.unchangedCancelsFirst = true;
    profile.modifiedAfterFailedFetch = false;
    profile.asksComment = false;
    return profile;
}

} // namespace

// Both buttons lead to one handler, which looks at the DHCP button's state and so need not know
// which was clicked.
BEGIN_MESSAGE_MAP(CCnfgSysNetworkSettingsDlg, CConfigDialog)
ON_BN_CLICKED(CCnfgSysNetworkSettingsDlg::kDHCPId, OnAddressModeChanged)
ON_BN_CLICKED(CCnfgSysNetworkSettingsDlg::kFixedAddressId, OnAddressModeChanged)
END_MESSAGE_MAP()

CCnfgSysNetworkSettingsDlg::CCnfgSysNetworkSettingsDlg(CWnd* parent)
    : CConfigDialog(IDD, parent, ::Profile()) {}

void CCnfgSysNetworkSettingsDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    BindEdits(dx, {{kMachineNameId, m_edtMachineName},
                   {kIPAddressId, m_edtIPAddress},
                   {kGatewayId, m_edtGateway},
                   {kSubnetMaskId, m_edtSubnetMask},
                   {kWINSId, m_edtWINS},
                   {kDNSId, m_edtDNS},
                   {kCommandPortId, m_edtCommandPort},
                   {kLifeLinePortId, m_edtLifeLinePort}});
    CNetworkSettings& record = m_networkSettings;
    DDX_Text(dx, kMachineNameId, record.strDeviceName);
    DDX_Text(dx, kIPAddressId, record.strIPAddress);
    DDX_Text(dx, kGatewayId, record.strDefaultGateway);
    DDX_Text(dx, kSubnetMaskId, record.strSubnetMask);
    DDX_Text(dx, kWINSId, record.strWINS);
    DDX_Text(dx, kDNSId, record.strDNS);
    DDX_Text(dx, kCommandPortId, record.nCRSLPort);
    DDX_Text(dx, kLifeLinePortId, record.nLLSLPort);
    if (dx->m_bSaveAndValidate) {
        // Read from the button by hand, as the radio pair is not part of the DDX calls above.
        record.dwEnableDHCP = IsDlgButtonChecked(kDHCPId) == BST_CHECKED ? 1 : 0;
    } else {
        // Only the value 1 selects DHCP; any other shows the fixed address and is saved as 0.
        // CheckRadioButton clears every id from the first to the second, so kDHCPId must be the
        // lower one and no other button may lie between them.
        CheckRadioButton(kDHCPId, kFixedAddressId, record.dwEnableDHCP == 1 ? kDHCPId : kFixedAddressId);
    }
}

void CCnfgSysNetworkSettingsDlg::SetUpFields() {
    m_edtMachineName.SetKeypadPrompt(Text(2533));
    m_edtMachineName.SetInvalidCharacters(kNameRefused);
    m_edtMachineName.ModifyFlags(kFieldFlags, 0);
    // The characters refused in addresses come from the text table, unlike those of the machine
    // name, and are loaded once for the five edits.
    const CString refused = Text(kAddressRefused);
    for (const auto& [edit, prompt] :
         {std::pair{&m_edtIPAddress, 2535u}, std::pair{&m_edtGateway, 2536u},
          std::pair{&m_edtSubnetMask, 2537u}, std::pair{&m_edtWINS, 2538u}, std::pair{&m_edtDNS, 2539u}}) {
        edit->SetKeypadPrompt(Text(prompt));
        edit->SetInvalidCharacters(refused);
        edit->ModifyFlags(kFieldFlags, 0);
    }
    for (const auto& [edit, prompt] :
         {std::pair{&m_edtCommandPort, 2540u}, std::pair{&m_edtLifeLinePort, 2542u}}) {
        // The range set here is what CheckEdit later relies on in ValidateFields.
        SetUpNumber(*edit, Text(prompt), kLowestPort, kHighestPort);
        edit->AllowNegative(false);
    }
    ResetRecord();
}

void CCnfgSysNetworkSettingsDlg::ResetRecord() {
    m_networkSettings.Initialize();
}

BOOL CCnfgSysNetworkSettingsDlg::OnInitDialog() {
    CConfigDialog::OnInitDialog();
    // Must follow the base call, since the edit has to be bound to its window first. A read-only
    // edit still delivers its text, so the name takes part in the exchange and the checks.
    m_edtMachineName.SetReadOnly(TRUE);
    // Leaves nothing selected and the caret at the start.
    m_edtMachineName.SetSel(0, 0);
    return TRUE;
}

void CCnfgSysNetworkSettingsDlg::EnableFields() {
    UpdateAddressControls();
}

void CCnfgSysNetworkSettingsDlg::UpdateAddressControls() {
    // The name servers stay editable in both modes: a fixed address needs
    // them as much as DHCP may.
    const BOOL fixed = IsDlgButtonChecked(kDHCPId) == BST_CHECKED ? FALSE : TRUE;
    // Under DHCP the three edits are disabled but keep their text, and the exchange still copies
    // it into the record.
    for (const UINT id : {kIPAddressId, kGatewayId, kSubnetMaskId})
        GetDlgItem(id)->EnableWindow(fixed);
}

void CCnfgSysNetworkSettingsDlg::OnAddressModeChanged() {
    UpdateAddressControls();
    MarkChanged();
}

// Collects every complaint instead of stopping at the first, so the operator sees them together.
// It changes neither the record nor the edits.
void CCnfgSysNetworkSettingsDlg::ValidateFields(CString& reasons) const {
    const CString separator = Text(panel_text::kSeparator);
    const auto add = [&](UINT id) { reasons += separator + Text(id); };
    // Trailing blanks are cut first, so a name made only of blanks counts as missing.
    if (GetWindowTextString(GetDlgItem(kMachineNameId)).TrimRight().IsEmpty())
        add(kMachineNameBlank);
    const bool dhcp = IsDlgButtonChecked(kDHCPId) == BST_CHECKED;
    for (const auto& [id, message] :
         {std::pair{kIPAddressId, 1646u}, std::pair{kGatewayId, 1647u}, std::pair{kSubnetMaskId, 1648u},
          std::pair{kWINSId, 1649u}, std::pair{kDNSId, 1650u}}) {
        const bool nameServer = id == kWINSId || id == kDNSId;
        // The name servers are checked in both modes, the other three only with a fixed address.
        // With DHCP on, a malformed gateway adds nothing, while a malformed DNS entry still does.
        if ((nameServer || !dhcp) && TOCGenUtil::ValidateIPAddress(GetWindowTextString(GetDlgItem(id))) != 0)
            add(message);
    }
    CheckEdit(m_edtCommandPort, reasons);
    CheckEdit(m_edtLifeLinePort, reasons);
    // Each port may be within its range and the pair still be refused: 5000 and 5000 pass both
    // checks above and fail here.
    if (m_edtCommandPort.GetInt() == m_edtLifeLinePort.GetInt())
        add(kSamePorts);
}

void CCnfgSysNetworkSettingsDlg::OnOK() {
    // Asked before anything else, so without the right no check runs and nothing is stored.
    if (!CheckUserRight(kSystemRight, TRUE, kSystemVerb))
        return;
    // Taken before Store, so the notice at the end depends on the state before storing, whatever
    // Store does to the modified mark.
    const bool sends = IsModified() != FALSE;
    // An unchanged dialog skips the guard and the checks but still goes through Store, and it ends
    // without the notice.
    if (sends) {
        if (!StoreGuardAllows(Text(kDisplayName)))
            return;
        CString reasons;
        ValidateFields(reasons);
        if (!reasons.IsEmpty()) {
            CString text;
            // The loaded text serves as the format string and takes the collected reasons as its
            // one argument.
            text.Format(Text(kValidationFailed), reasons);
            AfxMessageBox(text, MB_ICONSTOP | MB_TOPMOST);
            return;
        }
    }
    // Every failure keeps the dialog open, the device's own refusals too.
    if (Store() && sends)
        AfxMessageBox(Text(kChangedNotice), MB_ICONINFORMATION | MB_TOPMOST);
}
