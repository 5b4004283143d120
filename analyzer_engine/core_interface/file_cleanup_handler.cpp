/*
 * Copies or deletes data files by category on a background thread. A start request claims a busy
 * mark, copies the category list and hands it to a worker, which takes the categories in order and
 * stops at the first one that fails. File counts and failure texts go to the shared status record
 * as the work proceeds, and a removal is also written to the audit trail. The run's fields are
 * static, so the operation lock is held for a whole run, and the busy mark must be cleared on
 * every way out or no later run could start.
 */
#include "analyzer_engine/core_interface/file_cleanup_handler.h"

#include <memory>
#include <vector>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "local_records/records/file_cleanup_service.h"
#include "platform/os/clock.h"
#include "platform/os/directory.h"
#include "platform/os/file.h"
#include "shared_types/settings/file_path.h"
#include "shared_types/status/status_struct.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

// The start texts are shown as they are; the other texts are format strings that take a file path
// through Formatted.
constexpr UINT kCopyFailedText = 4062;
constexpr UINT kDestinationPathText = 4063;
constexpr UINT kBlankFileText = 4064;
constexpr UINT kRemoveFailedText = 4065;
constexpr UINT kRemoveStartText = 4066;
constexpr UINT kCopyStartText = 4067;
constexpr UINT kReadOnlyText = 4068;
constexpr DWORD kFailureShowMs = 1000;
constexpr LPCTSTR kRemovalAuditText = _T("Data files removed (categories %s)");

// Fetched anew for each use and possibly null, so callers test the pointer before writing to it.
CTOCStatusStruct* Status() {
    return CLifeLineDataHandler::GetInstance()->GetStatusStruct();
}

// The loaded text itself is the format, so it must hold exactly one string placeholder for the
// path.
CString Formatted(UINT id, const CString& path) {
    CString text;
    text.Format(TOCGenUtil::LoadStringW(id), path.GetString());
    return text;
}

// Categories 44 to 46 and 49 to 51 are folders whose files are handled one by one. The rest of the
// range, 47, 48 and 52, are single files, whose source is used as a complete path.
bool IsFolderCategory(int category) {
    return (category >= 44 && category <= 46) || (category >= 49 && category <= 51);
}

// Where a category's files go below the run's destination root.
CString DestinationOf(int category) {
    const CString wet = CFilePath::GetStorageCardWetModeDatabasePath();
    const CString combustion = CFilePath::GetStorageCardComustionModeDatabasePath();
    // Folder categories end with a separator because CopyCategory appends each file name directly.
    // Single-file categories return the whole relative path, name included.
    switch (category) {
    case 44:
        return wet + CFilePath::GetDTSBufferBadFilesRelativeDatabasePath() + _T("\\");
    case 45:
        return wet + CFilePath::GetDTSBufferRelativeDatabasePath() + _T("\\");
    case 46:
        return wet + _T("\\");
    case 47:
        return CFilePath::GetCO2PeakLogRelativeDatabasePath();
    case 48:
        return CFilePath::GetCommandRelativeDatabasePath();
    case 49:
        return combustion + CFilePath::GetDTSBufferBadFilesRelativeDatabasePath() + _T("\\");
    case 50:
        return combustion + CFilePath::GetDTSBufferRelativeDatabasePath() + _T("\\");
    case 51:
        return combustion + _T("\\");
    case 52:
        return CFilePath::GetN2PeakLogRelativeDatabasePath();
    default:
        return CString();
    }
}

constexpr std::size_t kCopyChunk = 64 * 1024;

// Copies a file as it stands while its writers go on: the logs are appended
// to by every thread, and a copy that kept writers out would fail whenever a
// line was being written (and the line would be lost).
bool CopyAsItStands(const CString& source, const CString& destination) {
    platform::File from;
    platform::File to;
    // The source is opened first: if that fails, the destination is not opened, and an earlier
    // copy there is not truncated by CreateAlways.
    if (!from.Open(source.ToUtf8(), platform::FileAccess::Read, platform::FileShare::DenyNone,
                   platform::FileCreation::OpenExisting) ||
        !to.Open(destination.ToUtf8(), platform::FileAccess::Write, platform::FileShare::Exclusive,
                 platform::FileCreation::CreateAlways)) {
        return false;
    }
    std::vector<char> buffer(kCopyChunk);
    for (;;) {
        std::size_t count = 0;
        if (!from.Read(buffer.data(), buffer.size(), &count)) {
            return false;
        }
        // A successful read of zero bytes marks the end of the file. With full reads, 150000 bytes
        // arrive as 65536, 65536 and 18928, then 0. The result of Close is returned so that an
        // error on closing also counts as a failed copy.
        if (count == 0) {
            return to.Close();
        }
        if (!to.Write(buffer.data(), count)) {
            return false;
        }
    }
}

