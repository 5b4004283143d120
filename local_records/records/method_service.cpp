/*
 * Keeps analysis methods as one file each and guards every change to them. The public calls run
 * small checks first; the first check that refuses sets the error text and its code ends the call.
 * Creating and updating meet in the CreateMethod with the update flag, which settles the name,
 * looks for a taken stem and leaves the file work to record_store. Names reach MethodPath only
 * after a name check, because the path is built by plain joining. The oxidation mode is shared by
 * the class and decides which calibration analyses are dropped when a method is stored. m_lock is
 * held around reading, replacing and removing a file, not around the checks before them.
 */
#include "local_records/records/method_service.h"

#include "local_records/records/folder_check.h"
#include "local_records/records/method_calibration.h"
#include "local_records/records/methods_text_ids.h"
#include "local_records/records/record_name.h"
#include "local_records/records/record_store.h"
#include "local_records/settings/active_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/record_file_frame.h"
#include "platform/core/file.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

// " - Mar 05, 2012; 02-15-30 PM": the creation stamp that follows a method's stem.
constexpr int kStampLength = 28;

CString MethodWord() {
    return record_text::Load(methods_text::kMethod);
}

CString BlankName() {
    return record_text::Format(record_text::kNameBlank, MethodWord());
}

CString EmptyStructure() {
    return record_text::Format(record_text::kEmptyStructure, MethodWord());
}

// Tests only for null and the empty text; a name made of spaces passes here.
bool IsBlank(const WCHAR* name) {
    return name == nullptr || name[0] == 0;
}

// Sets the text and hands back the code, so that a check can refuse in a single return statement.
int Refuse(int result, const CString& text, CString& error) {
    error = text;
    return result;
}

// The name without its stamp: a new name's stem is empty when it has no more
// than the stamp; a stored name that short is compared whole.
CString NewStem(const CString& name) {
    // "Sulfate - Mar 05, 2012; 02-15-30 PM" has 35 characters, so Left(7) gives "Sulfate". A name
    // of 28 characters or fewer gives an empty stem, which equals no stored stem because
    // StoredStem returns such short names whole.
    return name.GetLength() > kStampLength ? name.Left(name.GetLength() - kStampLength) : CString();
}

CString StoredStem(const CString& name) {
    // A stored "Blank" of 5 characters stays "Blank", so a new "Blank" with a stamp still collides
    // with it.
    return name.GetLength() > kStampLength ? name.Left(name.GetLength() - kStampLength) : name;
}

// An empty first name matches nothing, so an unset active method or an unfilled alternate method
// in a sequence row never blocks a deletion.
bool SameName(const CString& a, const CString& b) {
    return !a.IsEmpty() && a.CompareNoCase(b.GetString()) == 0;
}

// A method counts as used when a row names it as its primary method or as either of its two
// alternates. Null rows are skipped.
bool SequenceUsesMethod(const CTOCActiveSequence& sequence, const CString& name) {
    for (POSITION pos = sequence.lstRows.GetHeadPosition(); pos != nullptr;) {
        const CTOCActiveSequenceRow* row = sequence.lstRows.GetNext(pos);
        if (row != nullptr && (SameName(row->strPrimaryMthNm, name) || SameName(row->strAltMthNm1, name) ||
                               SameName(row->strAltMthNm2, name))) {
            return true;
        }
    }
    return false;
}

} // namespace

// The mode is refused with 0 once the instance exists, so that methods stored by one instance are
// all filtered by the same mode.
int CMethodService::SetOxidationMode(TOCOxidationMode mode) {
    if (ms_pInstance != nullptr || mode < OXIDATION_MODE_WET_CHEMISTRY || mode > OXIDATION_MODE_SOLIDS) {
        return 0;
    }
    m_stcOxidationMode = mode;
    return 1;
}

// The folder is worked out once, at construction, and ends in a backslash because MethodPath
// appends the name directly.
CMethodService::CMethodService()
    : m_strMethodFolder(CTOCDeviceIniConfigs::GetInstance()->GetDBPath() + _T("\\Methods\\")) {}

CMethodService::~CMethodService() = default;

CString CMethodService::MethodPath(const CString& name) const {
    return m_strMethodFolder + name + _T(".mth");
}

