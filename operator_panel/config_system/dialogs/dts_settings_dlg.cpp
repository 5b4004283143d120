/*
 * Edits the connection, retry intervals and automatic printing of the DTS service. CConfigDialog
 * does the fetching and storing; this class moves the values between record and controls, enables
 * what the current choices make usable and collects the reasons against saving. SetUpFields has to
 * create the group's check box before values can be exchanged, because that box holds the on/off
 * state which the exchange and UpdateEnabling read. After a successful store the dialog confirms
 * it and then closes itself.
 */
#include "operator_panel/config_system/dialogs/dts_settings_dlg.h"

#include "operator_panel/shell/panel_texts.h"
#include "shared_types/util/toc_gen_util.h"

using panel_text::Text;

namespace {

constexpr UINT kDisplayName = 57721, kSaved = 57722;
constexpr UINT kAddressBlank = 57729, kAddressInvalid = 57730, kNameBlank = 57731;
constexpr UINT kIndent = 1707;
// Digits and points make an address: every other printable character the
// keypad offers is refused, the letter E too.
constexpr const TCHAR* kAddressRefused =
    _T("~!#$%^&*()|?/\\-_<>:;'=@` \"+,[]{}ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
constexpr const TCHAR* kNameRefused = _T("\"|:?/\\<>*");
// What the service's box switches, besides the box itself.
constexpr UINT kGroupControls[] = {
    CCnfgSysDtsSettingsDlg::kIPAddressId,        CCnfgSysDtsSettingsDlg::kPortId,
    CCnfgSysDtsSettingsDlg::kPollingId,          CCnfgSysDtsSettingsDlg::kFailedRetryId,
    CCnfgSysDtsSettingsDlg::kFileCheckId,        CCnfgSysDtsSettingsDlg::kByIPId,
    CCnfgSysDtsSettingsDlg::kByNameId,           CCnfgSysDtsSettingsDlg::kPCNameId,
    CCnfgSysDtsSettingsDlg::kOrientationLabelId, CCnfgSysDtsSettingsDlg::kLandscapeId,
    CCnfgSysDtsSettingsDlg::kPortraitId,         CCnfgSysDtsSettingsDlg::kAutoPrintId};

ConfigDialogProfile Profile() {
    ConfigDialogProfile profile;
    profile.fetchCommand = _T("GetDTSConfiguration");
    profile.storeCommand = _T("SetDTSConfiguration");
    profile.payloadType = 59;
    profile.displayName = kDisplayName;
    profile.right = 0;
    profile.activity = ConfigDialogProfile::kNoActivity;
    profile.fetchFailureFormat = 1588;
    profile.separateFetchError = false;
    profile.separateStoreError = false;
    profile.helpPage = _T("Cnfg-Sys-Dts-Settings.html");
    // The store's success is told before the dialog closes.
    profile.closesOnStore = false;
    return profile;
}

bool Checked(const CWnd& dialog, UINT id) {
    return dialog.IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED;
}

void Check(CWnd& dialog, UINT id, bool on) {
    dialog.CheckDlgButton(static_cast<int>(id), on ? BST_CHECKED : BST_UNCHECKED);
}

} // namespace

BEGIN_MESSAGE_MAP(CCnfgSysDtsSettingsDlg, CConfigDialog)
ON_BN_CLICKED(CCnfgSysDtsSettingsDlg::kAutoPrintId, OnFieldChanged)
ON_BN_CLICKED(CCnfgSysDtsSettingsDlg::kByIPId, OnConnectByIP)
ON_BN_CLICKED(CCnfgSysDtsSettingsDlg::kByNameId, OnConnectByName)
ON_BN_CLICKED(CCnfgSysDtsSettingsDlg::kPortraitId, OnPortrait)
ON_BN_CLICKED(CCnfgSysDtsSettingsDlg::kLandscapeId, OnLandscape)
ON_BN_CLICKED(CCnfgSysDtsSettingsDlg::kEnableId, OnEnableDTS)
END_MESSAGE_MAP()

CCnfgSysDtsSettingsDlg::CCnfgSysDtsSettingsDlg(CWnd* parent) : CConfigDialog(IDD, parent, ::Profile()) {}

// A pass made before SetUpFields has created the group's box only binds the controls; it touches
// neither the record nor the shown values.
void CCnfgSysDtsSettingsDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    DDX_Control(dx, kGroupId, m_grpEnable);
    BindEdits(dx, {{kIPAddressId, m_edtIPAddress},
                   {kPCNameId, m_edtPCName},
                   {kPortId, m_edtPort},
                   {kPollingId, m_edtPollingInterval},
                   {kFailedRetryId, m_edtFailedRetryInterval},
                   {kFileCheckId, m_edtFileCheckInterval}});
    // The group's box exists once the opening made it.
    if (!m_grpEnable.HasCheckBox())
        return;
    CTOCCnfgDTSSettings& r = m_cnfgDTSSettings;
    if (dx->m_bSaveAndValidate) {
        r.bEnableDTS = m_grpEnable.GetCheck() == BST_CHECKED ? 1 : 0;
        // Neither radio checked keeps both fields.
        if (Checked(*this, kByIPId)) {
            // Both flags are written together so that a save by either choice leaves exactly one
            // of them at 1. Should both radios be checked, the address wins.
            r.bConnectByIPAddress = 1;
            r.bConnectByName = 0;
        } else if (Checked(*this, kByNameId)) {
            r.bConnectByIPAddress = 0;
            r.bConnectByName = 1;
        }
        // The orientation is saved even while automatic printing is off, and with neither
        // orientation checked the stored value stays.
        r.bEnableAutoPrint = Checked(*this, kAutoPrintId) ? 1 : 0;
        if (Checked(*this, kPortraitId))
            r.nAutoPrintOrientation = 1;
        else if (Checked(*this, kLandscapeId))
            r.nAutoPrintOrientation = 0;
    } else {
        m_grpEnable.SetCheck(r.bEnableDTS != 0 ? BST_CHECKED : BST_UNCHECKED);
        Check(*this, kByIPId, r.bConnectByIPAddress != 0);
        Check(*this, kByNameId, r.bConnectByName != 0);
        Check(*this, kAutoPrintId, r.bEnableAutoPrint != 0);
        // Only 1 is shown as portrait. Any other stored value, 0 or for instance 2, is shown as
        // landscape and is saved as 0.
        Check(*this, kPortraitId, r.nAutoPrintOrientation == 1);
        Check(*this, kLandscapeId, r.nAutoPrintOrientation != 1);
    }
    // These run whether the service is on or off, so the values of disabled fields are kept in the
    // record as well.
    DDX_Text(dx, kIPAddressId, r.strRSXPCAddress);
    DDX_Text(dx, kPCNameId, r.strRSXPCName);
    DDX_Text(dx, kPortId, r.dwRSXPort);
    DDX_Text(dx, kPollingId, r.dwPollingRetryInterval);
    DDX_Text(dx, kFailedRetryId, r.dwFailedRetryInterval);
    DDX_Text(dx, kFileCheckId, r.dwFileCheckInterval);
}

