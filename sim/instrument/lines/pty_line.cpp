/*
 * Runs a serial line over a pseudo-terminal with one reading thread. Start prepares the pair and
 * launches ReadLoop, which passes input to OnReceived and calls OnIdle when a wait ends without
 * any; subclasses answer from there with Pause, InputWaiting and Write. Stop raises m_stop and
 * must wake two kinds of wait: the condition variable for pauses and holds, the pipe for polls.
 */
#include "sim/instrument/lines/pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>

#include "platform/os/clock.h"
#include "platform/serial/port_map.h"
#include "platform/serial/pty_pair.h"
#include "sim/instrument/lines/host_wait.h"

namespace sim {

namespace {

constexpr DWORD kWriteGiveUpMs = 1000;

} // namespace

PtyLine::PtyLine(std::string portName) : m_portName(std::move(portName)) {}

PtyLine::~PtyLine() {
    Stop();
    // The pipe is closed only after Stop has joined the reader, which polls it.
    for (int fd : m_wake) {
        if (fd >= 0)
            ::close(fd);
    }
}

int PtyLine::Start(std::string& error) {
    try {
        m_pty = std::make_unique<platform::PtyPair>();
    } catch (const std::exception& e) {
        error = m_portName + ": " + e.what();
        return -1;
    }
    // The master must not block: ReadLoop reads it while holding m_stopMutex, and Write relies on
    // EAGAIN to notice a full line and time its wait.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0 ||
        ::fcntl(m_pty->MasterFd(), F_SETFL, ::fcntl(m_pty->MasterFd(), F_GETFL) | O_NONBLOCK) != 0) {
        error = m_portName + ": cannot prepare the line";
        return -1;
    }
    const LONG mapped = platform::SetSerialPortMapping(m_portName, m_pty->SlavePath());
    if (mapped != 0) {
        error = m_portName + ": cannot enter the port mapping (error " + std::to_string(mapped) + ")";
        return -1;
    }
    m_mapped = true;
    m_reader = std::thread([this] { ReadLoop(); });
    return 0;
}

void PtyLine::Stop() {
    {
        // The flag is atomic, yet it is set under the mutex so that a waiter between its test and
        // its sleep cannot miss the notification.
        std::lock_guard lock(m_stopMutex);
        m_stop = true;
    }
    m_stopped.notify_all();
    if (m_wake[1] >= 0) {
        // This byte is never read back, so the pipe stays readable and later polls on it return at
        // once too.
        const char byte = 0;
        [[maybe_unused]] const ssize_t ignored = ::write(m_wake[1], &byte, 1);
    }
    if (m_reader.joinable())
        m_reader.join();
    if (m_mapped) {
        platform::RemoveSerialPortMapping(m_portName);
        m_mapped = false;
    }
}

std::string PtyLine::SlavePath() const {
    return m_pty ? m_pty->SlavePath() : std::string();
}

bool PtyLine::Write(std::span<const std::uint8_t> bytes) {
    if (!m_pty)
        return false;
    std::lock_guard lock(m_writeMutex);
    // Taken once: the limit covers the whole call and does not start again when part of the bytes
    // goes through.
    const DWORD start = platform::Clock::GetTickCount();
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_pty->MasterFd(), bytes.data(), bytes.size());
        if (written > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // The system has not read what came before: wait for room.
        const DWORD waited = platform::Clock::GetTickCount() - start;
        // Tested before the subtraction below, which would otherwise wrap; after 400 ms, 600 ms
        // are left to wait.
        if (waited >= kWriteGiveUpMs || m_stop)
            return false;
        pollfd entries[2] = {{m_pty->MasterFd(), POLLOUT, 0}, {m_wake[0], POLLIN, 0}};
        ::poll(entries, 2, PollTimeout(kWriteGiveUpMs - waited));
    }
    return true;
}

void PtyLine::HoldReading(bool hold) {
    {
        std::lock_guard lock(m_stopMutex);
        m_held = hold;
    }
    m_stopped.notify_all();
}

void PtyLine::SetSlowReading(std::size_t bytes, DWORD ms) {
    m_chunk = bytes;
    m_pauseMs = ms;
}

bool PtyLine::Pause(DWORD ms) {
    if (ms == 0)
        return !m_stop; // no wait: the reply is not held back by a timer's wake-up
    return PauseUntil(platform::Clock::HostDeadline(ms));
}

bool PtyLine::Pause(std::chrono::microseconds platformTime) {
    if (platformTime.count() <= 0)
        return !m_stop;
    // The scale is platform time per host time: 10000 us at scale 4 become 2500 us on the host.
    const std::chrono::duration<double, std::micro> host(static_cast<double>(platformTime.count()) /
                                                         platform::Clock::Scale());
    return PauseUntil(platform::Clock::HostDeadline(0) +
                      std::chrono::duration_cast<std::chrono::steady_clock::duration>(host));
}

bool PtyLine::PauseUntil(std::chrono::steady_clock::time_point hostDeadline) {
    std::unique_lock lock(m_stopMutex);
    // The wait yields true when m_stop ended it, so the negation reports a full pause as true.
    return !m_stopped.wait_until(lock, hostDeadline, [this] { return m_stop.load(); });
}

bool PtyLine::InputWaiting() const {
    pollfd entry{m_pty->MasterFd(), POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN);
}

// PollTimeout caps even this at a host minute, so OnIdle can come before the time asked for; an
// override has to check `now` itself.
DWORD PtyLine::IdleWaitMs(DWORD) {
    return INFINITE;
}

void PtyLine::OnIdle(DWORD) {}

void PtyLine::ReadLoop() {
    std::uint8_t buffer[4096];
    while (!m_stop) {
        {
            std::unique_lock lock(m_stopMutex);
            m_stopped.wait(lock, [this] { return m_stop || !m_held; });
        }
        pollfd entries[2] = {{m_pty->MasterFd(), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        const int ready = ::poll(entries, 2, PollTimeout(IdleWaitMs(platform::Clock::GetTickCount())));
        if (m_stop)
            break;
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0 || !(entries[0].revents & POLLIN)) {
            if (entries[0].revents & (POLLHUP | POLLERR))
                platform::Clock::Sleep(10); // no busy loop while the line is down
            OnIdle(platform::Clock::GetTickCount());
            continue;
        }
        ssize_t count = 0;
        {
            // Read under the lock, so that nothing is read once HoldReading
            // has returned (the descriptor does not block).
            std::lock_guard lock(m_stopMutex);
            // A hold set while the thread sat in poll is noticed here; the loop then goes back to
            // wait for the release.
            if (m_held)
                continue;
            // Copied once, as SetSlowReading may change it between the tests. 0 or more than 4096
            // reads up to 4096 bytes, 100 reads up to 100.
            const std::size_t chunk = m_chunk;
            const std::size_t want = chunk == 0 || chunk > sizeof buffer ? sizeof buffer : chunk;
            count = ::read(m_pty->MasterFd(), buffer, want);
        }
        if (count > 0) {
            // The handler runs with m_stopMutex released, because Pause locks it again.
            try {
                OnReceived({buffer, static_cast<std::size_t>(count)}, platform::Clock::GetTickCount());
            } catch (const std::exception& e) {
                // A model that fails must not end the line.
                std::fprintf(stderr, "%s: %s\n", m_portName.c_str(), e.what());
            }
            if (const DWORD pause = m_pauseMs; pause > 0)
                Pause(pause);
        } else if (count < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        }
    }
}

} // namespace sim
