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
    m_fd = ::open(path.c_str(), flags, static_cast<mode_t>(mode));
    return m_fd >= 0;
}

std::ptrdiff_t HostFile::Read(void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, size);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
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
    return ::close(std::exchange(m_fd, -1)) == 0;
}

bool SyncHostFolder(const std::string& folder) {
    return file_internal::SyncFolder(folder);
}

} // namespace platform
