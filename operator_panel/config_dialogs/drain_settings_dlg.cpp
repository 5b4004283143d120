/*
 * Supplies the drain page's profile, fields and checks to CConfigDialog, which runs the fetch and
 * the store. The exchange moves the two values between the edits and m_record.
 */
#include "operator_panel/config_dialogs/drain_settings_dlg.h"

#include "operator_panel/config_dialogs/config_dialog_texts.h"
#include "operator_panel/shell/panel_texts.h"

using panel_text::Text;

namespace {

ConfigDialogProfile DrainProfile() {
    ConfigDialogProfile profile;
    profile.service = _T("LOCALDB");
    profile.fetchCommand = _T("GetDrainSettings");
    profile.storeCommand = _T("SetDrainSettings");
    profile.payloadType = 63;
    profile.displayName = config_text::kDrainName;
    // Replaces the default kNotRunning, so the guard is asked about this activity at opening and,
    // as guardAtStore stays true, again before a store.
    profile.activity = 29;
    profile.fetchFailureFormat = config_text::kRetrieveFailed;
    profile.helpPage = _T("Cnfg-Adv-DrainSettings.html");
    // The store button is not IDOK, so the message map below has to route its click to
    // OnStoreButton.
    profile.storeButton = CCnfgAdvDrainSettingsDlg::kStoreId;
    return profile;
}

} // namespace

BEGIN_MESSAGE_MAP(CCnfgAdvDrainSettingsDlg, CConfigDialog)
ON_BN_CLICKED(CCnfgAdvDrainSettingsDlg::kStoreId, OnStoreButton)
ON_BN_CLICKED(CCnfgAdvDrainSettingsDlg::kCancelId, OnCancelButton)
END_MESSAGE_MAP()

CCnfgAdvDrainSettingsDlg::CCnfgAdvDrainSettingsDlg(CWnd* parent)
    : CConfigDialog(IDD, parent, DrainProfile()) {}

void CCnfgAdvDrainSettingsDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    BindEdit(dx, kTimeId, m_time);
    BindEdit(dx, kVolumeId, m_volume);
    DDX_Text(dx, kTimeId, m_record.DrainPressurizeTimeInSec);
    DDX_Text(dx, kVolumeId, m_record.DrainAcidChaseVolInUL);
}

void CCnfgAdvDrainSettingsDlg::SetUpFields() {
    m_time.SetKeypadPrompt(Text(config_text::kPressurizeTimePrompt));
    m_time.SetRange(0, 30);
    m_time.ModifyFlags(kFieldFlags, 0);
    m_volume.SetKeypadPrompt(Text(config_text::kAcidChasePrompt));
    // The record holds microlitres, so the upper limit is 25 ml.
    m_volume.SetRange(0, 25000);
    m_volume.ModifyFlags(kFieldFlags, 0);
}

// Both edits are checked even if the first fails, so the operator reads all reasons at once,
// volume first.
void CCnfgAdvDrainSettingsDlg::CheckFields(CString& reasons) {
    CheckEdit(m_volume, reasons);
    CheckEdit(m_time, reasons);
}
