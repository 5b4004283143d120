#pragma once

// The automated start-up and shutdown schedule: a daily wake-up with its
// actions, a shutdown at a time of day or after inactivity with the gas
// held meanwhile, and the two buttons that wake the device or shut it down
// at once (after the changes are stored).
#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "operator_panel/widgets/edits/edits.h"
#include "operator_panel/widgets/groups/check_group_box.h"
#include "shared_types/records/system_settings.h"

class CCnfgSysAutoStartupShutdownDlg : public CConfigDialog {
public:
    static constexpr UINT IDD = 323;
    static constexpr UINT kStartupFrameId = 1176, kShutdownFrameId = 1177;
    static constexpr UINT kStartupId = 1179, kShutdownId = 1178;
    static constexpr UINT kWakeupTimeId = 1207, kOccurrenceId = 1021, kPurgeTimeId = 1208, kMethodId = 1022;
    static constexpr UINT kRunCleanupId = 1209, kCleanupRepsId = 1015, kPrimeId = 1210;
    static constexpr UINT kShutdownTimeOptionId = 1180, kShutdownTimeId = 1218, kInactivityOptionId = 1181;
    static constexpr UINT kInactivityId = 1220, kPressureId = 1382, kFlowId = 1243;
    static constexpr UINT kWakeupNowId = 1204, kShutdownNowId = 1205;

    explicit CCnfgSysAutoStartupShutdownDlg(CWnd* parent = nullptr);

protected:
    CObject& Record() override { return m_cnfgAutoStartup; }
    void DoDataExchange(CDataExchange* dx) override;
    void SetUpFields() override;
    void ResetRecord() override;
    void EnableFields() override;
    UINT NoticeId() const override;
    void CheckFields(CString& reasons) override;
    void AfterStore() override;
    void OnFieldChanged();
    void OnStartupOption();
    void OnShutdownSettings();
    void OnShutdownOption();
    void OnWakeupNow();
    void OnShutdownNow();
    DECLARE_MESSAGE_MAP()

private:
    void UpdateStartupControls();
    void EnableShutdownEdits();
    BOOL SaveIfModified();
    // The immediate action: its activity, question, busy text, command and failure message.
    void ActNow(int activity, UINT question, UINT busy, const TCHAR* command, UINT failure);

    CTOCCnfgAutoStartup m_cnfgAutoStartup;
    CCheckGroupBox m_grpStartup;
    CCheckGroupBox m_grpShutdown;
    CClockTimeEdit m_edtWakeupTime;
    CClockTimeEdit m_edtShutdownTime;
    CDataComboBox m_cbOccurrence;
    CDataComboBox m_cbCleanupMethod;
    CIntegerEdit m_edtPurgeTime;
    CIntegerEdit m_edtCleanupReps;
    CIntegerEdit m_edtInactivityTimeout;
    CNumberEdit m_edtShutdownPressure{9, 1};
    CNumberEdit m_edtShutdownFlow{9, 1};
    bool m_storingBeforeAction = false;
};