bool Exists(const CString& path) {
    return platform::GetFileAttributes(path.ToUtf8()) != platform::INVALID_FILE_ATTRIBUTES;
}

// The names of the regular files directly in a folder.
void FilesIn(CString folder, CStringArray& names) {
    CList<CObject*, CObject*> entries;
    CString ignored;
    // The service's error text is dropped: a folder that yields no entries gives no names, and its
    // category then succeeds with nothing to do.
    CFileCleanupService::GetInstance()->GetFileInfoInDir(folder, entries, ignored);
    while (!entries.IsEmpty()) {
        // The list holds plain pointers, so each entry is owned here once removed and is freed at
        // the end of the pass, also when it is skipped. The cast relies on the service adding only
        // CFileInfoItem objects.
        std::unique_ptr<CFileInfoItem> entry(static_cast<CFileInfoItem*>(entries.RemoveHead()));
        if ((entry->m_dwFileAttributes & platform::FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            entry->m_strFileName != _T(".") && entry->m_strFileName != _T("..")) {
            names.Add(entry->m_strFileName);
        }
    }
}

CString CategoryList(const CList<int, int>& categories) {
    CString text;
    for (POSITION position = categories.GetHeadPosition(); position != nullptr;) {
        CString number;
        // The separator goes in front of every number but the first, so 44 and 47 become "44, 47".
        number.Format(text.IsEmpty() ? _T("%d") : _T(", %d"), categories.GetNext(position));
        text += number;
    }
    return text;
}

} // namespace

CFileCleanupHandler* CFileCleanupHandler::GetInstance() {
    static CFileCleanupHandler instance;
    return &instance;
}

int CFileCleanupHandler::StartCopyFiles(CList<int, int>* categories, CString& error) {
    return Start(Kind::Copy, categories, error);
}

int CFileCleanupHandler::StartRemoveFiles(CList<int, int>* categories, CString& error) {
    return Start(Kind::Remove, categories, error);
}

int CFileCleanupHandler::Start(Kind kind, CList<int, int>* categories, CString& error) {
    int idle = 0;
    // Of two callers at the same moment only one changes 0 to 1. From here on, a start that fails
    // must set the mark back to 0.
    if (!ms_bBusy.compare_exchange_strong(idle, 1)) {
        error.Empty();
        return 0;
    }
    const CString failure = TOCGenUtil::LoadStringW(kind == Kind::Copy ? kCopyStartText : kRemoveStartText);
    try {
        // The worker outlives this call, so it needs a list of its own. Null categories give an
        // empty list: the start still returns 1 and the run ends at once.
        auto own = std::make_unique<CList<int, int>>();
        if (categories != nullptr) {
            for (POSITION position = categories->GetHeadPosition(); position != nullptr;) {
                own->AddTail(categories->GetNext(position));
            }
        }
        // A quick run can clear the busy mark before its thread object is stored below. The lock
        // makes a following start wait, so the two cannot write ms_pWorkerThread at the same time.
        const std::lock_guard lock(ms_workerLock);
        // The worker gets the plain pointer while the smart pointer still owns the list, so a
        // thread that was not created leaves the list to be freed here. The later release does not
        // touch the list, which a quick worker may already have deleted.
        CList<int, int>* list = own.get();
        platform::Thread worker(kind == Kind::Copy ? "CopyFilesThread" : "RemoveFilesThread",
                                [kind, list]() -> DWORD {
                                    RunGuarded(kind, list);
                                    return 0;
                                });
        if (!worker.IsValid()) {
            ms_bBusy.store(0);
            error = failure;
            return 0;
        }
        // The worker deletes the list at the end of its run.
        static_cast<void>(own.release());
        ms_pWorkerThread = worker;
        return 1;
    } catch (...) {
        ms_bBusy.store(0);
        error = failure;
        return 0;
    }
}

