#pragma once

// The drain's two parameters: how long it is pressurised and the volume of
// the acid chase. Stored from a button of its own; Enter does nothing.
#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/module_settings.h"

class CCnfgAdvDrainSettingsDlg : public CConfigDialog {
public:
    static constexpr UINT IDD = 171;
    static constexpr UINT kStoreId = 1062, kCancelId = 1063, kTimeId = 1088, kVolumeId = 1089;
    explicit CCnfgAdvDrainSettingsDlg(CWnd* parent = nullptr);

protected:
    CObject& Record() override { return m_record; }
    void DoDataExchange(CDataExchange* dx) override;
    void SetUpFields() override;
    void CheckFields(CString& reasons) override;
    void OnCancelButton() { OnCancel(); }
    DECLARE_MESSAGE_MAP()

private:
    CTOCCnfgDrainSettings m_record;
    CIntegerEdit m_time;
    CNumberEdit m_volume;
};
