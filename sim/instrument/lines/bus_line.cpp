#include "sim/instrument/lines/bus_line.h"

namespace sim {

namespace {
// Start bit, eight data bits, stop bit.
constexpr unsigned kBitsPerByte = 10;
} // namespace

BusLine::BusLine(std::string portName, const LineSettings& settings, BusSlave& slave)
    : PtyLine(std::move(portName)), m_settings(settings), m_slave(slave),
      m_decoder(settings.framing, FrameDecoder::RtuGapMs(settings.baud)) {}

BusLine::~BusLine() {
    Stop();
}

void BusLine::OnReceived(std::span<const std::uint8_t> bytes, DWORD now) {
    std::vector<std::uint8_t> arrived(bytes.begin(), bytes.end());
    m_faults.ApplyToDevice(arrived);
    std::vector<Frame> frames;
    m_decoder.Feed(arrived, now, frames);
    Handle(frames);
}

DWORD BusLine::IdleWaitMs(DWORD now) {
    return m_decoder.QuietWaitMs(now);
}

void BusLine::OnIdle(DWORD now) {
    std::vector<Frame> frames;
    m_decoder.Idle(now, frames);
    Handle(frames);
}

void BusLine::Handle(std::vector<Frame>& frames) {
    for (std::size_t i = 0; i < frames.size(); ++i) {
        m_transcript.Add(Direction::ToDevice, frames[i].bytes);
        std::optional<Reply> reply = m_slave.Answer(frames[i]);
        // A master writes its next request only once it has given up on the
        // last one's reply: requests read together came while this thread
        // was held off, and only the newest is still awaited. The older ones
        // still take effect, as on a board that answered them in time.
        if (reply && i + 1 == frames.size())
            Send(std::move(*reply));
    }
}

void BusLine::Send(Reply reply) {
    if (!Pause(reply.turnaroundMs))
        return;
    m_faults.ApplyFromDevice(reply.bytes);
    if (reply.bytes.empty())
        return;
    const std::span<const std::uint8_t> bytes(reply.bytes);
    const std::size_t first = reply.splitGapMs > 0 && bytes.size() >= 2 ? bytes.size() / 2 : bytes.size();
    if (!Pause(WireTime(first)))
        return;
    // A request written meanwhile means that the master has given up on this
    // reply; sent now, it would be read as the newer request's.
    if (InputWaiting())
        return;
    // Recorded before the write, so that whoever has read the reply finds
    // it in the transcript.
    m_transcript.Add(Direction::FromDevice, reply.bytes);
    Write(bytes.first(first));
    if (first < bytes.size() && Pause(reply.splitGapMs) && Pause(WireTime(bytes.size() - first)))
        Write(bytes.subspan(first));
}

std::chrono::microseconds BusLine::WireTime(std::size_t byteCount) const {
    if (!m_settings.pacing || m_settings.baud == 0)
        return std::chrono::microseconds(0);
    // Rounded up, so that no reply comes before its last bit could have.
    const std::uint64_t bits = std::uint64_t{byteCount} * kBitsPerByte * 1000000;
    return std::chrono::microseconds((bits + m_settings.baud - 1) / m_settings.baud);
}

} // namespace sim
