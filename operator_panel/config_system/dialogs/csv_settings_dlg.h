#pragma once

// The CSV output of sample data: on or off, delimiter, file name,
// frequency, append or overwrite, date-time stamp, header and statistics.
// The output folder is kept as fetched.
#include "operator_panel/config_system/dialogs/export_settings_dlg.h"
#include "shared_types/records/system_settings.h"

class CCnfgSysCSVSettingsDlg : public CExportSettingsDlg {
public:
    static constexpr UINT IDD = 222;
    static constexpr UINT kFormatId = 1143, kEnableId = 1144;
    explicit CCnfgSysCSVSettingsDlg(CWnd* parent = nullptr);

protected:
    CObject& Record() override { return m_cnfgCSVSettings; }
    ExportFields Fields() override;
    void ResetRecord() override;
    DECLARE_MESSAGE_MAP()

private:
    CTOCCnfgCSVSettings m_cnfgCSVSettings;
};
