// The logins of CLocalUserService: local users against the users file and
// their groups, global users through the RSX PC.
#include "local_records/credentials/password_hash.h"
#include "local_records/records/audit_log_service.h"
#include "local_records/records/local_user_service.h"
#include "local_records/records/rsx_query.h"
#include "local_records/records/user_text_ids.h"
#include "local_records/settings/record_file_frame.h"

namespace {

// Login results that the panel tells apart.
constexpr int kUnknownUser = -1;
constexpr int kLookupFailed = -2;
constexpr int kWrongPassword = -3;
constexpr int kDisabled = -4;
constexpr int kNoGroup = -5;

// Bits 26 to 31 carry no right.
constexpr DWORD kDefinedRights = 0x03FFFFFF;
// A login name from outside appears in an audit entry at most this long.
constexpr int kMaxAuditedName = 64;

CString LockedOutText(DWORD remainingMs) {
    CString text;
    text.Format(record_text::Load(user_text::kLockedOut).GetString(),
                static_cast<int>((remainingMs + 999) / 1000));
    return text;
}

// Sets the error text and gives the result.
int Fail(int result, CString& error, const CString& text) {
    error = text;
    return result;
}

} // namespace

void CLocalUserService::AuditFailedLogin(const CString& name, const CString& reason) {
    const CString shown = name.Left(kMaxAuditedName);
    CString headline;
    // The format is our own table's text; the name and reason are data.
    headline.Format(record_text::Load(user_text::kFailedLoginAudit).GetString(), shown, reason);
    CTOCAuditLogService::AuditOperation(record_result::kSuccess, shown.GetString(), 1, CString(), headline);
}

int CLocalUserService::ValidateLocalUser(CString name, CString password, unsigned int& rights,
                                         CString& error) {
    const int result = ValidateLocalUserProc(name, password, rights, error);
    if (result != record_result::kSuccess) {
        AuditFailedLogin(name, error);
    }
    return result;
}

int CLocalUserService::ValidateLocalUserProc(const CString& name, const CString& password,
                                             unsigned int& rights, CString& error) {
    // Counted before the password is checked, so that guesses made at once
    // cannot pass the throttle while their checks run.
    LoginThrottle::Attempt attempt(m_localFailures, name);
    if (const DWORD remaining = attempt.LockedOutMs(); remaining != 0) {
        return Fail(kLockedOut, error, LockedOutText(remaining));
    }
    CTOCLocalUser user;
    int found = CheckFolder(user_text::kLocalUser, error);
    if (found == record_result::kSuccess && name.IsEmpty()) {
        error = record_text::Format(record_text::kNameBlank, record_text::Load(user_text::kLocalUser));
        found = record_result::kBlankName;
    } else if (found == record_result::kSuccess) {
        found = LoadUser(name, user, error);
    }
    if (found == record_result::kNotFound) {
        return Fail(kUnknownUser, error, record_text::Load(user_text::kUserNameDoesNotExist));
    }
    if (found != record_result::kSuccess) {
        return kLookupFailed;
    }
    // Exact comparison; the password is checked before the enabled flag.
    if (!password_hash::Verify(user.m_strPassword, password)) {
        attempt.Failed();
        return Fail(kWrongPassword, error, record_text::Load(user_text::kInvalidPassword));
    }
    if (!user.m_bEnabled) {
        return Fail(kDisabled, error, record_text::Load(user_text::kUserDisabled));
    }
    unsigned int groupRights = 0;
    CString groupError;
    if (GetUserGrpPermission(user.m_strGroupID, groupRights, groupError) != record_result::kSuccess) {
        return Fail(kNoGroup, error, record_text::Load(user_text::kNoGroupPermission));
    }
    attempt.Succeeded();
    rights = groupRights;
    return record_result::kSuccess;
}

int CLocalUserService::ValidateGlobalUser(CString name, CString password, unsigned int& rights,
                                          CString& error) {
    LoginThrottle::Attempt attempt(m_globalFailures, name);
    if (const DWORD remaining = attempt.LockedOutMs(); remaining != 0) {
        error = LockedOutText(remaining);
        AuditFailedLogin(name, error);
        return kLockedOut;
    }
    // The PC checks the password; the protocol carries it as the second argument.
    rsx_query::Answer answer;
    int code = 0;
    int result = record_result::kSuccess;
    switch (rsx_query::Ask(_T("ValidateGlobalUser"), name, password, answer, code, error)) {
    case rsx_query::Outcome::NotConnected:
        result = Fail(kRsxNotConnected, error, record_text::Load(user_text::kRsxConnectFailed));
        break;
    case rsx_query::Outcome::ExchangeFailed:
        result = Fail(kRsxExchangeFailed, error, record_text::Load(user_text::kRsxExchangeFailed));
        break;
    case rsx_query::Outcome::Answered:
        if (answer.result != 0) {
            attempt.Failed();
            result = Fail(answer.result, error, answer.errorText);
            break;
        }
        DWORD granted = 0;
        if (!rsx_query::ParseDecimal(answer.strings[0], granted) || (granted & ~kDefinedRights) != 0) {
            // Rights the panel cannot interpret are never handed on.
            result = Fail(kInvalidRsxAnswer, error, record_text::Load(user_text::kInvalidRsxAnswer));
            break;
        }
        attempt.Succeeded();
        rights = granted;
        break;
    }
    if (result != record_result::kSuccess) {
        AuditFailedLogin(name, error);
    }
    return result;
}
