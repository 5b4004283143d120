// The syringe pump's reply interpreters: status characters, data, error
// texts and version replies, and replies that are cut, unterminated or
// carry a NUL.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/tests/engine_test_support.h"

namespace {

using engine_test::EngineTest;

// A reply as the bus hands it over: the bytes in a zeroed 256-byte buffer.
std::vector<BYTE> Reply(const std::string& bytes) {
    std::vector<BYTE> buffer(CSyringe::kReplySize, 0);
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), buffer.size()), buffer.begin());
    return buffer;
}

using SyringeReplyTest = EngineTest;

TEST_F(SyringeReplyTest, StatusDataAndErrorTexts) {
    struct Case {
        std::string reply;
        int code;
        int value; // -99: left untouched
        const char* error;
    };
    const Case cases[] = {
        {"/0`3000\r", 0, 3000, ""},
        {"/0@3000\r", 1, 3000, ""},
        {"/0`\r", 0, 0, ""},
        {"/0`-12\r", 0, -12, ""},
        {"/0c\r", -1, 0, "invalid argument"},
        {"/0C\r", -1, 0, "invalid argument"},
        {"/0A\r", -1, 0, "syringe failed to initialize"},
        {"/0O\r", -1, 0, "command buffer overflow"},
        {"/0Z\r", -1, 0, "syringe may go past home"},
        {"/0N\r", -1, 0, ""},
        {"/0#\r", -1, 0, ""},
        {"/1`3000\r", -2, -99, ""},
        {"x\r", -2, -99, ""},
        {"", -2, -99, ""},
        {"/0", -1, 0, ""},
        // Unterminated, a NUL inside, digits past any int.
        {"/0`77", 0, 77, ""},
        {std::string("/0`12\0"
                     "34\r",
                     9),
         0, 12, ""},
        {"/0`99999999999999999999\r", 0, INT_MAX, ""},
        {"/0`-99999999999999999999\r", 0, INT_MIN, ""},
        {std::string("/0") + std::string(1, '\0') + "`5\r", -1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        int value = -99;
        CString error;
        EXPECT_EQ(c.code, CSyringe::ProcessCommand(Reply(c.reply).data(), &value, &error));
        EXPECT_EQ(c.value, value);
        EXPECT_EQ(c.error, error.ToUtf8());
        EXPECT_EQ(c.code, CSyringe::ProcessCommand(Reply(c.reply).data(), nullptr, nullptr));
    }
}

TEST_F(SyringeReplyTest, ReadsNoFurtherThanTheBytesReceived) {
    // 256 digits without a terminator: the number saturates and nothing past
    // the buffer is read (the sanitizers watch the bounds).
    const std::vector<BYTE> full = Reply("/0`" + std::string(300, '7'));
    int value = 0;
    EXPECT_EQ(0, CSyringe::ProcessCommand(full.data(), &value, nullptr));
    EXPECT_EQ(INT_MAX, value);
    // A shorter length given by the caller bounds the read as well.
    const std::vector<BYTE> reply = Reply("/0`123\r");
    EXPECT_EQ(0, CSyringe::ProcessCommand(reply.data(), &value, nullptr, 5));
    EXPECT_EQ(12, value);
    EXPECT_EQ(-2, CSyringe::ProcessCommand(reply.data(), &value, nullptr, 1));
}

TEST_F(SyringeReplyTest, FirmwareVersions) {
    struct Case {
        std::string reply;
        int code;
        const char* version;
    };
    const Case cases[] = {
        {"/0`P12345\r", 0, "12.345"},
        {"/0@P12345\r", 1, "12.345"},
        {"/0`X12345\r", -3, ""},
        {"/0`P12\r", -3, ""},
        {"/0`P1234", -3, ""},
        {"/0cP12345\r", -1, ""},
        {"?0`P12345\r", -2, ""},
        {std::string("/0`P1\0"
                     "2345\r",
                     10),
         -3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        CString version;
        CString status;
        EXPECT_EQ(c.code, CSyringe::ProcessCommandForFWVersion(Reply(c.reply).data(), version, status));
        EXPECT_EQ(c.version, version.ToUtf8());
        if (c.code != -2) {
            std::string shown = c.reply.substr(0, c.reply.find_first_of(std::string("\r\0", 2)));
            EXPECT_EQ("Syringe return status = " + shown + "\n", status.ToUtf8());
        } else {
            EXPECT_EQ("Invalid Syringe Response packet", status.ToUtf8());
        }
    }
}

TEST_F(SyringeReplyTest, MinimumVolume) {
    EXPECT_FLOAT_EQ(0.1f, GetMinimumSyringeVolume());
}

} // namespace
