#pragma once

// A raw pseudo-terminal pair: what serves as a serial cable between the
// system (device side, opened by name through SerialPort) and a simulated
// peer (master side). Raw means no echo, no CR/LF translation, no XON/XOFF,
// no signal characters, 8 data bits: all 256 byte values pass both ways
// unchanged.
//
// The pair keeps a descriptor of the device side open for its whole life, so
// the device side closing and reopening its end never hangs up the master
// (reads on the master simply find nothing meanwhile).
#include <string>

namespace platform {

class PtyPair {
public:
    // Opens a pair; throws std::system_error when no pseudo-terminal can be had.
    PtyPair();
    ~PtyPair(); // closes both descriptors
    PtyPair(PtyPair&& other) noexcept;
    PtyPair& operator=(PtyPair&& other) noexcept;
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // The peer's descriptor: blocking, close-on-exec, owned by the pair (do
    // not close it). Use read(), write() and poll() on it; set O_NONBLOCK
    // with fcntl() if the peer wants it. -1 after a move.
    int MasterFd() const { return m_master; }

    // The host path of the device side ("/dev/pts/N"), to enter as a port's
    // mapping (platform/serial/port_map.h). Empty after a move.
    const std::string& SlavePath() const { return m_slavePath; }

private:
    void Reset() noexcept;

    int m_master = -1;
    int m_slave = -1; // held open so the master never sees a hang-up
    std::string m_slavePath;
};

} // namespace platform
