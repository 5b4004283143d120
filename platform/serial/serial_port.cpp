/*
 * Carries out Win32-style serial calls on one non-blocking terminal descriptor, reporting failure
 * as false plus the thread's last error. ReadFile fills a read-ahead buffer from the host and
 * serves callers out of it, so WaitForInput, ClearCommError and PurgeComm have to count those
 * bytes as input too. Transfers try the host first and sleep in ppoll only when it has nothing to
 * give or no room, until a LineTimeout ends. m_outputSeenEmpty notes that the output queue was
 * empty at the last look and nothing was written since, which saves host calls. Line errors are
 * found by comparing driver counters with those of the previous look.
 */
#include "platform/serial/serial_port.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <linux/serial.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

#include "platform/os/clock.h"
#include "platform/os/line_timeout.h"
#include "platform/os/win_error.h"
#include "platform/serial/serial_line.h"

namespace platform {

namespace {

using HostClock = std::chrono::steady_clock;

// A wait for DSR re-reads the modem lines this often (platform milliseconds).
constexpr DWORD kDsrPollMs = 10;

// The most input one host read takes ahead of the caller (a terminal's line
// buffer holds 4 KiB).
constexpr std::size_t kReadAheadBytes = 4096;

// The constant false lets a caller write "condition || Fail(error)" as its whole result.
bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

bool FailFromErrno() {
    SetLastErrorFromErrno();
    return false;
}

// A driver without the lines or counters asked for refuses the request: a
// pseudo-terminal's refuses the modem and line-error ioctls.
bool Unsupported(int errnoValue) {
    return errnoValue == ENOTTY || errnoValue == EINVAL;
}

// Sets or clears modem output lines; a device without them accepts it.
bool ChangeModemLines(int fd, unsigned long request, int bits) {
    // TIOCMBIS and TIOCMBIC touch only the lines named in bits and leave the others as they are.
    if (::ioctl(fd, request, &bits) == 0 || Unsupported(errno)) {
        return true;
    }
    return FailFromErrno();
}

// The total limit of a transfer (multiplier x count + constant); INFINITE
// for none.
DWORD TotalLimit(DWORD multiplier, DWORD constant, DWORD count) {
    // Computed in 64 bits, since the product can exceed a DWORD. A multiplier of 2, a constant of
    // 50 and 100 bytes give 250 ms.
    const std::uint64_t total = std::uint64_t{multiplier} * count + constant;
    // A total of zero means no limit, not an immediate end; totals too large for a DWORD are
    // capped at INFINITE.
    return total == 0 ? INFINITE : static_cast<DWORD>(std::min<std::uint64_t>(total, INFINITE));
}

// Waits until the host instant `until` (time_point::max(): no limit) for
// events on fd; `ready` (if given) tells whether any came, a hang-up or error
// included. Returns false only when the wait itself failed.
bool WaitFor(int fd, short events, HostClock::time_point until, bool* ready = nullptr) {
    pollfd entry{fd, events, 0};
    timespec limit{};
    timespec* limitPtr = nullptr;
    if (until != HostClock::time_point::max()) {
        // An instant already past counts as nothing left, so ppoll never gets a negative time.
        const auto left = std::max(until - HostClock::now(), HostClock::duration{});
        // The extra nanosecond makes the wait end after the instant rather than just short of it.
        // With 1.5 s left the limit is 1 s and 500000001 ns.
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count() + 1;
        limit.tv_sec = static_cast<time_t>(ns / 1000000000);
        limit.tv_nsec = static_cast<long>(ns % 1000000000);
        limitPtr = &limit;
    }
    const int result = ::ppoll(&entry, 1, limitPtr, nullptr);
    // An interrupted wait counts as one that found nothing: ready becomes false, and the callers'
    // loops work out the time left and wait again.
    if (result < 0 && errno != EINTR) {
        return FailFromErrno();
    }
    if (ready != nullptr) {
        *ready = result > 0 && entry.revents != 0;
    }
    return true;
}

} // namespace

SerialPort::SerialPort() = default;

SerialPort::~SerialPort() {
    // Calling Close on a port that is not open would overwrite the thread's last error.
    if (IsOpen()) {
        Close();
    }
}

bool SerialPort::Open(std::string_view portName, DWORD desiredAccess, DWORD /*shareMode*/) {
    // The old port is given up before the new request is checked, so a failed Open leaves the
    // object closed.
    if (IsOpen()) {
        Close();
    }
    const bool readable = (desiredAccess & GENERIC_READ) != 0;
    const bool writable = (desiredAccess & GENERIC_WRITE) != 0;
    if (!readable && !writable) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    std::string hostPath;
    // Whatever goes wrong with the lookup, the caller sees a port that does not exist.
    if (QuerySerialPortMapping(portName, hostPath) != static_cast<LONG>(ERROR_SUCCESS) || hostPath.empty()) {
        return Fail(ERROR_FILE_NOT_FOUND);
    }
    const int mode = readable && writable ? O_RDWR : (readable ? O_RDONLY : O_WRONLY);
    // O_NONBLOCK keeps open from waiting for a carrier and makes read and write return EAGAIN, on
    // which the time-outs here depend. O_NOCTTY keeps the line from becoming the process's
    // controlling terminal.
    const int fd = ::open(hostPath.c_str(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return FailFromErrno();
    }
    // The error is passed in as a value, so it is fixed before close can change errno.
    auto refuse = [fd](DWORD error) {
        ::close(fd);
        return Fail(error);
    };
    if (!::isatty(fd)) {
        return refuse(ERROR_NOT_SUPPORTED);
    }
    // Ports are exclusive between opens, in this process or any other.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // The lock belongs to this one open of the device, so a second Open conflicts even within
        // the same process, and closing the descriptor releases it. A PtyPair holds its device
        // side open without taking the lock, so it does not get in the way.
        return refuse(errno == EWOULDBLOCK ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
    }
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) {
        return refuse(ErrorFromErrno(errno));
    }
    // The object takes the descriptor over only now; each refusal above has closed it and left
    // m_fd alone.
    m_fd = fd;
    m_readable = readable;
    m_writable = writable;
    m_timeouts = COMMTIMEOUTS{};
    m_keepsLineErrorCounts = true;
    // Takes the starting counts, so errors from before the open do not show up in the first
    // ClearCommError.
    ReadLineErrorCounts(m_errorCounts);
    m_readAhead.resize(kReadAheadBytes);
    DropReadAhead();
    // Output may be left over from an earlier user of the line, so the queue counts as unknown
    // until it is looked at.
    m_outputSeenEmpty = false;
    // Keeps the rate and framing found on the line but makes it raw and turns flow control off;
    // this also fills m_dcb for GetCommState.
    if (!ApplyBlock(BlockOfTermios(settings))) {
        const DWORD error = GetLastError();
        ::close(m_fd);
        m_fd = -1;
        return Fail(error);
    }
    return true;
}

bool SerialPort::Close() {
    if (!RequireOpen()) {
        return false;
    }
    // Windows drops DTR and RTS when a port closes.
    const bool lines = ChangeModemLines(m_fd, TIOCMBIC, TIOCM_DTR | TIOCM_RTS);
    // A failure to drop the lines is kept for later, because the descriptor has to be closed in
    // either case.
    const DWORD error = lines ? ERROR_SUCCESS : GetLastError();
    // m_fd is cleared before the result is known: Linux releases the descriptor even when close
    // reports an error, and a second close could hit a number already reused.
    const int closed = ::close(std::exchange(m_fd, -1));
    if (closed != 0) {
        return FailFromErrno();
    }
    return lines || Fail(error);
}

bool SerialPort::RequireOpen() const {
    return IsOpen() || Fail(ERROR_INVALID_HANDLE);
}

bool SerialPort::GetCommState(DCB& dcb) const {
    if (!RequireOpen()) {
        return false;
    }
    dcb = m_dcb;
    // m_dcb is a copy of what the caller of SetCommState passed, whose length field was not
    // checked.
    dcb.DCBlength = sizeof(DCB);
    return true;
}

bool SerialPort::SetCommState(const DCB& dcb) {
    if (!RequireOpen()) {
        return false;
    }
    // ApplyBlock relies on this check: an unknown rate would give it a null table entry, and a bad
    // byte size an index out of range.
    const DWORD error = ValidateBlock(dcb);
    if (error != ERROR_SUCCESS) {
        return Fail(error);
    }
    return ApplyBlock(dcb);
}

bool SerialPort::ApplyBlock(const DCB& dcb) {
    termios settings{};
    // Starts from the current settings, so fields the block says nothing about keep their values,
    // and the copy below can undo the change.
    if (::tcgetattr(m_fd, &settings) != 0) {
        return FailFromErrno();
    }
    const termios previous = settings;
    ApplyBlockToTermios(dcb, settings);
    if (::tcsetattr(m_fd, TCSANOW, &settings) != 0) {
        return FailFromErrno();
    }
    // The lines are sorted into two masks because the host sets and clears them by separate
    // requests. DTR enabled with RTS disabled gives raise = TIOCM_DTR and lower = TIOCM_RTS.
    int raise = 0;
    int lower = 0;
    (dcb.fDtrControl == DTR_CONTROL_DISABLE ? lower : raise) |= TIOCM_DTR;
    // Under RTS/CTS handshake the driver drives RTS itself.
    if (dcb.fRtsControl != RTS_CONTROL_HANDSHAKE) {
        (dcb.fRtsControl == RTS_CONTROL_DISABLE ? lower : raise) |= TIOCM_RTS;
    }
    // When a line cannot be changed, the terminal settings go back to the previous ones and m_dcb
    // keeps the old block.
    if ((raise != 0 && !ChangeModemLines(m_fd, TIOCMBIS, raise)) ||
        (lower != 0 && !ChangeModemLines(m_fd, TIOCMBIC, lower))) {
        const DWORD failure = GetLastError();
        ::tcsetattr(m_fd, TCSANOW, &previous);
        return Fail(failure);
    }
    m_dcb = dcb;
    return true;
}

bool SerialPort::GetCommTimeouts(COMMTIMEOUTS& timeouts) const {
    if (!RequireOpen()) {
        return false;
    }
    timeouts = m_timeouts;
    return true;
}

bool SerialPort::SetCommTimeouts(const COMMTIMEOUTS& timeouts) {
    if (!RequireOpen()) {
        return false;
    }
    // Transfers work out their limits on entry, so new values count from the next ReadFile or
    // WriteFile.
    m_timeouts = timeouts;
    return true;
}

bool SerialPort::SetupComm(DWORD /*inQueue*/, DWORD /*outQueue*/) {
    // The requested queue sizes are ignored; the driver's queues and the fixed read-ahead buffer
    // serve instead.
    return RequireOpen();
}

bool SerialPort::PurgeComm(DWORD flags) {
    if (!RequireOpen()) {
        return false;
    }
    if ((flags & ~(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) != 0) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // A queue with nothing in it has nothing to discard: an output queue seen
    // empty since the last write, an input queue that holds nothing now.
    int held = 0;
    // If the driver cannot tell how much it holds, the queue counts as filled and is flushed.
    // Bytes read ahead count even when the driver's queue is empty.
    const bool input = (flags & PURGE_RXCLEAR) != 0 &&
                       (m_readAheadEnd > m_readAheadFirst || ::ioctl(m_fd, TIOCINQ, &held) != 0 || held > 0);
    const bool output = (flags & PURGE_TXCLEAR) != 0 && !m_outputSeenEmpty;
    // The two abort flags select no queue, so a call with only those succeeds here without
    // touching the line.
    if (!input && !output) {
        return true;
    }
    if (input) {
        DropReadAhead();
    }
    const int queue = input && output ? TCIOFLUSH : (input ? TCIFLUSH : TCOFLUSH);
    if (::tcflush(m_fd, queue) != 0) {
        return FailFromErrno();
    }
    // Flushing the output leaves it empty; a flush of input alone leaves the note as it was.
    m_outputSeenEmpty = m_outputSeenEmpty || output;
    return true;
}

void SerialPort::ReadLineErrorCounts(LineErrorCounts& counts) {
    counts = {};
    // Zeros at every look compare equal, so ClearCommError finds no line errors on a driver
    // without counters.
    if (!m_keepsLineErrorCounts) {
        return;
    }
    serial_icounter_struct icount{};
    if (::ioctl(m_fd, TIOCGICOUNT, &icount) == 0) {
        counts = {icount.frame, icount.overrun, icount.parity, icount.brk, icount.buf_overrun};
    } else {
        // A driver that keeps none is not asked again.
        m_keepsLineErrorCounts = !Unsupported(errno);
    }
}

bool SerialPort::ClearCommError(DWORD* errors, COMSTAT* stat) {
    if (!RequireOpen()) {
        return false;
    }
    if (stat != nullptr) {
        int inQueue = 0;
        int outQueue = 0;
        // While the output is known to be empty the second request is skipped; outQueue stays 0
        // and the note stays true.
        if (::ioctl(m_fd, TIOCINQ, &inQueue) != 0 ||
            (!m_outputSeenEmpty && ::ioctl(m_fd, TIOCOUTQ, &outQueue) != 0)) {
            return FailFromErrno();
        }
        m_outputSeenEmpty = outQueue == 0;
        // 10 bytes in the driver and 6 read ahead are reported as 16, since the caller can still
        // read them all.
        stat->cbInQue = static_cast<DWORD>(std::max(inQueue, 0) + (m_readAheadEnd - m_readAheadFirst));
        stat->cbOutQue = static_cast<DWORD>(std::max(outQueue, 0));
    }
    LineErrorCounts now;
    ReadLineErrorCounts(now);
    const LineErrorCounts& before = m_errorCounts;
    DWORD found = 0;
    // Tested for difference, not growth, so a counter that wraps still shows. Several errors of
    // one kind between two calls set one bit.
    found |= now.frame != before.frame ? CE_FRAME : 0;
    found |= now.overrun != before.overrun ? CE_OVERRUN : 0;
    found |= now.parity != before.parity ? CE_RXPARITY : 0;
    found |= now.brk != before.brk ? CE_BREAK : 0;
    found |= now.bufferOverrun != before.bufferOverrun ? CE_RXOVER : 0;
    // The starting point moves even when errors is null, so such a call discards the errors found.
    m_errorCounts = now;
    if (errors != nullptr) {
        *errors = found;
    }
    return true;
}

bool SerialPort::ReadFile(void* buffer, DWORD toRead, DWORD* read) {
    if (!RequireOpen()) {
        return false;
    }
    if (read == nullptr || (buffer == nullptr && toRead != 0)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    *read = 0;
    if (!m_readable) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    const COMMTIMEOUTS& t = m_timeouts;
    // Two special combinations: atOnce returns what is there without waiting, and untilFirst waits
    // up to the constant for a first byte, then returns as soon as nothing more is at hand.
    const bool atOnce = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
                        t.ReadTotalTimeoutConstant == 0;
    const bool untilFirst = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
                            t.ReadTotalTimeoutConstant != 0 && t.ReadTotalTimeoutConstant != MAXDWORD;
    const LineTimeout total(
        untilFirst ? t.ReadTotalTimeoutConstant
                   : TotalLimit(t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant, toRead));
    // An interval of 0 means that no gap timer is ever started.
    const DWORD interval = (atOnce || untilFirst) ? 0 : t.ReadIntervalTimeout;
    // The gap allowed after the last byte, once one has come.
    std::optional<LineTimeout> gap;
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (*read < toRead) {
        // Bytes left from an earlier host read go out before anything newer, which keeps the
        // stream in order.
        const DWORD taken = TakeReadAhead(bytes + *read, toRead - *read);
        if (taken > 0) {
            *read += taken;
            // The gap timer starts with the first bytes and again with each later batch, so a
            // silent line is bounded by the total limit alone.
            if (interval != 0) {
                gap.emplace(interval);
            }
            continue;
        }
        // Reached only with the read-ahead buffer empty, so nothing is overwritten. A caller
        // asking for 1 byte may cause 100 to be fetched; the other 99 wait for later calls.
        const ssize_t got = ::read(m_fd, m_readAhead.data(), m_readAhead.size());
        if (got > 0) {
            m_readAheadFirst = 0;
            m_readAheadEnd = static_cast<std::size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 does not set errno, so it is tested first. Bytes already delivered stay
        // counted in *read although the call fails.
        if (got == 0 || errno == EIO) {
            return Fail(ERROR_READ_FAULT); // the device hung up
        }
        if (errno != EAGAIN) {
            return FailFromErrno();
        }
        if (atOnce || (untilFirst && *read > 0)) {
            break;
        }
        HostClock::time_point until;
        HostClock::time_point gapEnd;
        // Running out of time is a success with a short count: *read tells how many of the bytes
        // came.
        if (!total.Next(until) || (gap && !gap->Next(gapEnd))) {
            break;
        }
        // Sleeps until the earlier of the two ends. Whether input came is not asked, since the
        // next pass tries the read anyway.
        if (!WaitFor(m_fd, POLLIN, gap ? std::min(until, gapEnd) : until)) {
            return false;
        }
    }
    return true;
}

bool SerialPort::WaitForInput(DWORD timeoutMs) {
    return WaitForInput(LineTimeout(timeoutMs));
}

bool SerialPort::WaitForInput(const LineTimeout& limit) {
    if (!RequireOpen()) {
        return false;
    }
    if (!m_readable) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    // Bytes read ahead have left the driver, so ppoll would not see them and the wait could time
    // out with input at hand.
    if (m_readAheadEnd > m_readAheadFirst) {
        return true;
    }
    // A wait cut short by a signal goes on for what is left of it.
    for (HostClock::time_point until; limit.Next(until);) {
        bool ready = false;
        if (!WaitFor(m_fd, POLLIN, until, &ready)) {
            return false;
        }
        // A hang-up also ends the wait with success; the ReadFile that follows reports it.
        if (ready) {
            return true;
        }
    }
    return Fail(ERROR_TIMEOUT);
}

DWORD SerialPort::TakeReadAhead(unsigned char* bytes, DWORD count) {
    // Takes what is there and no more: asked for 10 with 4 held, it copies 4. It returns 0 only
    // for an empty buffer or a count of 0.
    const std::size_t taken = std::min<std::size_t>(count, m_readAheadEnd - m_readAheadFirst);
    std::copy_n(m_readAhead.begin() + static_cast<std::ptrdiff_t>(m_readAheadFirst), taken, bytes);
    m_readAheadFirst += taken;
    return static_cast<DWORD>(taken);
}

void SerialPort::DropReadAhead() {
    m_readAheadFirst = 0;
    m_readAheadEnd = 0;
}

bool SerialPort::WaitForDsr(const LineTimeout& limit) {
    for (;;) {
        int lines = 0;
        if (::ioctl(m_fd, TIOCMGET, &lines) != 0) {
            // A device without modem lines cannot hold the sender back, so it counts as ready.
            return Unsupported(errno) || FailFromErrno();
        }
        if ((lines & TIOCM_DSR) != 0) {
            return true;
        }
        // Checked after the lines are read, so a DSR that is already on passes even with no time
        // left.
        if (limit.Expired()) {
            return Fail(ERROR_TIMEOUT);
        }
        Clock::Sleep(kDsrPollMs);
    }
}

bool SerialPort::WriteFile(const void* data, DWORD toWrite, DWORD* written) {
    if (!RequireOpen()) {
        return false;
    }
    if (written == nullptr || (data == nullptr && toWrite != 0)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    *written = 0;
    if (!m_writable) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    // One limit covers the whole transfer, DSR waits included; it does not start again with each
    // part written.
    const LineTimeout total(
        TotalLimit(m_timeouts.WriteTotalTimeoutMultiplier, m_timeouts.WriteTotalTimeoutConstant, toWrite));
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (*written < toWrite) {
        // Looked at before every host write, so a DSR that drops midway holds back the rest of the
        // data.
        if (m_dcb.fOutxDsrFlow && !WaitForDsr(total)) {
            // Held back by DSR until the time-out: a short write, as on Windows.
            return GetLastError() == ERROR_TIMEOUT;
        }
        const ssize_t sent = ::write(m_fd, bytes + *written, toWrite - *written);
        if (sent > 0) {
            // The queue may hold bytes again, so the next ClearCommError has to ask the driver and
            // PurgeComm has to flush.
            m_outputSeenEmpty = false;
            *written += static_cast<DWORD>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent == 0 || errno == EIO) {
            return Fail(ERROR_WRITE_FAULT);
        }
        if (errno != EAGAIN) {
            return FailFromErrno();
        }
        HostClock::time_point until;
        // The driver's queue is full. Once the limit is over, the call succeeds with *written
        // short of toWrite.
        if (!total.Next(until)) {
            break;
        }
        if (!WaitFor(m_fd, POLLOUT, until)) {
            return false;
        }
    }
    return true;
}

bool SerialPort::EscapeCommFunction(DWORD function) {
    if (!RequireOpen()) {
        return false;
    }
    switch (function) {
    case SETDTR:
        return ChangeModemLines(m_fd, TIOCMBIS, TIOCM_DTR);
    case CLRDTR:
        return ChangeModemLines(m_fd, TIOCMBIC, TIOCM_DTR);
    case SETRTS:
        return ChangeModemLines(m_fd, TIOCMBIS, TIOCM_RTS);
    case CLRRTS:
        return ChangeModemLines(m_fd, TIOCMBIC, TIOCM_RTS);
    case SETBREAK:
        // The break lasts until CLRBREAK ends it. Unlike the DTR and RTS requests, a refusal by
        // the driver is reported as a failure.
        return ::ioctl(m_fd, TIOCSBRK) == 0 || FailFromErrno();
    case CLRBREAK:
        return ::ioctl(m_fd, TIOCCBRK) == 0 || FailFromErrno();
    case SETXOFF:
        // Suspends output as if an XOFF had arrived; SETXON lets it go on.
        return ::tcflow(m_fd, TCOOFF) == 0 || FailFromErrno();
    case SETXON:
        return ::tcflow(m_fd, TCOON) == 0 || FailFromErrno();
    default:
        return Fail(ERROR_INVALID_PARAMETER);
    }
}

bool SerialPort::GetCommModemStatus(DWORD* status) const {
    if (!RequireOpen()) {
        return false;
    }
    if (status == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    int lines = 0;
    if (::ioctl(m_fd, TIOCMGET, &lines) != 0) {
        if (!Unsupported(errno)) {
            return FailFromErrno();
        }
        // The peer of a pseudo-terminal is always there.
        lines = TIOCM_CTS | TIOCM_DSR | TIOCM_CD;
    }
    *status = ((lines & TIOCM_CTS) ? MS_CTS_ON : 0) | ((lines & TIOCM_DSR) ? MS_DSR_ON : 0) |
              ((lines & TIOCM_RI) ? MS_RING_ON : 0) | ((lines & TIOCM_CD) ? MS_RLSD_ON : 0);
    return true;
}

bool SerialPort::FlushFileBuffers() {
    if (!RequireOpen()) {
        return false;
    }
    // Waits until the driver has sent everything; the write time-outs do not limit this.
    return ::tcdrain(m_fd) == 0 || FailFromErrno();
}

} // namespace platform
