/*
 * Lets the operator edit how many entries the maintenance, operator and service logs may hold, and
 * has one log at a time emptied. OnInitDialog fetches the record into m_setting and fills the
 * edits; OnOK checks the edits and sends a changed copy back. m_storeAllowed links the two,
 * deciding whether OK sends anything or just closes. Clearing runs apart from this: it is
 * requested at once, and leaving the dialog does not take it back.
 */
#include "operator_panel/maintenance/logs/inst_log_maint_dlg.h"

#include "operator_panel/config_system/password_prompt.h"
#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"
#include "shared_types/protocol/data_type.h"

namespace {

using panel_text::Text;

enum : UINT {
    kMaxMaintenance = 1157,
    kMaxOperator = 1158,
    kMaxService = 1159,
    kClearMaintenance = 1153,
    kClearOperator = 1154,
    kClearService = 1155,
    kHelp = 1186,
};

enum : UINT {
    kLoading = 1986,
    kUpdating = 1927,
    kClearing = 2243,
    kDefaultsShown = 1618,
    kRetrieveFailed = 1588,
    kSaveFailed = 1640,
    kClearFailed = 2247,
    kServiceOnly = 1665,
    kSettingName = 2233,
    // The panel's own question before a log is cleared.
    kConfirmClear = 58763,
};

// The edits, their prompts and the fields in Maxima share one index: 0 maintenance, 1 operator, 2
// service. Reordering one of them alone would store a maximum under the wrong log.
constexpr UINT kMaxEdits[] = {kMaxMaintenance, kMaxOperator, kMaxService};
constexpr UINT kPrompts[] = {2231, 2232, 2230};
// Indexed by the InstLogType value in ClearLog, so the order here must follow that enum.
constexpr UINT kLogNames[] = {2244, 2245, 2246};
constexpr int kLogActivity = 50;
constexpr int kMinimum = 1, kMaximum = 50;
constexpr DWORD kFocusLossChecks = 0xF0;

// Points into the record passed in, so the same lookup reads m_setting and writes the copy in
// OnOK. The index is not checked and must stay below 3.
int* Maxima(CTOCInstrumentLogSetting& setting, std::size_t log) {
    int* fields[] = {&setting.nMaxMaintenanceLogCount, &setting.nMaxOperatorLogCount,
                     &setting.nMaxServiceLogCount};
    return fields[log];
}

void ShowSaveFailure(const CString& reasons) {
    CString text;
    text.Format(Text(kSaveFailed), Text(kSettingName).GetString(), reasons.GetString());
    ShowMaintError(text);
}

} // namespace

// The range entry needs the three edit ids to be consecutive, 1157 to 1159; an id outside that run
// would not reach OnEditChange.
BEGIN_MESSAGE_MAP(CInstLogMaintDlg, CGreyDialog)
ON_CONTROL_RANGE(EN_CHANGE, kMaxMaintenance, kMaxService, OnEditChange)
ON_BN_CLICKED(kClearMaintenance, OnClearMaintenance)
ON_BN_CLICKED(kClearOperator, OnClearOperator)
ON_BN_CLICKED(kClearService, OnClearService)
ON_STN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

void CInstLogMaintDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    for (std::size_t log = 0; log < 3; ++log)
        DDX_Control(dx, static_cast<int>(kMaxEdits[log]), m_edtMax[log]);
}

BOOL CInstLogMaintDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    for (std::size_t log = 0; log < 3; ++log) {
        SetUpIntegerEdit(m_edtMax[log], kPrompts[log], kMinimum, kMaximum, kMaximum, kFocusLossChecks);
        m_edtMax[log].AllowNegative(false);
    }
    ShowMaintBusy(Text(kLoading));
    const MaintAnswer answer = SendMaintRequest(_T("GetInstrumentLogSetting"),
                                                {GetCurrentUserId(), {}, {}, {}, {}}, 0, nullptr, &m_setting);
    HideMaintBusy(this);
    CString text;
    if (!answer.Failed()) {
        m_storeAllowed = true;
        ShowSetting();
    } else if (IsRecordNotFound(answer)) {
        // Nothing stored yet: the defaults, to be saved as they are.
        text.Format(Text(kDefaultsShown), Text(kSettingName).GetString(),
                    MaintReason(answer.error).GetString());
        ShowMaintError(text);
        m_setting.Initialize();
        m_storeAllowed = true;
        ShowSetting();
    } else {
        // A record that could not be read is not replaced by what the
        // operator never saw.
        text.Format(Text(kRetrieveFailed), Text(kSettingName).GetString(),
                    MaintReason(answer.error, true).GetString());
        ShowMaintError(text);
        for (CIntegerEdit& edit : m_edtMax)
            edit.SetWindowText(CString());
    }
    // Comes last because filling or blanking the edits above can raise EN_CHANGE, which would
    // otherwise permit storing after a failed read.
    m_opening = false;
    return TRUE;
}

