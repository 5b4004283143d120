// The one audit path of the core's commands: the policy decides whether and
// how much, the audit-log service keeps the entry.
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/run_context/active_audit_log_handler.h"
#include "local_records/records/audit_log_service.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kServiceNotAvailableText = 243;

} // namespace

int CCoreInterface::GetAuditLevel(TOCQ750AuditPermissionsEnum bit) {
    int level = 0;
    CActiveAuditLogHandler::GetAuditLogForItem(bit, level);
    return level;
}

int CCoreInterface::AuditCommand(int result, TOCQ750AuditPermissionsEnum bit, const CString& headline,
                                 const CString& comment, const CString& changeLines) {
    if (result < 0) {
        return 0;
    }
    const int level = GetAuditLevel(bit);
    if (level <= 0) {
        return 0;
    }
    const CString description = CTOCAuditLogService::DescribeOperation(
        level, comment, headline, changeLines, CTOCAuditLogService::EmptyReason::Omitted);
    const CString user = GetActiveUserID();
    if (CTOCAuditLogService::GetInstance() == nullptr) {
        // The service keeps a failed entry's trace itself; without it the run
        // log is the only place left.
        AddLog(TOCGenUtil::LoadStringW(kServiceNotAvailableText) + _T("\n") + description, RUNLOG_ERROR, 0);
        return level;
    }
    CString error;
    CTOCAuditLogService::SubmitEntry(user, description, error);
    return level;
}