int CMethodService::CheckNameAndRecord(const WCHAR* name, const TOCMethodStruct* method, CString& error) {
    if (IsBlank(name)) {
        return Refuse(record_result::kBlankName, BlankName(), error);
    }
    return method == nullptr ? Refuse(record_result::kNoRecord, EmptyStructure(), error)
                             : record_result::kSuccess;
}

// The record has to be tested before the name here, since the name is read from the record itself.
int CMethodService::CheckRecordAndName(const TOCMethodStruct* method, CString& error) {
    if (method == nullptr) {
        return Refuse(record_result::kNoRecord, EmptyStructure(), error);
    }
    return method->strName.IsEmpty() ? Refuse(record_result::kBlankName, BlankName(), error)
                                     : record_result::kSuccess;
}

int CMethodService::CheckFolder(CString& error) const {
    if (FolderMissing(m_strMethodFolder) != 0) {
        return Refuse(record_result::kInvalidFolder,
                      record_text::Format(record_text::kInvalidPath, MethodWord()), error);
    }
    return record_result::kSuccess;
}

// Used before a method is replaced or deleted. The name is checked first, so a malformed name is
// reported as such and not as a method that was not found.
int CMethodService::CheckStored(const CString& name, CString& error) {
    if (const int refused = record_name::CheckRecordName(name, MethodWord(), error); refused != 0) {
        return refused;
    }
    CString scratch;
    if (IsMethodExists(name, scratch) != 0) {
        return Refuse(record_result::kNotFound, record_text::Load(record_text::kRecordNotFound), error);
    }
    return record_result::kSuccess;
}

// Loads into the caller's record and then compares the name inside the file with the requested
// one. On kInconsistent the record already holds the loaded data, so callers must go by the result
// and not by the record's contents.
int CMethodService::FindMethodByName(const WCHAR* name, TOCMethodStruct* method, CString& error) {
    if (const int checked = CheckNameAndRecord(name, method, error); checked != record_result::kSuccess) {
        return checked;
    }
    // The copy keeps the requested name for the comparison below even if the pointer leads into
    // the record that Read fills.
    const CString requested(name);
    if (const int refused = record_name::CheckRecordName(requested, MethodWord(), error); refused != 0) {
        return refused;
    }
    int result = 0;
    {
        // The inner block ends the lock right after the read; the name comparison works only on
        // the caller's record and needs no lock.
        CSingleLock held(&m_lock, TRUE);
        result = record_store::Read(MethodPath(requested), CFile::shareDenyNone, *method, error);
    }
    if (result == record_result::kSuccess && method->strName.CompareNoCase(requested.GetString()) != 0) {
        error = record_text::Load(methods_text::kInconsistent);
        return method_result::kInconsistent;
    }
    return result;
}

// Tests existence by opening the file for reading. An unsafe name gives -1 before a path is built
// from it.
int CMethodService::IsMethodExists(CString name, CString&) {
    if (!record_name::IsSafeRecordName(name)) {
        return -1;
    }
    CFile file;
    CFileException cause;
    if (file.Open(MethodPath(name), CFile::modeRead | CFile::shareDenyNone, &cause)) {
        file.Abort();
        return 0;
    }
    // Only fileNotFound proves that the method is absent. A file that exists but cannot be opened,
    // for instance because another program holds it, still counts as existing.
    return cause.m_cause == CFileException::fileNotFound ? -1 : 0;
}

int CMethodService::FindAllMethodKey(CArray<CString>& names, CString& error) {
    return record_store::FindAllKeys(m_strMethodFolder, _T(".mth"), MethodWord(), names, error);
}

// Loads each stored method in full to learn whether it is calibrated, so the cost grows with the
// number and size of the methods. The user argument is not used.
int CMethodService::FindAllMethodKeyInfo(CString, MethodKeyInfoList& list, FindMethodKeyInfoMode mode,
                                         CString& error) {
    CArray<CString> names;
    if (const int found = FindAllMethodKey(names, error); found != record_result::kSuccess) {
        return found;
    }
    TOCMethodStruct method;
    for (INT_PTR index = 0; index < names.GetSize(); ++index) {
        // One record serves all the loads; without this cleanup, data of the previous method could
        // remain in it when the next one is read.
        method.CleanUp(m_stcOxidationMode);
        CString loadError;
        // A method that fails to load is left out and its error text dropped, so one bad file does
        // not hide the others. The call can therefore succeed with fewer entries than there are
        // files.
        if (FindMethodByName(names[index].GetString(), &method, loadError) != record_result::kSuccess) {
            continue;
        }
        const bool calibrated = !method.lstCalibSummary.IsEmpty();
        const bool listed = mode == METHOD_KEY_INFO_ALL ||
                            (mode == METHOD_KEY_INFO_CALIBRATED && calibrated) ||
                            (mode == METHOD_KEY_INFO_UNCALIBRATED && !calibrated);
        if (listed) {
            auto* info = new CTOCMethodKeyInfo();
            info->SetFromMethod(method);
            list.AddTail(info);
        }
    }
    return record_result::kSuccess;
}

