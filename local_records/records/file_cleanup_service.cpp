/*
 * Turns an item number from 44 to 52 into a path and asks the file system what is there.
 * GetItemSource is the shared step: both the counter fill and the total for a copy or removal take
 * their paths from it. Folder paths must end in a backslash, because the listing code appends
 * "*.*" directly. GetInstance creates the one instance and the static destination root together
 * under a lock, and Cleanup drops both under the same lock, so a pointer obtained earlier must not
 * be used after Cleanup.
 */
#include "local_records/records/file_cleanup_service.h"

#include "platform/core/datetime.h"
#include "platform/os/critical_section.h"
#include "platform/os/directory.h"
#include "shared_types/records/maintenance.h"
#include "shared_types/settings/file_path.h"

namespace {

// Item numbers double as counter numbers, so this range, the two predicates below and the switch
// in GetItemSource have to change together.
constexpr int kFirstItem = 44;
constexpr int kLastItem = 52;

// Serialises the creation and deletion of the instance: the counter service
// asks for it from many threads.
CCriticalSection& InstanceLock() {
    // Built on first use, so it does not depend on the initialisation order of statics in other
    // source files.
    static CCriticalSection lock;
    return lock;
}

// The folder items form two groups of three, 44 to 46 and 49 to 51, with two log items between
// them.
bool IsFolderItem(int item) {
    return (item >= 44 && item <= 46) || (item >= 49 && item <= 51);
}
bool IsLogItem(int item) {
    return item == 47 || item == 48 || item == 52;
}

// The three folders of a database folder, in item order.
CString DatabaseItem(const CString& database, int offset) {
    // Takes the position within a group of three: item 50 arrives as 50 - 49 = 1. An offset other
    // than 0 or 1 gives the database folder itself.
    switch (offset) {
    case 0:
        return database + CFilePath::GetDTSBufferBadFilesRelativeDatabasePath() + _T("\\");
    case 1:
        return database + CFilePath::GetDTSBufferRelativeDatabasePath() + _T("\\");
    default:
        return database + _T("\\");
    }
}

bool IsFolder(const CString& path) {
    const DWORD attributes = platform::GetFileAttributes(path.ToUtf8());
    // The invalid value has all bits set and would pass the directory test, so it is ruled out
    // first.
    return attributes != platform::INVALID_FILE_ATTRIBUTES &&
           (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

CString CFileCleanupService::m_strDiskRootDir;
CFileCleanupService* CFileCleanupService::ms_pFileCleanupService = nullptr;

CFileInfoItem::CFileInfoItem(const CString& name, DWORD sizeHigh, DWORD sizeLow, DWORD attributes)
    : m_strFileName(name), m_dwFileSizeHigh(sizeHigh), m_dwFileSizeLow(sizeLow),
      m_dwFileAttributes(attributes) {}

CFileCleanupService::CFileCleanupService() = default;

CFileCleanupService* CFileCleanupService::GetInstance() {
    CSingleLock lock(&InstanceLock(), TRUE);
    // Test and creation share the lock, so two threads cannot both construct, and no caller
    // receives the instance before InitMembers has run.
    if (ms_pFileCleanupService == nullptr) {
        ms_pFileCleanupService = new CFileCleanupService;
        ms_pFileCleanupService->InitMembers();
    }
    return ms_pFileCleanupService;
}

void CFileCleanupService::Cleanup() {
    CSingleLock lock(&InstanceLock(), TRUE);
    delete ms_pFileCleanupService;
    ms_pFileCleanupService = nullptr;
    m_strDiskRootDir.Empty();
}

int CFileCleanupService::InitMembers() {
    SetDestinationRootDir();
    return 1;
}

void CFileCleanupService::SetDestinationRootDir() {
    const COleDateTime now = COleDateTime::GetCurrentTime();
    CString folder;
    // Numbers are not padded: minute 5 is written as 5, not 05. Two calls within the same second
    // give the same folder name.
    folder.Format(_T("QXCTOC_%d_%d_%d_%d_%d_%d\\"), now.GetYear(), now.GetMonth(), now.GetDay(),
                  now.GetHour(), now.GetMinute(), now.GetSecond());
    m_strDiskRootDir = CFilePath::GetStorageCardDatabasePath() + _T("\\") + folder;
}

CString CFileCleanupService::GetDiskRootDir() const {
    return m_strDiskRootDir;
}

CString CFileCleanupService::GetItemSource(int item) {
    switch (item) {
    case 44:
    case 45:
    case 46:
        return DatabaseItem(CFilePath::GetWetModeDatabasePath(), item - 44);
    case 49:
    case 50:
    case 51:
        return DatabaseItem(CFilePath::GetCombustionModeDatabasePath(), item - 49);
    case 47:
        return CFilePath::GetCO2PeakLogDatabasePath();
    case 48:
        return CFilePath::GetCommandDatabasePath();
    case 52:
        return CFilePath::GetN2PeakLogDatabasePath();
    default:
        return CString();
    }
}

int CFileCleanupService::GetCounterDataInfo(CString user, CTOCCounterData* data, CString& error) {
    return PopulateCounterDataInfo(user, data, error);
}

int CFileCleanupService::PopulateCounterDataInfo(CString, CTOCCounterData* data, CString&) {
    // A null record is accepted and still gives 0.
    if (data == nullptr) {
        return 0;
    }
    for (int item = kFirstItem; item <= kLastItem; ++item) {
        // The unit depends on the item: a number of files for a folder, kilobytes for a log file,
        // and 0 where nothing exists.
        data->SetCounterVal(static_cast<TOCCounterTypes>(item),
                            static_cast<DWORD>(GetFileCount(GetItemSource(item))));
    }
    return 0;
}

int CFileCleanupService::GetTotalNumberOfFilesToBeProcessed(CList<int, int>* items) {
    int total = 0;
    if (items == nullptr) {
        return total;
    }
    // An item listed twice is counted twice, and an unknown number adds nothing. A log adds 1
    // without a look at the disk.
    for (POSITION position = items->GetHeadPosition(); position != nullptr;) {
        const int item = items->GetNext(position);
        if (IsFolderItem(item)) {
            total += GetFileCountInDir(GetItemSource(item));
        } else if (IsLogItem(item)) {
            ++total;
        }
    }
    return total;
}

int CFileCleanupService::GetFileCount(CString path) {
    const DWORD attributes = platform::GetFileAttributes(path.ToUtf8());
    if (attributes == platform::INVALID_FILE_ATTRIBUTES) {
        return 0;
    }
    if ((attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return GetFileCountInDir(path);
    }
    return GetFileSizeInKB(path);
}

int CFileCleanupService::GetFileCountInDir(CString folder) {
    int count = 0;
    // Covers one level: subfolders are neither counted nor entered.
    for (const platform::FindData& entry : platform::FindFiles((folder + _T("*.*")).ToUtf8())) {
        if ((entry.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) == 0) {
            ++count;
        }
    }
    return count;
}

int CFileCleanupService::GetFileSizeInKB(CString path) {
    const std::vector<platform::FindData> found = platform::FindFiles(path.ToUtf8());
    // Whole kilobytes, rounded down: 1023 bytes give 0 and 2560 bytes give 2.
    return found.empty() ? 0 : static_cast<int>(found.front().size / 1024);
}

int CFileCleanupService::ConfirmDestDir(CString path) {
    if (IsFolder(path)) {
        return 1;
    }
    // Works from the outermost folder inwards, since a parent must exist before its child. For
    // "\A\B\f.txt" it ensures "\A\" and then "\A\B\"; text after the last backslash counts as a
    // file name and is not created.
    for (int slash = path.Find(_T('\\'), 1); slash >= 0; slash = path.Find(_T('\\'), slash + 1)) {
        const CString prefix = path.Left(slash + 1);
        if (prefix != _T("\\") && !IsFolder(prefix) && !platform::CreateDirectory(prefix.ToUtf8())) {
            return 0;
        }
    }
    return 1;
}

int CFileCleanupService::GetFileInfoInDir(CString& folder, CList<CObject*, CObject*>& list, CString&) {
    const std::vector<platform::FindData> found = platform::FindFiles((folder + _T("*.*")).ToUtf8());
    for (const platform::FindData& entry : found) {
        // Splits the 64-bit size into two halves: 5368709120 bytes become high 1 and low
        // 1073741824. Subfolders are listed too, unlike in GetFileCountInDir, and the attributes
        // tell them apart.
        list.AddTail(new CFileInfoItem(CString(entry.name.c_str()), static_cast<DWORD>(entry.size >> 32),
                                       static_cast<DWORD>(entry.size & 0xFFFFFFFFu), entry.attributes));
    }
    return found.empty() ? 0 : 1;
}
