// Cutting the bus line's bytes into frames, in both framings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "sim/instrument/bus/frame_decoder.h"

namespace sim {
namespace {

using Kind = Frame::Kind;

// Feeds byte streams to a FrameDecoder and compares the kind, bytes and order of the frames it
// appends to the caller's vector. In ASCII framing the terminators alone end a frame, so the size
// and timing of the reads must not matter. In RTU framing time matters too: the ticks given to
// Feed and Idle decide when a silence ends a frame. The RTU test runs one decoder through all its
// steps, so its ticks must keep rising and each step has to leave no bytes pending for the next.
struct Expected {
    Kind kind;
    std::string bytes;
    bool operator==(const Expected&) const = default;
};

std::vector<Expected> Summary(const std::vector<Frame>& frames) {
    std::vector<Expected> summary;
    for (const Frame& frame : frames)
        summary.push_back({frame.kind, std::string(frame.bytes.begin(), frame.bytes.end())});
    return summary;
}

// A view, not a copy: the string must outlive its use. A temporary made in the call to Feed lives
// until that call returns.
std::span<const std::uint8_t> AsBytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(FrameDecoderTest, AsciiStreamsSplitIntoModbusAndTextFrames) {
    // F7 is the LRC: 05 + 03 + 01 = 09, and 09 + F7 = 100 hex, which is zero in 8 bits.
    const std::string read = ":050300000001F7\r\n";
    struct Case {
        const char* name;
        std::string stream;
        std::vector<Expected> frames;
    };
    const Case cases[] = {
        {"one read", read, {{Kind::ModbusAscii, read}}},
        {"garbage around frames",
         "xx\r\n" + read + "\x00\xff" + "/1?\r" + "zz",
         {{Kind::ModbusAscii, read}, {Kind::Text, "/1?\r"}}},
        {"':' restarts a frame", ":0503" + read, {{Kind::ModbusAscii, read}}},
        {"both text devices", "/1Y4R\r^1HOME\r", {{Kind::Text, "/1Y4R\r"}, {Kind::Text, "^1HOME\r"}}},
        {"other text addresses are garbage", "/2?\r^9X\r/" + read, {{Kind::ModbusAscii, read}}},
        {"CR alone does not end a Modbus frame", ":0503\r0000\r\n", {{Kind::ModbusAscii, ":0503\r0000\r\n"}}},
        {"over-long Modbus frame is dropped",
         ":" + std::string(600, 'A') + "\r\n" + read,
         {{Kind::ModbusAscii, read}}},
        {"over-long text is dropped", "/1" + std::string(300, 'A') + "\r" + "/1?\r", {{Kind::Text, "/1?\r"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole, and one byte at a time: the same frames.
        FrameDecoder whole(Framing::Ascii, 4);
        std::vector<Frame> frames;
        whole.Feed(AsBytes(c.stream), 0, frames);
        EXPECT_EQ(Summary(frames), c.frames);

        FrameDecoder trickle(Framing::Ascii, 4);
        std::vector<Frame> trickled;
        // The bytes come 100 ms apart, far beyond the 4 ms given to the decoder, so a decoder that
        // cut ASCII frames at gaps would fail here.
        for (std::size_t i = 0; i < c.stream.size(); ++i)
            trickle.Feed(AsBytes(c.stream).subspan(i, 1), static_cast<DWORD>(i * 100), trickled);
        EXPECT_EQ(Summary(trickled), c.frames);
    }
}

TEST(FrameDecoderTest, RtuFramesEndAtTheGapOrWhenARequestIsComplete) {
    // The length is given because the bytes contain zeros; without it the string would end at the
    // first one, after 2 bytes.
    const std::string read("\x05\x03\x00\x00\x00\x01\x85\x8E", 8);
    const std::string odd("\x05\x10\x00\x01", 4); // a function that needs the gap to end
    FrameDecoder decoder(Framing::Rtu, 5);
    std::vector<Frame> frames;

    decoder.Feed(AsBytes(read), 100, frames);
    EXPECT_EQ(Summary(frames), (std::vector<Expected>{{Kind::ModbusRtu, read}}));
    // Nothing is pending after a complete request, so there is no gap to wait for.
    EXPECT_EQ(decoder.QuietWaitMs(100), INFINITE);

    frames.clear();
    decoder.Feed(AsBytes(odd), 200, frames);
    EXPECT_TRUE(frames.empty());
    // The last byte came at 200 and the gap is 5 ms, so it ends at 205, 3 ms from now. Idle at 204
    // is one too early; at 205 the frame ends.
    EXPECT_EQ(decoder.QuietWaitMs(202), 3u);
    decoder.Idle(204, frames);
    EXPECT_TRUE(frames.empty());
    decoder.Idle(205, frames);
    EXPECT_EQ(Summary(frames), (std::vector<Expected>{{Kind::ModbusRtu, odd}}));

    // A gap inside the bytes cuts them in two frames.
    frames.clear();
    decoder.Feed(AsBytes(odd), 300, frames);
    // Idle was not called in between, so Feed itself has to see that 310 - 300 = 10 ms is over the
    // gap and close the first frame before it takes these bytes.
    decoder.Feed(AsBytes(odd), 310, frames);
    decoder.Idle(320, frames);
    EXPECT_EQ(Summary(frames), (std::vector<Expected>{{Kind::ModbusRtu, odd}, {Kind::ModbusRtu, odd}}));

    // A text command ends at its CR.
    frames.clear();
    decoder.Feed(AsBytes("/1?\r"), 400, frames);
    EXPECT_EQ(Summary(frames), (std::vector<Expected>{{Kind::Text, "/1?\r"}}));

    // Over-long: dropped up to the next gap, then the line works again.
    frames.clear();
    const std::string flood(300, '\x07');
    decoder.Feed(AsBytes(flood), 500, frames);
    // Only 1 ms after the first flood, so both belong to one run and count as one over-long frame.
    // Idle at 510, 9 ms later, ends the dropping.
    decoder.Feed(AsBytes(flood), 501, frames);
    decoder.Idle(510, frames);
    decoder.Feed(AsBytes(read), 520, frames);
    EXPECT_EQ(Summary(frames), (std::vector<Expected>{{Kind::ModbusRtu, read}}));
    EXPECT_EQ(decoder.Overlong(), 1u);
}

TEST(FrameDecoderTest, RtuGapFollowsTheBaudRate) {
    EXPECT_EQ(FrameDecoder::RtuGapMs(9600), 5u);   // 3.5 x 11 bits = 4.01 ms, rounded up
    EXPECT_EQ(FrameDecoder::RtuGapMs(19200), 3u);  // 2.005 ms
    // The formula would give 38.5 bits / 115200 = 0.33 ms, so 1 after rounding up; the 2 shows
    // that the fixed time is used.
    EXPECT_EQ(FrameDecoder::RtuGapMs(115200), 2u); // fixed 1.75 ms
}

} // namespace
} // namespace sim
