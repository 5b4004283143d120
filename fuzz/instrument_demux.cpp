// Feeds arbitrary bytes, as the system side of the bus line would send them,
// to the simulated instrument's frame decoder and bus slave in both framings,
// with some device faults on. Nothing may crash or grow without bound, and
// every reply stays within a frame's size.
#include "sim/instrument/bus/bus_slave.h"
#include "sim/instrument/bus/frame_decoder.h"
#include "sim/instrument/bus/register_bank.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Answers without keeping anything, so that runs leave no state behind.
class FixedReply : public sim::TextDevice {
public:
    explicit FixedReply(std::string_view reply) : m_reply(reply) {}
    std::string Answer(std::string_view) override { return m_reply; }

private:
    const std::string m_reply;
};

// One bus for every run: its banks are large to set up. 0x2F is '/', so
// binary frames and pump commands meet.
sim::BusSlave& Slave() {
    static sim::BusSlave slave;
    static const bool attached = [] {
        for (std::uint8_t address : {0x05, 0x2F})
            slave.AttachModbus(address, std::make_shared<sim::RegisterBank>());
        // A ready pump's and a ready sampler's replies.
        slave.AttachText(sim::kSyringeDevice, std::make_shared<FixedReply>("/0`\r"));
        slave.AttachText(sim::kXyzDevice, std::make_shared<FixedReply>("^0|1\r"));
        return true;
    }();
    (void)attached;
    return slave;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // The first byte picks the framing and the faults, the second the gap.
    const std::uint8_t setup = data[0];
    sim::BusSlave& slave = Slave();
    sim::DeviceFaults faults;
    faults.fewerWords = setup >> 5;
    if (setup & 0x02)
        faults.exception = static_cast<std::uint8_t>(setup >> 2);
    if (setup & 0x04)
        faults.replyAddress = setup;
    faults.badChecksum = (setup & 0x08) != 0;
    slave.SetFaults(0x05, faults);

    sim::FrameDecoder decoder((setup & 1) ? sim::Framing::Rtu : sim::Framing::Ascii, 1 + data[1] % 8);
    DWORD now = 0;
    std::vector<sim::Frame> frames;
    // Chunks of up to 16 bytes, each after a pause of the chunk's first byte
    // modulo 8 milliseconds.
    for (std::size_t at = 2; at < size; at += 16) {
        const std::size_t length = std::min<std::size_t>(16, size - at);
        now += data[at] % 8;
        decoder.Feed({data + at, length}, now, frames);
        decoder.Idle(now + 1, frames);
    }
    decoder.Idle(now + 1000, frames);
    for (const sim::Frame& frame : frames) {
        if (frame.bytes.size() > sim::FrameDecoder::kMaxAsciiFrame)
            std::abort();
        if (const auto reply = slave.Answer(frame); reply && reply->bytes.size() > 2 * 256 + 5)
            std::abort();
    }
    return 0;
}
