// The slave side of the bus without a line: frames in, replies out. Every
// expected frame below was worked out by hand (LRC: two's complement of the
// byte sum) or is a published check value (CRC-16 of "123456789" is 0x4B37;
// the read of slave 1, register 0, one word ends in 84 0A).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sim/instrument/bus/bus_slave.h"
#include "sim/instrument/bus/checksums.h"
#include "sim/instrument/bus/register_bank.h"

namespace sim {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

std::string Text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// A text device that keeps the commands it is given and answers each with
// one reply.
class RecordingDevice : public TextDevice {
public:
    // The reply is fixed at construction, so whatever the command says, only the recorded list
    // shows what arrived.
    explicit RecordingDevice(std::string reply) : m_reply(std::move(reply)) {}
    std::string Answer(std::string_view command) override {
        // Copied into a string, because the view need not outlive the call.
        commands.emplace_back(command);
        return m_reply;
    }

    std::vector<std::string> commands;

private:
    const std::string m_reply;
};

// A slave with two register banks and two text devices. The fixture shares ownership of the
// devices, so a test can send a frame through the slave and then look directly at the bank or the
// recorded commands. Each test gets a fresh fixture, so registers, faults and commands do not
// carry over.
class BusSlaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two different bytes, so that a reply with the bytes swapped would not match.
        bank->Set(0, 0x1234);
        slave.AttachModbus(0x05, bank);
        // This bank keeps its zeros and serves as the neighbour that faults at address 5 must not
        // touch.
        slave.AttachModbus(0x01, std::make_shared<RegisterBank>());
        slave.AttachText(kSyringeDevice, syringe);
        slave.AttachText(kXyzDevice, xyz);
    }

    // The reply text to an ASCII frame; nothing for silence.
    std::optional<std::string> AnswerAscii(std::string_view frame) {
        const auto reply = slave.Answer({Frame::Kind::ModbusAscii, Bytes(frame)});
        // Silence becomes nullopt, which differs from a reply with empty text, so the tables below
        // can expect either.
        return reply ? std::optional(Text(reply->bytes)) : std::nullopt;
    }

    std::shared_ptr<RegisterBank> bank = std::make_shared<RegisterBank>();
    // A ready pump's and a ready sampler's replies.
    std::shared_ptr<RecordingDevice> syringe = std::make_shared<RecordingDevice>("/0`\r");
    std::shared_ptr<RecordingDevice> xyz = std::make_shared<RecordingDevice>("^0|1\r");
    BusSlave slave;
};

TEST(ChecksumTest, LrcAndCrcMatchKnownValues) {
    const std::uint8_t read[] = {0x05, 0x03, 0x00, 0x00, 0x00, 0x01};
    // The bytes add up to 5 + 3 + 1 = 9, and 0x100 - 9 = 0xF7.
    EXPECT_EQ(Lrc(read), 0xF7);
    const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc16(check), 0x4B37);
    // With no bytes to process, the CRC's start value comes out unchanged.
    EXPECT_EQ(Crc16({}), 0xFFFF);
}

TEST_F(BusSlaveTest, AsciiRequestsAreAnsweredOrRefusedByException) {
    struct Case {
        const char* request;
        std::optional<std::string> reply;
    };
    // The cases share one bank and run in order: the two-word read expects 0000 for register 1, so
    // it must come before the write that puts 2 there. An exception reply sets the top bit of the
    // function, 03 becoming 83, and adds the code: 05 + 84 + 01 = 8A, so the LRC is 76. A count of
    // 126 is just above Modbus's limit of 125 words to a read.
    const Case cases[] = {
        {":050300000001F7\r\n", ":0503021234B0\r\n"},     // read register 0
        {":050300000002F6\r\n", ":05030412340000AE\r\n"}, // two words
        {":050600010002F2\r\n", ":050600010002F2\r\n"},   // write echoes
        {":050400000001F6\r\n", ":05840176\r\n"},         // function 4: exception 1
        {":0503FFFF0002F8\r\n", ":05830276\r\n"},         // past the last register: 2
        {":050300000000F8\r\n", ":05830375\r\n"},         // count 0: 3
        {":05030000007E7A\r\n", ":05830375\r\n"},         // count 126: 3
        {":0506000100F4\r\n", ":05860372\r\n"},           // short write: 3
        {":050300000001f7\r\n", ":0503021234B0\r\n"},     // lower-case hex is read too
        {":050300000001F8\r\n", std::nullopt},            // bad LRC
        {":070300000001F5\r\n", std::nullopt},            // nobody at 7
        {":000600010002F7\r\n", std::nullopt},            // broadcast
        {":0503000000G1F7\r\n", std::nullopt},            // not hex
        {":05030000001F7\r\n", std::nullopt},             // odd length
        {":F7\r\n", std::nullopt},                        // too short
    };
    for (const Case& c : cases) {
        // Names the request in a failure message, since all the cases share one assertion.
        SCOPED_TRACE(c.request);
        EXPECT_EQ(AnswerAscii(c.request), c.reply);
    }
    // The echo alone does not prove that the write reached the bank.
    EXPECT_EQ(bank->Get(1), 2);
}

