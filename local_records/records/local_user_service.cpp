/*
 * Keeps users and groups in two list files, and handles each request by loading a whole list,
 * searching it by name without regard to case and, for a change, writing the whole list back. User
 * reads go through LoadUsers, which also replaces plain passwords by hashes, so a read can write
 * the file. Create, update and delete hold m_lock from the load to the store; LoadUsers takes it
 * again on the same thread, so the lock must be recursive. FindAllUsers and FindUserByName blank
 * the passwords before returning, while LoadUser keeps the hash for the login check.
 */
#include "local_records/records/local_user_service.h"

#include "local_records/credentials/password_hash.h"
#include "local_records/records/folder_check.h"
#include "local_records/records/log_text_ids.h"
#include "local_records/records/record_name.h"
#include "local_records/records/run_log_service.h"
#include "local_records/records/user_text_ids.h"
#include "local_records/settings/page_service.h"
#include "local_records/settings/record_file_frame.h"
#include "platform/core/datetime.h"

namespace {

using UserList = OwnedList<CTOCLocalUser>;

// The position of the first user of that name (letter case ignored), or null.
POSITION FindByName(const UserList& users, const CString& name) {
    for (POSITION position = users.GetHeadPosition(); position != nullptr;) {
        // GetNext moves the position on, so the place of the current user is saved before the
        // call.
        const POSITION current = position;
        const CTOCLocalUser* user = users.GetNext(position);
        if (user != nullptr && user->m_strUserID.CompareNoCase(name) == 0) {
            return current;
        }
    }
    return nullptr;
}

// The first group of that name (letter case ignored), or null.
const CTOCLocalGroup* FindGroup(const CTOCLocalGroupHeader& groups, const CString& name) {
    // The result points into the given list and is valid only as long as that list lives.
    for (POSITION position = groups.m_list.GetHeadPosition(); position != nullptr;) {
        const CTOCLocalGroup* group = groups.m_list.GetNext(position);
        if (group != nullptr && group->m_strGroupID.CompareNoCase(name) == 0) {
            return group;
        }
    }
    return nullptr;
}

// Meant for lists on their way out to a client. A list treated this way must not be stored, or the
// file would lose its hashes.
void ClearPasswords(CTOCLocalUsersHeader& users) {
    for (POSITION position = users.m_list.GetHeadPosition(); position != nullptr;) {
        if (CTOCLocalUser* user = users.m_list.GetNext(position); user != nullptr) {
            user->m_strPassword.Empty();
        }
    }
}

// A step that could not be completed goes to the run log (never with a
// password or hash in it).
void ReportToRunLog(UINT textId) {
    CTOCRunLogService* runLog = CTOCRunLogService::GetInstance();
    // Without a run log the note is dropped.
    if (runLog == nullptr) {
        return;
    }
    CTOCRunLogStruct note;
    note.CreateLog(0, RUNLOG_ERROR, COleDateTime::GetCurrentTime(), _T(""), record_text::Load(textId));
    // The outcome of writing the note is ignored, so that a logging problem does not change the
    // result of the operation being reported.
    CString scratch;
    runLog->AddLog(RUNLOG_ERROR, _T(""), note, scratch);
}

// Replaces plain passwords of an older file by their hashes; true when any
// was replaced. One that cannot be hashed stays as it is (and cannot log in).
bool HashPlainPasswords(CTOCLocalUsersHeader& users) {
    // The result tells LoadUsers whether a rewrite is due. Once the stored passwords are hashes,
    // later passes skip them and the file is not written again.
    bool replaced = false;
    for (POSITION position = users.m_list.GetHeadPosition(); position != nullptr;) {
        CTOCLocalUser* user = users.m_list.GetNext(position);
        if (user == nullptr || password_hash::IsHash(user->m_strPassword)) {
            continue;
        }
        // Hashed into a temporary, so a failure leaves the user's entry as it was.
        CString hash;
        if (password_hash::Hash(user->m_strPassword, hash)) {
            user->m_strPassword = hash;
            replaced = true;
        }
    }
    return replaced;
}

CString Noun(UINT id) {
    return record_text::Load(id);
}

// Lets a caller set the text and return the code in one statement.
int Refuse(int result, CString& error, const CString& text) {
    error = text;
    return result;
}

int BlankName(CString& error) {
    return Refuse(record_result::kBlankName, error,
                  record_text::Format(record_text::kNameBlank, Noun(user_text::kLocalUser)));
}

} // namespace

