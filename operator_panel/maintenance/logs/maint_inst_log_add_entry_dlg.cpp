/*
 * Writes one new entry into the log chosen beforehand with SetLogType. OnAdd builds the record
 * from the current user, the category and the text, sends it, and closes with IDOK only if the
 * device took it; after a failure the dialog stays open with the text still there. The maintenance
 * right is not checked here, so the caller has to do that first.
 */
#include "operator_panel/maintenance/logs/maint_inst_log_add_entry_dlg.h"

#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "platform/ui/data_exchange.h"
#include "shared_types/protocol/data_type.h"
#include "shared_types/records/maintenance.h"

namespace {

using panel_text::Text;

enum : UINT {
    kCategory = 1152,
    kUser = 1157,
    kText = 1263,
    kAdd = 1092,
    kHelp = 1186,
    kLogPrompt = 1688,
    kUpdateFailed = 1614,
    kAddCommandName = 2080,
};

// A category's position is sent as nEntryCode, so inserting one in the middle would shift the
// codes after it. This also relies on the combo keeping the order of insertion.
constexpr UINT kCategories[] = {1464, 2224, 2225, 2226, 2227};
constexpr int kLogActivity = 50;

} // namespace

BEGIN_MESSAGE_MAP(CMaintInstLogAddEntryDlg, CGreyDialog)
ON_BN_CLICKED(kAdd, OnAdd)
ON_STN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

void CMaintInstLogAddEntryDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kCategory, m_cbCategory);
    DDX_Control(dx, kText, m_edtText);
}

BOOL CMaintInstLogAddEntryDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    m_edtText.SetKeypadPrompt(Text(kLogPrompt));
    SetDlgItemText(kUser, GetCurrentUserId());
    for (std::size_t category = 0; category < std::size(kCategories); ++category)
        ComboAddItemById(m_cbCategory, kCategories[category], static_cast<DWORD>(category));
    m_cbCategory.SetCurSel(0);
    return TRUE;
}

void CMaintInstLogAddEntryDlg::OnAdd() {
    CString text;
    m_edtText.GetWindowText(text);
    CString reason;
    if (CanPerformActivity(kLogActivity, reason) == 0) {
        CTOCInstrumentLogStruct entry;
        entry.m_strUserID = GetCurrentUserId();
        entry.eLogType = m_logType;
        // GetCurSel gives -1 when nothing is selected; that becomes code 0, the first category.
        entry.nEntryCode = std::max(0, m_cbCategory.GetCurSel());
        // Only the maintenance log carries the category in its text, as the category's name, a
        // colon and what was typed. The other logs get the text alone.
        entry.m_strComment =
            m_logType == INST_LOG_MAINTENANCE ? ComboGetSelectedText(m_cbCategory) + _T(":") + text : text;
        const MaintAnswer answer =
            SendMaintRequest(_T("AddInstrumentLog"), {}, TOC_DT_INSTRUMENT_LOG, &entry);
        if (!answer.Failed()) {
            EndDialog(IDOK);
            return;
        }
        reason = answer.error;
    }
    CString message;
    message.Format(Text(kUpdateFailed), Text(kAddCommandName).GetString(), MaintReason(reason).GetString());
    ShowMaintError(message);
}

void CMaintInstLogAddEntryDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("Maint-InstLog-AddEdtry.html"), caption);
}
