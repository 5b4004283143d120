/*
 * Creates, replaces, reads, lists and deletes sequence records held one per file, and submits an
 * audit entry after a successful change. A call checks the name, derives the path from it, hands
 * the file work to record_store and reports through a result code and the caller's error text.
 * CreateSequence and UpdateSequence both end in the private CreateSequence overload, whose update
 * argument decides whether an existing file is refused or replaced. Before that they compare the
 * analysis modes of the methods named in the rows, which needs the method service.
 */
#include "local_records/records/sequence_service.h"

#include "local_records/records/audit_log_service.h"
#include "local_records/records/folder_check.h"
#include "local_records/records/log_text_ids.h"
#include "local_records/records/method_service.h"
#include "local_records/records/methods_text_ids.h"
#include "local_records/records/record_name.h"
#include "local_records/records/record_store.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/record_file_frame.h"
#include "platform/core/exceptions.h"
#include "platform/core/file.h"
#include "shared_types/records/owned_list.h"

#include <optional>

namespace {

// Fills the placeholder of the shared record texts, so that one text serves several kinds of
// record.
CString SequenceWord() {
    return record_text::Load(methods_text::kSequence);
}

CString EmptyStructure() {
    return record_text::Format(record_text::kEmptyStructure, SequenceWord());
}

// -1 for a blank name, -23 for one that cannot be a file name, else 0.
int CheckName(const CString& name, CString& error) {
    // Blank is tested first because it has a code of its own.
    if (name.IsEmpty()) {
        error = record_text::Format(record_text::kNameBlank, SequenceWord());
        return record_result::kBlankName;
    }
    return record_name::CheckRecordName(name, SequenceWord(), error);
}

// The analysis mode of a stored method; none for a method that is not stored.
std::optional<AnalysisMode> ModeOf(const CMethodService::MethodKeyInfoList& methods, const CString& name) {
    // Names match without regard to letter case, the first match decides, and null entries are
    // passed over.
    for (POSITION pos = methods.GetHeadPosition(); pos != nullptr;) {
        const CTOCMethodKeyInfo* info = methods.GetNext(pos);
        if (info != nullptr && info->strName.CompareNoCase(name.GetString()) == 0) {
            return info->anaMode;
        }
    }
    return std::nullopt;
}

// Sequence changes are audited at levels 1 to 3; the reasons block only at
// level 3 and only with a reason. A delivery failure leaves its text in the
// operation's error text while the operation's result stays.
void AuditChange(const WCHAR* user, int auditLevel, const CString& reason, UINT headline, const CString& name,
                 CString& error) {
    // A level outside this range leaves the error text untouched. UpdateSequence relies on it when
    // it passes 0 to suppress the entry of the inner create.
    if (auditLevel < 1 || auditLevel > 3) {
        return;
    }
    CTOCAuditLogService::SubmitEntry(
        user,
        CTOCAuditLogService::DescribeOperation(auditLevel, reason, record_text::Format(headline, name),
                                               CString(), CTOCAuditLogService::EmptyReason::Omitted),
        error);
}

} // namespace

// The path is built once, so a later change of the database path does not reach this object. The
// trailing backslash is needed because SequencePath appends the name directly.
CSequenceService::CSequenceService()
    : m_strSequenceFolder(CTOCDeviceIniConfigs::GetInstance()->GetDBPath() + _T("\\Sequences\\")) {}

CSequenceService::~CSequenceService() = default;

// The name enters the path unchanged, so it must have passed a name check before this is called.
CString CSequenceService::SequencePath(const CString& name) const {
    return m_strSequenceFolder + name + _T(".seq");
}

// The folder comes first: when it is missing, even a blank name gives -19.
int CSequenceService::CheckFolderAndName(const CString& name, CString& error) {
    if (FolderMissing(m_strSequenceFolder) != 0) {
        error = record_text::Format(record_text::kInvalidPath, SequenceWord());
        return record_result::kInvalidFolder;
    }
    return CheckName(name, error);
}

