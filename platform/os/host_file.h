#pragma once

// A file named by a host path, for the tools that work beside the device's
// root (an update medium, the installed programs, their journal): what their
// copies need of the host, an open that refuses a symbolic link as the last
// component, a new file's permissions, a flush to the disk and a flush of a
// folder's entries. The device's own files go through File (file.h).
#include <cstddef>
#include <cstdint>
#include <string>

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

} // namespace platform
