/*
 * Reads, increments and resets the maintenance counters kept in one record file. A load takes the
 * stored list and then lets the file cleanup service work on the same record. Each change goes
 * through ModifyCounters, which loads, changes and stores the whole record under one lock.
 */
#include "local_records/records/counter_service.h"

#include "local_records/records/file_cleanup_service.h"
#include "local_records/records/folder_check.h"
#include "local_records/records/log_text_ids.h"
#include "local_records/settings/record_file_frame.h"

CTOCCounterService::CTOCCounterService() : PageService(_T("\\Maint\\CounterData.cnf")) {
    const CString& file = GetRecordFilePath();
    // The last backslash is kept: "C:\Db\Maint\CounterData.cnf" gives "C:\Db\Maint\".
    m_strCounterFolder = file.Left(file.ReverseFind(_T('\\')) + 1);
}

int CTOCCounterService::CheckFolderAndRecord(const CTOCCounterData* data, CString& error) const {
    if (FolderMissing(m_strCounterFolder) != 0) {
        error = record_text::Format(record_text::kInvalidPath, record_text::Load(log_text::kCounter));
        return record_result::kInvalidFolder;
    }
    if (data == nullptr) {
        error = record_text::Format(record_text::kEmptyStructure, record_text::Load(log_text::kCounter));
        return record_result::kNoRecord;
    }
    return record_result::kSuccess;
}

int CTOCCounterService::LoadCounterDataInfo(const CString& user, CTOCCounterData* data, CString& error) {
    // The null test in here must come first, because the record is dereferenced for the load
    // below.
    const int checked = CheckFolderAndRecord(data, error);
    if (checked != record_result::kSuccess) {
        return checked;
    }
    const int loaded = record_file::LoadList(GetRecordFilePath(), *Lock(), *data, error);
    // This follows the load so that the service receives the record with the stored list already
    // in it. Its return value plays no part in the result.
    if (CFileCleanupService* files = CFileCleanupService::GetInstance(); files != nullptr) {
        files->GetCounterDataInfo(user, data, error);
    }
    // A missing file holds no counts yet; a file that is there but cannot be
    // read must not be taken for zeros and written back over the counts.
    return loaded == record_result::kNotFound || loaded == record_result::kSuccess
               ? record_result::kSuccess
               : record_result::kException;
}

int CTOCCounterService::UpdateCounterDataInfo(const CString&, CTOCCounterData* data, CString& error) {
    const int checked = CheckFolderAndRecord(data, error);
    if (checked != record_result::kSuccess) {
        return checked;
    }
    return record_file::StoreChecked(GetRecordFilePath(), nullptr, *data, error);
}

template <class Change>
int CTOCCounterService::ModifyCounters(const CString& user, Change change, CString& error) {
    CTOCCounterData data;
    // The lock is taken before the load and held until the store is done. Otherwise two increments
    // of a count of 7 could both read 7 and both write 8.
    CSingleLock lock(Lock(), TRUE);
    const int loaded = LoadCounterDataInfo(user, &data, error);
    // A failed load ends here, before anything is written, so the stored file stays as it was.
    if (loaded < 0) {
        return loaded;
    }
    change(data);
    return UpdateCounterDataInfo(user, &data, error);
}

int CTOCCounterService::GetCounterDataInfo(CString user, CTOCCounterData* data, CString& error) {
    // The lock keeps a reader from loading while ModifyCounters is between its load and its store.
    CSingleLock lock(Lock(), TRUE);
    return LoadCounterDataInfo(user, data, error);
}

int CTOCCounterService::IncrementCounter(CString user, TOCCounterTypes type, CString& error) {
    return ModifyCounters(
        user, [type](CTOCCounterData& data) { data.IncrementCounterVal(type); }, error);
}

int CTOCCounterService::ResetCountersVal(CString user, CList<int, int>* types, CString& error) {
    return ModifyCounters(
        user,
        [types](CTOCCounterData& data) {
            // Without a list no counter is reset, but the loaded record is still written back.
            if (types == nullptr) {
                return;
            }
            // GetNext returns the current element and moves the position on, which is why the loop
            // header has no step.
            for (POSITION position = types->GetHeadPosition(); position != nullptr;) {
                const int type = types->GetNext(position);
                // The list holds plain integers, so the range is checked before the cast; -1 or
                // CT_COUNTER_COUNT is skipped and the remaining entries are still handled.
                if (type >= 0 && type < CT_COUNTER_COUNT) {
                    data.ResetVal(static_cast<TOCCounterTypes>(type));
                }
            }
        },
        error);
}