// Loads the record from the file named after the request and then compares the name inside the
// record with it. A null name counts as blank, and the name is tested before the null record, so a
// call with neither gives -1.
int CSequenceService::FindSequenceByName(const WCHAR* name, CTOCSequence* sequence, CString& error) {
    const CString requested(name);
    if (requested.IsEmpty()) {
        error = record_text::Format(record_text::kNameBlank, SequenceWord());
        return record_result::kBlankName;
    }
    if (sequence == nullptr) {
        error = EmptyStructure();
        return record_result::kNoRecord;
    }
    if (const int refused = record_name::CheckRecordName(requested, SequenceWord(), error); refused != 0) {
        return refused;
    }
    const int result = record_store::Read(SequencePath(requested), 0, *sequence, error);
    // A file copied or renamed by hand is caught here: "A.seq" holding a record named "B" gives
    // -18, while a request for "a" that finds "A" passes. The caller's record has already been
    // loaded at this point, so its content must not be used after -18.
    if (result == record_result::kSuccess && sequence->strSeqNm.CompareNoCase(requested.GetString()) != 0) {
        error = record_text::Load(methods_text::kInconsistent);
        return sequence_result::kInconsistent;
    }
    return result;
}

// Answers 0 for present and -1 for absent, so the result must be compared with 0 and not used as a
// bool. A name that is not safe as a file name counts as absent and never reaches the file system.
int CSequenceService::IsSequenceExists(CString& name) {
    if (!record_name::IsSafeRecordName(name)) {
        return -1;
    }
    CFile file;
    CFileException cause;
    // Opening for reading is the existence test; sharing everything keeps the test from failing
    // other users of the file.
    if (file.Open(SequencePath(name), CFile::modeRead | CFile::shareDenyNone, &cause)) {
        file.Abort();
        return 0;
    }
    // Just a missing file or folder counts as absent. Another cause, such as a sharing violation,
    // means that something is there, so CreateSequence refuses the name instead of replacing the
    // file.
    return cause.m_cause == CFileException::fileNotFound || cause.m_cause == CFileException::badPath ? -1 : 0;
}

int CSequenceService::FindAllSequenceKey(CArray<CString>& names, CString& error) {
    return record_store::FindAllKeys(m_strSequenceFolder, _T(".seq"), SequenceWord(), names, error);
}

// Lists the stored methods once and looks up the modes of the rows in that list. The first row
// that differs ends the check, and an empty row list passes.
int CSequenceService::VarifyAnalysisModeOfMethods(CString user, CTOCSequence* sequence, CString& error) {
    if (sequence == nullptr) {
        error = EmptyStructure();
        return record_result::kNoRecord;
    }
    CMethodService* methodService = CMethodService::GetInstance();
    if (methodService == nullptr) {
        error = record_text::Load(record_text::kUnknownError);
        return record_result::kUnknownOpenError;
    }
    CMethodService::MethodKeyInfoList methods;
    // Clears the list on every return below, the failed listing included. It is declared after the
    // list and is therefore destroyed while the list still exists.
    struct Owner {
        CMethodService::MethodKeyInfoList& list;
        ~Owner() { owned_list::DeleteAll(list); }
    } owner{methods};
    if (const int listed = methodService->FindAllMethodKeyInfo(user, methods, METHOD_KEY_INFO_ALL, error);
        listed != record_result::kSuccess) {
        return listed;
    }
    for (POSITION pos = sequence->lstRows.GetHeadPosition(); pos != nullptr;) {
        const CTOCSequenceRow* row = sequence->lstRows.GetNext(pos);
        // A row is compared only when its first alternate is set.
        if (row == nullptr || row->strAltMthNm1.IsEmpty()) {
            continue;
        }
        // The modes are compared as optionals: a stored primary and an alternate that is not
        // stored differ and give -22, while two names that are both not stored compare equal.
        const std::optional<AnalysisMode> primary = ModeOf(methods, row->strPrimaryMthNm);
        const bool firstDiffers = ModeOf(methods, row->strAltMthNm1) != primary;
        const bool secondDiffers =
            !row->strAltMthNm2.IsEmpty() && ModeOf(methods, row->strAltMthNm2) != primary;
        if (firstDiffers || secondDiffers) {
            error = record_text::Load(methods_text::kModeMismatch);
            return sequence_result::kModeMismatch;
        }
    }
    return record_result::kSuccess;
}

// The modes are checked before the folder and the name, so a mismatch is reported even when the
// folder is missing. This check also catches a null record.
int CSequenceService::CreateSequence(const WCHAR* user, CTOCSequence* sequence, int auditLevel,
                                     CString reason, CString& error) {
    if (const int checked = VarifyAnalysisModeOfMethods(CString(user), sequence, error);
        checked != record_result::kSuccess) {
        return checked;
    }
    return CreateSequence(user, sequence, auditLevel, reason, error, 0);
}