TEST_F(BusSlaveTest, DeviceFaultsShapeTheReply) {
    struct Case {
        const char* name;
        DeviceFaults faults;
        const char* request;
        std::optional<std::string> reply;
    };
    DeviceFaults silent, badLrc, address, function, exception, fewer, fewerAll;
    silent.silent = true;
    badLrc.badChecksum = true;
    address.replyAddress = 0x06;
    function.replyFunction = 0x04;
    exception.exception = 2;
    fewer.fewerWords = 1;
    // More words than the request asks for, to show that the count stops at zero instead of
    // wrapping round.
    fewerAll.fewerWords = 5;
    // The LRC is worked out after the address, function or word count has been changed, so those
    // replies still pass the checksum: 06 + 03 + 02 + 12 + 34 = 51 gives AF. Only the bad LRC case
    // breaks it, with B1 in place of B0. One word less than two leaves a byte count of 02 and the
    // first word.
    const Case cases[] = {
        {"silent", silent, ":050300000001F7\r\n", std::nullopt},
        {"bad LRC", badLrc, ":050300000001F7\r\n", ":0503021234B1\r\n"},
        {"other address", address, ":050300000001F7\r\n", ":0603021234AF\r\n"},
        {"other function", function, ":050300000001F7\r\n", ":0504021234AF\r\n"},
        {"exception", exception, ":050300000001F7\r\n", ":05830276\r\n"},
        {"exception on a write", exception, ":050600010002F2\r\n", ":05860273\r\n"},
        {"one word less", fewer, ":050300000002F6\r\n", ":0503021234B0\r\n"},
        {"no words left", fewerAll, ":050300000001F7\r\n", ":050300F8\r\n"},
        {"fewer words leave a write alone", fewer, ":050600010002F2\r\n", ":050600010002F2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the whole fault set, so no case inherits the fault of the one before; the last
        // one is still set at address 5 when address 1 is read below.
        slave.SetFaults(0x05, c.faults);
        EXPECT_EQ(AnswerAscii(c.request), c.reply);
    }
    // Faults are per device: the bank at 1 answers plainly meanwhile.
    EXPECT_EQ(AnswerAscii(":010300000001FB\r\n"), ":0103020000FA\r\n");

    // Timing faults travel in the reply beside its bytes, so they can be checked here without any
    // waiting.
    DeviceFaults timing;
    timing.splitGapMs = 30;
    timing.turnaroundMs = 70;
    slave.SetFaults(0x05, timing);
    const auto reply = slave.Answer({Frame::Kind::ModbusAscii, Bytes(":050300000001F7\r\n")});
    // Stops the test on silence, since the lines below dereference the optional.
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->splitGapMs, 30u);
    EXPECT_EQ(reply->turnaroundMs, 70u);
    slave.ClearFaults();
    // A device without faults reads back as a default DeviceFaults.
    EXPECT_EQ(slave.Faults(0x05), DeviceFaults{});
}

TEST_F(BusSlaveTest, RtuFramesCarryTheCrc) {
    // The CRC follows the data low byte first: 85 8E stands for 0x8E85.
    const auto read =
        slave.Answer({Frame::Kind::ModbusRtu, {0x05, 0x03, 0x00, 0x00, 0x00, 0x01, 0x85, 0x8E}});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->bytes, (std::vector<std::uint8_t>{0x05, 0x03, 0x02, 0x12, 0x34, 0x44, 0xF3}));
    const auto write =
        slave.Answer({Frame::Kind::ModbusRtu, {0x05, 0x06, 0x00, 0x01, 0x00, 0x02, 0x58, 0x4F}});
    ASSERT_TRUE(write);
    // A write is echoed whole, so its CRC is the same as the request's.
    EXPECT_EQ(write->bytes, (std::vector<std::uint8_t>{0x05, 0x06, 0x00, 0x01, 0x00, 0x02, 0x58, 0x4F}));
    // The last byte is one too high, and a frame with a wrong CRC is met with silence, not with an
    // exception.
    EXPECT_FALSE(slave.Answer({Frame::Kind::ModbusRtu, {0x05, 0x03, 0x00, 0x00, 0x00, 0x01, 0x85, 0x8F}}));
    // Two bytes cannot hold an address, a function and a CRC.
    EXPECT_FALSE(slave.Answer({Frame::Kind::ModbusRtu, {0x05, 0x03}}));

    DeviceFaults exception;
    exception.exception = 2;
    slave.SetFaults(0x05, exception);
    const auto refused =
        slave.Answer({Frame::Kind::ModbusRtu, {0x05, 0x03, 0x00, 0x00, 0x00, 0x01, 0x85, 0x8E}});
    ASSERT_TRUE(refused);
    // The function comes back as 83 with code 2, and the CRC covers these changed bytes.
    EXPECT_EQ(refused->bytes, (std::vector<std::uint8_t>{0x05, 0x83, 0x02, 0x81, 0x30}));
}

TEST_F(BusSlaveTest, TextCommandsGoByPrefixToTheirDevices) {
    // The first character picks the device: a slash goes to the pump, a caret to the sampler.
    const auto pump = slave.Answer({Frame::Kind::Text, Bytes("/1?\r")});
    ASSERT_TRUE(pump);
    EXPECT_EQ(Text(pump->bytes), "/0`\r");
    const auto sampler = slave.Answer({Frame::Kind::Text, Bytes("^1STATUS\r")});
    ASSERT_TRUE(sampler);
    EXPECT_EQ(Text(sampler->bytes), "^0|1\r");
    // The device gets the command without its CR. Comparing whole lists also shows that neither
    // device saw the other's command.
    EXPECT_EQ(syringe->commands, std::vector<std::string>{"/1?"});
    EXPECT_EQ(xyz->commands, std::vector<std::string>{"^1STATUS"});

    DeviceFaults silent;
    silent.silent = true;
    // Silence works for text devices through the same fault set as for Modbus addresses.
    slave.SetFaults(kSyringeDevice, silent);
    EXPECT_FALSE(slave.Answer({Frame::Kind::Text, Bytes("/1?\r")}));
    // Attaching null takes the device off the bus, and its commands then go unanswered even with
    // no fault set.
    slave.AttachText(kXyzDevice, nullptr);
    EXPECT_FALSE(slave.Answer({Frame::Kind::Text, Bytes("^1STATUS\r")}));
}

} // namespace
} // namespace sim