// Both file paths are built from m_strFolderPath. Members are initialised in the order of their
// declaration, so the class must declare the folder ahead of them.
CLocalUserService::CLocalUserService()
    : m_strFolderPath(PageService::FolderPath(PageService::Folder::OxidationMode) + _T("\\LocalUsers")),
      m_strUsersFilePath(m_strFolderPath + _T("\\LocalUsers.usr")),
      m_strGroupsFilePath(m_strFolderPath + _T("\\LocalGroups.grp")) {}

CLocalUserService::~CLocalUserService() = default;

// The noun is a text id that names the kind of record in the message; the folder is the same for
// users and groups.
int CLocalUserService::CheckFolder(UINT noun, CString& error) const {
    if (FolderMissing(m_strFolderPath) != 0) {
        return Refuse(record_result::kInvalidFolder, error,
                      record_text::Format(record_text::kInvalidPath, Noun(noun)));
    }
    return record_result::kSuccess;
}

int CLocalUserService::LoadUsers(CTOCLocalUsersHeader& users, CString& error) {
    // Covers the read and the possible rewrite together. Otherwise a change made between them
    // would be overwritten by the older list.
    CSingleLock held(&m_lock, TRUE);
    const int read = record_file::LoadList(m_strUsersFilePath, m_lock, users, error);
    // The read result is tested first, so a partly read list is neither hashed nor written over
    // the file.
    if (read != record_result::kSuccess || !HashPlainPasswords(users)) {
        return read;
    }
    // Kept apart from the caller's text, because the read itself succeeded and is reported that
    // way.
    CString writeError;
    if (UpdateUsersList(&users, writeError) != record_result::kSuccess) {
        // The hashes hold in memory; the file keeps its plain passwords until
        // a later read manages the rewrite.
        ReportToRunLog(user_text::kUsersFileRewriteFailed);
    }
    return record_result::kSuccess;
}

// Replaces the file's content by the given list, so a user absent from the list is gone from the
// file. The pointer must not be null.
int CLocalUserService::UpdateUsersList(CTOCLocalUsersHeader* users, CString& error) {
    return record_file::StoreChecked(m_strUsersFilePath, &m_lock, *users, error);
}

int CLocalUserService::LoadAndFind(CTOCLocalUsersHeader& users, const CString& name, POSITION& found,
                                   CString& error) {
    if (const int read = LoadUsers(users, error); read < 0) {
        return read;
    }
    // The position belongs to this list. It can be used while the list lives and until the user is
    // removed from it.
    found = FindByName(users.m_list, name);
    if (found == nullptr) {
        return Refuse(record_result::kNotFound, error, record_text::Load(record_text::kRecordNotFound));
    }
    return record_result::kSuccess;
}

int CLocalUserService::LoadUser(const CString& name, CTOCLocalUser& user, CString& error) {
    CTOCLocalUsersHeader users;
    POSITION found = nullptr;
    if (const int read = LoadAndFind(users, name, found, error); read != record_result::kSuccess) {
        return read;
    }
    // Copied because the list ends with this method. The copy includes the stored password hash,
    // so a caller that passes the record on must clear it. On failure the caller's record is left
    // untouched.
    user = *users.m_list.GetAt(found);
    return record_result::kSuccess;
}

// Takes the record as an untyped pointer, since it is tested for null and nothing else; single
// users and both kinds of list can share the check. A missing folder is reported ahead of a null
// record.
int CLocalUserService::CheckFolderAndRecord(UINT noun, const void* record, CString& error) const {
    if (const int checked = CheckFolder(noun, error); checked != record_result::kSuccess) {
        return checked;
    }
    if (record == nullptr) {
        return Refuse(record_result::kNoRecord, error,
                      record_text::Format(record_text::kEmptyStructure, Noun(noun)));
    }
    return record_result::kSuccess;
}

int CLocalUserService::FindAllUsers(CTOCLocalUsersHeader* users, CString& error) {
    if (const int checked = CheckFolderAndRecord(user_text::kLocalUser, users, error);
        checked != record_result::kSuccess) {
        return checked;
    }
    const int read = LoadUsers(*users, error);
    // Also after a failed read: whatever was read before the damage stays.
    ClearPasswords(*users);
    return read;
}

