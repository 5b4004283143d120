#pragma once

// Copies of data files to the storage card and their removal from the flash
// store, by category (44 to 52), one run at a time on a worker thread that
// reports its progress and failures through the status record. The single
// file steps also serve the NDIR log rotation, without progress.
#include <atomic>
#include <mutex>

#include "platform/core/collections.h"
#include "platform/core/cstring.h"
#include "platform/os/thread.h"

class CFileCleanupHandler {
public:
    static constexpr int kFirstCategory = 44;
    static constexpr int kLastCategory = 52;

    static CFileCleanupHandler* GetInstance();

    // Start a run over a copy of the categories: 1 started; 0 refused, with
    // an empty text while a run is under way (the busy mark is tested and
    // set in one step) or with the failure's text when the start failed.
    int StartCopyFiles(CList<int, int>* categories, CString& error);
    int StartRemoveFiles(CList<int, int>* categories, CString& error);
    // A run is under way.
    static bool IsBusy() { return ms_bBusy.load() != 0; }

    // Copies one file, creating the destination's folders; a missing source
    // counts as copied. Non-zero on success. With progress 1 the copy is
    // counted and a failure reported.
    static int CopyFileToDestination(CString source, CString destination, int progress);
    // Deletes one file (a missing file counts as deleted); a read-only file
    // is refused. Non-zero on success. With progress 1 the deletion is
    // counted and a failure reported (a failed deletion only with report 1).
    static int RemoveOneFile(CString path, int report, int progress);

    CFileCleanupHandler(const CFileCleanupHandler&) = delete;
    CFileCleanupHandler& operator=(const CFileCleanupHandler&) = delete;

private:
    enum class Kind { Copy, Remove };

    CFileCleanupHandler() = default;
    ~CFileCleanupHandler() = default;

    int Start(Kind kind, CList<int, int>* categories, CString& error);
    static void RunGuarded(Kind kind, CList<int, int>* categories);
    static void Run(Kind kind, CList<int, int>& categories);
    static bool CopyCategory(int category);
    static bool RemoveCategory(int category);
    static void CountOne();
    static void PublishProgress();
    // Reports a failure; a failure that ends the run stays on show after it.
    static void ReportFailure(const CString& text, bool endsRun);
    static void AuditRemoval(const CList<int, int>& categories);

    static inline std::atomic<int> ms_bBusy{0};
    static inline std::atomic<int> ms_nTotalFiles{0};
    static inline std::atomic<int> ms_nProcessedFiles{0};
    static inline std::atomic<Kind> ms_kind{Kind::Copy};
    // The failure that ended the current run; empty while it goes well.
    static inline CString ms_strRunFailure;
    static inline CString ms_strDestinationRoot;
    static inline std::mutex ms_csFileOperation;
    static inline std::mutex ms_workerLock;
    static inline platform::Thread ms_pWorkerThread;
};
