/*
 * Keeps the audit policy in two static atomics and answers from them which level applies to an
 * operation. RestoreActiveAuditSettings works down a chain: the global policy, the active local
 * policy, then the fail-closed values. Whatever it ends with goes into the atomics and, if there
 * is a life line handler, into its status record. GetAuditLogForItem reads only the atomics, so a
 * query never touches the policy services.
 */
#include "analyzer_engine/run_context/active_audit_log_handler.h"

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "local_records/records/audit_policy_service.h"
#include "local_records/settings/active_service.h"
#include "shared_types/util/toc_gen_util.h"
#include "uplink/dts_configuration.h"

namespace {

constexpr UINT kGlobalUnavailableText = 2146;
constexpr UINT kLocalUnavailableText = 2147;

int ReadGlobalPolicy(unsigned& mask, unsigned& level, CString& error) {
    CLocalAuditPolicyService* service = CLocalAuditPolicyService::GetInstance();
    if (service == nullptr) {
        return CLocalAuditPolicyService::kGlobalUnavailable;
    }
    return service->GetActiveGlobalAuditPolicy(mask, level, error);
}

// Writes `mask` and `level` only on success, so a failed read leaves the caller's values as they
// were.
int ReadLocalPolicy(unsigned& mask, unsigned& level, CString& error) {
    CActiveService* service = CActiveService::GetInstance();
    if (service == nullptr) {
        return -1;
    }
    CTOCLocalAuditPolicy policy;
    const int result = service->GetActiveAuditPolicy(CString(), &policy, error);
    if (result == 0) {
        mask = policy.m_dwAuditBitMask;
        level = static_cast<unsigned>(policy.m_nAuditLevel);
    }
    return result;
}

} // namespace

int CActiveAuditLogHandler::RestoreActiveAuditSettings(CString& error) {
    unsigned mask = 0;
    unsigned level = 0;
    int result = ReadGlobalPolicy(mask, level, error);
    if (result != 0) {
        CTOCDTSConfiguration* transfer = CTOCDTSConfiguration::GetInstance();
        // The missing global policy is logged only when the transfer is enabled; otherwise the
        // step down to the local policy is silent.
        if (transfer != nullptr && transfer->IsDTSEnabled() != 0) {
            CCoreInterface::AddLog(TOCGenUtil::LoadStringW(kGlobalUnavailableText), RUNLOG_WARNING, 0);
        }
        // Overwrites the result of the global attempt, so a local policy that loads makes the
        // whole call return 0.
        result = ReadLocalPolicy(mask, level, error);
        if (result != 0) {
            CCoreInterface::AddLog(TOCGenUtil::LoadStringW(kLocalUnavailableText), RUNLOG_WARNING, 0);
            // No policy is known: audit everything rather than nothing.
            mask = kAllItems;
            level = kFailClosedLevel;
        }
    }
    ms_nBitmask.store(mask);
    ms_nAuditLevel.store(level);
    // Only the copy in the status record depends on the handler; the policy itself is already in
    // force by now.
    if (CLifeLineDataHandler* lifeLine = CLifeLineDataHandler::GetInstance()) {
        lifeLine->GetStatusStruct()->SetActvAuditLevel(static_cast<AuditLevel>(level));
        lifeLine->GetStatusStruct()->SetActvAuditBitMask(mask);
    }
    return result;
}

int CActiveAuditLogHandler::GetAuditLogForItem(TOCQ750AuditPermissionsEnum item, int& level) {
    // With mask 0x5 and level 2, item 0x4 shares a bit with the mask and gets 2, while item 0x2
    // shares none and gets 0.
    level = (ms_nBitmask.load() & static_cast<unsigned>(item)) != 0 ? static_cast<int>(ms_nAuditLevel.load()) : 0;
    return 0;
}

void CActiveAuditLogHandler::ResetForTesting() {
    ms_nBitmask.store(kAllItems);
    ms_nAuditLevel.store(kFailClosedLevel);
}
