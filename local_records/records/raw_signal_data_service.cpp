/*
 * Writes, reads and clears raw signal recordings, kept as files in one subfolder for CO2 and one
 * for N2. The data calls get their folder from GetCheckedFolder, which refuses when it is missing.
 * A name that is already taken gives -3 and is not overwritten; CreateUniqueRawSignalDataFile
 * answers that code by trying numbered names. One static lock guards both the single instance and
 * the files, and nested calls take it again on the same thread, so it has to stay re-entrant.
 */
#include "local_records/records/raw_signal_data_service.h"

#include "local_records/records/folder_check.h"
#include "local_records/records/log_text_ids.h"
#include "local_records/records/record_name.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/record_file_frame.h"
#include "platform/os/directory.h"
#include "platform/os/win_error.h"
#include "shared_types/protocol/data_buffers.h"

namespace {

// More measurements than this within one second cannot happen; the bound
// only keeps a broken folder from holding the writer forever.
constexpr int kMaxNameNumber = 1000;

CString KindName() {
    return record_text::Load(log_text::kRawSignalData);
}

// "name.ext" with "_n" before the extension.
CString NumberedName(const CString& name, int number) {
    // The last dot is used because the part before the extension may contain dots too. With number
    // 2, "A1-20120305;141530.CO2" becomes "A1-20120305;141530_2.CO2"; a name without a dot gets
    // the suffix at its end.
    const int dot = name.ReverseFind(_T('.'));
    CString suffix;
    suffix.Format(_T("_%d"), number);
    return dot < 0 ? name + suffix : name.Left(dot) + suffix + name.Mid(dot);
}

} // namespace

TOCOxidationMode CTOCRawSignalDataService::m_stcOxidationMode = OXIDATION_MODE_NONE;
CTOCRawSignalDataService* CTOCRawSignalDataService::ms_pTOCRawSignalDataService = nullptr;
// Static, so that GetInstance can lock before there is an instance.
CCriticalSection CTOCRawSignalDataService::ms_csRawSignalDataFile;

// The folder is not tested here; each call checks it anew, so a folder that appears later is
// accepted.
CTOCRawSignalDataService::CTOCRawSignalDataService() {
    if (const CTOCDeviceIniConfigs* settings = CTOCDeviceIniConfigs::GetInstance(); settings != nullptr) {
        m_strFolderPath = settings->GetDBPath() + _T("\\RawSignalData\\");
    }
}

// Accepted only while no instance exists, which is also the case again after Release.
int CTOCRawSignalDataService::SetOxidationMode(TOCOxidationMode mode) {
    if (ms_pTOCRawSignalDataService != nullptr || mode < OXIDATION_MODE_WET_CHEMISTRY ||
        mode > OXIDATION_MODE_SOLIDS) {
        return 0;
    }
    m_stcOxidationMode = mode;
    return 1;
}

CTOCRawSignalDataService* CTOCRawSignalDataService::GetInstance() {
    // The lock covers both the test and the construction, so two threads cannot each create an
    // instance.
    CSingleLock lock(&ms_csRawSignalDataFile, TRUE);
    if (ms_pTOCRawSignalDataService == nullptr) {
        ms_pTOCRawSignalDataService = new CTOCRawSignalDataService;
    }
    return ms_pTOCRawSignalDataService;
}

// Pointers handed out by GetInstance are invalid after this call. Releasing without an instance
// does nothing, and the next GetInstance builds a new one.
int CTOCRawSignalDataService::Release() {
    CSingleLock lock(&ms_csRawSignalDataFile, TRUE);
    delete ms_pTOCRawSignalDataService;
    ms_pTOCRawSignalDataService = nullptr;
    return 0;
}

// March 5, 2012, 14:15:30 on instrument "A1" gives "A1-20120305;141530.N2" for N2; any other type
// gets ".CO2". Two recordings within the same second get the same name, which is why the numbered
// names exist.
CString CTOCRawSignalDataService::MakeRawSignalFileName(const CString& instrumentId,
                                                        TOCRawSignalDataType type, const COleDateTime& time) {
    CString name;
    name.Format(_T("%s-%04d%02d%02d;%02d%02d%02d%s"), instrumentId, time.GetYear(), time.GetMonth(),
                time.GetDay(), time.GetHour(), time.GetMinute(), time.GetSecond(),
                type == RAW_SIGNAL_DATA_N2 ? _T(".N2") : _T(".CO2"));
    return name;
}

// The folder ends in a backslash, so callers append the file name directly. A type other than CO2
// or N2 stays in the base folder.
int CTOCRawSignalDataService::GetCheckedFolder(TOCRawSignalDataType type, CString& folder,
                                               CString& error) const {
    folder = m_strFolderPath;
    if (type == RAW_SIGNAL_DATA_CO2) {
        folder += _T("CO2Data\\");
    } else if (type == RAW_SIGNAL_DATA_N2) {
        folder += _T("N2Data\\");
    }
    if (FolderMissing(folder) != 0) {
        error = record_text::Format(record_text::kInvalidPath, KindName());
        return record_result::kInvalidFolder;
    }
    return record_result::kSuccess;
}

