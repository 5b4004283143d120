#pragma once

// An open file with the Windows semantics that the record services rely on:
// access, creation disposition and sharing modes (enforced between the opens
// of this process), the read-only attribute, and Win32 error numbers in the
// per-thread last error (platform/os/win_error.h).
//
// Replacement is atomic: an open that creates or truncates a file
// (CreateNew, CreateAlways, TruncateExisting) writes into a temporary file in
// the same folder; Close() flushes it to the disk and renames it over the
// target, then flushes the folder. Until then the old file stays untouched;
// Abort(), a failed Close() or the destructor without Close() remove the
// temporary and leave the old content. Other opens (OpenExisting, OpenAlways)
// read and write the file in place.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/os/wintypes.h"

namespace platform {

enum class FileAccess { Read, Write, ReadWrite };

// What other opens of the same file may do while this one is open.
enum class FileShare {
    Exclusive, // nothing
    DenyWrite, // read only
    DenyRead,  // write only
    DenyNone,  // read and write
};

// Win32 creation dispositions (the values are the Win32 ones).
enum class FileCreation {
    CreateNew = 1,        // fails with ERROR_FILE_EXISTS when the file exists
    CreateAlways = 2,     // creates or replaces
    OpenExisting = 3,     // fails with ERROR_FILE_NOT_FOUND when missing
    OpenAlways = 4,       // opens, creating an empty file when missing
    TruncateExisting = 5, // replaces an existing file; needs write access
};

enum class SeekOrigin { Begin, Current, End };

class File {
public:
    File();
    ~File(); // without Close(), a replacement is abandoned (see above)
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens a device path. False with the last error set on failure:
    // ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND (a folder on the way is
    // missing), ERROR_FILE_EXISTS (CreateNew), ERROR_SHARING_VIOLATION,
    // ERROR_ACCESS_DENIED (a read-only file opened for writing or replaced, a
    // folder), ERROR_INVALID_NAME (a refused path). A File already open is
    // closed first.
    bool Open(std::string_view devicePath, FileAccess access, FileShare share, FileCreation creation);

    bool IsOpen() const;

    // Reads up to size bytes at the position; *bytesRead is 0 at the end.
    bool Read(void* buffer, std::size_t size, std::size_t* bytesRead);

    // Writes all bytes at the position (ERROR_DISK_FULL when space runs out).
    bool Write(const void* data, std::size_t size);

    // Moves the position; a position before the start is ERROR_NEGATIVE_SEEK.
    bool Seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* newPosition = nullptr);

    // Current position and length; false when not open.
    bool GetPosition(std::uint64_t& position) const;
    bool GetLength(std::uint64_t& length) const;

    // Cuts or extends the file to the length (the position stays).
    bool SetLength(std::uint64_t length);

    // Flushes the data to the disk (a replacement is not committed by it).
    bool Flush();

    // Closes; commits a replacement. False (last error set) when the commit
    // fails: the old file is kept, or, when only the flush of the folder after
    // the rename failed, the new content is in place but not known to be
    // safe on the disk. A CreateNew whose file another process created since
    // the open fails with ERROR_FILE_EXISTS and leaves that file. Closing a
    // closed File is a no-op returning true.
    bool Close();

    // Closes without committing a replacement.
    void Abort();

    // Closes a log that was only appended to without forcing the new bytes
    // to the disk first: the system writes them in its own time, and a
    // process that dies loses none of them. A replacement is committed as
    // Close() does.
    bool CloseAfterAppend();

    // The device path given to Open() and the host path it resolved to.
    const std::string& DevicePath() const;
    const std::string& HostPathName() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace platform
