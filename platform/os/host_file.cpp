/*
 * Owns one POSIX descriptor and adds helpers that work on a path alone. Open stores the
 * descriptor, the reads, writes and flushes act on it, and Close gives it up; -1 marks that none
 * is held. A move hands the descriptor over, so two objects never close the same one.
 */
#include "platform/os/host_file.h"

#include "platform/os/file_internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

HostFile::~HostFile() {
    Close();
}

HostFile::HostFile(HostFile&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

HostFile& HostFile::operator=(HostFile&& other) noexcept {
    // Without this test a self-move would close the descriptor and lose the open file.
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

bool HostFile::Open(const std::string& path, HostOpen how, unsigned mode, bool noFollow) {
    Close();
    int flags = O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0);
    switch (how) {
    case HostOpen::Read:
        flags |= O_RDONLY;
        break;
    case HostOpen::CreateTruncate:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case HostOpen::Append:
        flags |= O_WRONLY | O_CREAT | O_APPEND;
        break;
    }
    // The kernel uses the mode only when this call creates the file, and takes the creation mask's
    // bits out of it.
    m_fd = ::open(path.c_str(), flags, static_cast<mode_t>(mode));
    return m_fd >= 0;
}

std::ptrdiff_t HostFile::Read(void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, size);
        // A signal that arrives before any byte was read is no failure, so the read is tried
        // again.
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

bool HostFile::ReadRest(std::string& text, std::size_t limit) {
    text.clear();
    char buffer[64 * 1024];
    for (;;) {
        const std::ptrdiff_t got = Read(buffer, sizeof buffer);
        if (got <= 0) {
            return got == 0;
        }
        // The text never exceeds the limit, so the subtraction cannot wrap. With a limit of
        // 100000, a first chunk of 65536 leaves 34464; a second of 40000 is refused and the text
        // keeps its 65536 bytes.
        if (static_cast<std::size_t>(got) > limit - text.size()) {
            errno = EFBIG;
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

bool HostFile::WriteAll(const void* data, std::size_t size) {
    return file_internal::WriteAll(m_fd, data, size);
}

bool HostFile::IsPlainFile(std::uint64_t* size) const {
    struct stat info {};
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    if (size != nullptr) {
        *size = static_cast<std::uint64_t>(info.st_size);
    }
    return true;
}

bool HostFile::SetMode(unsigned mode) {
    return ::fchmod(m_fd, static_cast<mode_t>(mode)) == 0;
}

bool HostFile::Sync() {
    return ::fsync(m_fd) == 0;
}

bool HostFile::Close() {
    if (m_fd < 0) {
        return true;
    }
    // The field is emptied before the result is known: Linux frees the descriptor even when close
    // fails, and a second close could hit a file another thread has just opened.
    return ::close(std::exchange(m_fd, -1)) == 0;
}

bool SyncHostFolder(const std::string& folder) {
    return file_internal::SyncFolder(folder);
}

bool WriteHostFile(const std::string& path, std::string_view text, unsigned mode) {
    HostFile file;
    const bool ok = file.Open(path, HostOpen::CreateTruncate, mode) && file.SetMode(mode) &&
                    file.WriteAll(text.data(), text.size());
    // Close stands first so that it runs after a failed step too.
    return file.Close() && ok;
}

std::optional<HostEntry> HostEntryOf(const std::string& path, bool noFollow) {
    struct stat info {};
    if ((noFollow ? ::lstat(path.c_str(), &info) : ::stat(path.c_str(), &info)) != 0) {
        return std::nullopt;
    }
    return HostEntry{S_ISREG(info.st_mode), static_cast<unsigned>(info.st_mode & 07777)};
}

bool SetHostFileMode(const std::string& path, unsigned mode) {
    return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

bool RemoveHostFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

std::optional<std::int64_t> HostCreationTime(const std::string& path) {
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0) {
        return std::nullopt;
    }
    // The mask tells which times the file system really supplied.
    const statx_timestamp& stamp = (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime : info.stx_mtime;
    return static_cast<std::int64_t>(stamp.tv_sec) * 1000000000 + stamp.tv_nsec;
}

} // namespace platform
