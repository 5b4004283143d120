/*
 * Watches one process through a process file descriptor and rebuilds the own command line from
 * /proc. Open() obtains the descriptor, Wait() polls it until it turns readable, and Close() gives
 * it up. One handle owns a descriptor, so a move empties its source. Failures are told through
 * SetLastError() with an invalid handle or false.
 */
#include "platform/os/process_handle.h"

#include "platform/os/clock.h"
#include "platform/os/win_error.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <utility>

namespace platform {

ProcessHandle::~ProcessHandle() {
    Close();
}

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_id(std::exchange(other.m_id, 0)) {}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
    // Without this test a self-move would close the descriptor it is to keep.
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

ProcessHandle ProcessHandle::Open(ProcessId id) {
    ProcessHandle handle;
    if (id <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return handle;
    }
    // A process file descriptor: readable once the process has ended.
    const long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(id), 0);
    if (fd < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return handle;
    }
    handle.m_fd = static_cast<int>(fd);
    handle.m_id = id;
    return handle;
}

bool ProcessHandle::Wait(DWORD timeoutMs) const {
    if (!IsValid()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const auto deadline = Clock::HostDeadline(timeoutMs);
    // A limited wait polls for at most 60000 ms a round, so 150000 ms left take 60000, 60000 and
    // 30000. The poll comes before the deadline test, so a timeout of 0 still notices an ended
    // process.
    for (;;) {
        int waitMs = -1;
        if (timeoutMs != INFINITE) {
            // Rounded up, since 0.4 ms cut to 0 would spin until the deadline. A negative value
            // would make poll() wait without limit.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            waitMs = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 60000));
        }
        pollfd ended{m_fd, POLLIN, 0};
        const int ready = ::poll(&ended, 1, waitMs);
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            SetLastErrorFromErrno();
            return false;
        }
        if (ready == 0 && timeoutMs != INFINITE && std::chrono::steady_clock::now() >= deadline) {
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
    }
}

void ProcessHandle::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = -1;
    m_id = 0;
}

std::string CurrentCommandLine() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string line;
    // The arguments are each ended by a zero; the first is the program.
    std::size_t start = all.find('\0');
    // With prog, a and b the zeros stand at 4, 6 and 8 of 9 bytes: the loop adds "a", then " b",
    // and stops at 8.
    for (bool first = true; start != std::string::npos && start + 1 < all.size(); first = false) {
        const std::size_t end = all.find('\0', start + 1);
        line += (first ? "" : " ") + all.substr(start + 1, end - start - 1);
        start = end;
    }
    return line;
}

} // namespace platform