// The worker's outer layer: it takes over the list and keeps exceptions from leaving the thread.
void CFileCleanupHandler::RunGuarded(Kind kind, CList<int, int>* categories) {
    const std::unique_ptr<CList<int, int>> owned(categories);
    try {
        Run(kind, *owned);
    } catch (...) {
        CCoreInterface::LogExceptionFileGenerate(
            kind == Kind::Copy ? _T("CFileCleanupHandler::CopyFilesThread")
                               : _T("CFileCleanupHandler::RemoveFilesThread"),
            kind == Kind::Copy ? _T("CopyFilesThreadException") : _T("RemoveFilesThreadException"), 0, 0, 0);
        // Run did not reach its own ending, so the clean-up and the clearing of the busy mark are
        // done here. Its operation lock was already released when the exception left it.
        CFileCleanupService::Cleanup();
        ms_bBusy.store(0);
    }
}

void CFileCleanupHandler::Run(Kind kind, CList<int, int>& categories) {
    if (categories.IsEmpty()) {
        // An empty list leaves the status record and the audit trail untouched, but the mark must
        // still be cleared.
        ms_bBusy.store(0);
        return;
    }
    // Released only after the busy mark is cleared at the end. A new run that starts in between
    // waits here before it changes the shared run fields.
    const std::lock_guard lock(ms_csFileOperation);
    CFileCleanupService* service = CFileCleanupService::GetInstance();
    // Set before the first PublishProgress, which picks the copy or the removal counters by this
    // value.
    ms_kind.store(kind);
    // A failure text left from the run before would otherwise mark this one as failed.
    ms_strRunFailure.Empty();
    ms_strDestinationRoot = service->GetDiskRootDir();
    // The root ends with a separator; the relative parts begin with one.
    if (ms_strDestinationRoot.Right(1) == _T("\\")) {
        ms_strDestinationRoot = ms_strDestinationRoot.Left(ms_strDestinationRoot.GetLength() - 1);
    }
    ms_nTotalFiles.store(service->GetTotalNumberOfFilesToBeProcessed(&categories));
    ms_nProcessedFiles.store(0);
    PublishProgress();

    for (POSITION position = categories.GetHeadPosition(); position != nullptr;) {
        const int category = categories.GetNext(position);
        // The first category that fails ends the run; the later ones are not touched.
        if (!(kind == Kind::Copy ? CopyCategory(category) : RemoveCategory(category))) {
            break;
        }
    }

    CFileCleanupService::Cleanup();
    if (CTOCStatusStruct* status = Status()) {
        // Only failures that end a run are kept in this text. A blank file that could not be
        // created is not, so its message is cleared here.
        if (ms_strRunFailure.IsEmpty()) {
            status->SetCopyRemoveCompleted(COPY_REMOVE_IN_PROGRESS);
            status->SetCopyRemoveErrorMessage(CString());
        } else {
            status->SetCopyRemoveCompleted(COPY_REMOVE_FAILED);
            status->SetCopyRemoveErrorMessage(ms_strRunFailure);
        }
    }
    // A removal that failed part-way is audited too. The list names the categories requested, not
    // those completed.
    if (kind == Kind::Remove) {
        AuditRemoval(categories);
    }
    // Cleared last, so that once IsBusy turns false the run's result and its audit entry have been
    // handed over.
    ms_bBusy.store(0);
}

bool CFileCleanupHandler::CopyCategory(int category) {
    const CString source = CFileCleanupService::GetItemSource(category);
    const CString destination = ms_strDestinationRoot + DestinationOf(category);
    if (!IsFolderCategory(category)) {
        return CopyFileToDestination(source, destination, 1) != 0;
    }
    CStringArray names;
    // The names are collected before any copying: a file that appears later is left out, and one
    // that vanishes meanwhile counts as copied.
    FilesIn(source, names);
    for (INT_PTR n = 0; n < names.GetSize(); ++n) {
        // The name is appended without a separator, so the source of a folder category must end
        // with one.
        if (CopyFileToDestination(source + names[n], destination + names[n], 1) == 0) {
            return false;
        }
    }
    return true;
}