void CCnfgSysDtsSettingsDlg::SetUpFields() {
    // Comes first because UpdateEnabling and the value part of DoDataExchange depend on this box.
    m_grpEnable.CreateCheckBox(kEnableId);
    // Each row joins an edit with its prompt and limits. A port of 80 lies below the minimum of
    // 256, while an interval of 0 is within its range of 0 to 3600.
    const struct {
        CNumberEdit& edit;
        UINT prompt;
        double minimum, maximum;
    } numbers[] = {{m_edtPort, 57725, 256, 65535},
                   {m_edtPollingInterval, 57726, 0, 3600},
                   {m_edtFailedRetryInterval, 57727, 0, 3600},
                   {m_edtFileCheckInterval, 57728, 0, 3600}};
    for (const auto& number : numbers)
        SetUpNumber(number.edit, Text(number.prompt), number.minimum, number.maximum);
    m_edtIPAddress.SetKeypadPrompt(Text(57723));
    // This restricts single characters only. Text such as 1..2 consists of permitted ones, so the
    // form of the address is left to CheckFields.
    m_edtIPAddress.SetInvalidCharacters(kAddressRefused);
    m_edtPCName.SetKeypadPrompt(Text(57724));
    m_edtPCName.SetInvalidCharacters(kNameRefused);
}

void CCnfgSysDtsSettingsDlg::ResetRecord() {
    m_cnfgDTSSettings.Initialize();
}

