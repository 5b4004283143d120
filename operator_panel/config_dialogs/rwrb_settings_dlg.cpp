/*
 * Lets the operator edit two reagent-water numbers held by the LOCALDB service, with the base
 * dialog working from the commands and texts in the profile. AfterFetch turns the volume into the
 * display unit in place, DoDataExchange moves both values between m_record and the edits, and
 * RecordToSend turns a copy back. From AfterFetch on, m_record is therefore in display units, and
 * only m_sent is in stored ones.
 */
#include "operator_panel/config_dialogs/rwrb_settings_dlg.h"

#include "operator_panel/config_dialogs/config_dialog_texts.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/widgets/units/display_units.h"

using panel_text::Text;

namespace {

ConfigDialogProfile RwrbProfile() {
    ConfigDialogProfile profile;
    profile.service = _T("LOCALDB");
    profile.fetchCommand = _T("GetRWRBSettings");
    profile.storeCommand = _T("SetRWRBSettings");
    profile.payloadType = 68;
    profile.fetchPayloadType = 68;
    profile.displayName = config_text::kRwrbName;
    profile.activity = 56;
    profile.guardAtStore = false;
    profile.loadingText = config_text::kLoading;
    profile.helpPage = _T("Cnfg-Adv-RWRBSettings.html");
    return profile;
}

} // namespace

CCnfgAdvRWRBSettingsDlg::CCnfgAdvRWRBSettingsDlg(CWnd* parent) : CConfigDialog(IDD, parent, RwrbProfile()) {}

void CCnfgAdvRWRBSettingsDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    BindEdit(dx, kFactorId, m_factor);
    BindEdit(dx, kVolumeId, m_volume);
    DDX_Text(dx, kFactorId, m_record.fReagentWaterWeightingFactor);
    DDX_Text(dx, kVolumeId, m_record.dReagentBlankFixedVolume);
}

void CCnfgAdvRWRBSettingsDlg::SetUpFields() {
    m_factor.SetKeypadPrompt(Text(config_text::kWeightingFactorPrompt));
    m_factor.SetRange(1, 100);
    m_factor.ModifyFlags(kFieldFlags, 0);
    SetupVolumeEdit(&m_volume, 0, 15000, config_text::kBlankVolumeFormat);
    // One decimal in either unit.
    m_volume.SetMaxDecimalPlaces(1);
    m_volume.ModifyFlags(kFieldFlags, 0);
    SetDlgItemText(kVolumeLabelId, FormatWithVolumeUnit(config_text::kBlankVolumeFormat));
}

// The result of the fetch is ignored on purpose: default values need the same conversion for
// display as fetched ones.
void CCnfgAdvRWRBSettingsDlg::AfterFetch(bool) {
    ConvertRotaryASUnits(&m_record, FALSE);
}

CObject* CCnfgAdvRWRBSettingsDlg::RecordToSend() {
    m_sent = m_record;
    // TRUE is the direction back to the stored unit, the reverse of the FALSE in AfterFetch.
    ConvertRotaryASUnits(&m_sent, TRUE);
    return &m_sent;
}

void CCnfgAdvRWRBSettingsDlg::CheckFields(CString& reasons) {
    CheckEdit(m_factor, reasons);
    CheckEdit(m_volume, reasons);
}