bool CFileCleanupHandler::RemoveCategory(int category) {
    const CString source = CFileCleanupService::GetItemSource(category);
    if (!IsFolderCategory(category)) {
        if (RemoveOneFile(source, 1, 1) == 0) {
            return false;
        }
        // The log goes on in an empty file of the same name.
        platform::File blank;
        // A file that was already missing counts as removed, so this step creates it as well.
        if (!blank.Open(source.ToUtf8(), platform::FileAccess::Write, platform::FileShare::Exclusive,
                        platform::FileCreation::CreateAlways) ||
            !blank.Close()) {
            // The old log is already gone, so this failure is only shown, and the category still
            // counts as done.
            ReportFailure(Formatted(kBlankFileText, source), false);
        }
        return true;
    }
    CStringArray names;
    FilesIn(source, names);
    for (INT_PTR n = 0; n < names.GetSize(); ++n) {
        if (RemoveOneFile(source + names[n], 1, 1) == 0) {
            return false;
        }
    }
    return true;
}

int CFileCleanupHandler::CopyFileToDestination(CString source, CString destination, int progress) {
    const bool counted = progress == 1;
    if (!Exists(source)) {
        if (counted) {
            CountOne();
        }
        return 1;
    }
    CFileCleanupService* service = CFileCleanupService::GetInstance();
    // Receives the full file path, not just the folder. It must come before the copy, because
    // opening the destination creates a file but not its folders.
    if (service->ConfirmDestDir(destination) == 0) {
        if (counted) {
            ReportFailure(Formatted(kDestinationPathText, destination), true);
        }
        return 0;
    }
    if (!CopyAsItStands(source, destination)) {
        if (counted) {
            ReportFailure(Formatted(kCopyFailedText, source), true);
        }
        return 0;
    }
    if (counted) {
        CountOne();
    }
    return 1;
}

int CFileCleanupHandler::RemoveOneFile(CString path, int report, int progress) {
    const bool counted = progress == 1;
    // One query serves both tests below: whether the file exists and whether it is read-only.
    const DWORD attributes = platform::GetFileAttributes(path.ToUtf8());
    if (attributes == platform::INVALID_FILE_ATTRIBUTES) {
        if (counted) {
            CountOne();
        }
        return 1;
    }
    if ((attributes & platform::FILE_ATTRIBUTE_READONLY) != 0) {
        if (counted) {
            ReportFailure(Formatted(kReadOnlyText, path), true);
        }
        return 0;
    }
    if (!platform::DeleteFile(path.ToUtf8())) {
        if (counted && report != 0) {
            ReportFailure(Formatted(kRemoveFailedText, path), true);
        }
        return 0;
    }
    if (counted) {
        CountOne();
    }
    return 1;
}

void CFileCleanupHandler::CountOne() {
    // Counted before publishing, so that the status record includes the file just finished.
    ms_nProcessedFiles.fetch_add(1);
    PublishProgress();
}

void CFileCleanupHandler::PublishProgress() {
    CTOCStatusStruct* status = Status();
    if (status == nullptr) {
        return;
    }
    if (ms_kind.load() == Kind::Copy) {
        status->SetNoOfFilesToCopy(ms_nTotalFiles.load());
        status->SetNoOfFilesCopied(ms_nProcessedFiles.load());
    } else {
        status->SetNoOfFilesToRemove(ms_nTotalFiles.load());
        status->SetNoOfFilesRemoved(ms_nProcessedFiles.load());
    }
    // Every progress update also clears the last failure message, which is why a passing failure
    // needs its own display time.
    status->SetCopyRemoveCompleted(COPY_REMOVE_IN_PROGRESS);
    status->SetCopyRemoveErrorMessage(CString());
}

void CFileCleanupHandler::ReportFailure(const CString& text, bool endsRun) {
    if (endsRun) {
        // Kept so that Run can publish it again at the end and AuditRemoval can add it to the
        // entry.
        ms_strRunFailure = text;
    }
    if (CTOCStatusStruct* status = Status()) {
        status->SetCopyRemoveCompleted(COPY_REMOVE_FAILED);
        status->SetCopyRemoveErrorMessage(text);
    }
    // A failure that does not end the run is shown for a second before the
    // progress takes its place again.
    if (!endsRun) {
        platform::Clock::Sleep(kFailureShowMs);
    }
}

void CFileCleanupHandler::AuditRemoval(const CList<int, int>& categories) {
    CString text;
    // Categories 44 and 47 give "Data files removed (categories 44, 47)"; a failure that ended the
    // run follows on a second line.
    text.Format(kRemovalAuditText, CategoryList(categories).GetString());
    if (!ms_strRunFailure.IsEmpty()) {
        text += _T("\n") + ms_strRunFailure;
    }
    CCoreInterface::AuditMaintenance(0, text);
}
