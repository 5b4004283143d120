/*
 * Fills three boards with their buttons: each constructor ties a picture id and a label id to a
 * lambda, which the base class runs after the page's right check. The Sample Intro and Advanced
 * handlers forward to config_dialogs, while most System handlers run their dialog here through
 * RunModal. The oxidation mode is read once for the Advanced page's own template and again at each
 * click on heated zones or peak settings. The lambdas capture this, so a page must stay at its
 * address as long as its buttons can be clicked.
 */
#include "operator_panel/config_system/pages/config_board_pages.h"

#include "operator_panel/config_system/dialogs/auto_startup_dlg.h"
#include "operator_panel/config_system/dialogs/csv_settings_dlg.h"
#include "operator_panel/config_system/dialogs/date_time_dlg.h"
#include "operator_panel/config_system/dialogs/dts_settings_dlg.h"
#include "operator_panel/config_system/dialogs/epc_efc_settings_dlg.h"
#include "operator_panel/config_system/dialogs/lims_settings_dlg.h"
#include "operator_panel/config_system/dialogs/network_settings_dlg.h"
#include "operator_panel/config_system/dialogs/next_boot_option_dlg.h"
#include "operator_panel/config_system/dialogs/preferences_dlg.h"
#include "operator_panel/config_system/dialogs/printer_settings_dlg.h"
#include "operator_panel/config_system/dialogs/reminders_dlg.h"
#include "operator_panel/config_system/login_dialogs.h"
#include "operator_panel/config_system/pages/config_dialog_openers.h"
#include "operator_panel/shell/reminders.h"
#include "operator_panel/shell/session_state.h"
#include "shared_types/records/enums.h"

namespace {

// The pages' rights and the verbs their refusals name.
constexpr DWORD kSampleIntroRight = 0x80000;
constexpr UINT kSampleIntroVerb = 2105;
// Each right is a single bit, here bit 20 between 19 and 21, so holding one page's right does not
// imply another's.
constexpr DWORD kAdvancedRight = 0x100000;
constexpr UINT kAdvancedVerb = 2106;
constexpr DWORD kSystemRight = 0x200000;
constexpr UINT kSystemVerb = 2107;

// The Solids button, shown only with a solids module.
constexpr UINT kSolidsPicture = 1046;
constexpr UINT kSolidsLabel = 1050;
// The activity that the running check names (not looked at).
constexpr int kShutdownActivity = 18;
// The administrative access-code dialog's settings mode.
constexpr int kAdminSettingsMode = 0;

// The template of the oxidation mode (the panel serves no solids device: it
// ends at its start).
UINT TemplateOfMode(UINT wet, UINT combustion) {
    // Only combustion is singled out; any other mode takes the wet template. TemplateOfMode(305,
    // 307) gives 307 in combustion mode and 305 otherwise.
    return GetDeviceOxidationMode() == OXIDATION_MODE_COMBUSTION ? combustion : wet;
}

} // namespace

CConfigSampleIntroPage::CConfigSampleIntroPage(CWnd* parent)
    : CConfigBoardPage(IDD, kSampleIntroRight, kSampleIntroVerb, parent) {
    // The solids pair has named ids because OnInitDialog hides the same two controls; the list and
    // the hiding must agree.
    SetButtons({{1039, 1045, [this] { OnRotaryAS(); }},
                {1014, 1015, [this] { OnXYZAS(); }},
                {1041, 1042, [this] { OnSipper(); }},
                {1043, 1048, [this] { OnManualSyringe(); }},
                {1044, 1049, [this] { OnAtLineAS(); }},
                {kSolidsPicture, kSolidsLabel, [this] { OnSolids(); }},
                {1047, 1051, [this] { OnSolidsCRDS(); }}});
}

BOOL CConfigSampleIntroPage::OnInitDialog() {
    CConfigBoardPage::OnInitDialog();
    // Only the two controls are hidden. Their entry stays in the button list, which does no harm
    // because a hidden static receives no clicks.
    if (!IsSolidsModuleInstalled()) {
        GetDlgItem(kSolidsPicture)->ShowWindow(SW_HIDE);
        GetDlgItem(kSolidsLabel)->ShowWindow(SW_HIDE);
    }
    return TRUE;
}

// This handler and the forwarders below make no check of their own: OnButtonClicked has already
// asked for the page's right.
void CConfigSampleIntroPage::OnRotaryAS() {
    config_dialogs::OpenRotaryAS();
}
void CConfigSampleIntroPage::OnXYZAS() {
    config_dialogs::OpenXYZAS();
}
void CConfigSampleIntroPage::OnSipper() {
    config_dialogs::OpenSipper();
}
void CConfigSampleIntroPage::OnManualSyringe() {
    config_dialogs::OpenManualSyringe();
}
void CConfigSampleIntroPage::OnAtLineAS() {
    config_dialogs::OpenAtLineAS();
}
void CConfigSampleIntroPage::OnSolids() {
    config_dialogs::OpenSolids();
}
void CConfigSampleIntroPage::OnSolidsCRDS() {
    config_dialogs::OpenSolidsRingdown();
}

