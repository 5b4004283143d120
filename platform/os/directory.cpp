/*
 * Carries out file and folder operations, named by device paths, on the host's file system. The
 * path is resolved to a host path first, then rules that the host would not enforce, such as those
 * for read-only and open files, are checked, and only then does the system call change anything.
 * Copying goes through two File objects, so it follows their sharing and replacement rules. A
 * search hides the temporaries of unfinished writes, and removing a folder therefore clears the
 * abandoned ones itself.
 */
#include "platform/os/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/os/file.h"
#include "platform/os/file_internal.h"
#include "platform/os/host_path.h"
#include "platform/os/win_error.h"

namespace platform {

using namespace file_internal;

namespace {

constexpr std::size_t kCopyChunk = 64 * 1024;

DWORD AttributesOf(const struct stat& info) {
    DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (IsReadOnly(info)) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    return attributes;
}

// Resolves a path that must name something that exists; the last error tells
// a missing entry (ERROR_FILE_NOT_FOUND) from a missing folder on the way.
std::optional<std::string> ResolveExisting(std::string_view devicePath, struct stat& info) {
    std::optional<std::string> host = ResolveInExistingFolder(devicePath);
    if (!host) {
        return std::nullopt;
    }
    // Callers use info for type, mode and times without another stat, so it may be read only when
    // a path is returned. A link is followed, so info describes its target.
    if (::stat(host->c_str(), &info) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return std::nullopt;
    }
    return host;
}

// The last component of a device path as given (letter case kept).
std::string_view DeviceLeaf(std::string_view devicePath) {
    // Trailing separators go first, so "\Data\Logs\" gives "Logs" and not an empty name. The
    // result is a view into the argument and must not outlive it.
    while (!devicePath.empty() && devicePath.back() == '\\') {
        devicePath.remove_suffix(1);
    }
    const std::size_t slash = devicePath.rfind('\\');
    return slash == std::string_view::npos ? devicePath : devicePath.substr(slash + 1);
}

// True for a leftover temporary whose writing process has gone.
bool IsStaleTemporary(const std::string& name) {
    if (!HostPath::IsTemporaryName(name)) {
        return false;
    }
    const std::size_t marker = name.rfind(".tmp.");
    // The process number starts 5 characters after the marker, the length of ".tmp.": a name
    // ending in ".tmp.123" gives 123.
    const long pid = std::strtol(name.c_str() + marker + 5, nullptr, 10);
    // Signal 0 only tests whether the process exists. ESRCH alone proves that it has gone, since
    // EPERM means it runs under another user. Zero and negative numbers are ruled out because kill
    // would take them for process groups.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes the leftovers of killed writers so that a folder that looks empty
// to a search can be removed.
void RemoveStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (IsStaleTemporary(entry->d_name)) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

// Matches greedily and remembers only the last "*". On a mismatch that star takes one more
// character and matching resumes behind it. For "abcb" against "*b", the star first takes "a", the
// "b" matches too early, and the star grows to "abc" before the final "b" fits.
bool WildcardMatch(std::string_view name, std::string_view pattern) {
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starAt = std::string_view::npos;
    std::size_t resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    // With the name used up, stars left over stand for an empty run; anything else left in the
    // pattern means no match.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

std::uint64_t FileTimeOf(const struct timespec& time) {
    // Seconds from 1601-01-01 to 1970-01-01.
    constexpr std::int64_t kEpochDifference = 11644473600LL;
    // Moves the start of the count to 1601 and converts to 100-nanosecond units: 1970-01-01 00:00
    // gives 116444736000000000. A time before 1601 would be negative and becomes 0, as the result
    // is unsigned.
    const std::int64_t intervals = (static_cast<std::int64_t>(time.tv_sec) + kEpochDifference) * 10000000LL +
                                   static_cast<std::int64_t>(time.tv_nsec) / 100;
    return intervals < 0 ? 0 : static_cast<std::uint64_t>(intervals);
}

bool CopyContent(File& source, File& target) {
    std::string buffer(kCopyChunk, '\0');
    for (;;) {
        std::size_t count = 0;
        if (!source.Read(buffer.data(), buffer.size(), &count)) {
            return false;
        }
        // A successful read of no bytes is the end of the source. On a false return the target may
        // hold part of the content, so the caller must abort it.
        if (count == 0) {
            return true;
        }
        if (!target.Write(buffer.data(), count)) {
            return false;
        }
    }
}

} // namespace

DWORD GetFileAttributes(std::string_view path) {
    struct stat info;
    return ResolveExisting(path, info) ? AttributesOf(info) : INVALID_FILE_ATTRIBUTES;
}

bool SetFileAttributes(std::string_view path, DWORD attributes) {
    struct stat info;
    const std::optional<std::string> host = ResolveExisting(path, info);
    if (!host) {
        return false;
    }
    const mode_t writeBits = S_IWUSR | S_IWGRP | S_IWOTH;
    // Setting READONLY removes all three write bits, while clearing it gives back only the
    // owner's: 0664 becomes 0444 and then 0644.
    const mode_t mode =
        (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? (info.st_mode & ~writeBits) : (info.st_mode | S_IWUSR);
    // The mask drops the file type bits that st_mode carries beside the permissions.
    if (::chmod(host->c_str(), mode & 07777) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    return true;
}

bool DeleteFile(std::string_view path) {
    struct stat info;
    const std::optional<std::string> host = ResolveExisting(path, info);
    if (!host) {
        return false;
    }
    // These tests must come before unlink, which looks at the folder's permissions and would
    // remove a read-only or open file.
    if (S_ISDIR(info.st_mode) || IsReadOnly(info)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (IsOpen(*host)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
    }
    if (::unlink(host->c_str()) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    return true;
}

bool MoveFile(std::string_view from, std::string_view to) {
    struct stat source;
    const std::optional<std::string> hostFrom = ResolveExisting(from, source);
    if (!hostFrom) {
        return false;
    }
    const std::optional<std::string> resolvedTo = ResolveInExistingFolder(to);
    if (!resolvedTo) {
        return false;
    }
    // The new entry keeps the case given, also for a rename that only changes
    // the letter case of the name.
    const std::string hostTo = ParentOf(*resolvedTo) + "/" + std::string(DeviceLeaf(to));
    struct stat target;
    const bool targetExists = ::stat(resolvedTo->c_str(), &target) == 0;
    // For a rename that changes only letter case, the target resolves to the source itself. Device
    // and inode together recognise this, so it is not refused as an existing target.
    const bool sameEntry = targetExists && target.st_dev == source.st_dev && target.st_ino == source.st_ino;
    if (targetExists && !sameEntry) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return false;
    }
    if (IsOpen(*hostFrom)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
    }
    // RENAME_NOREPLACE covers a target that appears after the stat above: the call fails instead
    // of overwriting it. The same entry needs plain rename, since the flag would refuse a rename
    // to the identical name.
    const int result =
        sameEntry ? ::rename(hostFrom->c_str(), hostTo.c_str())
                  : ::renameat2(AT_FDCWD, hostFrom->c_str(), AT_FDCWD, hostTo.c_str(), RENAME_NOREPLACE);
    if (result != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    SyncFolder(ParentOf(hostTo));
    // A move between folders changes the entries of both, so the source's folder is synced too.
    if (ParentOf(hostTo) != ParentOf(*hostFrom)) {
        SyncFolder(ParentOf(*hostFrom));
    }
    return true;
}

bool CopyFile(std::string_view from, std::string_view to, bool failIfExists) {
    struct stat info;
    if (!ResolveExisting(from, info)) {
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    File source;
    File target;
    // The source is opened first, so a source that cannot be read leaves the target untouched.
    if (!source.Open(from, FileAccess::Read, FileShare::DenyWrite, FileCreation::OpenExisting) ||
        !target.Open(to, FileAccess::Write, FileShare::Exclusive,
                     failIfExists ? FileCreation::CreateNew : FileCreation::CreateAlways)) {
        return false;
    }
    if (!CopyContent(source, target)) {
        target.Abort();
        return false;
    }
    const std::string targetHost = target.HostPathName();
    // A failing Close fails the copy. Times and mode are set only afterwards, as further writing
    // would move the modification time again.
    if (!target.Close()) {
        return false;
    }
    // The copy takes the source's last write time and read-only attribute.
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    ::utimensat(AT_FDCWD, targetHost.c_str(), times, 0);
    if (IsReadOnly(info)) {
        ::chmod(targetHost.c_str(), info.st_mode & 07777 & ~static_cast<mode_t>(0222));
    }
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool CreateDirectory(std::string_view path) {
    const std::optional<std::string> host = ResolveInExistingFolder(path);
    if (!host) {
        return false;
    }
    if (::mkdir(host->c_str(), 0777) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    SyncFolder(ParentOf(*host));
    return true;
}

bool RemoveDirectory(std::string_view path) {
    struct stat info;
    const std::optional<std::string> host = ResolveExisting(path, info);
    if (!host) {
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return false;
    }
    if (::rmdir(host->c_str()) == 0) {
        return true;
    }
    // Only a folder that is not empty is worth cleaning. The temporaries of running writers stay,
    // so the second rmdir can fail as well, and errno below then belongs to that last attempt.
    if (errno == ENOTEMPTY) {
        RemoveStaleTemporaries(*host);
        if (::rmdir(host->c_str()) == 0) {
            return true;
        }
    }
    SetLastErrorFromErrno();
    return false;
}

bool GetDiskFreeSpaceEx(std::string_view path, std::uint64_t* freeBytesAvailable, std::uint64_t* totalBytes,
                        std::uint64_t* totalFreeBytes) {
    struct stat info;
    const std::optional<std::string> host = ResolveExisting(path, info);
    if (!host) {
        return false;
    }
    struct statvfs volume;
    if (::statvfs(host->c_str(), &volume) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    // The block counts of statvfs are in units of f_frsize, not f_bsize. f_bavail leaves out the
    // blocks reserved for privileged users, which f_bfree includes.
    const std::uint64_t unit = volume.f_frsize;
    if (freeBytesAvailable != nullptr) {
        *freeBytesAvailable = volume.f_bavail * unit;
    }
    if (totalBytes != nullptr) {
        *totalBytes = volume.f_blocks * unit;
    }
    if (totalFreeBytes != nullptr) {
        *totalFreeBytes = volume.f_bfree * unit;
    }
    return true;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
    // Folding both sides lets WildcardMatch compare plain bytes.
    const std::string foldedName = HostPath::Fold(name);
    const std::string foldedPattern = HostPath::Fold(pattern);
    if (WildcardMatch(foldedName, foldedPattern)) {
        return true;
    }
    // "X.*" also stands for "X" without an extension, as on Windows.
    const std::string_view view = foldedPattern;
    // For "log.*" and the name "LOG", the first test fails for want of a dot; without its last two
    // characters the pattern is "log" and matches.
    return view.size() >= 2 && view.substr(view.size() - 2) == ".*" &&
           WildcardMatch(foldedName, view.substr(0, view.size() - 2));
}

std::vector<FindData> FindFiles(std::string_view pattern) {
    std::vector<FindData> found;
    // "\Data\*.txt" splits into the folder "\Data" and the pattern "*.txt". With "\*.txt", or no
    // separator at all, the folder is empty and the root is searched.
    const std::size_t slash = pattern.rfind('\\');
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : pattern.substr(0, slash);
    const std::string_view namePattern =
        slash == std::string_view::npos ? pattern : pattern.substr(slash + 1);
    const std::optional<std::string> host =
        HostPath::Resolve(folder.empty() ? std::string_view("\\") : folder);
    if (!host) {
        return found;
    }
    DIR* dir = ::opendir(host->c_str());
    if (dir == nullptr) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return found;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || HostPath::IsTemporaryName(name) ||
            !MatchesPattern(name, namePattern)) {
            continue;
        }
        struct stat info;
        if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0) {
            continue; // gone meanwhile, or a dangling link
        }
        FindData data;
        data.name = name;
        data.size = S_ISDIR(info.st_mode) ? 0 : static_cast<std::uint64_t>(info.st_size);
        data.attributes = AttributesOf(info);
        data.lastWriteTime = FileTimeOf(info.st_mtim);
        found.push_back(std::move(data));
    }
    ::closedir(dir);
    // readdir gives entries in no particular order, so sorting makes the result repeatable.
    std::sort(found.begin(), found.end(),
              [](const FindData& a, const FindData& b) { return a.name < b.name; });
    SetLastError(found.empty() ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS);
    return found;
}

} // namespace platform
