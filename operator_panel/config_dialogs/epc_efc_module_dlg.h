#pragma once

// The system pressure that the EPC module holds. An apply dialog: "Set"
// stores and leaves it open, "Close" ends it; Enter does nothing.
#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/module_settings.h"

class CCnfgAdvEPCEFCModuleDlg : public CConfigDialog {
public:
    static constexpr UINT IDD = 346;
    static constexpr UINT kSetId = 1202, kPressureId = 1203, kEfcId = 1206;
    explicit CCnfgAdvEPCEFCModuleDlg(CWnd* parent = nullptr);

protected:
    CObject& Record() override { return m_record; }
    void DoDataExchange(CDataExchange* dx) override;
    void SetUpFields() override;
    // A failed fetch keeps the defaults.
    void ResetRecord() override { m_record = CTOCCnfgEpcModules(); }
    UINT NoticeId() const override;
    void CheckFields(CString& reasons) override;
    DECLARE_MESSAGE_MAP()

private:
    CTOCCnfgEpcModules m_record;
    CNumberEdit m_pressure{-9, 2};
    CNumberEdit m_efc;
};
