// The openers of the settings dialogs built so far: each runs its dialog
// modally on the handler's stack, with no parent window.
#include "operator_panel/config_system/pages/config_dialog_openers.h"

#include "operator_panel/config_dialogs/atline_as_dlg.h"
#include "operator_panel/config_dialogs/co2_detector_dlg.h"
#include "operator_panel/config_dialogs/co2_trap_dlg.h"
#include "operator_panel/config_dialogs/drain_settings_dlg.h"
#include "operator_panel/config_dialogs/epc_efc_module_dlg.h"
#include "operator_panel/config_dialogs/heated_zones_dlg.h"
#include "operator_panel/config_dialogs/manual_syringe_dlg.h"
#include "operator_panel/config_dialogs/peak_settings_dlg.h"
#include "operator_panel/config_dialogs/poc_module_dlg.h"
#include "operator_panel/config_dialogs/rotary_as_dlg.h"
#include "operator_panel/config_dialogs/rwrb_settings_dlg.h"
#include "operator_panel/config_dialogs/sipper_dlg.h"
#include "operator_panel/config_dialogs/solids_dlg.h"
#include "operator_panel/config_dialogs/solids_ringdown_dlg.h"
#include "operator_panel/config_dialogs/syringe_pump_dlg.h"
#include "operator_panel/config_dialogs/tnb_module_dlg.h"
#include "operator_panel/config_dialogs/xyz_as_dlg.h"
#include "operator_panel/config_system/admin_access.h"
#include "operator_panel/config_system/pages/config_board_page.h"

namespace config_dialogs {

// Returns only after the dialog has ended and been destroyed, like the other openers here.
// RunModal drops the result of DoModal, so a caller cannot tell OK from Cancel.
void OpenRotaryAS() {
    RunModal<CCnfgSIRotaryASDlg>();
}
void OpenXYZAS() {
    RunModal<CCnfgSIXYZASDlg>();
}
void OpenSipper() {
    RunModal<CCnfgSISipperDlg>();
}
void OpenManualSyringe() {
    RunModal<CCnfgSIManualSyringeDlg>();
}
void OpenAtLineAS() {
    RunModal<CCnfgSIAtLineASDlg>();
}
// Does not ask whether a solids module is installed; the Sample Intro page hides the button when
// there is none.
void OpenSolids() {
    RunModal<CCnfgSISolidsDlg>();
}
// Its button stays visible without a solids module, unlike the one for OpenSolids.
void OpenSolidsRingdown() {
    RunModal<CCnfgSISolidsRingdownDlg>();
}

void OpenSyringePump() {
    RunModal<CCnfgAdvSyringePumpDlg>();
}
void OpenCO2Detector() {
    RunModal<CCnfgAdvCO2DetectorDlg>();
}
void OpenTnbModule() {
    RunModal<CCnfgAdvTnbModuleDlg>();
}
// The caller picks the template, so this file needs no knowledge of the oxidation mode. The
// Advanced page passes 352 or 201.
void OpenHeatedZones(UINT templateId) {
    RunModal<CCnfgAdvHeatedZonesDlg>(templateId);
}
// As with the heated zones, the id comes from the page, here 169 or 217.
void OpenPeakSettings(UINT templateId) {
    RunModal<CCnfgAdvPeakSettingsDlg>(templateId);
}
void OpenDrainSettings() {
    RunModal<CCnfgAdvDrainSettingsDlg>();
}
void OpenRWRBSettings() {
    RunModal<CCnfgAdvRWRBSettingsDlg>();
}
void OpenCO2Trap() {
    RunModal<CCnfgAdvCO2TrapDlg>();
}
void OpenPOCModule() {
    RunModal<CCnfgAdvPOCModuleDlg>();
}
// Not the dialog of the System page's EPC/EFC button, which runs CCnfgSysEPCEFCSettingsDlg without
// an opener.
void OpenEPCEFCModule() {
    RunModal<CCnfgAdvEPCEFCModuleDlg>();
}

// Makes no access check itself, so a new caller has to run the access-code prompt first and go on
// only on IDOK, as the System page does.
void OpenQXAdminSettings() {
    RunModal<CCnfgSysQXAdminSettingsDlg>();
}

} // namespace config_dialogs
