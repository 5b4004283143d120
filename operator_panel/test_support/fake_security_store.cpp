/*
 * Plays the device's user administration, audit policies and audit log for tests. The constructor
 * routes the security commands to Answer, which takes m_lock for the whole request, gives scripted
 * failures precedence and then answers from the lists in memory, handing logins to Validate and
 * user changes to Store and Delete. Tests fill and read the same lists through the public methods,
 * which take the lock themselves. The private helpers do not lock and rely on Answer holding it.
 */
#include "operator_panel/test_support/fake_security_store.h"

#include <algorithm>
#include <memory>

#include "shared_types/protocol/data_type.h"
#include "shared_types/records/audit_log.h"
#include "shared_types/records/users.h"

namespace panel_testing {
namespace {

bool Is(const CTOCRequestPacket& request, LPCTSTR command) {
    return request.m_strCommand.CompareNoCase(command) == 0;
}

// Works on its own copy of the text. The result is the key of m_validations and m_failures, so
// every write and lookup has to pass through here for letter case to be ignored.
CString Upper(CString text) {
    text.MakeUpper();
    return text;
}

const LPCTSTR kCommands[] = {
    _T("ValidateLocalUser"),    _T("ValidateGlobalUser"),   _T("FindAllLocalUsers"),
    _T("FindAllLocalUserGrp"),  _T("CreateLocalUser"),      _T("UpdateLocalUser"),
    _T("DeleteLocalUser"),      _T("FindAllAuditPolicies"), _T("GetActiveAuditPolicy"),
    _T("SetActiveAuditPolicy"), _T("GetAuditLogData"),      _T("ClearAuditLog")};

// Nothing checks the type number against Record; the caller has to pass the one that belongs to
// the list.
template <class Record> Reply ListReply(std::shared_ptr<Record> list, int type) {
    Reply reply;
    reply.payload = std::move(list);
    reply.payloadType = type;
    return reply;
}

} // namespace

FakeSecurityStore::FakeSecurityStore(FakeDeviceHost& device) {
    // The handlers hold this store's pointer for as long as the device keeps them, so the store
    // must not go first.
    for (const LPCTSTR command : kCommands) {
        device.On(command, [this](const CTOCRequestPacket& request) { return Answer(request); });
    }
}

void FakeSecurityStore::SetUsers(const std::vector<FakeUser>& users) {
    std::lock_guard held(m_lock);
    m_users = users;
}

std::vector<FakeUser> FakeSecurityStore::Users() const {
    std::lock_guard held(m_lock);
    return m_users;
}

// Groups are appended without a check for duplicates: a name added twice is listed twice, and
// Validate uses the rights of the first.
void FakeSecurityStore::AddGroup(const CString& group, DWORD rights) {
    std::lock_guard held(m_lock);
    m_groups.emplace_back(group, rights);
}

std::vector<FakeUser> FakeSecurityStore::Sent() const {
    std::lock_guard held(m_lock);
    return m_sent;
}

void FakeSecurityStore::ScriptValidation(const CString& user, int result, const CString& text) {
    std::lock_guard held(m_lock);
    m_validations[Upper(user)] = {result, text};
}

void FakeSecurityStore::ClearValidation(const CString& user) {
    std::lock_guard held(m_lock);
    m_validations.erase(Upper(user));
}

void FakeSecurityStore::SetPolicies(const std::vector<CString>& names) {
    std::lock_guard held(m_lock);
    m_policies = names;
}

void FakeSecurityStore::SetActivePolicy(const CString& name) {
    std::lock_guard held(m_lock);
    m_activePolicy = name;
}

CString FakeSecurityStore::ActivePolicy() const {
    std::lock_guard held(m_lock);
    return m_activePolicy;
}

// Replaces the log. A count of 3 gives "entry 1" to "entry 3"; zero or a negative count leaves the
// log empty.
void FakeSecurityStore::FillAuditLog(int count, const CString& user) {
    std::lock_guard held(m_lock);
    m_auditLog.clear();
    for (int entry = 1; entry <= count; ++entry) {
        CString description;
        description.Format(_T("entry %d"), entry);
        m_auditLog.emplace_back(user, description);
    }
}

void FakeSecurityStore::AppendAuditEntry(const CString& user, const CString& description) {
    std::lock_guard held(m_lock);
    m_auditLog.emplace_back(user, description);
}

int FakeSecurityStore::AuditLogSize() const {
    std::lock_guard held(m_lock);
    return static_cast<int>(m_auditLog.size());
}

// The text plays no part in whether the failure is active, so an empty one still fails the
// command; ClearFailure is what removes it.
void FakeSecurityStore::SetFailure(const CString& command, const CString& error, int result) {
    std::lock_guard held(m_lock);
    m_failures[Upper(command)] = {result, error};
}

void FakeSecurityStore::ClearFailure(const CString& command) {
    std::lock_guard held(m_lock);
    m_failures.erase(Upper(command));
}

// Call with m_lock held. The iterator is good until m_users changes, and it is end() for an
// unknown id.
std::vector<FakeUser>::iterator FakeSecurityStore::Find(const CString& id) {
    return std::find_if(m_users.begin(), m_users.end(),
                        [&](const FakeUser& user) { return user.id.CompareNoCase(id) == 0; });
}

std::optional<Reply> FakeSecurityStore::Answer(const CTOCRequestPacket& request) {
    // Held until the reply is built. Validate, Store, Delete and Find use the lists under this
    // lock, so none of them may call a public method of the store, which would lock again.
    std::lock_guard held(m_lock);
    const auto failure = m_failures.find(Upper(request.m_strCommand));
    if (failure != m_failures.end()) {
        return Reply::Result(failure->second.first, failure->second.second);
    }
    if (Is(request, _T("ValidateLocalUser")) || Is(request, _T("ValidateGlobalUser"))) {
        return Validate(request);
    }
    if (Is(request, _T("FindAllLocalUsers"))) {
        auto list = std::make_shared<CTOCLocalUsersHeader>();
        // The records listed carry no password; it stays in m_users for Validate.
        for (const FakeUser& stored : m_users) {
            auto* user = new CTOCLocalUser();
            user->m_strUserID = stored.id;
            user->m_strGroupID = stored.group;
            user->m_bEnabled = stored.enabled;
            list->m_list.AddTail(user);
        }
        return ListReply(list, TOC_DT_LOCAL_USERS);
    }
    if (Is(request, _T("FindAllLocalUserGrp"))) {
        auto list = std::make_shared<CTOCLocalGroupHeader>();
        // The rights are left out of the group records. A client learns them from the reply to a
        // validation.
        for (const auto& [name, rights] : m_groups) {
            auto* group = new CTOCLocalGroup();
            group->m_strGroupID = name;
            list->m_list.AddTail(group);
        }
        return ListReply(list, TOC_DT_LOCAL_GROUPS);
    }
    if (Is(request, _T("CreateLocalUser")) || Is(request, _T("UpdateLocalUser"))) {
        return Store(request, Is(request, _T("CreateLocalUser")));
    }
    if (Is(request, _T("DeleteLocalUser"))) {
        return Delete(request);
    }
    if (Is(request, _T("FindAllAuditPolicies"))) {
        auto list = std::make_shared<CTOCLocalAuditPolicyHeader>();
        for (const CString& name : m_policies) {
            auto* policy = new CTOCLocalAuditPolicy();
            policy->m_strPolicyName = name;
            policy->m_strDescription = name + _T(" policy");
            list->m_list.AddTail(policy);
        }
        return ListReply(list, TOC_DT_LOCAL_AUDIT_POLICIES);
    }
    Reply reply;
    if (Is(request, _T("GetActiveAuditPolicy"))) {
        reply.out[0] = m_activePolicy;
    } else if (Is(request, _T("SetActiveAuditPolicy"))) {
        m_activePolicy = request.m_strArg1;
    } else if (Is(request, _T("GetAuditLogData"))) {
        auto log = std::make_shared<CTOCAuditLogHeader>();
        LONG id = 0;
        for (const auto& [user, description] : m_auditLog) {
            auto* entry = new CTOCAuditLog();
            // Ids and times come from the position at each request and are not stored: the first
            // entry gets id 1 and 08:01, the sixtieth id 60 and 09:00.
            entry->m_lLogID = ++id;
            // Fixed times, a minute apart, so that pictures of the log compare.
            entry->m_dtDateTime = COleDateTime(2026, 3, 2, 8, 0, 0) + COleDateTimeSpan(0, 0, id, 0);
            entry->m_strUserID = user;
            entry->m_strDescription = description;
            log->m_listAuditLog.AddTail(entry);
        }
        return ListReply(log, TOC_DT_AUDIT_LOG);
    } else if (Is(request, _T("ClearAuditLog"))) {
        // Replaces the whole log with one entry, so AuditLogSize is 1 afterwards and the next
        // listing numbers from 1 again.
        m_auditLog.assign(1, {request.m_strUserID, _T("Audit log cleared.")});
    }
    return reply;
}

// A script for the user goes before the stored record, so it also works for an id that is not in
// m_users and skips the password, enabled and group checks. Without a script those checks run in
// that order, and the first that fails gives the reply.
std::optional<Reply> FakeSecurityStore::Validate(const CTOCRequestPacket& request) const {
    const auto scripted = m_validations.find(Upper(request.m_strArg1));
    if (scripted != m_validations.end()) {
        // The scripted text has two uses: with a result other than 0 it is the refusal's error
        // text, with 0 it goes out as the rights, in the place where a real match puts them.
        if (scripted->second.first != 0) {
            return Reply::Result(scripted->second.first, scripted->second.second);
        }
        Reply reply;
        reply.out[0] = scripted->second.second;
        return reply;
    }
    const auto user = std::find_if(m_users.begin(), m_users.end(), [&](const FakeUser& stored) {
        return stored.id.CompareNoCase(request.m_strArg1) == 0;
    });
    if (user == m_users.end()) {
        return std::nullopt; // the standard device's users
    }
    // Compared exactly, letter case included, unlike the id. As this comes before the enabled
    // check, a disabled user with a wrong password gets -3, not -4.
    if (user->password != request.m_strArg2) {
        return Reply::Result(-3, _T("[E.01.0001] Invalid user or password."));
    }
    if (!user->enabled) {
        return Reply::Result(-4, _T("User is disabled."));
    }
    // The group name has to match exactly; a user of group "Admin" finds no group "ADMIN" and is
    // refused with -5.
    const auto group = std::find_if(m_groups.begin(), m_groups.end(),
                                    [&](const auto& stored) { return stored.first == user->group; });
    if (group == m_groups.end()) {
        return Reply::Result(-5, _T("User has no group."));
    }
    Reply reply;
    // Rights travel as unsigned decimal text: 0x1F goes out as "31", and 0x80000000 as
    // "2147483648" without a sign.
    reply.out[0].Format(_T("%u"), static_cast<unsigned>(group->second));
    return reply;
}

Reply FakeSecurityStore::Store(const CTOCRequestPacket& request, bool create) {
    const auto* user = dynamic_cast<const CTOCLocalUser*>(request.GetData());
    if (user == nullptr) {
        return Reply::Result(-1, _T("No record."));
    }
    const FakeUser sent{user->m_strUserID, user->m_strPassword, user->m_strGroupID, user->m_bEnabled};
    // Kept before any check, so refused creates and updates are in Sent as well, with the password
    // as it was sent.
    m_sent.push_back(sent);
    // An update finds its user by the request's argument, not by the id in the record, so a record
    // with a different id renames the user.
    const auto stored = Find(create ? sent.id : request.m_strArg1);
    if (create) {
        if (stored != m_users.end()) {
            return Reply::Result(-3, _T("User already exists."));
        }
        m_users.push_back(sent);
        return Reply::Result(0);
    }
    if (stored == m_users.end()) {
        return Reply::Result(-15, _T("User does not exist."));
    }
    // An empty password in an update means "unchanged". It has to be settled before the assignment
    // below, which overwrites the stored password: with "abc" stored and "" sent, "abc" stays.
    const CString password = sent.password.IsEmpty() ? stored->password : sent.password;
    *stored = sent;
    stored->password = password;
    return Reply::Result(0);
}

Reply FakeSecurityStore::Delete(const CTOCRequestPacket& request) {
    const auto stored = Find(request.m_strArg1);
    if (stored == m_users.end()) {
        return Reply::Result(-15, _T("User does not exist."));
    }
    m_users.erase(stored);
    return Reply::Result(0);
}

} // namespace panel_testing
