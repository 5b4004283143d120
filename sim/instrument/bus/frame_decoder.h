#pragma once

// Cuts the bytes that the system sends on the bus line into frames:
// - ASCII framing: ':' ... CR LF (Modbus ASCII) and "/1" ... CR or "^1" ... CR
//   (the syringe pump's and the XYZ autosampler's text commands). A ':'
//   always starts a new Modbus frame; bytes outside a frame are dropped.
// - RTU framing: a frame ends when the line stays quiet for 3.5 character
//   times; a complete read or write request (8 bytes with a matching CRC)
//   and a text command (its CR) end at once, so that a scaled clock never
//   cuts them. A text command is told from a binary frame by its prefix and
//   CR.
// Frames longer than the cap are dropped whole. The bytes come from outside
// and are not trusted: any sequence is accepted without harm.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/os/wintypes.h"
#include "sim/instrument/scenario.h"

namespace sim {

struct Frame {
    enum class Kind { ModbusAscii, ModbusRtu, Text };
    Kind kind = Kind::ModbusAscii;
    std::vector<std::uint8_t> bytes; // as received, delimiters included
};

class FrameDecoder {
public:
    // Longest frames kept: a Modbus ASCII frame of 256 bytes with its LRC
    // (':' + 514 characters + CR LF), a text command of 256 bytes, an RTU
    // frame of 256 bytes.
    static constexpr std::size_t kMaxAsciiFrame = 517;
    static constexpr std::size_t kMaxTextFrame = 256;
    static constexpr std::size_t kMaxRtuFrame = 256;

    // The quiet time that ends an RTU frame at a baud rate, in whole
    // milliseconds (3.5 characters of 11 bits, 1.75 ms above 19200 baud).
    static DWORD RtuGapMs(std::uint32_t baud);

    FrameDecoder(Framing framing, DWORD rtuGapMs);

    // Takes bytes received at platform time `now`; completed frames are
    // appended to `frames`.
    void Feed(std::span<const std::uint8_t> bytes, DWORD now, std::vector<Frame>& frames);

    // Ends a pending RTU frame when the line has been quiet for the gap.
    void Idle(DWORD now, std::vector<Frame>& frames);

    // Platform milliseconds after which Idle can end the pending frame, or
    // INFINITE when nothing is pending.
    DWORD QuietWaitMs(DWORD now) const;

    // Frames dropped for their length so far.
    std::size_t Overlong() const { return m_overlong; }

private:
    enum class State { Idle, Modbus, Text, Discard };

    void FeedAscii(std::uint8_t byte, std::vector<Frame>& frames);
    void FeedRtu(std::uint8_t byte, DWORD now, std::vector<Frame>& frames);
    void EndRtuFrame(std::vector<Frame>& frames);
    void Emit(Frame::Kind kind, std::vector<Frame>& frames);
    void Drop();

    const Framing m_framing;
    const DWORD m_gapMs;
    State m_state = State::Idle;
    std::vector<std::uint8_t> m_buffer;
    DWORD m_lastByte = 0;
    std::size_t m_overlong = 0;
};

// True when bytes begin with a text device's prefix ("/1" or "^1").
bool HasTextPrefix(std::span<const std::uint8_t> bytes);

// True when the last two bytes are the CRC-16 of the bytes before them.
bool RtuCrcMatches(std::span<const std::uint8_t> frame);

} // namespace sim
