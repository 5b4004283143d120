// Stand-ins for the dialogs that other sources build: each records
// "Class::DoModal <template>" (stand_in_calls.h) and opens nothing. A
// dialog's own source replaces its function here.
#include "operator_panel/config_system/pages/config_dialog_openers.h"

#include <string>

#include "operator_panel/widgets/stand_in_calls.h"

namespace config_dialogs {
namespace {
void Record(const char* className, UINT templateId) {
    stand_in::Record(std::string(className) + "::DoModal " + std::to_string(templateId));
}
} // namespace

void OpenRotaryAS() {
    Record("CCnfgSIRotaryASDlg", 316);
}
void OpenXYZAS() {
    Record("CCnfgSIXYZASDlg", 314);
}
void OpenSipper() {
    Record("CCnfgSISipperDlg", 315);
}
void OpenManualSyringe() {
    Record("CCnfgSIManualSyringeDlg", 317);
}
void OpenAtLineAS() {
    Record("CCnfgSIAtLineASDlg", 145);
}
void OpenSolids() {
    Record("CCnfgSISolidsDlg", 227);
}
void OpenSolidsRingdown() {
    Record("CCnfgSISolidsRingdownDlg", 239);
}

void OpenSyringePump() {
    Record("CCnfgAdvSyringePumpDlg", 309);
}
void OpenCO2Detector() {
    Record("CCnfgAdvCO2DetectorDlg", 313);
}
void OpenTnbModule() {
    Record("CCnfgAdvTnbModuleDlg", 308);
}
void OpenHeatedZones(UINT templateId) {
    Record("CCnfgAdvHeatedZonesDlg", templateId);
}
void OpenPeakSettings(UINT templateId) {
    Record("CCnfgAdvPeakSettingsDlg", templateId);
}
void OpenDrainSettings() {
    Record("CCnfgAdvDrainSettingsDlg", 171);
}
void OpenRWRBSettings() {
    Record("CCnfgAdvRWRBSettingsDlg", 192);
}
void OpenCO2Trap() {
    Record("CCnfgAdvCO2TrapDlg", 312);
}
void OpenPOCModule() {
    Record("CCnfgAdvPOCModuleDlg", 310);
}
void OpenEPCEFCModule() {
    Record("CCnfgAdvEPCEFCModuleDlg", 346);
}

void OpenQXAdminSettings() {
    Record("CCnfgSysQXAdminSettingsDlg", 6002);
}

} // namespace config_dialogs
