#pragma once

// The CO2 trap's temperatures and times: standby, desorb and bake
// temperatures, the desorb time, the delay after the initial detection and
// the bake time. Every OK stores (the dialog keeps no modified flag); it may
// only while no sequence runs.
#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/module_settings.h"

class CCnfgAdvCO2TrapDlg : public CConfigDialog {
public:
    static constexpr UINT IDD = 312;
    static constexpr UINT kStandbyId = 1185, kDesorbId = 1198, kBakeId = 1189;
    static constexpr UINT kDesorbTimeId = 1199, kDelayId = 1200, kBakeTimeId = 1201;
    explicit CCnfgAdvCO2TrapDlg(CWnd* parent = nullptr);

protected:
    CObject& Record() override { return m_record; }
    void DoDataExchange(CDataExchange* dx) override;
    void SetUpFields() override;
    void ResetRecord() override { CTOCCnfgCO2Trap::Initialize(m_record); }
    void CheckFields(CString& reasons) override;

private:
    CTOCCnfgCO2Trap m_record;
    CIntegerEdit m_standby, m_desorb, m_bake;
    CDurationEdit m_desorbTime, m_delay, m_bakeTime;
};
