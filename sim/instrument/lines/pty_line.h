#pragma once

// One serial line of the simulated instrument: a pseudo-terminal pair whose
// device side is entered in the registry under the line's port name
// ("COM1:"), so that the system opens it unchanged, and a thread that reads
// what the system sends on the master side. The device side may be closed
// and reopened at will: the pair keeps it alive.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "platform/os/wintypes.h"

namespace platform {
class PtyPair;
}

namespace sim {

class PtyLine {
public:
    explicit PtyLine(std::string portName);
    virtual ~PtyLine(); // stops the line; subclasses call Stop() in their own destructor
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    // Opens the pair, enters the port mapping and starts reading. 0 on
    // success; -1 (with a text in `error`) when no pseudo-terminal can be had
    // or the mapping cannot be stored.
    int Start(std::string& error);
    // Stops reading and removes the port mapping; the pair stays until the
    // line is destroyed. Safe to call more than once.
    void Stop();

    const std::string& PortName() const { return m_portName; }
    // The host path of the device side; empty before Start.
    std::string SlavePath() const;

    // Writes bytes towards the system, all in one write when the line takes
    // them; gives up when the system has not read for a second. False when
    // not everything was written.
    bool Write(std::span<const std::uint8_t> bytes);

    // The device side's reading, as a device whose input buffer fills up:
    // once HoldReading(true) returns nothing is read until it is released,
    // so the system's writes back up; a slow reader takes at most `bytes`
    // per read and pauses `ms` of platform time after each (0 bytes: as much
    // as has come, no pause).
    void HoldReading(bool hold);
    void SetSlowReading(std::size_t bytes, DWORD ms);

protected:
    // Called on the reading thread with the bytes just read, at platform
    // time `now`.
    virtual void OnReceived(std::span<const std::uint8_t> bytes, DWORD now) = 0;
    // How long the reading thread may wait for bytes before OnIdle; INFINITE
    // by default.
    virtual DWORD IdleWaitMs(DWORD now);
    virtual void OnIdle(DWORD now);

    // Waits ms of platform time, or less when the line is stopped meanwhile;
    // false when it was.
    bool Pause(DWORD ms);
    // The same to the microsecond, for times on the wire.
    bool Pause(std::chrono::microseconds platformTime);
    // Whether the system has written bytes that are not read yet.
    bool InputWaiting() const;

private:
    void ReadLoop();
    bool PauseUntil(std::chrono::steady_clock::time_point hostDeadline);

    const std::string m_portName;
    std::unique_ptr<platform::PtyPair> m_pty;
    int m_wake[2] = {-1, -1}; // a pipe that ends the reader's waits at Stop
    std::thread m_reader;
    std::atomic<bool> m_stop{false};
    std::mutex m_stopMutex;            // also guards m_held
    std::condition_variable m_stopped; // stop, or the hold released
    bool m_held = false;
    std::atomic<std::size_t> m_chunk{0};
    std::atomic<DWORD> m_pauseMs{0};
    bool m_mapped = false;
    std::mutex m_writeMutex;
};

} // namespace sim
