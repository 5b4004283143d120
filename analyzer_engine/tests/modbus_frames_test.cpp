/*
 * Checks how a Modbus master builds, describes and verifies its frames, with no port open. Request
 * frames, checksums and message texts are compared directly with expected values. Replies go
 * through FrameChecker, whose Ascii and Rtu helpers hand a made-up reply to the decoders inherited
 * from CModbus and pass back the result code and the payload. In the reply tables 0 means success,
 * 1 an empty reply, 3 a damaged frame, and 0x8000 plus a number an exception reported by the
 * device.
 */
#include <string>

#include "analyzer_engine/bus/crc16.h"
#include "analyzer_engine/bus/modbus.h"
#include "analyzer_engine/tests/engine_test_support.h"

namespace engine_test {
namespace {

ByteBuffer Bytes(const std::string& text) {
    return ByteBuffer(text.begin(), text.end());
}

// Opens the frame checks of the master to the tests; no port behind it.
class FrameChecker : public CModbus {
public:
    ModbusErrorCode TxRxMessage(const ByteBuffer&, int, ByteBuffer&, int, int&, ByteBuffer&, int&) override {
        return ModbusError::PortNotOpen;
    }
    bool IsPortOpen() override { return false; }

    ModbusErrorCode Ascii(const std::string& reply, ByteBuffer& pdu) {
        const ByteBuffer raw = Bytes(reply);
        // Starting at -1 keeps an unset length from looking like a real one. It is compared with
        // the PDU size only after success, because a refused reply promises no payload.
        int length = -1;
        const ModbusErrorCode result =
            DecodeAsciiReply(raw.data(), static_cast<int>(raw.size()), pdu, length);
        if (result == ModbusError::Success) {
            EXPECT_EQ(static_cast<int>(pdu.size()), length);
        }
        return result;
    }
    // The frame is taken by value, so the decoder works on a copy and the test table stays as it
    // was.
    ModbusErrorCode Rtu(ByteBuffer frame, ByteBuffer& pdu) {
        int length = -1;
        const ModbusErrorCode result = DecodeRtuReply(frame, static_cast<int>(frame.size()), length);
        // The payload is the front part of the frame, without the CRC: 7 bytes with a good CRC
        // give 5. The clamp to 0 matters when the length is still -1, since an end iterator before
        // begin() would be undefined behaviour.
        pdu.assign(frame.begin(), frame.begin() + std::max(length, 0));
        return result;
    }
};

using FramesTest = EngineTest;

// A request is a colon, two uppercase hex digits per byte, the LRC and CR LF. Here 05+03+01 =
// 0x09, whose two's complement is F7.
TEST_F(FramesTest, AsciiRequestFrameAndLrc) {
    const BYTE read[] = {0x05, 0x03, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(Bytes(":050300000001F7\r\n"), CModbus::BuildAsciiFrame(read, 6));
    struct Case {
        ByteBuffer pdu;
        BYTE lrc;
    };
    // Two's complement of the 8-bit sum, worked by hand.
    const Case cases[] = {
        {{0x05, 0x03, 0x00, 0x00, 0x00, 0x01}, 0xF7},
        {{0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}, 0x7E},
        {{0xFF, 0x01}, 0x00},
        {{0x80, 0x80, 0x01}, 0xFF},
        {{}, 0x00},
    };
    // The carry out of 8 bits is dropped: 80+80+01 = 0x101 counts as 01 and gives FF. The empty
    // PDU passes a count of 0, possibly with a null pointer, and must give 0.
    for (const Case& c : cases) {
        EXPECT_EQ(c.lrc, CModbus::ComputeLRC(c.pdu.data(), static_cast<int>(c.pdu.size())));
    }
}

TEST_F(FramesTest, Crc16Vectors) {
    const CCrc16 crc;
    struct Case {
        std::string bytes;
        WORD value;
    };
    // The explicit length 6 is needed because the byte strings contain zeros; built from the bare
    // literal, the first would end after 01 03. With no bytes the result is the start value
    // 0xFFFF.
    const Case cases[] = {
        {"123456789", 0x4B37},                                // the published check value
        {std::string("\x01\x03\x00\x00\x00\x01", 6), 0x0A84}, // sent as 84 0A
        {std::string("\x11\x03\x00\x6B\x00\x03", 6), 0x8776}, // sent as 76 87
        {"", 0xFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value, crc.Compute(reinterpret_cast<const BYTE*>(c.bytes.data()), c.bytes.size()))
            << c.bytes;
    }
}

// The image must copy the frame literally: "%s" stays as it is instead of acting as a format, and
// CR LF is spelled out. The length counts the raw frame, so six bytes give 1 + 12 + 2 + 2 = 17.
TEST_F(FramesTest, FrameImagesSpellLineEnds) {
    const ByteBuffer frame = Bytes(":0A%s\r\n");
    EXPECT_EQ(" [ASCII Packet] length = 7, Data =  <:0A%sCRLF>", CModbus::FormatAsciiPacket(frame).ToUtf8());
    const BYTE read[] = {0x05, 0x03, 0x00, 0x9E, 0x00, 0x02};
    EXPECT_EQ(" [ASCII Packet] length = 17, Data =  <:0503009E000258CRLF>",
              CModbus::FormatRequestImage(read, 6).ToUtf8());
}

TEST_F(FramesTest, ErrorCodesHaveBothTexts) {
    FrameChecker bus;
    struct Case {
        ModbusErrorCode code;
        const char* description;
        const char* text;
    };
    // With bit 0x8000 set, the low part is the device's exception code, shown in decimal: 0x8011
    // gives 17. Unlisted codes such as 4 have an empty description but still get the general error
    // text.
    const Case cases[] = {
        {0, "Ok", ""},
        {1, "Time Out Error", "[E.01.0583] Request Timed out"},
        {2, "invalid returned device response", "[E.01.0693] Invalid response received"},
        {3, "crc error", "[E.01.0514] CRC failed"},
        {8, "Write communication error", "[E.01.0650] Error writing to COM port"},
        {9, "Read communication error", "[E.01.0649] Error reading from COM port"},
        {10, "Comm port not opened", "COM port not initialized"},
        {11, "Critical section lock time-out error", "[E.01.0626] Lock timed out"},
        {0x8002, "Modbus device return an exception code 2", "[E.01.0313] A Modbus Exception occurred"},
        {0x8011, "Modbus device return an exception code 17", "[E.01.0313] A Modbus Exception occurred"},
        {4, "", "[E.01.0066] An unknown error has occurred"},
        {0x7FFF, "", "[E.01.0066] An unknown error has occurred"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.description, bus.GetErrorDescription(c.code).ToUtf8()) << c.code;
        EXPECT_EQ(c.text, CModbus::GetErrorText(c.code).ToUtf8()) << c.code;
    }
}

TEST_F(FramesTest, AsciiRepliesAreCheckedBeforeUse) {
    FrameChecker bus;
    struct Case {
        const char* reply;
        ModbusErrorCode result;
        ByteBuffer pdu;
    };
    // LRCs by hand: 05+03+02+12+34 = 0x50 -> B0; 05+83+02 = 0x8A -> 76.
    const Case cases[] = {
        {":05030212 34B0\r\n", 3, {}}, // a blank where a digit belongs
        {":050302123 4B0\r\n", 3, {}},
        {":0503021234B0\r\n", 0, {0x05, 0x03, 0x02, 0x12, 0x34}},
        {":0503021234B1\r\n", 3, {}}, // LRC off by one
        {":0503021234b0\r\n", 3, {}}, // lowercase is not a digit of the frame
        {":05030212G4E2\r\n", 3, {}}, // G would count as 0 in the LRC: still refused
        {":0583027 6\r\n", 3, {}},
        {":05830276\r\n", 0x8002, {}},
        {":0503021234B0\r", 3, {}},   // no LF
        {"05030212340B0\r\n", 3, {}}, // no colon
        {":0D\r\n", 3, {}},
        {":\r\n", 3, {}},
        {"\r\n", 3, {}},
        {":05", 3, {}},
        {"", 1, {}},
    };
    for (const Case& c : cases) {
        ByteBuffer pdu;
        EXPECT_EQ(c.result, bus.Ascii(c.reply, pdu)) << c.reply;
        // The payload is compared only for accepted replies; what a refused reply leaves in the
        // buffer is not part of the contract checked here.
        if (c.result == 0) {
            EXPECT_EQ(c.pdu, pdu) << c.reply;
        }
    }
}

TEST_F(FramesTest, RtuRepliesAreCheckedOverTheWholeFrame) {
    FrameChecker bus;
    // CRCs by the published check: 01 03 02 00 2A -> 39 9B; 01 83 02 -> C0 F1.
    struct Case {
        ByteBuffer frame;
        ModbusErrorCode result;
        ByteBuffer pdu;
    };
    // One extra byte after a valid frame makes it fail, as the CRC must fit the full length
    // received. An exception reply is reported as 0x8002 only when its own CRC is right; otherwise
    // it is a damaged frame like the others.
    const Case cases[] = {
        {{0x01, 0x03, 0x02, 0x00, 0x2A, 0x39, 0x9B}, 0, {0x01, 0x03, 0x02, 0x00, 0x2A}},
        {{0x01, 0x03, 0x02, 0x00, 0x2A, 0x39, 0x9C}, 3, {}},
        {{0x01, 0x03, 0x02, 0x00, 0x2A, 0x39, 0x9B, 0x55}, 3, {}},
        {{0x01, 0x83, 0x02, 0xC0, 0xF1}, 0x8002, {}},
        {{0x01, 0x83, 0x02, 0xC0, 0xF2}, 3, {}},
        {{0x01, 0x03, 0x02}, 3, {}},
        {{}, 1, {}},
    };
    for (const Case& c : cases) {
        ByteBuffer pdu;
        EXPECT_EQ(c.result, bus.Rtu(c.frame, pdu));
        if (c.result == 0) {
            EXPECT_EQ(c.pdu, pdu);
        }
    }
}

} // namespace
} // namespace engine_test
