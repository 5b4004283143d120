#pragma once

// The limits of the device's check of its electronic pressure and flow
// controllers: the acceptance criterion, the delay before the flow
// controller is checked and its minimum high error limit. Stored with the
// Config-Advanced right, although the System page opens it.
#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/module_settings.h"

class CCnfgSysEPCEFCSettingsDlg : public CConfigDialog {
public:
    static constexpr UINT IDD = 172;
    static constexpr UINT kAcceptanceId = 1090, kDelayId = 1091, kHighLimitId = 1092;
    static constexpr UINT kSaveId = 1062, kCancelId = 1063;
    explicit CCnfgSysEPCEFCSettingsDlg(CWnd* parent = nullptr);

protected:
    CObject& Record() override { return m_cnfgEPCEFCSettings; }
    void DoDataExchange(CDataExchange* dx) override;
    void SetUpFields() override;
    void CheckFields(CString& reasons) override;
    DECLARE_MESSAGE_MAP()

private:
    CTOCCnfgEPCEFCSettings m_cnfgEPCEFCSettings;
    CIntegerEdit m_edtAcceptanceCriteria;
    CNumberEdit m_edtCheckEFCDelay{9, 4};
    CNumberEdit m_edtMinEFCHighErrorLimit{9, 4};
};
