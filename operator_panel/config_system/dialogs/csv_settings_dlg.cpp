/*
 * Adapts the shared export dialog to the CSV output by supplying its record, its commands and its
 * control ids. The click and selection handlers in the message map come from CExportSettingsDlg;
 * only the ids they are bound to belong here.
 */
#include "operator_panel/config_system/dialogs/csv_settings_dlg.h"

namespace {

ConfigDialogProfile Profile() {
    ConfigDialogProfile profile;
    profile.fetchCommand = _T("GetCSVSettingsCnfg");
    profile.storeCommand = _T("SetCSVSettingsCnfg");
    profile.payloadType = 70;
    profile.displayName = 57782;
    profile.right = 0x200000;
    profile.verb = 2107;
    profile.activity = ConfigDialogProfile::kNoActivity;
    profile.loadingText = 57897;
    profile.unchangedCancelsFirst = true;
    return profile;
}

} // namespace

BEGIN_MESSAGE_MAP(CCnfgSysCSVSettingsDlg, CExportSettingsDlg)
ON_BN_CLICKED(CCnfgSysCSVSettingsDlg::kEnableId, OnEnableExport)
ON_CBN_SELENDOK(CCnfgSysCSVSettingsDlg::kFormatId, OnFormatChanged)
END_MESSAGE_MAP()

CCnfgSysCSVSettingsDlg::CCnfgSysCSVSettingsDlg(CWnd* parent)
    : CExportSettingsDlg(IDD, parent, ::Profile(), {kEnableId, kFormatId, {57779, 57780, 57781}}) {}

// The initialiser is positional, so its order must follow the members of ExportFields. The output
// folder is not among these eight, which is why no control changes it.
CExportSettingsDlg::ExportFields CCnfgSysCSVSettingsDlg::Fields() {
    CTOCCnfgCSVSettings& r = m_cnfgCSVSettings;
    return {r.nCSVOutputFormat, r.bEnableCSVOutput,      r.strCSVFileName, r.nCSVOutputFrequency,
            r.bAppend,          r.bWithoutDateTimeStamp, r.bIncludeHeader, r.bIncludeStatistics};
}

void CCnfgSysCSVSettingsDlg::ResetRecord() {
    CTOCCnfgCSVSettings::Initialize(m_cnfgCSVSettings);
}
