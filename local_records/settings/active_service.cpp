/*
 * Keeps the instrument's current selections in small files of one folder and resolves them to full
 * records on request. Setting a configuration, method or audit policy checks that the owning
 * service knows the name and then archives the name alone through StoreName. The matching getters
 * read the name back through ReadName and ask that service for the record, so they return its
 * present content. The active sequence differs: its whole record is stored, under a lock shared by
 * its setter and getter. The names last opened in the editors are stored without a lookup.
 */
#include "local_records/settings/active_service.h"

#include "local_records/records/audit_log_service.h"
#include "local_records/records/audit_policy_service.h"
#include "local_records/records/config_service.h"
#include "local_records/records/folder_check.h"
#include "local_records/records/log_text_ids.h"
#include "local_records/records/method_service.h"
#include "local_records/records/record_name.h"
#include "local_records/records/record_store.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/record_file_frame.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

// These names are part of the stored format: a selection has to be found again after a restart, so
// renaming a file here loses the selection kept under the old name.
constexpr LPCTSTR kConfigFile = _T("ActiveConfig.cnf");
constexpr LPCTSTR kMethodFile = _T("ActiveMethod.mth");
constexpr LPCTSTR kSequenceFile = _T("ActiveSeq.seq");
constexpr LPCTSTR kAuditPolicyFile = _T("ActiveAuditPolicy.aud");
constexpr LPCTSTR kEditorMethodFile = _T("LastLoadedEditorMethod");
constexpr LPCTSTR kEditorSequenceFile = _T("LastLoadedEditorSequence");

constexpr UINT kAuditPolicyWord = 2047;   // "Active Audit Policy"
constexpr UINT kConfigurationWord = 2051; // "Active Configuration"
constexpr UINT kMethodWord = 2053;        // "Active Method"
constexpr UINT kSequenceWord = 2054;      // "Active Sequence"
constexpr UINT kCreateOpen = 2372;        // "Create/Open"

CString Word(UINT id) {
    return record_text::Load(id);
}

// Literal text, not a string table entry. It is used just for the message about a missing folder.
CString EditorMethodWord() {
    return CString(_T("active Editor Method"));
}

CString EditorSequenceWord() {
    return CString(_T("active Editor Sequence"));
}

// One name archived alone.
class ArchivedName : public CObject {
public:
    explicit ArchivedName(const CString& name = CString()) : m_strName(name) {}

    // The archive holds this one string and nothing else. Both directions must stay in step, and
    // another layout would make selection files already on disk unreadable.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << m_strName;
        } else {
            ar >> m_strName;
        }
    }

    CString m_strName;
};

// Replaces a selection file; the old selection stays when the store fails.
int Store(const CString& path, CObject& record, CString& error) {
    // The empty callback is there because a selection has no user or time stamps to fill in before
    // it is written, unlike a stored sequence.
    const int result = record_store::Replace(
        path, false, record, [] {}, error);
    // Only this failure gets a new text, built from the words for the action and the access. Other
    // failures keep the text that the store has set.
    if (result == record_result::kOpenFailed) {
        error.Format(record_text::Load(record_text::kUnableToOpen).GetString(),
                     record_text::Load(kCreateOpen), record_text::Load(record_text::kWriting));
    }
    return result;
}

// Opened without denying others access, so reading a selection does not lock the file against
// them.
int Read(const CString& path, CObject& record, CString& error) {
    return record_store::Read(path, CFile::shareDenyNone, record, error);
}

// Like the two helpers below, sets the text and returns the code that belongs to it, so that a
// caller can refuse in one statement and the two cannot drift apart.
int Blank(const CString& word, CString& error) {
    error = record_text::Format(record_text::kNameBlank, word);
    return record_result::kBlankName;
}

int NoRecord(const CString& word, CString& error) {
    error = record_text::Format(record_text::kEmptyStructure, word);
    return record_result::kNoRecord;
}

int NotFound(CString& error) {
    error = record_text::Load(record_text::kRecordNotFound);
    return record_result::kNotFound;
}

} // namespace

// The folder is fixed when the object is created, so a later change of the database path has no
// effect on it. File names are appended directly, which is why the path ends in a backslash.
CActiveService::CActiveService()
    : m_strFolder(CTOCDeviceIniConfigs::GetInstance()->GetDBPath() + _T("\\Active\\")) {}

CActiveService::~CActiveService() = default;

int CActiveService::WriteToDebugFile(CString text) {
    return TOCGenUtil::WriteToDebugFile(text);
}

// Run ahead of the file access so that a missing folder gives -19 and a message naming the
// selection, not a general open failure.
int CActiveService::CheckFolder(const CString& word, CString& error) const {
    if (FolderMissing(m_strFolder) != 0) {
        error = record_text::Format(record_text::kInvalidPath, word);
        return record_result::kInvalidFolder;
    }
    return record_result::kSuccess;
}

