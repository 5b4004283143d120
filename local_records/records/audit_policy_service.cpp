/*
 * Reads the audit policies stored on the device and asks the PC for the active global one. The
 * local lookups build on each other: the existence check calls the search by name, which loads the
 * whole list through FindAllAuditPolicy and scans it. The file is read anew on each lookup, so
 * nothing is cached between calls. The global query is independent of the file and goes through
 * the command channel, and its answer is checked before the caller's values are touched.
 */
#include "local_records/records/audit_policy_service.h"

#include "local_records/records/folder_check.h"
#include "local_records/records/rsx_query.h"
#include "local_records/records/user_text_ids.h"
#include "local_records/settings/page_service.h"
#include "local_records/settings/record_file_frame.h"
#include "uplink/dts_write_buffer.h"

namespace {

// Bits 26 to 31 carry no operation.
constexpr DWORD kDefinedAuditBits = 0x03FFFFFF;
// Level 0 is below the range on purpose: an answer of 0 is refused, not taken as auditing switched
// off.
constexpr DWORD kMinAuditLevel = 1;
constexpr DWORD kMaxAuditLevel = 3;

} // namespace

// The file path is built from m_strFolderPath, so that member must stay declared first in the
// class; members are initialized in declaration order.
CLocalAuditPolicyService::CLocalAuditPolicyService()
    : m_strFolderPath(PageService::FolderPath(PageService::Folder::OxidationMode) + _T("\\LocalUsers")),
      m_strPolicyFilePath(m_strFolderPath + _T("\\LocalAuditPolicy.aud")) {}

CLocalAuditPolicyService::~CLocalAuditPolicyService() = default;

int CLocalAuditPolicyService::CheckFolder(CString& error) const {
    if (FolderMissing(m_strFolderPath) != 0) {
        error =
            record_text::Format(record_text::kInvalidPath, record_text::Load(user_text::kLocalAuditSetting));
        return record_result::kInvalidFolder;
    }
    return record_result::kSuccess;
}

int CLocalAuditPolicyService::FindAllAuditPolicy(CTOCLocalAuditPolicyHeader* policies, CString& error) {
    // The folder is tested before the argument, so a missing folder is reported even when
    // `policies` is null.
    if (const int checked = CheckFolder(error); checked != record_result::kSuccess) {
        return checked;
    }
    if (policies == nullptr) {
        error = record_text::Format(record_text::kEmptyStructure,
                                    record_text::Load(user_text::kLocalAuditSetting));
        return record_result::kNoRecord;
    }
    return record_file::LoadList(m_strPolicyFilePath, m_lock, *policies, error);
}

int CLocalAuditPolicyService::FindAuditPolicyByName(CString name, CTOCLocalAuditPolicy* policy,
                                                    CString& error) {
    if (const int checked = CheckFolder(error); checked != record_result::kSuccess) {
        return checked;
    }
    const CString noun = record_text::Load(user_text::kLocalAuditSetting);
    if (policy == nullptr) {
        error = record_text::Format(record_text::kEmptyStructure, noun);
        return record_result::kNoRecord;
    }
    if (name.IsEmpty()) {
        error = record_text::Format(record_text::kNameBlank, noun);
        return record_result::kBlankName;
    }
    CTOCLocalAuditPolicyHeader policies;
    // Only negative codes stop the search; any other code goes on with the list that was read.
    if (const int read = FindAllAuditPolicy(&policies, error); read < 0) {
        return read;
    }
    for (POSITION position = policies.m_list.GetHeadPosition(); position != nullptr;) {
        const CTOCLocalAuditPolicy* stored = policies.m_list.GetNext(position);
        // Null list entries are skipped. "Default" finds a policy stored as "DEFAULT", and of two
        // such names the one nearer the head wins.
        if (stored != nullptr && stored->m_strPolicyName.CompareNoCase(name) == 0) {
            *policy = *stored;
            return record_result::kSuccess;
        }
    }
    // An empty list also ends here, since the loop then has no first position.
    error = record_text::Load(record_text::kRecordNotFound);
    return record_result::kNotFound;
}

int CLocalAuditPolicyService::IsAuditPolicyExists(CString name, CString& error) {
    // The search refuses a null target, so a throwaway policy receives the copy.
    CTOCLocalAuditPolicy policy;
    return FindAuditPolicyByName(name, &policy, error);
}

int CLocalAuditPolicyService::GetActiveGlobalAuditPolicy(unsigned int& bitMask, unsigned int& auditLevel,
                                                         CString& error) {
    CTOCDTSWriteBuffer* queue = CTOCDTSWriteBuffer::GetInstance();
    // Tested before the query, so with transfer disabled no exchange is attempted and `error`
    // stays as the caller passed it.
    if (queue == nullptr || queue->IsEnabled() != 1) {
        return kGlobalUnavailable;
    }
    rsx_query::Answer answer;
    int code = 0;
    switch (rsx_query::Ask(_T("GetActiveGlobalAuditPolicy"), CString(), CString(), answer, code, error)) {
    case rsx_query::Outcome::NotConnected:
        return kGlobalUnavailable;
    case rsx_query::Outcome::ExchangeFailed:
        return code;
    case rsx_query::Outcome::Answered:
        break;
    }
    // A refusal by the PC is passed on with its own code and text, before its strings are looked
    // at.
    if (answer.result != 0) {
        error = answer.errorText;
        return answer.result;
    }
    // The core derives every audit decision from these two: a policy it
    // cannot interpret is refused rather than read as "audit nothing".
    DWORD mask = 0;
    DWORD level = 0;
    // Each number is parsed before it is tested. A mask of 67108863 (0x03FFFFFF) passes, while
    // 67108864 sets bit 26 and is refused; levels 0 and 4 are refused too.
    if (!rsx_query::ParseDecimal(answer.strings[0], mask) || (mask & ~kDefinedAuditBits) != 0 ||
        !rsx_query::ParseDecimal(answer.strings[1], level) || level < kMinAuditLevel ||
        level > kMaxAuditLevel) {
        error = record_text::Load(user_text::kInvalidRsxAnswer);
        return kInvalidRsxAnswer;
    }
    bitMask = mask;
    auditLevel = level;
    return record_result::kSuccess;
}