void CInstLogMaintDlg::ShowSetting() {
    for (std::size_t log = 0; log < 3; ++log)
        m_edtMax[log].SetInt(*Maxima(m_setting, log));
}

void CInstLogMaintDlg::OnEditChange(UINT) {
    if (!m_opening)
        m_storeAllowed = true;
}

// A refusal at any check, or a failed request, leaves the dialog open with the typed values. IDOK
// is returned only after the device has accepted the record.
void CInstLogMaintDlg::OnOK() {
    if (!m_storeAllowed) {
        EndDialog(IDCANCEL);
        return;
    }
    CString reasons;
    if (CanPerformActivity(kLogActivity, reasons) != 0) {
        ShowSaveFailure(MaintReason(reasons));
        return;
    }
    if (!CheckMaintenanceRight())
        return;
    // Reasons are gathered over all three edits, so two bad values, say 0 and 51, appear in one
    // message.
    for (CIntegerEdit& edit : m_edtMax) {
        CString message;
        if (!edit.CheckValue(message))
            reasons += MaintReason(message);
    }
    if (!reasons.IsEmpty()) {
        ShowSaveFailure(reasons);
        return;
    }
    // Changes go into a copy, so m_setting still holds the earlier values if the request fails.
    // Whatever else the record carries goes back as it was read.
    CTOCInstrumentLogSetting setting = m_setting;
    for (std::size_t log = 0; log < 3; ++log)
        *Maxima(setting, log) = m_edtMax[log].GetInt();
    ShowMaintBusy(Text(kUpdating));
    const MaintAnswer answer =
        SendMaintRequest(_T("SetInstrumentLogSetting"), {GetCurrentUserId(), {}, {}, {}, {}},
                         TOC_DT_INSTRUMENT_LOG_SETTING, &setting);
    HideMaintBusy(this);
    if (answer.Failed()) {
        // What was typed stays for another try.
        ShowSaveFailure(MaintReason(answer.error, true));
        return;
    }
    m_setting = setting;
    EndDialog(IDOK);
}

// The password is asked before the confirming question of ClearLog; without it nothing is sent.
void CInstLogMaintDlg::OnClearService() {
    CPasswordAuthenticationDlg prompt(this);
    if (prompt.DoModal() != IDOK) {
        AfxMessageBox(Text(kServiceOnly), MB_ICONINFORMATION);
        return;
    }
    ClearLog(INST_LOG_SERVICE);
}

void CInstLogMaintDlg::ClearLog(InstLogType type) {
    const CString name = Text(kLogNames[type]);
    CString question;
    question.Format(Text(kConfirmClear), name.GetString());
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES)
        return;
    CString reason;
    if (CanPerformActivity(kLogActivity, reason) == 0) {
        if (!CheckMaintenanceRight())
            return;
        CString number;
        number.Format(_T("%d"), static_cast<int>(type));
        ShowMaintBusy(Text(kClearing));
        const MaintAnswer answer = SendMaintRequest(_T("ClearInstrumentLog"), {number, {}, {}, {}, {}});
        HideMaintBusy(this);
        if (!answer.Failed())
            return;
        // A refused activity and a failed request meet below in the same message, while success
        // returns without one.
        reason = answer.error;
    }
    CString text;
    text.Format(Text(kClearFailed), name.GetString());
    ShowMaintError(text + reason);
}

void CInstLogMaintDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("Maint-InstLog-LogMaint.html"), caption);
}