// Does the storing for both the public create and the update. The mode check is left to the
// callers, which must have done it before.
int CSequenceService::CreateSequence(const WCHAR* user, CTOCSequence* sequence, int auditLevel,
                                     CString reason, CString& error, int update) {
    if (FolderMissing(m_strSequenceFolder) != 0) {
        error = record_text::Format(record_text::kInvalidPath, SequenceWord());
        return record_result::kInvalidFolder;
    }
    if (sequence == nullptr) {
        error = EmptyStructure();
        return record_result::kNoRecord;
    }
    CString name = sequence->strSeqNm;
    name.Trim();
    if (const int checked = CheckName(name, error); checked != record_result::kSuccess) {
        return checked;
    }
    // The trimmed name goes back into the record so that the stored name and the file name agree;
    // " Run1 " is stored as "Run1" in both. Without this, FindSequenceByName would answer -18 for
    // the record.
    sequence->strSeqNm = name;
    // An update skips this test, since the file is expected to be there.
    if (update == 0 && IsSequenceExists(name) == 0) {
        error = record_text::Load(methods_text::kDuplicateEntry);
        return sequence_result::kDuplicate;
    }
    const CString userName(user);
    const int result = record_store::Replace(
        SequencePath(name), update != 0, *sequence,
        [&] {
            // One reading of the clock gives a new sequence identical creation and modification
            // times. An update leaves the creation fields as the caller's record carries them;
            // they are not taken from the stored file, so the caller has to pass on the loaded
            // values.
            const COleDateTime now = COleDateTime::GetCurrentTime();
            if (update == 0) {
                sequence->strCreatedBy = userName;
                sequence->oleDtsCreatedDts = now;
            }
            sequence->strLastModifiedBy = userName;
            sequence->oleDtsLastModifiedDts = now;
        },
        error);
    if (result == record_result::kSuccess) {
        AuditChange(user, auditLevel, reason, log_text::kSequenceCreated, name, error);
    }
    return result;
}

// The given name selects the sequence and the record must carry it too, so an update cannot
// rename. The checks run from folder and name through the record and its methods to the stored
// file, and nothing is written until they have passed.
int CSequenceService::UpdateSequence(const WCHAR* user, const WCHAR* name, CTOCSequence* sequence,
                                     int auditLevel, CString reason, CString& error) {
    const CString given(name);
    if (const int checked = CheckFolderAndName(given, error); checked != record_result::kSuccess) {
        return checked;
    }
    if (sequence == nullptr) {
        error = EmptyStructure();
        return record_result::kNoRecord;
    }
    if (sequence->strSeqNm.CompareNoCase(given.GetString()) != 0) {
        error = record_text::Load(methods_text::kKeyChanged);
        return sequence_result::kKeyChanged;
    }
    if (const int checked = VarifyAnalysisModeOfMethods(CString(user), sequence, error);
        checked != record_result::kSuccess) {
        return checked;
    }
    // The stored sequence stays until its replacement is complete.
    CString stored = given;
    // IsSequenceExists takes a non-const reference, hence the copy of the constant name.
    if (IsSequenceExists(stored) != 0) {
        error = record_text::Load(record_text::kRecordNotFound);
        return record_result::kNotFound;
    }
    // Audit level 0 and an empty reason keep the inner call from writing a "created" entry; the
    // "modified" entry follows below with the caller's level and reason.
    const int result = CreateSequence(user, sequence, 0, CString(), error, 1);
    if (result == record_result::kSuccess) {
        AuditChange(user, auditLevel, reason, log_text::kSequenceModified, given, error);
    }
    return result;
}

// The methods are not checked, so a sequence whose methods no longer exist can still be deleted.
int CSequenceService::DeleteSequence(const WCHAR* user, const WCHAR* name, int auditLevel, CString reason,
                                     CString& error) {
    CString given(name);
    if (const int checked = CheckFolderAndName(given, error); checked != record_result::kSuccess) {
        return checked;
    }
    // Tested first so that a missing sequence gives -15 and not a deletion failure.
    if (IsSequenceExists(given) != 0) {
        error = record_text::Load(record_text::kRecordNotFound);
        return record_result::kNotFound;
    }
    const int result = record_store::Remove(SequencePath(given), error);
    if (result == record_result::kSuccess) {
        AuditChange(user, auditLevel, reason, log_text::kSequenceDeleted, given, error);
    }
    return result;
}
