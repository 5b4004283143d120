/*
 * Builds the pair in the order the host demands: open the master, grant and unlock the device
 * side, ask for its path, open that path and make the line raw. The object owns both descriptors,
 * with -1 for none, and Reset is the one place that closes them, for the destructor, move
 * assignment and a failed constructor.
 */
#include "platform/serial/pty_pair.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

[[noreturn]] void ThrowErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

PtyPair::PtyPair() {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0) {
        ThrowErrno("posix_openpt");
    }
    // A constructor that throws gets no destructor call, so the handler has to close what was
    // opened so far.
    try {
        char name[128];
        if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
            ThrowErrno("unlockpt");
        }
        const int nameResult = ::ptsname_r(m_master, name, sizeof name);
        if (nameResult != 0) {
            // ptsname_r returns its error number, while ThrowErrno reads errno.
            errno = nameResult;
            ThrowErrno("ptsname_r");
        }
        m_slavePath = name;
        m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_slave < 0) {
            ThrowErrno("open pseudo-terminal");
        }
        termios settings{};
        if (::tcgetattr(m_slave, &settings) != 0) {
            ThrowErrno("tcgetattr");
        }
        // No echo, no translation, no flow control, no signal characters,
        // 8 bits without parity: every byte passes as it is.
        ::cfmakeraw(&settings);
        // CLOCAL ignores the modem lines and CREAD turns the receiver on.
        settings.c_cflag |= CLOCAL | CREAD;
        settings.c_cc[VMIN] = 1;
        settings.c_cc[VTIME] = 0;
        if (::tcsetattr(m_slave, TCSANOW, &settings) != 0) {
            ThrowErrno("tcsetattr");
        }
    } catch (...) {
        Reset();
        throw;
    }
}

PtyPair::~PtyPair() {
    Reset();
}

// The source is left with -1, so its destructor closes nothing.
PtyPair::PtyPair(PtyPair&& other) noexcept
    : m_master(std::exchange(other.m_master, -1)), m_slave(std::exchange(other.m_slave, -1)),
      m_slavePath(std::exchange(other.m_slavePath, {})) {}

PtyPair& PtyPair::operator=(PtyPair&& other) noexcept {
    // On self-assignment, Reset would close the very descriptors about to be taken over.
    if (this != &other) {
        Reset();
        m_master = std::exchange(other.m_master, -1);
        m_slave = std::exchange(other.m_slave, -1);
        m_slavePath = std::exchange(other.m_slavePath, {});
    }
    return *this;
}

void PtyPair::Reset() noexcept {
    if (m_slave >= 0) {
        ::close(m_slave);
        m_slave = -1;
    }
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
    m_slavePath.clear();
}

} // namespace platform
