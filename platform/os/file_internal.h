#pragma once

// Shared by file.cpp and directory.cpp: the table of open files that enforces
// the sharing modes within this process, and small host-file helpers.
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::file_internal {

struct OpenMode {
    bool read = false;
    bool write = false;
    bool shareRead = false;
    bool shareWrite = false;
};

// Registers an open of the host path; false when an open already registered
// for it conflicts (a sharing violation). The token identifies the entry.
bool RegisterOpen(const std::string& hostPath, const OpenMode& mode, std::uint64_t& token);
void UnregisterOpen(const std::string& hostPath, std::uint64_t token);

// True while any open of the host path is registered.
bool IsOpen(const std::string& hostPath);

// Resolves a device path and checks that the folder holding it exists;
// nothing (last error: the refusal or ERROR_PATH_NOT_FOUND) otherwise.
std::optional<std::string> ResolveInExistingFolder(std::string_view devicePath);

std::string ParentOf(const std::string& hostPath);
std::string LeafOf(const std::string& hostPath);

// Flushes a folder's entries to the disk (after a rename or a new entry).
bool SyncFolder(const std::string& folder);

// The read-only attribute lives in the owner-write bit.
inline bool IsReadOnly(const struct stat& info) {
    return (info.st_mode & S_IWUSR) == 0;
}

// Creates the temporary file that replaces hostPath, named
// ".~<leaf>.tmp.<pid>.<n>" beside it, and returns its descriptor (-1 with
// errno set on failure). The file stays locked until its descriptor closes,
// which tells a live writer's temporary from a leftover of a killed one. The
// first time this process writes in a folder, the leftovers there are
// removed; a name that a leftover still holds is removed and another tried.
int CreateTemporaryFor(const std::string& hostPath, std::string& temporaryPath);

// The name the next temporary for hostPath gets in this process.
std::string NextTemporaryPathFor(const std::string& hostPath);

// Writes all bytes (restarting after interruptions); false with errno set.
bool WriteAll(int fd, const void* data, std::size_t size);

} // namespace platform::file_internal
