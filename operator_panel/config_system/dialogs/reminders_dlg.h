#pragma once

// The re-calibration and fresh-reagents reminders: each switched on or off
// with its interval, and the date the reagents were last renewed (shown
// only: the device records it when reagents are changed).
#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "shared_types/records/system_settings.h"

class CCnfgSysRemindersDlg : public CConfigDialog {
public:
    static constexpr UINT kRecalibId = 1234, kReagentsId = 1236;
    static constexpr UINT kRecalibIntervalId = 1271, kReagentIntervalId = 1272, kLastRenewalId = 1157;
    // The template of the oxidation mode (324 outside solids).
    explicit CCnfgSysRemindersDlg(UINT templateId, CWnd* parent = nullptr);

protected:
    CObject& Record() override { return m_cnfgReminders; }
    void DoDataExchange(CDataExchange* dx) override;
    void SetUpFields() override;
    void ResetRecord() override;
    void EnableFields() override;
    void AfterStore() override;
    void OnReminderChecked();
    void OnIntervalChanged();
    DECLARE_MESSAGE_MAP()

private:
    CTOCCnfgReminders m_cnfgReminders;
    CString m_strLastRenewal;
    CDataComboBox m_cbRecalibInterval;
    CDataComboBox m_cbReagentInterval;
};
