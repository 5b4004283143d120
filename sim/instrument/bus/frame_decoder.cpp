/*
 * Turns a byte stream into frames with a small state machine whose partial frame and state survive
 * from one Feed to the next. ASCII framing ends frames by their delimiters alone; RTU framing also
 * needs the time of the last byte. For RTU the caller should therefore call Idle once QuietWaitMs
 * has passed, or the last frame waits for the next byte. Check sums serve here to find a frame's
 * end, not to reject it.
 */
#include "sim/instrument/bus/frame_decoder.h"

#include "platform/os/clock.h"
#include "sim/instrument/bus/checksums.h"
#include "sim/instrument/bus/register_bank.h"

namespace sim {

namespace {
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::size_t kRtuRequestLength = 8;
} // namespace

bool HasTextPrefix(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 2 && (bytes[0] == '/' || bytes[0] == '^') && bytes[1] == '1';
}

bool RtuCrcMatches(std::span<const std::uint8_t> frame) {
    if (frame.size() < 3)
        return false;
    const std::uint16_t crc = Crc16(frame.first(frame.size() - 2));
    return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}

DWORD FrameDecoder::RtuGapMs(std::uint32_t baud) {
    if (baud == 0 || baud > 19200)
        return 2;
    // Adding baud - 1 rounds up, so the gap is never too short: 9600 baud needs 4.01 ms and gets
    // 5.
    return static_cast<DWORD>((3.5 * 11 * 1000 + baud - 1) / baud);
}

FrameDecoder::FrameDecoder(Framing framing, DWORD rtuGapMs) : m_framing(framing), m_gapMs(rtuGapMs) {}

void FrameDecoder::Feed(std::span<const std::uint8_t> bytes, DWORD now, std::vector<Frame>& frames) {
    for (std::uint8_t byte : bytes) {
        if (m_framing == Framing::Ascii)
            FeedAscii(byte, frames);
        else
            FeedRtu(byte, now, frames);
    }
}

void FrameDecoder::FeedAscii(std::uint8_t byte, std::vector<Frame>& frames) {
    if (byte == ':') {
        // Starts a Modbus frame, also in the middle of another one.
        m_buffer.assign(1, byte);
        m_state = State::Modbus;
        return;
    }
    switch (m_state) {
    case State::Idle:
    case State::Discard:
        if (byte == '/' || byte == '^') {
            m_buffer.assign(1, byte);
            m_state = State::Text;
        }
        return;
    case State::Modbus:
        m_buffer.push_back(byte);
        // The end is tested before the cap, so a frame whose CR LF brings it to exactly 517 bytes
        // is still emitted.
        if (byte == kLf && m_buffer.size() >= 2 && m_buffer[m_buffer.size() - 2] == kCr)
            Emit(Frame::Kind::ModbusAscii, frames);
        else if (m_buffer.size() >= kMaxAsciiFrame)
            Drop();
        return;
    case State::Text:
        if (m_buffer.size() == 1 && byte != '1') {
            // Not a text command after all: look at this byte afresh.
            m_state = State::Idle;
            // Goes one level deep at most, as the state is now Idle. In "//1" the second slash
            // thus starts the command.
            FeedAscii(byte, frames);
            return;
        }
        m_buffer.push_back(byte);
        if (byte == kCr)
            Emit(Frame::Kind::Text, frames);
        else if (m_buffer.size() >= kMaxTextFrame)
            Drop();
        return;
    }
}

void FrameDecoder::FeedRtu(std::uint8_t byte, DWORD now, std::vector<Frame>& frames) {
    // Tested before the new byte is stored, so a late Idle call cannot join two frames. The
    // unsigned difference also holds across a wrap of the tick count.
    if (m_state != State::Idle && now - m_lastByte >= m_gapMs)
        EndRtuFrame(frames);
    // Also updated while discarding, so that the quiet time is counted from the last byte of the
    // overlong frame.
    m_lastByte = now;
    if (m_state == State::Discard)
        return;
    m_state = State::Modbus;
    m_buffer.push_back(byte);
    if (m_buffer.size() > kMaxRtuFrame) {
        // The rest of this frame goes too, up to the next quiet gap.
        Drop();
        // Must follow Drop, which sets the state to Idle.
        m_state = State::Discard;
        return;
    }
    const bool request = m_buffer.size() == kRtuRequestLength &&
                         (m_buffer[1] == kReadHoldingRegisters || m_buffer[1] == kWriteSingleRegister);
    if (request && RtuCrcMatches(m_buffer))
        Emit(Frame::Kind::ModbusRtu, frames);
    else if (byte == kCr && HasTextPrefix(m_buffer) && !RtuCrcMatches(m_buffer))
        Emit(Frame::Kind::Text, frames);
}

void FrameDecoder::EndRtuFrame(std::vector<Frame>& frames) {
    // Whatever has gathered is emitted, even a fragment with a wrong CRC; a discarded frame only
    // has its state reset.
    if (m_state == State::Modbus && !m_buffer.empty())
        Emit(Frame::Kind::ModbusRtu, frames);
    m_buffer.clear();
    m_state = State::Idle;
}

void FrameDecoder::Idle(DWORD now, std::vector<Frame>& frames) {
    if (m_framing == Framing::Rtu && m_state != State::Idle && now - m_lastByte >= m_gapMs)
        EndRtuFrame(frames);
}

DWORD FrameDecoder::QuietWaitMs(DWORD now) const {
    if (m_framing != Framing::Rtu || m_state == State::Idle)
        return INFINITE;
    const DWORD quiet = now - m_lastByte;
    return quiet >= m_gapMs ? 0 : m_gapMs - quiet;
}

void FrameDecoder::Emit(Frame::Kind kind, std::vector<Frame>& frames) {
    frames.push_back({kind, std::move(m_buffer)});
    // A moved-from vector has no specified content, so it is emptied explicitly before the next
    // frame.
    m_buffer.clear();
    m_state = State::Idle;
}

void FrameDecoder::Drop() {
    ++m_overlong;
    m_buffer.clear();
    m_state = State::Idle;
}

} // namespace sim
