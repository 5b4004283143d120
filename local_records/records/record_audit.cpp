/*
 * Puts together the text and the fields of an audit entry and passes the entry to the audit log
 * service. WithReasons only builds a string, so a caller that wants the reasons block applies it
 * before Write, which takes the description as given.
 */
#include "local_records/records/record_audit.h"

#include "local_records/records/audit_log_service.h"
#include "local_records/records/methods_text_ids.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/record_file_frame.h"
#include "shared_types/records/audit_log.h"

namespace record_audit {

CString WithReasons(const CString& description, const CString& reason) {
    CString text = description;
    // The format is our own table's text; the reason is only an argument.
    text.AppendFormat(record_text::Load(methods_text::kReasons).GetString(), reason);
    return text;
}

void Write(const WCHAR* user, const CString& description, CString& error) {
    CTOCAuditLogService* service = CTOCAuditLogService::GetInstance();
    if (service == nullptr) {
        return;
    }
    CTOCAuditLog entry;
    entry.m_strUserID = CString(user);
    // Without the settings object the entry is still delivered, with its instrument identifier
    // left as constructed.
    if (const CTOCDeviceIniConfigs* settings = CTOCDeviceIniConfigs::GetInstance(); settings != nullptr) {
        entry.m_strInstrumentID = settings->GetInstrumentId();
    }
    entry.m_strDescription = description;
    service->CreateAuditLog(user, &entry, error);
}

} // namespace record_audit
