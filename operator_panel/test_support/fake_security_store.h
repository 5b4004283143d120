#pragma once

// The users, groups, audit policies and local audit log of the fake
// DeviceHost, answered as DeviceHost answers the security screens: users
// validate against their group's rights, a user's validation can be
// scripted (a rights text or a refusal with the device's text), and a clear
// of the audit log leaves one entry naming the session's user. Every user a
// store request carried is kept, so that tests check what was sent.
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "operator_panel/test_support/fake_device_host.h"

namespace panel_testing {

struct FakeUser {
    CString id;
    CString password;
    CString group;
    BOOL enabled = TRUE;
};

class FakeSecurityStore {
public:
    // Installs the store's commands on the device; no users, groups or
    // policies yet, an empty audit log.
    explicit FakeSecurityStore(FakeDeviceHost& device);

    // Users in stored order; a group holds its rights.
    void SetUsers(const std::vector<FakeUser>& users);
    std::vector<FakeUser> Users() const;
    void AddGroup(const CString& group, DWORD rights);
    // The users "CreateLocalUser" and "UpdateLocalUser" carried, oldest first.
    std::vector<FakeUser> Sent() const;

    // Every validation of the user (local or global, letter case ignored)
    // answers this until cleared: a refusal or, with result 0, the text as
    // the user's rights.
    void ScriptValidation(const CString& user, int result, const CString& text);
    void ClearValidation(const CString& user);

    void SetPolicies(const std::vector<CString>& names);
    void SetActivePolicy(const CString& name);
    CString ActivePolicy() const;

    // `count` entries numbered from 1, each by `user`.
    void FillAuditLog(int count, const CString& user);
    void AppendAuditEntry(const CString& user, const CString& description);
    int AuditLogSize() const;

    // The command fails with the result and error text (which may be
    // empty) until the failure is cleared.
    void SetFailure(const CString& command, const CString& error, int result = -1);
    void ClearFailure(const CString& command);

private:
    std::optional<Reply> Answer(const CTOCRequestPacket& request);
    std::optional<Reply> Validate(const CTOCRequestPacket& request) const;
    Reply Store(const CTOCRequestPacket& request, bool create);
    Reply Delete(const CTOCRequestPacket& request);
    std::vector<FakeUser>::iterator Find(const CString& id);

    mutable std::mutex m_lock;
    std::vector<FakeUser> m_users;
    std::vector<std::pair<CString, DWORD>> m_groups;
    std::vector<FakeUser> m_sent;
    std::map<CString, std::pair<int, CString>> m_validations; // by upper-case id
    std::vector<CString> m_policies;
    CString m_activePolicy;
    std::vector<std::pair<CString, CString>> m_auditLog; // user, description
    std::map<CString, std::pair<int, CString>> m_failures;
};

} // namespace panel_testing
