/*
 * Edits temperature offsets and four heater percentages, with the oxidation mode deciding which
 * fields and prompts apply. The mode is asked for again in the exchange, the set-up and the check,
 * while the template comes from the caller, so the two must agree. The percentages are handled in
 * loops over parallel arrays of control ids, edits and record members.
 */
#include "operator_panel/config_dialogs/heated_zones_dlg.h"

#include "operator_panel/config_dialogs/config_dialog_texts.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "shared_types/records/enums.h"

using panel_text::Text;

namespace {

ConfigDialogProfile HeatedZonesProfile() {
    ConfigDialogProfile profile;
    profile.service = _T("LOCALDB");
    profile.fetchCommand = _T("GetHeatedZones");
    profile.storeCommand = _T("SetHeatedZones");
    profile.payloadType = 45;
    profile.displayName = config_text::kHeatedZonesName;
    profile.activity = 16;
    profile.fetchFailureFormat = config_text::kRetrieveFailed;
    profile.helpPage = _T("Cnfg-Adv-HeatedZones.html");
    profile.printCode = 45;
    return profile;
}

// Entry i belongs to kPwmIds[i] and m_pwm[i], so the three arrays must keep the same order. For
// example, i = 1 ties control 1094 to m_pwm[1] and m_wPWMPct0ToLessThan1ml. Swapping two entries
// here alone would store each percentage under the other's volume band.
constexpr WORD CTOCCnfgHeatedZones::*kPwmFields[4] = {
    &CTOCCnfgHeatedZones::m_wPWMPctStandby, &CTOCCnfgHeatedZones::m_wPWMPct0ToLessThan1ml,
    &CTOCCnfgHeatedZones::m_wPWMPct1ToLessThan5ml, &CTOCCnfgHeatedZones::m_wPWMPctForMoreThanEqualTo5ml};

} // namespace

CCnfgAdvHeatedZonesDlg::CCnfgAdvHeatedZonesDlg(UINT templateId, CWnd* parent)
    : CConfigDialog(templateId, parent, HeatedZonesProfile()) {}

// Reads the mode at each call and keeps no copy. If it said combustion while the wet chemistry
// template was open, DoDataExchange would ask for a furnace control that the template does not
// have.
bool CCnfgAdvHeatedZonesDlg::Combustion() const {
    return GetDeviceOxidationMode() == OXIDATION_MODE_COMBUSTION;
}

void CCnfgAdvHeatedZonesDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    if (Combustion()) {
        BindEdit(dx, kFurnaceId, m_furnace);
        DDX_Text(dx, kFurnaceId, m_record.m_sOffsetTempTCFurnace);
    }
    BindEdit(dx, kChamber1Id, m_chamber1);
    BindEdit(dx, kChamber2Id, m_chamber2);
    BindEdit(dx, kPocReactorId, m_pocReactor);
    for (int i = 0; i < 4; ++i)
        BindEdit(dx, kPwmIds[i], m_pwm[i]);
    DDX_Text(dx, kChamber1Id, m_record.m_sOffsetTempChamber1);
    DDX_Text(dx, kChamber2Id, m_record.m_sOffsetTempChamber2);
    DDX_Text(dx, kPocReactorId, m_record.m_sOffsetTempPOCReactor);
    for (int i = 0; i < 4; ++i)
        DDX_Word(dx, kPwmIds[i], m_record.*kPwmFields[i]);
}

void CCnfgAdvHeatedZonesDlg::SetUpFields() {
    // In combustion the two chamber edits stand for the TIC chamber and the condensate. Only their
    // prompts change: the ids, the record members and the range of -25 to 25 stay the same.
    const bool combustion = Combustion();
    SetUpNumber(m_chamber1,
                Text(combustion ? config_text::kTicChamberOffsetPrompt : config_text::kChamber1OffsetPrompt),
                -25, 25);
    SetUpNumber(m_chamber2,
                Text(combustion ? config_text::kCondensateOffsetPrompt : config_text::kChamber2OffsetPrompt),
                -25, 25);
    if (combustion)
        SetUpNumber(m_furnace, Text(config_text::kFurnaceOffsetPrompt), 0, 250);
    SetUpNumber(m_pocReactor, Text(config_text::kPocReactorOffsetPrompt), 0, 200);
    for (CIntegerEdit& pwm : m_pwm)
        SetUpNumber(pwm, Text(config_text::kPwmPrompt), 0, 100);
}

UINT CCnfgAdvHeatedZonesDlg::NoticeId() const {
    return config_text::kHeatedZonesNotice;
}

void CCnfgAdvHeatedZonesDlg::CheckFields(CString& reasons) {
    CheckEdit(m_chamber1, reasons);
    CheckEdit(m_chamber2, reasons);
    // Outside combustion the furnace edit was never bound to a control, so it has to be left out
    // of the check just as it is left out of the exchange.
    if (Combustion())
        CheckEdit(m_furnace, reasons);
    CheckEdit(m_pocReactor, reasons);
    for (const CIntegerEdit& pwm : m_pwm)
        CheckEdit(pwm, reasons);
}
