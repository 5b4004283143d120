#pragma once

// The RS-485 instrument bus ("COM1:"): cuts what the system sends into
// frames, lets the bus slave answer them and writes each reply in one write,
// after the device's turnaround and, when the scenario asks for pacing, the
// time the reply takes on the wire at the line's baud rate. A reply the
// master can no longer be waiting for (a newer request has come) is not
// sent. Every frame each way goes into the transcript.
#include <chrono>
#include <span>
#include <vector>

#include "sim/instrument/bus/bus_slave.h"
#include "sim/instrument/bus/frame_decoder.h"
#include "sim/instrument/bus/transcript.h"
#include "sim/instrument/lines/byte_faults.h"
#include "sim/instrument/lines/pty_line.h"
#include "sim/instrument/scenario.h"

namespace sim {

class BusLine : public PtyLine {
public:
    BusLine(std::string portName, const LineSettings& settings, BusSlave& slave);
    ~BusLine() override;

    Transcript& GetTranscript() { return m_transcript; }
    ByteFaultInjector& Faults() { return m_faults; }

protected:
    void OnReceived(std::span<const std::uint8_t> bytes, DWORD now) override;
    DWORD IdleWaitMs(DWORD now) override;
    void OnIdle(DWORD now) override;

private:
    void Handle(std::vector<Frame>& frames);
    void Send(Reply reply);
    // The platform time bytes take on the wire when pacing is on, else 0.
    std::chrono::microseconds WireTime(std::size_t byteCount) const;

    const LineSettings m_settings;
    BusSlave& m_slave;
    FrameDecoder m_decoder; // used on the reading thread only
    Transcript m_transcript;
    ByteFaultInjector m_faults;
};

} // namespace sim