int CLocalUserService::FindAllGroups(CTOCLocalGroupHeader* groups, CString& error) {
    if (const int checked = CheckFolderAndRecord(user_text::kLocalGroup, groups, error);
        checked != record_result::kSuccess) {
        return checked;
    }
    return record_file::LoadList(m_strGroupsFilePath, m_lock, *groups, error);
}

int CLocalUserService::FindUserByName(CString name, CTOCLocalUser* user, CString& error) {
    if (const int checked = CheckFolderAndRecord(user_text::kLocalUser, user, error);
        checked != record_result::kSuccess) {
        return checked;
    }
    if (name.IsEmpty()) {
        return BlankName(error);
    }
    const int found = LoadUser(name, *user, error);
    // Cleared whatever the result, so a password the caller had left in the record does not remain
    // after a failed search either.
    user->m_strPassword.Empty();
    return found;
}

int CLocalUserService::IsUserExists(CString /*name*/, CString& /*error*/) {
    return record_result::kSuccess;
}

int CLocalUserService::CreateUser(const WCHAR* /*actingUser*/, CTOCLocalUser* user, CString& error) {
    if (const int checked = CheckFolderAndRecord(user_text::kLocalUser, user, error);
        checked != record_result::kSuccess) {
        return checked;
    }
    // Trimmed before the blank test, so that a name of blanks is refused too.
    user->m_strUserID.Trim();
    if (user->m_strUserID.IsEmpty()) {
        return BlankName(error);
    }
    if (const int named = record_name::CheckRecordName(user->m_strUserID, Noun(user_text::kLocalUser), error);
        named != 0) {
        return named;
    }
    // Held until the store, so no other thread can add the same name between the duplicate test
    // and the write.
    CSingleLock held(&m_lock, TRUE);
    CTOCLocalUsersHeader users;
    // Not found counts as an empty list here, which allows the first user to be created. Other
    // negative results stop the call before the file is written.
    if (const int read = LoadUsers(users, error); read < 0 && read != record_result::kNotFound) {
        return read;
    }
    // Letter case is ignored: with "lab1" stored, "LAB1" is refused.
    if (FindByName(users.m_list, user->m_strUserID) != nullptr) {
        return Refuse(kDuplicateName, error, record_text::Load(log_text::kDuplicateEntry));
    }
    // The copy joins the list at once, so the list owns it on the failure path below too. It holds
    // the plain password until Hash overwrites it, and a failed hash returns before anything is
    // stored.
    auto* stored = new CTOCLocalUser(*user);
    users.m_list.AddTail(stored);
    if (!password_hash::Hash(user->m_strPassword, stored->m_strPassword)) {
        return Refuse(record_result::kStoreFailed, error, record_text::Load(user_text::kPasswordHashFailed));
    }
    return UpdateUsersList(&users, error);
}

int CLocalUserService::UpdateUser(const WCHAR* /*actingUser*/, CString name, CTOCLocalUser* user,
                                  CString& error) {
    if (const int checked = CheckFolderAndRecord(user_text::kLocalUser, user, error);
        checked != record_result::kSuccess) {
        return checked;
    }
    if (user->m_strUserID.IsEmpty() || name.IsEmpty()) {
        return BlankName(error);
    }
    // The name is the key and cannot be changed here. A change of letter case passes, so "lab1"
    // can become "LAB1".
    if (user->m_strUserID.CompareNoCase(name) != 0) {
        return Refuse(kKeyModified, error, record_text::Load(user_text::kPrimaryKeyModified));
    }
    CSingleLock held(&m_lock, TRUE);
    CTOCLocalUsersHeader users;
    POSITION found = nullptr;
    if (const int read = LoadAndFind(users, name, found, error); read != record_result::kSuccess) {
        return read;
    }
    CTOCLocalUser* stored = users.m_list.GetAt(found);
    // Changes are prepared in a separate copy. The listed user keeps its old state for the
    // administrator check, and a refusal leaves the list as loaded. A password that is not empty
    // is taken as plain text and hashed.
    CTOCLocalUser replacement(*user);
    if (const int allowed = CheckAdministrators(users, *stored, &replacement, error);
        allowed != record_result::kSuccess) {
        return allowed;
    }
    // Clients never see the stored password, so an empty one means "keep it".
    if (replacement.m_strPassword.IsEmpty()) {
        replacement.m_strPassword = stored->m_strPassword;
    } else if (!password_hash::Hash(user->m_strPassword, replacement.m_strPassword)) {
        return Refuse(record_result::kStoreFailed, error, record_text::Load(user_text::kPasswordHashFailed));
    }
    *stored = replacement;
    return UpdateUsersList(&users, error);
}

