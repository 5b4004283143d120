#pragma once

// Files and folders by device path with the Windows semantics the record
// services rely on. Every call sets the per-thread last error on failure
// (platform/os/win_error.h).
//
// Attributes: READONLY is kept by this layer in the owner-write bit of the
// host file (the processes run as root, which ignores permissions) and
// enforced by it: a read-only file cannot be opened for writing, replaced,
// moved over or deleted (ERROR_ACCESS_DENIED). Files report ARCHIVE, folders
// DIRECTORY, each with READONLY when set. HIDDEN, SYSTEM, ARCHIVE and NORMAL
// are accepted by SetFileAttributes but not kept.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/wintypes.h"

namespace platform {

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// The attributes of a file or folder (a trailing "\" is accepted), or
// INVALID_FILE_ATTRIBUTES when nothing is there.
DWORD GetFileAttributes(std::string_view path);

// Sets or clears READONLY as the attributes say.
bool SetFileAttributes(std::string_view path, DWORD attributes);

// Deletes a file: ERROR_ACCESS_DENIED for a read-only file or a folder,
// ERROR_SHARING_VIOLATION while it is open.
bool DeleteFile(std::string_view path);

// Renames a file or folder; fails with ERROR_ALREADY_EXISTS when the target
// exists (also when it differs only in letter case from another entry), and
// with ERROR_SHARING_VIOLATION while the source is open. Renaming an entry to
// another letter case of its own name is allowed.
bool MoveFile(std::string_view from, std::string_view to);

// Copies a file with its READONLY attribute. failIfExists: an existing target
// gives ERROR_FILE_EXISTS; otherwise it is replaced atomically (not when it is
// read-only: ERROR_ACCESS_DENIED).
bool CopyFile(std::string_view from, std::string_view to, bool failIfExists);

// Creates one folder (the folder above must exist: ERROR_PATH_NOT_FOUND);
// ERROR_ALREADY_EXISTS when something is there.
bool CreateDirectory(std::string_view path);

// Removes an empty folder; ERROR_DIR_NOT_EMPTY otherwise.
bool RemoveDirectory(std::string_view path);

// Space of the volume holding the path, in bytes; any pointer may be null.
bool GetDiskFreeSpaceEx(std::string_view path, std::uint64_t* freeBytesAvailable, std::uint64_t* totalBytes,
                        std::uint64_t* totalFreeBytes);

// One entry of a directory search.
struct FindData {
    std::string name; // as stored (letter case kept)
    std::uint64_t size = 0;
    DWORD attributes = 0;
    // Last write, in 100-nanosecond intervals since 1601-01-01 00:00 UTC.
    std::uint64_t lastWriteTime = 0;
};

// Searches a folder: the last component of the path is a pattern with "*"
// (any run) and "?" (one character), matched ignoring letter case; a pattern
// ending in ".*" also matches names without that dot ("*.*" matches
// "README"). Entries come sorted by name (byte order); "." and ".." and the
// temporaries of unfinished replacements are never listed. Nothing found:
// an empty list with ERROR_FILE_NOT_FOUND, or ERROR_PATH_NOT_FOUND when the
// folder is missing.
std::vector<FindData> FindFiles(std::string_view pattern);

// The pattern test of FindFiles.
bool MatchesPattern(std::string_view name, std::string_view pattern);

} // namespace platform
