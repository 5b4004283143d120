/*
 * Adds the import half of the LIMS settings to the export half run by CExportSettingsDlg, both
 * working on one record. Fields opens the record's export members to the base, and EnableMore lets
 * each refresh of the export controls update the import controls too. AfterFetch remembers the
 * folder and user, which CheckImport compares with the edits to decide whether the share has to be
 * listed before storing.
 */
#include "operator_panel/config_system/dialogs/lims_settings_dlg.h"

#include "operator_panel/config_system/dialogs/import_share_check.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "shared_types/util/toc_gen_util.h"

using panel_text::Text;

namespace {

constexpr UINT kExportOn = 2408, kExportOff = 2409, kImportOn = 2410;
constexpr UINT kBlankFolder = 1773, kNotNetworkPath = 1774, kNotAuthenticated = 57788, kMissingFolder = 57569;
constexpr int kLimsActivity = 21;

ConfigDialogProfile Profile() {
    ConfigDialogProfile profile;
    profile.fetchCommand = _T("GetLIMSSettingsCnfg");
    profile.storeCommand = _T("SetLIMSSettingsCnfg");
    profile.payloadType = 48;
    profile.displayName = 2026;
    profile.right = 0x200000;
    profile.verb = 2107;
    profile.activity = kLimsActivity;
    profile.loadingText = 2217;
    profile.unchangedCancelsFirst = true;
    profile.helpPage = _T("Cnfg-Sys-LIMSSettings.html");
    return profile;
}

} // namespace

BEGIN_MESSAGE_MAP(CCnfgSysLIMSSettingsDlg, CExportSettingsDlg)
ON_BN_CLICKED(CCnfgSysLIMSSettingsDlg::kEnableExportId, OnEnableLIMSExport)
ON_BN_CLICKED(CCnfgSysLIMSSettingsDlg::kEnableImportId, OnEnableLIMSImport)
ON_CBN_SELENDOK(CCnfgSysLIMSSettingsDlg::kFormatId, OnFormatChanged)
END_MESSAGE_MAP()

CCnfgSysLIMSSettingsDlg::CCnfgSysLIMSSettingsDlg(CWnd* parent)
    : CExportSettingsDlg(IDD, parent, ::Profile(), {kEnableExportId, kFormatId, {2519, 57398, 57399}}) {}

// The initializers are matched by position with the members of ExportFields. Several are BOOL
// references, so two swapped ones would still compile and store each other's value.
CExportSettingsDlg::ExportFields CCnfgSysLIMSSettingsDlg::Fields() {
    CTOCCnfgLIMSSettings& r = m_cnfgLIMSSettings;
    return {r.nLIMSOutputFormat, r.bEnableLIMSExport,     r.strLIMSFileName, r.nLIMSExportFrequency,
            r.bAppend,           r.bWithoutDateTimeStamp, r.bIncludeHeader,  r.bIncludeStatistics};
}

void CCnfgSysLIMSSettingsDlg::DoDataExchange(CDataExchange* dx) {
    CExportSettingsDlg::DoDataExchange(dx);
    // The base exchange has already handled the export's shared fields; what follows covers the
    // folders, the logon and the import box.
    BindEdits(dx, {{kImportFolderId, m_edtImportFolder},
                   {kExportFolderId, m_edtExportFolder},
                   {kUserNameId, m_edtUserName},
                   {kPasswordId, m_edtPassword}});
    CTOCCnfgLIMSSettings& r = m_cnfgLIMSSettings;
    if (dx->m_bSaveAndValidate) {
        r.bEnableLIMSImport = IsDlgButtonChecked(kEnableImportId) == BST_CHECKED ? 1 : 0;
    } else {
        CheckDlgButton(kEnableImportId, r.bEnableLIMSImport != 0 ? BST_CHECKED : BST_UNCHECKED);
        // Never shown: whatever an answer carried, the edit starts empty.
        r.strLIMSPassword.Empty();
    }
    DDX_Text(dx, kExportFolderId, r.strLIMSExportDir);
    r.strLIMSExportDir.Trim();
    DDX_Text(dx, kImportFolderId, r.strLIMSImportDir);
    r.strLIMSImportDir.Trim();
    // The user name and password are taken as typed, without the trimming the folders get, as
    // blanks may belong to them.
    DDX_Text(dx, kUserNameId, r.strLIMSUserName);
    DDX_Text(dx, kPasswordId, r.strLIMSPassword);
}

