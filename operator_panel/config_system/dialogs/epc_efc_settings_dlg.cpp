/*
 * Lets the operator edit three numeric limits, leaving fetching, storing and most of the dialog's
 * flow to the base class. The profile handed to the base's constructor names the commands and
 * texts, and Record gives it the object to fill and send. The overrides tie the three edits to
 * that object, give them ranges and prompts, and check them.
 */
#include "operator_panel/config_system/dialogs/epc_efc_settings_dlg.h"

#include <initializer_list>

#include "operator_panel/shell/panel_texts.h"

using panel_text::Text;

namespace {

constexpr int kPayloadType = 64;
constexpr int kActivity = 30;
constexpr UINT kDisplayName = 57688;
constexpr UINT kAcceptancePrompt = 57689;
constexpr UINT kDelayPrompt = 57690;
constexpr UINT kHighLimitPrompt = 57732;
constexpr UINT kRetrieveFailed = 1588;

ConfigDialogProfile Profile() {
    ConfigDialogProfile profile;
    profile.service = _T("LOCALDB");
    profile.fetchCommand = _T("GetEPCEFCSettings");
    profile.storeCommand = _T("SetEPCEFCSettings");
    profile.payloadType = kPayloadType;
    profile.displayName = kDisplayName;
    profile.activity = kActivity;
    profile.fetchFailureFormat = kRetrieveFailed;
    profile.helpPage = _T("Cnfg-Sys-EPC/EFC-Settings.html");
    // Enter closes nothing: only the save button stores.
    profile.storeButton = CCnfgSysEPCEFCSettingsDlg::kSaveId;
    return profile;
}

} // namespace

// The two buttons have ids of their own instead of IDOK and IDCANCEL, so they are routed
// explicitly to the handlers inherited from the base.
BEGIN_MESSAGE_MAP(CCnfgSysEPCEFCSettingsDlg, CConfigDialog)
ON_BN_CLICKED(CCnfgSysEPCEFCSettingsDlg::kSaveId, OnStoreButton)
ON_BN_CLICKED(CCnfgSysEPCEFCSettingsDlg::kCancelId, OnCancel)
END_MESSAGE_MAP()

CCnfgSysEPCEFCSettingsDlg::CCnfgSysEPCEFCSettingsDlg(CWnd* parent)
    : CConfigDialog(IDD, parent, ::Profile()) {}

void CCnfgSysEPCEFCSettingsDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    BindEdit(dx, kAcceptanceId, m_edtAcceptanceCriteria);
    BindEdit(dx, kDelayId, m_edtCheckEFCDelay);
    BindEdit(dx, kHighLimitId, m_edtMinEFCHighErrorLimit);
    DDX_Text(dx, kAcceptanceId, m_cnfgEPCEFCSettings.EPCEFCAcceptanceCriteriaInPct);
    DDX_Text(dx, kDelayId, m_cnfgEPCEFCSettings.CheckEFCDelayInSec);
    DDX_Text(dx, kHighLimitId, m_cnfgEPCEFCSettings.fMinEFCHighErrorLimit);
}

void CCnfgSysEPCEFCSettingsDlg::SetUpFields() {
    // The integer edit is held as a CNumberEdit too, so that one loop can set up all three.
    const struct {
        CNumberEdit& edit;
        UINT prompt;
        double maximum;
    } fields[] = {{m_edtAcceptanceCriteria, kAcceptancePrompt, 100},
                  {m_edtCheckEFCDelay, kDelayPrompt, 100},
                  {m_edtMinEFCHighErrorLimit, kHighLimitPrompt, 500}};
    for (const auto& field : fields) {
        field.edit.SetKeypadPrompt(Text(field.prompt));
        field.edit.SetRange(0, field.maximum);
        field.edit.ModifyFlags(kFieldFlags, 0);
    }
}

void CCnfgSysEPCEFCSettingsDlg::CheckFields(CString& reasons) {
    // The element type is spelled out because the addresses have different types, from which no
    // list type could be deduced. The loop has no early exit, so each edit gets its check.
    for (const CNumberEdit* edit : std::initializer_list<const CNumberEdit*>{
             &m_edtAcceptanceCriteria, &m_edtCheckEFCDelay, &m_edtMinEFCHighErrorLimit})
        CheckEdit(*edit, reasons);
}
