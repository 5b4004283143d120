/*
 * Loads and stores one record through an archive, in two forms that differ in their result codes,
 * error texts and timing trace. Both run the record's Serialize behind a guard that turns an
 * exception into a plain false, and on failure both abort the archive and then the file. A lock,
 * where one is given, is taken before the file is opened and released when the scope ends. The
 * first form turns exceptions from the file steps around Serialize into -31, while the second
 * folds them into its read or write failure.
 */
#include "local_records/settings/record_file_frame.h"

#include "platform/core/archive.h"
#include "platform/core/exceptions.h"
#include "platform/core/file.h"
#include "platform/os/clock.h"
#include "platform/os/win_error.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"

#include <optional>

namespace record_text {

CString Load(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

// One argument is passed, so the entry may hold a single string placeholder at most.
CString Format(UINT id, const CString& argument) {
    CString text;
    // The format is our own table's text, never outside input.
    text.Format(Load(id).GetString(), argument);
    return text;
}

CString OpenFailure(bool storing) {
    CString text;
    text.Format(Load(kUnableToOpen).GetString(), storing ? Load(kCreate) : Load(kOpen),
                storing ? Load(kWriting) : CString(_T("Reading")));
    return text;
}

} // namespace record_text

namespace record_file {
namespace {

constexpr int kArchiveBufferSize = 4096;
constexpr UINT kStoreFlags = CFile::modeCreate | CFile::modeWrite;
constexpr UINT kLoadFlags = CFile::modeRead;

// Holds the service's lock, if it has one, for a scope.
class OptionalLock {
public:
    explicit OptionalLock(CCriticalSection* lock) {
        // A null lock leaves the optional empty and the scope runs unlocked; otherwise the lock is
        // taken here and released with this object.
        if (lock != nullptr) {
            m_lock.emplace(lock, TRUE);
        }
    }

private:
    std::optional<CSingleLock> m_lock;
};

// The open step: 0, or -15 (the file is not there) / -21 (any other cause)
// with the open-failure text.
int OpenStep(CFile& file, const CString& path, bool storing, CString& error) {
    CFileException cause;
    BOOL opened = FALSE;
    try {
        opened = file.Open(path, storing ? kStoreFlags : kLoadFlags, &cause);
    } catch (...) {
        // A throw from Open may leave no cause behind; setting a generic one makes the result -21
        // and never -15.
        cause.m_cause = CFileException::genericException;
    }
    if (opened) {
        return record_result::kSuccess;
    }
    error = record_text::OpenFailure(storing);
    return cause.m_cause == CFileException::fileNotFound ? record_result::kNotFound
                                                         : record_result::kOpenFailed;
}

// Runs the record's Serialize; false when it threw. Archive and file
// exceptions and any other are the record's failure here.
bool SerializeGuarded(CObject& record, CArchive& ar) {
    try {
        record.Serialize(ar);
        // True means only that Serialize did not throw: bytes of a store may still sit in the
        // archive's buffer until it is closed, so callers must treat Close as a step that can
        // fail.
        return true;
    } catch (...) {
        return false;
    }
}

// Leaves a file being replaced as it was, and drops what the archive buffered.
void Abandon(CArchive& ar, CFile& file) {
    // The archive goes first, so that its destructor has nothing left to flush into a file that is
    // already aborted.
    ar.Abort();
    file.Abort();
}

bool TimingTraceOn() {
    return CTOCQ750IniConfig::GetInstance()->FileRWTime;
}

void TraceElapsed(LPCTSTR format, const CString& path, DWORD startTick) {
    if (!TimingTraceOn()) {
        return;
    }
    CString trace;
    // The unsigned difference stays right across one wrap of the tick counter: a start of
    // 0xFFFFFFF0 and an end of 0x10 give 32. The format must take the path first and the number
    // second.
    trace.Format(format, path, static_cast<int>(platform::Clock::GetTickCount() - startTick));
    TOCGenUtil::WriteToDebugFile(trace);
}

// Runs one procedure of the first form and turns an exception outside the
// record's Serialize into -31 with its text.
template <class Procedure> int GuardFirstForm(const CString& path, CString& error, Procedure procedure) {
    try {
        // Results the procedure returns pass through unchanged; a throw, for example from closing
        // the archive, ends in -31.
        return procedure();
    } catch (const CException&) {
        error.Format(_T("%s file is corrupted"), path);
    } catch (...) {
        error.Format(_T("Exception occurred (%d)"), static_cast<int>(platform::GetLastError()));
    }
    return record_result::kException;
}

} // namespace

int Store(const CString& path, CCriticalSection* lock, CObject& record, CString& error) {
    OptionalLock held(lock);
    // Taken after the lock, so the traced time leaves out the wait for it.
    const DWORD startTick = platform::Clock::GetTickCount();
    return GuardFirstForm(path, error, [&] {
        CFile file;
        const int opened = OpenStep(file, path, true, error);
        if (opened != record_result::kSuccess) {
            return opened;
        }
        int result = record_result::kSuccess;
        CArchive ar(&file, CArchive::store, kArchiveBufferSize);
        if (SerializeGuarded(record, ar)) {
            // The order matters: closing the archive moves its last buffered bytes into the file,
            // which can then be flushed and closed.
            ar.Close();
            file.Flush();
            file.Close();
        } else {
            Abandon(ar, file);
            error = record_text::Load(record_text::kWriteFailed);
            result = record_result::kSerializeFailed;
        }
        // Reached after a failed Serialize too, but not after a failed open.
        TraceElapsed(_T("Elapse time to update '%s' is %d milli seconds.\n"), path, startTick);
        return result;
    });
}

int Load(const CString& path, CCriticalSection* lock, CObject& record, CString& error) {
    OptionalLock held(lock);
    const DWORD startTick = platform::Clock::GetTickCount();
    return GuardFirstForm(path, error, [&] {
        {
            CFile probe;
            CString scratch;
            // The probe's text goes to scratch, so a failure here returns -15 or -21 with the
            // caller's error left as it was. Only a failure of the second open fills it in.
            const int found = OpenStep(probe, path, false, scratch);
            if (found != record_result::kSuccess) {
                return found;
            }
            probe.Close();
        }
        CFile file;
        const int opened = OpenStep(file, path, false, error);
        if (opened != record_result::kSuccess) {
            return opened;
        }
        int result = record_result::kSuccess;
        CArchive ar(&file, CArchive::load, kArchiveBufferSize);
        if (SerializeGuarded(record, ar)) {
            ar.Close();
            file.Close();
        } else {
            Abandon(ar, file);
            error = record_text::Load(record_text::kReadFailed);
            // The record may be partly filled by now, so a caller must not use its content after
            // -12.
            result = record_result::kSerializeFailed;
        }
        TraceElapsed(_T("Elapse time to load '%s' is %d milli seconds.\n"), path, startTick);
        return result;
    });
}

int CheckExists(const CString& path, CCriticalSection& lock) {
    CSingleLock held(&lock, TRUE);
    CFile file;
    CFileException cause;
    if (file.Open(path, kLoadFlags, &cause)) {
        // Abort closes the file without throwing, and there is nothing to save after a mere check.
        file.Abort();
        return 0;
    }
    // Other causes count as existing, so that the caller's own open reports them as an open
    // failure and not as a missing record.
    return cause.m_cause == CFileException::fileNotFound ? -1 : 0;
}

namespace {

// Reads an opened file into the record: 0, or -17 with its text.
int ReadChecked(CFile& file, CObject& record, CString& error) {
    try {
        // The archive lives inside the try block, so it is already destroyed when the handler
        // aborts the file.
        CArchive ar(&file, CArchive::load, kArchiveBufferSize);
        if (SerializeGuarded(record, ar)) {
            ar.Close();
            file.Close();
            return record_result::kSuccess;
        }
        Abandon(ar, file);
    } catch (...) {
        file.Abort();
    }
    error = record_text::Load(record_text::kReadFailed);
    return record_result::kLoadFailed;
}

CString RecordNotFound() {
    return record_text::Load(record_text::kRecordNotFound);
}

} // namespace

int LoadChecked(const CString& path, CCriticalSection& lock, CheckLock holding, CObject& record,
                CString& error) {
    // With Whole, this thread holds the lock already when CheckExists and the read below take it
    // again; a critical section allows such nesting by its owner.
    std::optional<CSingleLock> whole;
    if (holding == CheckLock::Whole) {
        whole.emplace(&lock, TRUE);
    }
    if (CheckExists(path, lock) != 0) {
        error = RecordNotFound();
        return record_result::kNotFound;
    }
    CSingleLock held(&lock, TRUE);
    CFile file;
    // With Separate, another thread can take the lock between the check and this open. A file
    // deleted in that gap gives -21 here, not -15.
    if (!file.Open(path, kLoadFlags)) {
        error = record_text::OpenFailure(false);
        return record_result::kOpenFailed;
    }
    return ReadChecked(file, record, error);
}

int StoreChecked(const CString& path, CCriticalSection* lock, CObject& record, CString& error) {
    OptionalLock held(lock);
    CFile file;
    if (!file.Open(path, kStoreFlags)) {
        error = record_text::OpenFailure(true);
        return record_result::kOpenFailed;
    }
    try {
        CArchive ar(&file, CArchive::store, kArchiveBufferSize);
        if (SerializeGuarded(record, ar)) {
            ar.Close();
            file.Flush();
            file.Close();
            return record_result::kSuccess;
        }
        Abandon(ar, file);
    } catch (...) {
        // Flushing or closing failed: the replacement is abandoned, the old file stays.
        file.Abort();
    }
    // A failed Serialize and a failed flush or close both end here, with the same -8.
    error = record_text::Load(record_text::kWriteFailed);
    return record_result::kStoreFailed;
}

int LoadList(const CString& path, CCriticalSection& lock, CObject& record, CString& error) {
    CSingleLock held(&lock, TRUE);
    CFile file;
    CFileException cause;
    // A single open under one lock serves as both check and read, so the file cannot vanish
    // between the two; the cause then separates -15 from -30.
    if (file.Open(path, kLoadFlags, &cause)) {
        return ReadChecked(file, record, error);
    }
    if (cause.m_cause == CFileException::fileNotFound) {
        error = RecordNotFound();
        return record_result::kNotFound;
    }
    error = record_text::Load(record_text::kUnknownError);
    return record_result::kUnknownOpenError;
}

} // namespace record_file
