/*
 * Classifies paths, creates and extends files and formats the time for the diagnostic logs. No
 * state is kept between calls: each write opens its own handle and closes it before returning, so
 * callers that need whole sequences kept together must hold their own lock.
 */
#include "analyzer_engine/state_machine/diagnostic_files.h"

#include "platform/os/clock.h"
#include "platform/os/directory.h"
#include "platform/os/file.h"

namespace diagnostic_files {

PathKind Inspect(std::string_view path) {
    const DWORD attributes = platform::GetFileAttributes(path);
    // Tested before the bit masks, because the failure value is not a set of attributes. Any
    // failed query counts as Missing.
    if (attributes == platform::INVALID_FILE_ATTRIBUTES) {
        return PathKind::Missing;
    }
    // Comes before the read-only test, so a folder that is also marked read-only is reported as
    // Folder.
    if ((attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return PathKind::Folder;
    }
    if ((attributes & platform::FILE_ATTRIBUTE_READONLY) != 0) {
        return PathKind::ReadOnlyFile;
    }
    return PathKind::File;
}

bool CreateEmpty(std::string_view path) {
    platform::File file;
    return file.Open(path, platform::FileAccess::Write, platform::FileShare::DenyNone,
                     platform::FileCreation::CreateAlways) &&
           file.Close();
}

bool Append(std::string_view path, std::string_view bytes, bool create) {
    platform::File file;
    if (!file.Open(path, platform::FileAccess::Write, platform::FileShare::DenyNone,
                   create ? platform::FileCreation::OpenAlways : platform::FileCreation::OpenExisting)) {
        return false;
    }
    const bool written = file.Seek(0, platform::SeekOrigin::End) && file.Write(bytes.data(), bytes.size());
    // The close stands first so that it also runs after a failed write.
    return file.CloseAfterAppend() && written;
}

CString ClockText() {
    const platform::SystemTime now = platform::Clock::GetLocalTime();
    CString text;
    text.Format(_T("%02d:%02d:%02d"), static_cast<int>(now.wHour), static_cast<int>(now.wMinute),
                static_cast<int>(now.wSecond));
    return text;
}

} // namespace diagnostic_files