// The caller must hold the file lock; otherwise another writer could take the name between the
// test and the write.
int CTOCRawSignalDataService::WriteNewFile(const CString& path, CTOCRawSignalDataBuffer& record,
                                           CString& error) {
    // A result of 0 means that the file exists.
    if (TOCGenUtil::ValidateFileExistence(path) == 0) {
        error = record_text::Load(log_text::kDuplicateEntry);
        return -3;
    }
    return record_file::StoreChecked(path, nullptr, record, error);
}

int CTOCRawSignalDataService::CreateRawSignalDataFile(CString, TOCRawSignalDataType type, CString fileName,
                                                      CTOCRawSignalDataBuffer* record, CString& error) {
    CString folder;
    const int checked = GetCheckedFolder(type, folder, error);
    if (checked != record_result::kSuccess) {
        return checked;
    }
    if (record == nullptr) {
        error = record_text::Format(record_text::kEmptyStructure, KindName());
        return record_result::kNoRecord;
    }
    // A name comes from requests as well: it must stay a bare name in its folder.
    if (const int refused = record_name::CheckFileName(fileName, KindName(), error); refused != 0) {
        return refused;
    }
    // Taken a second time when the call comes from CreateUniqueRawSignalDataFile, which the owning
    // thread may do.
    CSingleLock lock(&ms_csRawSignalDataFile, TRUE);
    return WriteNewFile(folder + fileName, *record, error);
}

int CTOCRawSignalDataService::CreateUniqueRawSignalDataFile(CString user, TOCRawSignalDataType type,
                                                            CString& fileName,
                                                            CTOCRawSignalDataBuffer* record, CString& error) {
    // The lock is taken here already so that no other writer can take the
    // free name between the test and the write.
    CSingleLock lock(&ms_csRawSignalDataFile, TRUE);
    int result = CreateRawSignalDataFile(user, type, fileName, record, error);
    // Only -3 leads to another try; success or any other failure ends the loop. The names run from
    // "_2" to "_1000", and when all are taken the result stays -3 and fileName is unchanged.
    for (int number = 2; result == -3 && number <= kMaxNameNumber; ++number) {
        // Built from the original name each time, so the third try is "_3" and not "_2_3".
        const CString candidate = NumberedName(fileName, number);
        result = CreateRawSignalDataFile(user, type, candidate, record, error);
        if (result != -3) {
            // Tells the caller the name that settled the result, which may also be one whose write
            // failed for another reason.
            fileName = candidate;
        }
    }
    return result;
}

// Checks the name before the record, the other way round from CreateRawSignalDataFile, so with
// both missing the blank name is reported.
int CTOCRawSignalDataService::GetRawSignalDataFile(CString, TOCRawSignalDataType type, CString fileName,
                                                   CTOCRawSignalDataBuffer* record, CString& error) {
    CString folder;
    const int checked = GetCheckedFolder(type, folder, error);
    if (checked != record_result::kSuccess) {
        return checked;
    }
    if (fileName.IsEmpty()) {
        error = record_text::Format(record_text::kNameBlank, KindName());
        return record_result::kBlankName;
    }
    if (record == nullptr) {
        error = record_text::Format(record_text::kEmptyStructure, KindName());
        return record_result::kNoRecord;
    }
    if (const int refused = record_name::CheckFileName(fileName, KindName(), error); refused != 0) {
        return refused;
    }
    // The lock is passed on rather than taken here.
    return record_file::LoadList(folder + fileName, ms_csRawSignalDataFile, *record, error);
}

// Clears every file in the type's folder whatever its extension, but leaves subfolders alone.
int CTOCRawSignalDataService::ClearAllRawSignalDataFiles(CString, TOCRawSignalDataType type, CString& error) {
    CString folder;
    const int checked = GetCheckedFolder(type, folder, error);
    if (checked != record_result::kSuccess) {
        return checked;
    }
    // Held over the search and the deletions, so no recording is added by this service in between.
    CSingleLock lock(&ms_csRawSignalDataFile, TRUE);
    const std::vector<platform::FindData> found = platform::FindFiles((folder + _T("*.*")).ToUtf8());
    // An empty folder has nothing to clear; only a failed search is a failure.
    bool failed = found.empty() && platform::GetLastError() != platform::ERROR_FILE_NOT_FOUND;
    for (const platform::FindData& entry : found) {
        if ((entry.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0) {
            continue;
        }
        CString name(entry.name.c_str());
        name.Trim();
        // DeleteFile stands before the "or" so that it runs for each file; with failed in front,
        // the first failure would stop all further deletions.
        failed = !platform::DeleteFile((folder + name).ToUtf8()) || failed;
    }
    // One file that could not be deleted makes the whole call fail, though the others are already
    // gone.
    if (failed) {
        error = record_text::Load(log_text::kClearRawFailed);
        return -1;
    }
    return record_result::kSuccess;
}