// The template is chosen before the base class exists, which works because TemplateOfMode is a
// free function that uses no member. A page object keeps this choice for its whole life.
CConfigAdvancedPage::CConfigAdvancedPage()
    : CConfigBoardPage(TemplateOfMode(305, 307), kAdvancedRight, kAdvancedVerb, nullptr) {
    // The picture's id comes first and the label's second, and the numbers do not have to ascend:
    // the CO2 detector's picture is 1054 and its label 1053.
    SetButtons({{1020, 1021, [this] { OnSyringePump(); }},
                {1054, 1053, [this] { OnCO2Detector(); }},
                {1022, 1023, [this] { OnTNbModule(); }},
                {1059, 1060, [this] { OnHeatedZones(); }},
                {6025, 6026, [this] { OnPeakSettings(); }},
                {1098, 1097, [this] { OnDrainSettings(); }},
                {1118, 1119, [this] { OnRWRBSettings(); }},
                {1024, 1025, [this] { OnCO2Trap(); }},
                {1018, 1019, [this] { OnPOCModule(); }},
                {1207, 1062, [this] { OnEPCEFCModule(); }}});
}

void CConfigAdvancedPage::OnSyringePump() {
    config_dialogs::OpenSyringePump();
}
void CConfigAdvancedPage::OnCO2Detector() {
    config_dialogs::OpenCO2Detector();
}
void CConfigAdvancedPage::OnTNbModule() {
    config_dialogs::OpenTnbModule();
}
void CConfigAdvancedPage::OnDrainSettings() {
    config_dialogs::OpenDrainSettings();
}
void CConfigAdvancedPage::OnRWRBSettings() {
    config_dialogs::OpenRWRBSettings();
}
void CConfigAdvancedPage::OnCO2Trap() {
    config_dialogs::OpenCO2Trap();
}
void CConfigAdvancedPage::OnPOCModule() {
    config_dialogs::OpenPOCModule();
}
void CConfigAdvancedPage::OnEPCEFCModule() {
    config_dialogs::OpenEPCEFCModule();
}

void CConfigAdvancedPage::OnHeatedZones() {
    // Takes 352 for the wet mode and 201 for combustion, chosen at the click and not when the page
    // was built.
    config_dialogs::OpenHeatedZones(TemplateOfMode(352, 201));
}
void CConfigAdvancedPage::OnPeakSettings() {
    // Takes 169 for the wet mode and 217 for combustion.
    config_dialogs::OpenPeakSettings(TemplateOfMode(169, 217));
}

CConfigSystemPage::CConfigSystemPage(CWnd* parent)
    : CConfigBoardPage(IDD, kSystemRight, kSystemVerb, parent) {
    // Ids need to be unique only within one page, since a click searches the page's own list: 1039
    // opens the reminders here and the rotary sampler on the Sample Intro page.
    SetButtons({{1040, 1046, [this] { OnAutoStartupShutdown(); }},
                {1039, 1045, [this] { OnReminders(); }},
                {1041, 1047, [this] { OnLIMSSettings(); }},
                {1043, 1049, [this] { OnPreferences(); }},
                {1055, 1056, [this] { OnNextBootOption(); }},
                {1044, 1050, [this] { OnNetworkSettings(); }},
                {1051, 1052, [this] { OnPowerSaveOption(); }},
                {1042, 1048, [this] { OnSetDateTime(); }},
                {1053, 1054, [this] { OnStylus(); }},
                {1057, 1058, [this] { OnDTSSettings(); }},
                {1059, 1060, [this] { OnQXAdministrativeSettings(); }},
                {1101, 1100, [this] { OnPrinterSettings(); }},
                {1102, 1099, [this] { OnEPCEFCSettings(); }},
                {1061, 1062, [this] { OnCSVSettings(); }}});
}

void CConfigSystemPage::OnAutoStartupShutdown() {
    RunModal<CCnfgSysAutoStartupShutdownDlg>();
}
void CConfigSystemPage::OnReminders() {
    // RunModal forwards the 324 to the dialog's constructor; the neighbouring dialogs are built
    // without arguments.
    RunModal<CCnfgSysRemindersDlg>(324u);
}
void CConfigSystemPage::OnLIMSSettings() {
    RunModal<CCnfgSysLIMSSettingsDlg>();
}
void CConfigSystemPage::OnPreferences() {
    RunModal<CCnfgSysPreferencesDlg>();
}
void CConfigSystemPage::OnNextBootOption() {
    RunModal<CCnfgSysGeneralOptionDlg>();
}
void CConfigSystemPage::OnNetworkSettings() {
    RunModal<CCnfgSysNetworkSettingsDlg>();
}
void CConfigSystemPage::OnSetDateTime() {
    RunModal<CCnfgSysDateTimeDlg>();
}
void CConfigSystemPage::OnDTSSettings() {
    RunModal<CCnfgSysDtsSettingsDlg>();
}
void CConfigSystemPage::OnPrinterSettings() {
    RunModal<CCnfgSysPrinterSettingsDlg>();
}
void CConfigSystemPage::OnEPCEFCSettings() {
    RunModal<CCnfgSysEPCEFCSettingsDlg>();
}
void CConfigSystemPage::OnCSVSettings() {
    RunModal<CCnfgSysCSVSettingsDlg>();
}

void CConfigSystemPage::OnPowerSaveOption() {
    // A second condition after the page's right: the control panel stays closed unless
    // CheckNotRunning agrees.
    if (CheckNotRunning(kShutdownActivity, TRUE)) {
        OpenPowerControlPanel();
    }
}

void CConfigSystemPage::OnStylus() {
    // Opens without the running check that the power save option makes.
    OpenStylusControlPanel();
}

void CConfigSystemPage::OnQXAdministrativeSettings() {
    // The settings have two gates: the page's right, then this access code. Any end other than
    // IDOK leaves them closed. The prompt object lives until the handler returns, so it outlasts
    // the settings dialog.
    CCnfgSysQXAdminLoginDlg access(kAdminSettingsMode);
    if (access.DoModal() == IDOK) {
        config_dialogs::OpenQXAdminSettings();
    }
}
