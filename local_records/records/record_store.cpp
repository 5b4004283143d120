/*
 * Moves whole records between memory and files through MFC-style archives, and lists or deletes
 * those files. Read and Replace share one pattern: open the file, let the record serialize itself,
 * close the archive and then the file. An exception on that path ends in file.Abort and a result
 * code, so it does not reach the caller.
 */
#include "local_records/records/record_store.h"

#include "local_records/records/methods_text_ids.h"
#include "local_records/settings/record_file_frame.h"
#include "platform/core/archive.h"
#include "platform/core/exceptions.h"
#include "platform/core/file.h"
#include "platform/os/directory.h"

namespace record_store {
namespace {

constexpr int kArchiveBufferSize = 4096;

} // namespace

int Read(const CString& path, UINT shareFlags, CObject& record, CString& error) {
    CFile file;
    CFileException cause;
    if (!file.Open(path, CFile::modeRead | shareFlags, &cause)) {
        if (cause.m_cause == CFileException::fileNotFound) {
            error = record_text::Load(record_text::kRecordNotFound);
            return record_result::kNotFound;
        }
        error = record_text::Load(record_text::kUnknownError);
        return record_result::kUnknownOpenError;
    }
    // The inner handler aborts the archive while it still exists; the outer one catches what its
    // constructor or its Abort throws. Both paths fall through to the file.Abort below.
    try {
        CArchive ar(&file, CArchive::load, kArchiveBufferSize);
        try {
            record.Serialize(ar);
            ar.Close();
            file.Close();
            return record_result::kSuccess;
        } catch (...) {
            ar.Abort();
        }
    } catch (...) {
        // Building or closing the archive failed: the file is unreadable all the same.
    }
    file.Abort();
    error = record_text::Load(record_text::kReadFailed);
    return record_result::kLoadFailed;
}

int Replace(const CString& path, bool updating, CObject& record, const std::function<void()>& prepare,
            CString& error) {
    CFile file;
    CFileException cause;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite, &cause)) {
        // Only an update reports the read-only text. When a new record is denied access, it gets
        // the general open failure, -21.
        if (updating && cause.m_cause == CFileException::accessDenied) {
            error = record_text::Load(methods_text::kReadOnly);
            return -20;
        }
        error = record_text::OpenFailure(true);
        return record_result::kOpenFailed;
    }
    try {
        // Running inside the try means that an exception from the callback also abandons the
        // replacement and returns -8. Changes the callback has already made elsewhere are not
        // undone here.
        prepare();
        CArchive ar(&file, CArchive::store, kArchiveBufferSize);
        try {
            record.Serialize(ar);
            // The archive closes first because it still buffers data for the file; an error while
            // that data is written or flushed then surfaces before the file itself is closed.
            ar.Close();
            file.Flush();
            // The new content takes the old one's place only here.
            file.Close();
            return record_result::kSuccess;
        } catch (...) {
            ar.Abort();
        }
    } catch (...) {
        // Flushing or closing failed: the replacement is abandoned below.
    }
    file.Abort();
    error = record_text::Load(record_text::kWriteFailed);
    return record_result::kStoreFailed;
}

int FindAllKeys(const CString& folder, LPCTSTR extension, const CString& kind, CArray<CString>& names,
                CString& error) {
    const CString pattern = folder + _T("*") + extension;
    const std::vector<platform::FindData> found = platform::FindFiles(pattern.ToUtf8());
    if (found.empty()) {
        error = record_text::Format(methods_text::kNoRecords, kind);
        return -13;
    }
    for (const platform::FindData& entry : found) {
        CString name(entry.name);
        name.Trim();
        // Trimming comes first so that the cut counts from the real end: "Blank.abc" has 9
        // characters, and Left(5) gives "Blank". An extension of another length would be cut
        // wrongly. The array is not emptied beforehand, so names already in it stay.
        names.Add(name.Left(name.GetLength() - 4));
    }
    return record_result::kSuccess;
}

int Remove(const CString& path, CString& error) {
    if (!platform::DeleteFile(path.ToUtf8())) {
        error = record_text::Load(record_text::kDeleteFailed);
        return record_result::kDeleteFailed;
    }
    return record_result::kSuccess;
}

} // namespace record_store