// Stores the name as given, without judging it: the callers that need a valid or existing name
// must check it before. The word serves the folder message alone.
int CActiveService::StoreName(LPCTSTR file, const CString& word, const CString& name, CString& error) {
    if (const int folder = CheckFolder(word, error); folder != record_result::kSuccess) {
        return folder;
    }
    ArchivedName record(name);
    return Store(m_strFolder + file, record, error);
}

int CActiveService::ReadName(LPCTSTR file, const CString& word, CString& name, CString& error) {
    if (const int folder = CheckFolder(word, error); folder != record_result::kSuccess) {
        return folder;
    }
    ArchivedName record;
    const int result = Read(m_strFolder + file, record, error);
    if (result == record_result::kSuccess) {
        // The caller's name is assigned on success alone, so after a failure it still holds its
        // former value. An empty stored name is read back as success with an empty string.
        name = record.m_strName;
    }
    return result;
}

// Works from cheap refusals to the write: folder, null name, form of the name, existence, then the
// file. The refusals return before the audit call and leave no entry.
int CActiveService::SetActiveConfiguration(const WCHAR* user, const WCHAR* name, int auditLevel,
                                           CString reason, CString& error) {
    const CString word = Word(kConfigurationWord);
    if (const int folder = CheckFolder(word, error); folder != record_result::kSuccess) {
        return folder;
    }
    if (name == nullptr) {
        return Blank(word, error);
    }
    const CString selected(name);
    // An empty name skips the check of its form and goes on to the configuration service, which
    // decides whether it exists. A null name has already been refused as blank.
    if (!selected.IsEmpty()) {
        if (const int refused = record_name::CheckRecordName(selected, word, error); refused != 0) {
            return refused;
        }
    }
    // Only a stored configuration can become the active one; otherwise the
    // previous selection stays.
    CConfigService* configs = CConfigService::GetInstance();
    // Takes the text of the lookup, which is dropped because NotFound supplies its own.
    CString scratch;
    if (configs == nullptr || configs->IsConfigExists(selected, scratch) != 0) {
        return NotFound(error);
    }
    const int result = StoreName(kConfigFile, word, selected, error);
    // The store's result is passed along with the entry. The caller's error text is not handed
    // over, so it keeps describing the store.
    CTOCAuditLogService::AuditOperation(result, user, auditLevel, reason,
                                        record_text::Format(log_text::kConfigActivated, selected));
    return result;
}

int CActiveService::GetActiveConfigurationName(CString& name, CString& error) {
    return ReadName(kConfigFile, Word(kConfigurationWord), name, error);
}

// Only the name is kept on disk, so the record comes from the configuration service at the time of
// the call. If the configuration has been deleted since it was selected, the lookup's own result
// is returned.
int CActiveService::GetActiveConfiguration(TOCConfigStruct* configuration, CString& error) {
    if (configuration == nullptr) {
        return NoRecord(Word(kConfigurationWord), error);
    }
    CString name;
    if (const int read = GetActiveConfigurationName(name, error); read != record_result::kSuccess) {
        return read;
    }
    CConfigService* configs = CConfigService::GetInstance();
    if (configs == nullptr) {
        return NotFound(error);
    }
    return configs->FindConfigByName(name.GetString(), configuration, error);
}

// Follows the same steps as the configuration but writes no audit entry, and the user is not used.
int CActiveService::SetActiveMethod(const WCHAR*, const WCHAR* name, CString& error) {
    // Tested before the folder, so this name succeeds even when the folder is missing. The earlier
    // selection stays, and GetActiveMethodName goes on returning it. The comparison is
    // case-sensitive: "defaultcleanupmethod" takes the normal path.
    if (name != nullptr && CString(name) == CString(kCleanUpMethodName)) {
        return record_result::kSuccess;
    }
    const CString word = Word(kMethodWord);
    if (name == nullptr) {
        return Blank(word, error);
    }
    if (const int folder = CheckFolder(word, error); folder != record_result::kSuccess) {
        return folder;
    }
    const CString selected(name);
    if (!selected.IsEmpty()) {
        if (const int refused = record_name::CheckRecordName(selected, word, error); refused != 0) {
            return refused;
        }
    }
    CMethodService* methods = CMethodService::GetInstance();
    CString scratch;
    if (methods == nullptr || methods->IsMethodExists(selected, scratch) != 0) {
        return NotFound(error);
    }
    return StoreName(kMethodFile, word, selected, error);
}

int CActiveService::GetActiveMethodName(CString& name, CString& error) {
    return ReadName(kMethodFile, Word(kMethodWord), name, error);
}

// Two steps with separate failures: an unreadable selection returns the code of the read, while a
// selected method that cannot be loaded returns the code of the method service.
int CActiveService::GetActiveMethod(TOCMethodStruct* method, CString& error) {
    if (method == nullptr) {
        return NoRecord(Word(kMethodWord), error);
    }
    CString name;
    if (const int read = GetActiveMethodName(name, error); read != record_result::kSuccess) {
        return read;
    }
    CMethodService* methods = CMethodService::GetInstance();
    if (methods == nullptr) {
        return NotFound(error);
    }
    return methods->FindMethodByName(name.GetString(), method, error);
}

