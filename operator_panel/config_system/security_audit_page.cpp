/*
 * Opens the local user, audit and audit log dialogs from three pairs of picture and label. Both
 * statics of a pair lead to one handler, which checks its own right before it builds the dialog
 * and then runs it modally with the page as parent.
 */
#include "operator_panel/config_system/security_audit_page.h"

#include "operator_panel/config_system/local_audit.h"
#include "operator_panel/config_system/local_audit_log.h"
#include "operator_panel/config_system/local_users.h"
#include "operator_panel/shell/session_state.h"
#include "shared_types/records/users.h"

namespace {

constexpr UINT kUsersPicture = 1008;
constexpr UINT kUsersLabel = 1011;
constexpr UINT kAuditPicture = 1009;
constexpr UINT kAuditLabel = 1012;
// The verb texts for a refusal do not follow the order of the buttons: 2110 belongs to users, 2109
// to audit settings and 2111 to the log.
constexpr UINT kModifyLocalUsers = 2110;
constexpr UINT kModifyLocalAudit = 2109;
constexpr UINT kLogPicture = 1010;
constexpr UINT kLogLabel = 1013;
constexpr UINT kModifyLocalLog = 2111;

} // namespace

BEGIN_MESSAGE_MAP(CSecurityAuditPage, CGreyDialog)
ON_STN_CLICKED(kUsersPicture, OnLocalUserSettings)
ON_STN_CLICKED(kUsersLabel, OnLocalUserSettings)
ON_STN_CLICKED(kAuditPicture, OnLocalAuditSettings)
ON_STN_CLICKED(kAuditLabel, OnLocalAuditSettings)
ON_STN_CLICKED(kLogPicture, OnLocalAuditLog)
ON_STN_CLICKED(kLogLabel, OnLocalAuditLog)
END_MESSAGE_MAP()

void CSecurityAuditPage::OnLocalUserSettings() {
    if (!CheckUserRight(TOCQ750_AUDIT_SEC_AND_ADT_LOCAL_USER_SETTINGS, TRUE, kModifyLocalUsers)) {
        return;
    }
    CSALocalUserDlg dialog(this);
    dialog.DoModal();
}

void CSecurityAuditPage::OnLocalAuditSettings() {
    if (!CheckUserRight(TOCQ750_AUDIT_SEC_AND_ADT_LOCAL_AUDIT_SETTINGS, TRUE, kModifyLocalAudit)) {
        return;
    }
    CSALocalAuditDlg dialog(this);
    dialog.DoModal();
}

void CSecurityAuditPage::OnLocalAuditLog() {
    // The log has a right of its own; the one for the audit settings does not open it.
    if (!CheckUserRight(TOCQ750_AUDIT_SEC_AND_ADT_LOCAL_LOG, TRUE, kModifyLocalLog)) {
        return;
    }
    CSALocalAuditLogDlg dialog(this);
    dialog.DoModal();
}