int CLocalUserService::DeleteUser(const WCHAR* /*actingUser*/, CString name, CString& error) {
    if (const int checked = CheckFolder(user_text::kLocalUser, error); checked != record_result::kSuccess) {
        return checked;
    }
    if (name.IsEmpty()) {
        return BlankName(error);
    }
    CSingleLock held(&m_lock, TRUE);
    CTOCLocalUsersHeader users;
    POSITION found = nullptr;
    if (const int read = LoadAndFind(users, name, found, error); read != record_result::kSuccess) {
        return read;
    }
    CTOCLocalUser* stored = users.m_list.GetAt(found);
    // Runs while the user is still in the list, because the check recognises that user by address.
    if (const int allowed = CheckAdministrators(users, *stored, nullptr, error);
        allowed != record_result::kSuccess) {
        return allowed;
    }
    // Removing the position unlinks the pointer without freeing the user, hence the delete that
    // follows.
    users.m_list.RemoveAt(found);
    delete stored;
    return UpdateUsersList(&users, error);
}

// Refuses a change that would leave no enabled user with the administration right. The user before
// the change must be the element inside the given list, not a copy; a null new state means
// deletion. Callers hold m_lock, so the answer still applies when they store the list.
int CLocalUserService::CheckAdministrators(const CTOCLocalUsersHeader& users, const CTOCLocalUser& before,
                                           const CTOCLocalUser* after, CString& error) {
    CTOCLocalGroupHeader groups;
    const int read = record_file::LoadList(m_strGroupsFilePath, m_lock, groups, error);
    if (read == record_result::kNotFound) {
        // Without groups nobody holds the right, so there is nothing to keep.
        return record_result::kSuccess;
    }
    if (read != record_result::kSuccess) {
        // Whether the change would lock the administrators out cannot be told.
        return read;
    }
    const auto isAdministrator = [&groups](const CTOCLocalUser& user) {
        // A disabled user does not count as an administrator, whatever the group grants. Disabling
        // the last one is therefore refused just like deleting it.
        const CTOCLocalGroup* group = user.m_bEnabled ? FindGroup(groups, user.m_strGroupID) : nullptr;
        return group != nullptr && (group->m_dwPermissionMask & kAdministrationRight) != 0;
    };
    // No search is needed when the user was no administrator before or still is one afterwards.
    // Deleting an ordinary user passes here even if the list holds no administrator at all.
    if (!isAdministrator(before) || (after != nullptr && isAdministrator(*after))) {
        return record_result::kSuccess;
    }
    for (POSITION position = users.m_list.GetHeadPosition(); position != nullptr;) {
        const CTOCLocalUser* other = users.m_list.GetNext(position);
        // The changed user is still listed in its old state and would count as its own
        // replacement, so it is left out. With two enabled administrators, deleting one passes
        // because the other is found here.
        if (other != nullptr && other != &before && isAdministrator(*other)) {
            return record_result::kSuccess;
        }
    }
    return Refuse(kLastAdministrator, error, record_text::Load(user_text::kLastAdministrator));
}

int CLocalUserService::GetUserGrpPermission(CString group, unsigned int& rights, CString& error) {
    if (const int checked = CheckFolder(user_text::kLocalUser, error); checked != record_result::kSuccess) {
        return checked;
    }
    // Works on the method's own copy of the name, so blanks around a stored group name do not
    // spoil the search.
    group.Trim();
    if (group.IsEmpty()) {
        return Refuse(record_result::kBlankName, error,
                      record_text::Format(record_text::kNameBlank, Noun(user_text::kGroupId)));
    }
    CTOCLocalGroupHeader groups;
    if (const int read = record_file::LoadList(m_strGroupsFilePath, m_lock, groups, error); read < 0) {
        return read;
    }
    const CTOCLocalGroup* found = FindGroup(groups, group);
    if (found == nullptr) {
        return Refuse(record_result::kNotFound, error, record_text::Load(record_text::kRecordNotFound));
    }
    // Written on success alone; on the failure paths the caller's value stays as it was. The mask
    // is passed on whole, without a test of single rights.
    rights = found->m_dwPermissionMask;
    // Removes text the caller brought along, so a success comes with an empty message.
    error.Empty();
    return record_result::kSuccess;
}