// Stores the whole record, not just its name, and does not look the name up among the stored
// sequences.
int CActiveService::SetActiveSequence(const WCHAR*, CTOCActiveSequence* sequence, CString& error) {
    const CString word = Word(kSequenceWord);
    if (const int folder = CheckFolder(word, error); folder != record_result::kSuccess) {
        return folder;
    }
    if (sequence == nullptr) {
        return NoRecord(word, error);
    }
    // The name needs no check as a file name, because the file has a fixed name of its own.
    if (sequence->strSeqNm.IsEmpty()) {
        return Blank(word, error);
    }
    // Taken after the checks and held until the return, so that a load by GetActiveSequence
    // through this object cannot overlap the store.
    CSingleLock held(&m_lock, TRUE);
    return Store(m_strFolder + kSequenceFile, *sequence, error);
}

int CActiveService::GetActiveSequence(CTOCActiveSequence* sequence, CString& error) {
    const CString word = Word(kSequenceWord);
    if (const int folder = CheckFolder(word, error); folder != record_result::kSuccess) {
        return folder;
    }
    if (sequence == nullptr) {
        return NoRecord(word, error);
    }
    // The same lock as in SetActiveSequence; the record is loaded directly into the caller's
    // object while it is held.
    CSingleLock held(&m_lock, TRUE);
    return Read(m_strFolder + kSequenceFile, *sequence, error);
}

int CActiveService::RemoveActiveSeq(CString, CString& error) {
    if (const int folder = CheckFolder(Word(kSequenceWord), error); folder != record_result::kSuccess) {
        return folder;
    }
    const CString path = m_strFolder + kSequenceFile;
    // Without this test an absent file would reach the removal; here it gives -15, which tells a
    // caller that there was nothing to remove.
    if (TOCGenUtil::ValidateFileExistence(path) != 0) {
        return NotFound(error);
    }
    return record_store::Remove(path, error);
}

// The user is not used and no audit entry is written. An empty name is refused at once, whereas
// for a configuration or method the owning service decides.
int CActiveService::SetActiveAuditPolicy(CString, CString name, CString& error) {
    const CString word = Word(kAuditPolicyWord);
    if (const int folder = CheckFolder(word, error); folder != record_result::kSuccess) {
        return folder;
    }
    if (name.IsEmpty()) {
        return Blank(word, error);
    }
    CLocalAuditPolicyService* policies = CLocalAuditPolicyService::GetInstance();
    if (policies == nullptr) {
        return NotFound(error);
    }
    // A policy that cannot be confirmed is not selected: not found gives -15,
    // an unreadable policy file its own code and text.
    if (const int exists = policies->IsAuditPolicyExists(name, error); exists != record_result::kSuccess) {
        return exists == record_result::kNotFound ? NotFound(error) : exists;
    }
    return StoreName(kAuditPolicyFile, word, name, error);
}

int CActiveService::GetActiveAuditPolicyName(CString, CString& name, CString& error) {
    return ReadName(kAuditPolicyFile, Word(kAuditPolicyWord), name, error);
}

int CActiveService::GetActiveAuditPolicy(CString, CTOCLocalAuditPolicy* policy, CString& error) {
    if (policy == nullptr) {
        return NoRecord(Word(kAuditPolicyWord), error);
    }
    CString name;
    // An empty user is enough here because GetActiveAuditPolicyName ignores that argument.
    if (const int read = GetActiveAuditPolicyName(CString(), name, error); read != record_result::kSuccess) {
        return read;
    }
    CLocalAuditPolicyService* policies = CLocalAuditPolicyService::GetInstance();
    if (policies == nullptr) {
        return NotFound(error);
    }
    return policies->FindAuditPolicyByName(name, policy, error);
}

// The name is not looked up, so it may belong to a method that was never saved or has been deleted
// since. Whoever reads it back must expect that.
int CActiveService::SaveAsLastLoadedEditorMethod(CString, CString name, CString& error) {
    return StoreName(kEditorMethodFile, EditorMethodWord(), name, error);
}

int CActiveService::SaveAsLastLoadedEditorSequence(CString, CString name, CString& error) {
    return StoreName(kEditorSequenceFile, EditorSequenceWord(), name, error);
}

// Before a first save there is no file to read, so a caller needs to treat a failure here as no
// remembered method.
int CActiveService::GetLastLoadedEditorMethodName(CString, CString& name, CString& error) {
    return ReadName(kEditorMethodFile, EditorMethodWord(), name, error);
}

int CActiveService::GetLastLoadedEditorSequenceName(CString, CString& name, CString& error) {
    return ReadName(kEditorSequenceFile, EditorSequenceWord(), name, error);
}