// Compares stems without regard to letter case: a new "sulfate" collides with a stored "Sulfate"
// whatever their stamps are.
bool CMethodService::IsMethodRootNameExists(CString name, const CString& replaced) {
    CArray<CString> names;
    CString scratch;
    // A listing that fails counts as no collision. That includes the result for a folder without
    // methods, so the first method can be created.
    if (FindAllMethodKey(names, scratch) != record_result::kSuccess) {
        return false;
    }
    const CString stem = NewStem(name);
    for (INT_PTR index = 0; index < names.GetSize(); ++index) {
        const CString& stored = names[index];
        // On an update the stored file of the same name is the one being replaced and must not
        // count as its own duplicate.
        if (!replaced.IsEmpty() && stored.CompareNoCase(replaced.GetString()) == 0) {
            continue;
        }
        if (StoredStem(stored).CompareNoCase(stem.GetString()) == 0) {
            return true;
        }
    }
    return false;
}

// The list owns its analyses, so a dropped one is both unlinked and deleted. Null entries are
// removed as well. This changes the caller's record, not just the stored file.
void CMethodService::DeleteAnaModeRecords(TOCMethodStruct* method) {
    const DWORD kept = method_calibration::KeptPrimaryAnalyses(m_stcOxidationMode, method->amActive);
    for (POSITION pos = method->lstCalibAna.GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on to the next entry, so the position of this one is saved first;
        // removing it then leaves pos valid for the next round.
        const POSITION current = pos;
        TOCMthCalibAnaStruct* analysis = method->lstCalibAna.GetNext(pos);
        if (analysis == nullptr || !method_calibration::IsKept(kept, analysis->amaMode)) {
            method->lstCalibAna.RemoveAt(current);
            delete analysis;
        }
    }
}

int CMethodService::CreateMethod(const WCHAR* user, TOCMethodStruct* method, CString& error) {
    return CreateMethod(user, method, error, 0);
}

// Folder, record and name are checked in that order before anything is changed. With update 0 the
// name gets a stamp; otherwise it is used as given, apart from trimming.
int CMethodService::CreateMethod(const WCHAR* user, TOCMethodStruct* method, CString& error, int update) {
    if (const int folder = CheckFolder(error); folder != record_result::kSuccess) {
        return folder;
    }
    if (const int checked = CheckRecordAndName(method, error); checked != record_result::kSuccess) {
        return checked;
    }
    // The name is built in a copy, because the record's own name may change only after the check
    // below has accepted the result.
    CString name = method->strName;
    name.Trim();
    if (update == 0) {
        CString stamp;
        // The stamp is formatted from the creation date already in the record, so the caller must
        // have set that date before the call.
        TOCGenUtil::FormatDateTime(method->oleDtsCreatedDts, stamp);
        name += _T(" - ") + stamp;
    }
    // A refused name changes nothing, not even the caller's record.
    if (const int refused = record_name::CheckRecordName(name, MethodWord(), error); refused != 0) {
        return refused;
    }
    method->strName = name;
    if (IsMethodRootNameExists(name, update != 0 ? name : CString())) {
        error = record_text::Load(methods_text::kDuplicateEntry);
        return method_result::kDuplicate;
    }
    const CString userName(user);
    CSingleLock held(&m_lock, TRUE);
    return record_store::Replace(
        MethodPath(name), update != 0, *method,
        [&] {
            // One reading of the clock serves both dates, so a new method has equal creation and
            // modification dates.
            const COleDateTime now = COleDateTime::GetCurrentTime();
            // An update leaves creator and creation date as the caller's record carries them; they
            // are not fetched from the stored file.
            if (update == 0) {
                method->strCreatedBy = userName;
                method->oleDtsCreatedDts = now;
            }
            method->strLastModifiedBy = userName;
            method->oleDtsLastModifiedDts = now;
            DeleteAnaModeRecords(method);
        },
        error);
}

