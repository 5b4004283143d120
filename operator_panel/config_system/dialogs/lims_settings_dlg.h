#pragma once

// The LIMS settings: the export of sample results (the half shared with
// the CSV output) and the import of sample tables from a network folder,
// reached with a user name and a password. The password is write-only: its
// edit starts empty, and left empty the device keeps the secret it holds.
// Before storing, the panel lists the import folder with the typed logon.
#include "operator_panel/config_system/dialogs/export_settings_dlg.h"
#include "shared_types/records/system_settings.h"

class CCnfgSysLIMSSettingsDlg : public CExportSettingsDlg {
public:
    static constexpr UINT IDD = 153;
    static constexpr UINT kFormatId = 1274, kEnableExportId = 1236, kEnableImportId = 1243,
                          kImportFolderId = 1245, kUserNameId = 1246, kPasswordId = 1247,
                          kExportFolderId = 1240;
    explicit CCnfgSysLIMSSettingsDlg(CWnd* parent = nullptr);

protected:
    CObject& Record() override { return m_cnfgLIMSSettings; }
    ExportFields Fields() override;
    void EnableMore(bool exportEnabled) override;
    void DoDataExchange(CDataExchange* dx) override;
    void ResetRecord() override;
    void AfterFetch(bool fetched) override;
    void CheckFields(CString& reasons) override;
    void OnEnableLIMSExport();
    void OnEnableLIMSImport();
    DECLARE_MESSAGE_MAP()

private:
    // The import folder's checks; a share that could not be reached leaves
    // only that in the reasons.
    void CheckImport(CString& reasons);

    CTOCCnfgLIMSSettings m_cnfgLIMSSettings;
    // The folder and user as fetched: with them unchanged and no password
    // typed, the stored logon is not checked again.
    CString m_fetchedFolder;
    CString m_fetchedUser;
    CTextEdit m_edtImportFolder{0, CString(_T("\"|:?<>*"))};
    CTextEdit m_edtExportFolder{0, CString(_T("\"|:?<>*"))};
    CTextEdit m_edtUserName{0, CString(_T("`~!@#$%^()_-{}'"))};
    CTextEdit m_edtPassword;
};
