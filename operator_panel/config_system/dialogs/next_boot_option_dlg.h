#pragma once

// The oxidation mode in which the instrument software starts next time: wet
// chemistry or combustion. The device reads the choice only at its start,
// so storing it never changes the running instrument; the dialog says so
// when the stored mode changed.
#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "shared_types/records/system_settings.h"

class CCnfgSysGeneralOptionDlg : public CConfigDialog {
public:
    static constexpr UINT IDD = 251;
    static constexpr UINT kModeId = 1431;
    explicit CCnfgSysGeneralOptionDlg(CWnd* parent = nullptr);

protected:
    CObject& Record() override { return m_cnfgGeneralOption; }
    void DoDataExchange(CDataExchange* dx) override;
    void SetUpFields() override;
    void AfterFetch(bool fetched) override;
    void OnOK() override;
    void OnFieldChanged();
    DECLARE_MESSAGE_MAP()

private:
    CTOCCnfgGeneralOption m_cnfgGeneralOption;
    // As opened, to tell whether the mode changed.
    CTOCCnfgGeneralOption m_cnfgGeneralOptionLoaded;
    CDataComboBox m_cbOxidationMode;
};