void CCnfgSysLIMSSettingsDlg::ResetRecord() {
    CTOCCnfgLIMSSettings::Initialize(m_cnfgLIMSSettings);
}

void CCnfgSysLIMSSettingsDlg::AfterFetch(bool /*fetched*/) {
    // Trimmed because CheckImport compares it with the trimmed text of the edit; the user name is
    // compared untrimmed and so is kept as it came.
    m_fetchedFolder = m_cnfgLIMSSettings.strLIMSImportDir;
    m_fetchedFolder.Trim();
    m_fetchedUser = m_cnfgLIMSSettings.strLIMSUserName;
}

void CCnfgSysLIMSSettingsDlg::EnableMore(bool exportEnabled) {
    GetDlgItem(kExportFolderId)->EnableWindow(exportEnabled);
    // The import edits follow their own box, not the parameter, so they can stay enabled while the
    // export is off.
    const BOOL importEnabled = IsDlgButtonChecked(kEnableImportId) == BST_CHECKED;
    for (const UINT id : {kImportFolderId, kUserNameId, kPasswordId})
        GetDlgItem(id)->EnableWindow(importEnabled);
}

void CCnfgSysLIMSSettingsDlg::OnEnableLIMSExport() {
    if (IsUserNoticeEnabled())
        AfxMessageBox(Text(ExportChecked() ? kExportOn : kExportOff), MB_ICONINFORMATION | MB_TOPMOST);
    OnEnableExport();
}

void CCnfgSysLIMSSettingsDlg::OnEnableLIMSImport() {
    // Unlike the export box, this one gives a notice only when it is switched on.
    if (IsDlgButtonChecked(kEnableImportId) == BST_CHECKED && IsUserNoticeEnabled())
        AfxMessageBox(Text(kImportOn), MB_ICONINFORMATION | MB_TOPMOST);
    // Shared with the export box: it marks the change and, through UpdateOutputControls, reaches
    // EnableMore, which enables or disables the import edits.
    OnEnableExport();
}

void CCnfgSysLIMSSettingsDlg::CheckFields(CString& reasons) {
    CExportSettingsDlg::CheckFields(reasons);
    if (IsDlgButtonChecked(kEnableImportId) == BST_CHECKED)
        CheckImport(reasons);
}

void CCnfgSysLIMSSettingsDlg::CheckImport(CString& reasons) {
    const CString typed = GetWindowTextString(GetDlgItem(kImportFolderId));
    const CString separator = Text(panel_text::kSeparator);
    // Only a truly empty edit gets this message. One holding just blanks passes here, trims to
    // nothing and is refused below as not being a network path.
    if (typed.IsEmpty()) {
        reasons += separator + Text(kBlankFolder);
        return;
    }
    CString folder = typed;
    folder.Trim();
    // The text as typed has to be a share path already, and its trimmed form must also pass the
    // full test of its parts.
    if (!smb_share::IsSharePath(typed) || !import_share::IsWellFormed(folder)) {
        reasons += separator + Text(kNotNetworkPath);
        return;
    }
    // Read straight from the edits, so the check uses what the operator has typed and not what the
    // record still holds.
    const smb_share::Credentials logon{GetWindowTextString(GetDlgItem(kUserNameId)),
                                       GetWindowTextString(GetDlgItem(kPasswordId))};
    // The stored logon is not checked again while nothing of it was typed.
    if (logon.password.IsEmpty() && folder == m_fetchedFolder && logon.user == m_fetchedUser)
        return;
    DWORD code = 0;
    // A missing folder is added to the other reasons, while any other failure leaves the switch
    // and is reported with its network code.
    switch (import_share::Check(folder, logon, code)) {
    case import_share::Outcome::reached:
        return;
    case import_share::Outcome::missingFolder:
        reasons += separator + Text(kMissingFolder);
        return;
    case import_share::Outcome::failed:
        break;
    }
    CString error;
    TOCGenUtil::GetErrorString(code, error);
    // Assigns instead of appending, so it also discards what the export half's checks had put into
    // the reasons.
    reasons = Text(kNotAuthenticated) + error;
}