// Checks the record before the folder, so a missing record is reported even when the folder is
// missing too.
int CMethodService::CreateMethodAndGet(const WCHAR* user, TOCMethodStruct* method, CString& error) {
    if (const int checked = CheckRecordAndName(method, error); checked != record_result::kSuccess) {
        return checked;
    }
    const int result = CreateMethod(user, method, error, 0);
    if (result != record_result::kSuccess) {
        return result;
    }
    // CreateMethod has put the stamped name into the record. It is copied because the reload
    // overwrites the record it comes from.
    const CString stored = method->strName;
    return FindMethodByName(stored.GetString(), method, error);
}

int CMethodService::UpdateMethod(const WCHAR* user, const WCHAR* name, TOCMethodStruct* method,
                                 CString& error) {
    if (const int folder = CheckFolder(error); folder != record_result::kSuccess) {
        return folder;
    }
    if (const int checked = CheckNameAndRecord(name, method, error); checked != record_result::kSuccess) {
        return checked;
    }
    const CString given(name);
    // Runs before the record is touched, so a method that is not stored leaves the caller's name
    // as it was.
    if (const int stored = CheckStored(given, error); stored != record_result::kSuccess) {
        return stored;
    }
    // The stored method stays until its replacement is complete.
    method->strName = given;
    return CreateMethod(user, method, error, 1);
}

int CMethodService::UpdateMethodAndGet(const WCHAR* user, const WCHAR* name, TOCMethodStruct* method,
                                       CString& error) {
    if (const int checked = CheckNameAndRecord(name, method, error); checked != record_result::kSuccess) {
        return checked;
    }
    const int result = UpdateMethod(user, name, method, error);
    if (result != record_result::kSuccess) {
        return result;
    }
    return FindMethodByName(name, method, error);
}

// Compares the name with the active method first and then with the running sequence. A match found
// in either one gives kActiveRecord, even when the other could not be read.
int CMethodService::CheckNotActive(const CString& name, CString& error) {
    CActiveService* active = CActiveService::GetInstance();
    if (active == nullptr) {
        // Without the selections there is no telling whether the method is in use.
        error = record_text::Format(methods_text::kActiveNotFound, MethodWord());
        return method_result::kActiveUnknown;
    }
    // The reads get a text of their own, so that their messages do not replace the one the caller
    // sees.
    CString readError;
    CString activeName;
    const int readMethod = active->GetActiveMethodName(activeName, readError);
    if (readMethod == record_result::kSuccess && SameName(activeName, name)) {
        error = record_text::Format(methods_text::kActiveCannotDelete, MethodWord());
        return method_result::kActiveRecord;
    }
    CTOCActiveSequence running;
    const int readSequence = active->GetActiveSequence(&running, readError);
    if (readSequence == record_result::kSuccess && SequenceUsesMethod(running, name)) {
        error = record_text::Format(methods_text::kUsedBySequence, name);
        return method_result::kActiveRecord;
    }
    // No "\Active\" folder or no selection file: nothing was ever selected.
    // A selection that cannot be read might name this method.
    for (const int read : {readMethod, readSequence}) {
        // With kNotFound for the method and success without a match for the sequence, the deletion
        // may go on. Any code outside these three, from either read, ends in kActiveUnknown.
        if (read != record_result::kSuccess && read != record_result::kNotFound &&
            read != record_result::kInvalidFolder) {
            error = record_text::Format(methods_text::kActiveNotFound, MethodWord());
            return method_result::kActiveUnknown;
        }
    }
    return record_result::kSuccess;
}

// The file is removed only after the folder, the name, the stored file and the active selections
// have passed, in that order. The user argument is not used.
int CMethodService::DeleteMethod(const WCHAR*, const WCHAR* name, CString& error) {
    if (const int folder = CheckFolder(error); folder != record_result::kSuccess) {
        return folder;
    }
    if (IsBlank(name)) {
        return Refuse(record_result::kBlankName, BlankName(), error);
    }
    const CString given(name);
    if (const int stored = CheckStored(given, error); stored != record_result::kSuccess) {
        return stored;
    }
    if (const int active = CheckNotActive(given, error); active != record_result::kSuccess) {
        return active;
    }
    CSingleLock held(&m_lock, TRUE);
    return record_store::Remove(MethodPath(given), error);
}
