/*
 * Keeps the process-wide table of open files and makes the temporaries that replacements are
 * written to. The table works only within this process and under one mutex: an open is checked
 * against all entries for its path, added, and later removed by its token. Temporaries are guarded
 * across processes by flock: a writer holds the lock as long as its descriptor is open, so a sweep
 * can take any it manages to lock for a leftover.
 */
#include "platform/os/file_internal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>

#include "platform/os/host_path.h"
#include "platform/os/win_error.h"

namespace platform::file_internal {

namespace {

// One path may have several compatible opens at once; the token tells their entries apart.
struct OpenEntry {
    std::uint64_t token;
    OpenMode mode;
};

// Guards both g_openFiles and g_nextToken.
std::mutex g_tableMutex;
// Keyed by the host path folded to lower case, as the device's file system
// names one file in any letter case.
std::multimap<std::string, OpenEntry> g_openFiles;
std::uint64_t g_nextToken = 1;
std::atomic<std::uint64_t> g_temporaryCount{0};
std::mutex g_sweptMutex;
std::set<std::string> g_sweptFolders;

// Tries this many names before a replacement gives up.
constexpr int kTemporaryAttempts = 64;

// Checked both ways: each side's access must be allowed by the other's sharing. A new reader that
// shares only reading still conflicts with an existing writer, through the last term.
bool Conflicts(const OpenMode& existing, const OpenMode& wanted) {
    return (wanted.read && !existing.shareRead) || (wanted.write && !existing.shareWrite) ||
           (existing.read && !wanted.shareRead) || (existing.write && !wanted.shareWrite);
}

} // namespace

bool RegisterOpen(const std::string& hostPath, const OpenMode& mode, std::uint64_t& token) {
    const std::string key = HostPath::Fold(hostPath);
    // Held over both the check and the insertion, or two conflicting opens could each find the
    // table free.
    std::lock_guard lock(g_tableMutex);
    const auto [first, last] = g_openFiles.equal_range(key);
    for (auto it = first; it != last; ++it) {
        if (Conflicts(it->second.mode, mode)) {
            return false;
        }
    }
    token = g_nextToken++;
    g_openFiles.emplace(key, OpenEntry{token, mode});
    return true;
}

// Needs the host path that was registered, in any letter case; an unknown token changes nothing.
void UnregisterOpen(const std::string& hostPath, std::uint64_t token) {
    std::lock_guard lock(g_tableMutex);
    const auto [first, last] = g_openFiles.equal_range(HostPath::Fold(hostPath));
    for (auto it = first; it != last; ++it) {
        if (it->second.token == token) {
            g_openFiles.erase(it);
            return;
        }
    }
}

bool IsOpen(const std::string& hostPath) {
    std::lock_guard lock(g_tableMutex);
    return g_openFiles.count(HostPath::Fold(hostPath)) != 0;
}

// Only the folder must exist; whether the file itself does is left to the caller.
std::optional<std::string> ResolveInExistingFolder(std::string_view devicePath) {
    std::optional<std::string> host = HostPath::Resolve(devicePath);
    if (!host) {
        return std::nullopt;
    }
    struct stat info;
    if (::stat(ParentOf(*host).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    return host;
}

// "a/b.txt" gives "a", and a bare "b.txt" gives the current folder, ".".
std::string ParentOf(const std::string& hostPath) {
    const std::size_t slash = hostPath.rfind('/');
    return slash == std::string::npos ? std::string(".") : hostPath.substr(0, slash);
}

std::string LeafOf(const std::string& hostPath) {
    const std::size_t slash = hostPath.rfind('/');
    return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

bool SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    // close may change errno, and callers report the reason the sync failed.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
}

namespace {

// For "/d/a.txt", pid 12 and number 3 this gives "/d/.~a.txt.tmp.12.3". Staying in the target's
// folder lets rename replace the target in one step.
std::string TemporaryPath(const std::string& hostPath, std::uint64_t number) {
    return ParentOf(hostPath) + "/.~" + LeafOf(hostPath) + ".tmp." + std::to_string(::getpid()) + "." +
           std::to_string(number);
}

// True while the descriptor still names the file at path (no one removed or
// replaced it since it was opened).
bool StillNamed(int fd, const std::string& path) {
    // Device and inode together identify a file; lstat keeps a symbolic link at the path from
    // passing as its target.
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// Removes a temporary file that no writer holds locked.
void RemoveIfStale(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    // Does not wait: a held lock means a live writer. The name is checked again after locking,
    // since the path may by then belong to a newer file.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path)) {
        ::unlink(path.c_str());
    }
    ::close(fd);
}

void SweepOnce(const std::string& folder) {
    {
        std::lock_guard lock(g_sweptMutex);
        // The folder is marked before the sweep, so other threads go on without waiting and a
        // folder that cannot be listed is not tried again.
        if (!g_sweptFolders.insert(HostPath::Fold(folder)).second) {
            return;
        }
    }
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (HostPath::IsTemporaryName(entry->d_name)) {
            RemoveIfStale(folder + "/" + entry->d_name);
        }
    }
    ::closedir(dir);
}

} // namespace

// Only looks ahead and reserves nothing: with the count at 4 it names number 5, which another
// thread may take first.
std::string NextTemporaryPathFor(const std::string& hostPath) {
    return TemporaryPath(hostPath, g_temporaryCount + 1);
}

int CreateTemporaryFor(const std::string& hostPath, std::string& temporaryPath) {
    SweepOnce(ParentOf(hostPath));
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        // The atomic increment gives each thread its own number, and each attempt a fresh one,
        // even after a leftover was removed.
        temporaryPath = TemporaryPath(hostPath, ++g_temporaryCount);
        const int fd = ::open(temporaryPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kHostFileMode);
        if (fd < 0) {
            // Other errors, such as a full disk or a missing permission, would not be cured by
            // another name.
            if (errno != EEXIST) {
                return -1;
            }
            // A leftover of an earlier process that had the same pid.
            RemoveIfStale(temporaryPath);
            continue;
        }
        // A sweep of another process may have taken the new file for a
        // leftover between its creation and the lock: then try another name.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, temporaryPath)) {
            return fd;
        }
        ::close(fd);
    }
    // The calls in the loop may have left another errno, so running out of attempts is reported as
    // a name clash.
    errno = EEXIST;
    return -1;
}

// Goes on after short writes: if 6 of 10 bytes are taken, the next call starts at byte 6 with 4
// left. On failure, earlier bytes stay written.
bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace platform::file_internal
