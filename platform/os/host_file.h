#pragma once

// A file named by a host path, for the tools that work beside the device's
// root (an update medium, the installed programs, their journal): what their
// copies need of the host, an open that refuses a symbolic link as the last
// component, a new file's permissions, a flush to the disk and a flush of a
// folder's entries, and the whole-file calls of their keys, manifests and
// journal. The device's own files go through File (file.h).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class HostOpen {
    Read,           // an existing file
    CreateTruncate, // for writing: created with the permissions given, or emptied
    Append,         // for writing at the end: created with the permissions given
};

class HostFile {
public:
    HostFile() = default;
    ~HostFile(); // closes
    HostFile(HostFile&& other) noexcept;
    HostFile& operator=(HostFile&& other) noexcept;
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;

    // False (errno set) when the file cannot be opened; with noFollow also
    // when the last component is a symbolic link. An open HostFile is closed
    // first.
    bool Open(const std::string& path, HostOpen how, unsigned mode = 0644, bool noFollow = false);
    bool IsOpen() const { return m_fd >= 0; }

    // Reads up to size bytes: their count, 0 at the end, -1 on a failure.
    std::ptrdiff_t Read(void* buffer, std::size_t size);
    // Reads from the position to the end into text: false on a failure, and
    // (errno EFBIG) when more than limit bytes are left.
    bool ReadRest(std::string& text, std::size_t limit = static_cast<std::size_t>(-1));
    // Writes every byte; false on a failure.
    bool WriteAll(const void* data, std::size_t size);

    // Whether the open file is a plain one, and its size.
    bool IsPlainFile(std::uint64_t* size = nullptr) const;
    // Sets the permissions (the creation mask leaves out some of a new file's).
    bool SetMode(unsigned mode);
    // Flushes the written bytes to the disk.
    bool Sync();
    // Closes; false when the system reports that a write failed. Closing a
    // closed HostFile returns true.
    bool Close();

private:
    int m_fd = -1;
};

// Flushes a host folder's entries to the disk (after a rename or a new entry).
bool SyncHostFolder(const std::string& folder);

// Writes a whole host file, created or emptied, which ends with the
// permissions given whatever it had: they are set before the text goes in.
bool WriteHostFile(const std::string& path, std::string_view text, unsigned mode = 0644);

// What a host path names, or nothing (errno set); with noFollow a symbolic
// link as the last component is described itself, not its target.
struct HostEntry {
    bool plainFile = false;
    unsigned mode = 0; // the permissions
};
std::optional<HostEntry> HostEntryOf(const std::string& path, bool noFollow = false);

// Sets a host file's permissions.
bool SetHostFileMode(const std::string& path, unsigned mode);

// Removes a host file (not a folder); true also when nothing was there.
bool RemoveHostFile(const std::string& path);

// When a host file was made, in nanoseconds since 1970 (its last change
// where the file system keeps no creation time), or nothing when it is missing.
std::optional<std::int64_t> HostCreationTime(const std::string& path);

} // namespace platform
