#pragma once

// The local users ("\LocalUsers\LocalUsers.usr" of the database folder) and
// the local groups that grant their rights ("\LocalUsers\LocalGroups.grp",
// only read), local logins against them and global logins through the RSX
// PC.
//
// Passwords are stored as Argon2id hashes and compared exactly; a users file
// that still holds plain passwords is rewritten with hashes when it is read.
// No list or look-up hands a password or hash out: callers get the password
// field empty, and an update with an empty password keeps the stored one.
// Failed logins are audited, and after LoginThrottle::kFreeAttempts failures
// a user is locked out for a growing delay. The last enabled user whose group
// may administer users cannot be deleted, disabled or moved out of it.
#include "local_records/credentials/login_throttle.h"
#include "local_records/settings/service_singleton.h"
#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/enums.h"
#include "shared_types/records/users.h"

class CLocalUserService : public ModeGatedSingleton<CLocalUserService> {
public:
    // Results beyond the record services' table.
    static constexpr int kDuplicateName = -3;
    static constexpr int kKeyModified = -16;
    static constexpr int kLockedOut = -6;
    static constexpr int kLastAdministrator = -24;
    static constexpr int kRsxNotConnected = -103;
    static constexpr int kRsxExchangeFailed = -111;
    static constexpr int kInvalidRsxAnswer = -112;
    // The right that makes a user an administrator of the users.
    static constexpr DWORD kAdministrationRight = TOCQ750_AUDIT_SEC_AND_ADT_LOCAL_USER_SETTINGS;

    virtual ~CLocalUserService();

    // Every user, in file order, with empty password fields.
    int FindAllUsers(CTOCLocalUsersHeader* users, CString& error);
    int FindAllGroups(CTOCLocalGroupHeader* groups, CString& error);
    // The first user of that name (letter case ignored), password field empty.
    int FindUserByName(CString name, CTOCLocalUser* user, CString& error);
    // 0 for every name; nothing calls it and it reads nothing.
    int IsUserExists(CString name, CString& error);
    // Trims the record's name; stores a copy with the password hashed.
    int CreateUser(const WCHAR* actingUser, CTOCLocalUser* user, CString& error);
    // Replaces the stored user `name`; an empty password keeps the stored one.
    int UpdateUser(const WCHAR* actingUser, CString name, CTOCLocalUser* user, CString& error);
    int DeleteUser(const WCHAR* actingUser, CString name, CString& error);
    int GetUserGrpPermission(CString group, unsigned int& rights, CString& error);
    // 0 with the group's rights; -1 no such user, -3 wrong password, -4
    // disabled, -5 no group, -6 locked out, or the look-up's failure as -2.
    int ValidateLocalUser(CString name, CString password, unsigned int& rights, CString& error);
    // 0 with the rights the RSX PC gives; -103, -111, -112 (rights with
    // undefined bits or no number), -6 locked out, or the PC's refusal.
    int ValidateGlobalUser(CString name, CString password, unsigned int& rights, CString& error);

private:
    friend class ModeGatedSingleton<CLocalUserService>;
    CLocalUserService();

    // Writes the users file whole.
    int UpdateUsersList(CTOCLocalUsersHeader* users, CString& error);
    // Reads the users file with the stored hashes, hashing (and rewriting)
    // plain passwords of an older file.
    int LoadUsers(CTOCLocalUsersHeader& users, CString& error);
    // The stored user of that name (letter case ignored), hash included.
    int LoadUser(const CString& name, CTOCLocalUser& user, CString& error);
    // Reads the users and finds the first of that name: -15 when none.
    int LoadAndFind(CTOCLocalUsersHeader& users, const CString& name, POSITION& found, CString& error);
    // The folder check, then -2 (with the noun's text) for a missing record.
    int CheckFolderAndRecord(UINT noun, const void* record, CString& error) const;
    // -19 with text 87 when the folder is missing.
    int CheckFolder(UINT noun, CString& error) const;
    // 0 when the change may go ahead; -24 when it would leave no enabled
    // user with kAdministrationRight.
    int CheckAdministrators(const CTOCLocalUsersHeader& users, const CTOCLocalUser& before,
                            const CTOCLocalUser* after, CString& error);
    int ValidateLocalUserProc(const CString& name, const CString& password, unsigned int& rights,
                              CString& error);
    // An audit entry for a refused login.
    static void AuditFailedLogin(const CString& name, const CString& reason);

    CString m_strFolderPath;
    CString m_strUsersFilePath;
    CString m_strGroupsFilePath;
    // Each change of the users file is one read-modify-write.
    CCriticalSection m_lock;
    LoginThrottle m_localFailures;
    LoginThrottle m_globalFailures;
};