void CCnfgSysDtsSettingsDlg::EnableFields() {
    UpdateEnabling();
}

// Switches the whole group first and then narrows it. The order matters: the later steps disable
// fields which the loop has just enabled, and with the service off the early return leaves
// everything disabled.
void CCnfgSysDtsSettingsDlg::UpdateEnabling() {
    const bool on = m_grpEnable.GetCheck() == BST_CHECKED;
    for (const UINT id : kGroupControls)
        GetDlgItem(id)->EnableWindow(on);
    if (!on)
        return;
    // With neither radio checked the name field is the one enabled, matching CheckFields, which
    // then asks for a name.
    const bool byIP = Checked(*this, kByIPId);
    GetDlgItem(kIPAddressId)->EnableWindow(byIP);
    GetDlgItem(kPCNameId)->EnableWindow(!byIP);
    // The label and both orientation choices are usable only while automatic printing is checked.
    const bool autoPrint = Checked(*this, kAutoPrintId);
    for (const UINT id : {kOrientationLabelId, kPortraitId, kLandscapeId})
        GetDlgItem(id)->EnableWindow(autoPrint);
}

void CCnfgSysDtsSettingsDlg::OnFieldChanged() {
    MarkChanged();
    UpdateEnabling();
}

// Keeps a pair exclusive by clearing the other button, but only if the clicked one is now checked;
// otherwise the pair is left as it is.
void CCnfgSysDtsSettingsDlg::Choose(UINT chosen, UINT other) {
    if (Checked(*this, chosen))
        Check(*this, other, false);
}

// The pair is settled before OnFieldChanged, because UpdateEnabling reads the radios to decide
// between the address and name fields.
void CCnfgSysDtsSettingsDlg::OnConnectByIP() {
    Choose(kByIPId, kByNameId);
    OnFieldChanged();
}

void CCnfgSysDtsSettingsDlg::OnConnectByName() {
    Choose(kByNameId, kByIPId);
    OnFieldChanged();
}

// No other control depends on the orientation, so the click only raises a flag, which OnOK turns
// into a recorded change.
void CCnfgSysDtsSettingsDlg::OnPortrait() {
    Choose(kPortraitId, kLandscapeId);
    m_bOrientationChanged = true;
}

void CCnfgSysDtsSettingsDlg::OnLandscape() {
    Choose(kLandscapeId, kPortraitId);
    m_bOrientationChanged = true;
}

void CCnfgSysDtsSettingsDlg::OnEnableDTS() {
    MarkChanged();
    UpdateEnabling();
}

void CCnfgSysDtsSettingsDlg::OnOK() {
    // Has to precede the base handler, so that an orientation click already counts as a change
    // when that handler runs.
    if (m_bOrientationChanged)
        MarkChanged();
    CConfigDialog::OnOK();
}

// Gathers every problem instead of stopping at the first, each behind a separator and an indent.
// The address or name is required even when the service is switched off.
void CCnfgSysDtsSettingsDlg::CheckFields(CString& reasons) {
    const CString indent = Text(kIndent);
    const auto add = [&](UINT message) { reasons += Text(panel_text::kSeparator) + indent + Text(message); };
    if (Checked(*this, kByIPId)) {
        // Blank is tested before the format so that an empty field gets its own message; a
        // negative return from ValidateIPAddress means the text is no address.
        const CString address = GetWindowTextString(GetDlgItem(kIPAddressId));
        if (address.IsEmpty())
            add(kAddressBlank);
        else if (TOCGenUtil::ValidateIPAddress(address) < 0)
            add(kAddressInvalid);
    } else if (GetWindowTextString(GetDlgItem(kPCNameId)).IsEmpty()) {
        add(kNameBlank);
    }
    // Disabled fields too: the record holds them whether the service is on or off.
    for (const CNumberEdit* edit :
         {&m_edtPort, &m_edtPollingInterval, &m_edtFailedRetryInterval, &m_edtFileCheckInterval})
        CheckEdit(*edit, reasons, indent);
}

// The profile sets closesOnStore to false, so closing is left to this method. It calls
// CGreyDialog::OnOK directly, passing over the CConfigDialog handler that the OK button goes
// through.
void CCnfgSysDtsSettingsDlg::AfterStore() {
    AfxMessageBox(Text(kSaved), MB_TOPMOST);
    CGreyDialog::OnOK();
}
