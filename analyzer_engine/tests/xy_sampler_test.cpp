// The XYZ autosampler driver: its reply interpreter and last-error table,
// and against the simulated sampler its vial and depth commands, waits,
// errors and reply faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyzer_engine/state_machine/state_wait_record.h"
#include "analyzer_engine/tests/syringe_test_support.h"

namespace {

using engine_test::EngineTest;
using engine_test::Text;
using engine_test::TextDeviceTest;
using sim::kXyzDevice;

using XySamplerReplyTest = EngineTest;

// The data is what follows the first '|', so "^0abc|de|f" gives "de|f"; without a '|' it is all
// that follows "^0". Fewer than two characters give -1 and a wrong prefix gives -2. Data with
// "Error" or "ERROR" gives -3 and goes to both outputs behind "XYZ ", while lower-case "error"
// passes as plain data.
TEST_F(XySamplerReplyTest, ProcessResponse) {
    struct Case {
        const char* reply;
        int code;
        const char* data;
        std::string error; // "#n": text n
    };
    const Case cases[] = {
        {"", -1, "", "#2737"},
        {"^", -1, "", "#2737"},
        {"X0|1", -2, "", "#2737"},
        {"^1|1", -2, "", "#2737"},
        {"^0", 0, "", ""},
        {"^0|1", 0, "1", ""},
        {"^0abc|de|f", 0, "de|f", ""},
        {"^0V 2.05", 0, "V 2.05", ""},
        {"^0|Error-004", -3, "XYZ Error-004", "XYZ Error-004"},
        {"^0ERROR-9", -3, "XYZ ERROR-9", "XYZ ERROR-9"},
        {"^0|error-004", 0, "error-004", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // Both outputs start with old text, so a path that fails to overwrite or empty one of them
        // shows up.
        CString data = _T("stale");
        CString error = _T("stale");
        EXPECT_EQ(c.code, CXYSampler::ProcessResponse(CString(c.reply), data, error));
        EXPECT_EQ(c.data, data.ToUtf8());
        EXPECT_EQ(c.error.starts_with("#") ? engine_test::Text(std::stoi(c.error.substr(1))) : c.error,
                  error.ToUtf8());
    }
}

TEST_F(XySamplerReplyTest, ReplyTextStopsAtCrNulOrTheBufferEnd) {
    // Filled with 'x' and no terminator, so the length of the buffer alone ends the text.
    std::vector<BYTE> bytes(CXYSampler::kReplySize, 'x');
    EXPECT_EQ(256, CXYSampler::ReplyText(bytes.data()).GetLength());
    // The explicit length of 9 covers two replies around a CR; the second one must not leak into
    // the text.
    const std::string reply("^0|1\r^0|0", 9);
    std::copy(reply.begin(), reply.end(), bytes.begin());
    EXPECT_EQ("^0|1", CXYSampler::ReplyText(bytes.data()).ToUtf8());
    bytes[2] = 0;
    EXPECT_EQ("^0", CXYSampler::ReplyText(bytes.data()).ToUtf8());
    // The length given by the caller ends the text before the NUL at index 2 is reached.
    EXPECT_EQ("^", CXYSampler::ReplyText(bytes.data(), 1).ToUtf8());
}

// The code has to stand at the very start with three digits, so " Error-001" and "Error-7" get the
// general text. Text after the code is ignored, as "error-000 no error" shows. Empty data has a
// message of its own, unlike code 000, which means no text.
TEST_F(XySamplerReplyTest, LastErrorTable) {
    const char* kUnknown = "Failed to communicate with XYZ autosampler or XYZ autosampler is not initialized";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Error-000", ""},
        {"error-000 no error", ""},
        {"", engine_test::Text(2772)},
        {"Error-001", "Illegal or missing parameter"},
        {"Error-002", "X-axis out of range"},
        {"Error-003", "Y-axis out of range"},
        {"Error-004", "Z-axis out of range"},
        {"Error-005", "Illegal command"},
        {"Error-006", "X-axis position fault"},
        {"ERROR-007", "Port number not valid"},
        {"Error-008", "Y-axis position fault"},
        {"Error-009", "Dilution position out of range"},
        {"Error-010", "Serial time-out"},
        {"Error-011", "Serial time-out"},
        {"Error-012", "Max down = 160"},
        {"Error-013", "Max Y-position = 2700"},
        {"Error-014", "Max X-position = 4100"},
        {"Error-015", kUnknown},
        {" Error-001", kUnknown},
        {"Error-7", kUnknown},
    };
    for (const auto& [data, text] : cases) {
        EXPECT_EQ(text, CXYSampler::LastErrorText(CString(data)).ToUtf8()) << data;
    }
}

class XySamplerTest : public TextDeviceTest {
protected:
    // Movement commands the sampler took in since `from` (status and
    // last-error queries left out).
    std::vector<std::string> Moves(std::size_t from) const {
        std::vector<std::string> moves;
        for (const std::string& command : Commands(kXyzDevice, from)) {
            // The number of status polls depends on timing, so they would make an exact comparison
            // of the command list unreliable.
            if (command != "^1STATUS" && command != "^1LASTERR") {
                // Drops the leading "^1", which is why the expected lists hold bare commands such
                // as "HOME".
                moves.push_back(command.substr(2));
            }
        }
        return moves;
    }
};

// Tray vials count from 1 in columns of 8: vial 96 is 95 / 8 = 11 and 95 % 8 = 7. Depth is a
// percentage of 160, so 50 becomes 80. From 1003 the driver takes 3 for STD and sends the depth as
// a separate DOWN, which it leaves out at 0. Bad depths are refused before anything is sent,
// whereas 1009 is sent and refused by the sampler, marked by errorText -1.
TEST_F(XySamplerTest, VialsAndDepths) {
    struct Case {
        int vial;
        int depth;
        int code;
        std::vector<std::string> moves;
        int errorText; // 0: empty
        int needleVial;
    };
    const Case cases[] = {
        {1, 50, 0, {"TUBE-0-0-80"}, 0, 1}, {96, 100, 0, {"TUBE-11-7-160"}, 0, 96},
        {9, 0, 0, {"TUBE-1-0-0"}, 0, 0},   {1, 101, -1, {}, 2739, 0},
        {1, -1, -1, {}, 2739, 0},          {0, 50, -1, {}, 2739, 0},
        {1003, 0, 0, {"STD=3"}, 0, 0},     {1003, 50, 0, {"STD=3", "DOWN=80"}, 0, 1003},
        {1003, 101, -1, {}, 2801, 0},      {1009, 0, -3, {"STD=9"}, -1, 0},
    };
    CXYSampler& sampler = Sampler();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vial * 1000 + c.depth);
        CString error;
        // Parking first takes the needle out of the previous row's vial, so a refused move must
        // read 0. The count is taken afterwards to keep PARK out of the expected moves.
        ASSERT_EQ(0, sampler.Park(error));
        const std::size_t before = CommandCount(kXyzDevice);
        EXPECT_EQ(c.code, sampler.MoveToVial(c.vial, c.depth, error));
        EXPECT_EQ(c.moves, Moves(before));
        if (c.errorText >= 0) {
            EXPECT_EQ(c.errorText == 0 ? "" : Text(static_cast<UINT>(c.errorText)), error.ToUtf8());
        } else {
            EXPECT_EQ("XYZ Error-007", error.ToUtf8());
        }
        EXPECT_EQ(c.needleVial, SimSampler().VialUnderNeedle());
    }
}

TEST_F(XySamplerTest, NeedleDownAndTheOtherMovements) {
    CXYSampler& sampler = Sampler();
    CString error;
    const std::size_t before = CommandCount(kXyzDevice);
    EXPECT_EQ(0, sampler.InitializeXYZSampler(error));
    EXPECT_EQ(0, sampler.NeedleDown(100, error));
    // The refused depth must send nothing, so the list below has a single DOWN, the 160 from the
    // depth of 100.
    EXPECT_EQ(-1, sampler.NeedleDown(150, error));
    EXPECT_EQ(Text(2801), error.ToUtf8());
    EXPECT_EQ(0, sampler.NeedleUp(error));
    EXPECT_EQ(0, sampler.RunWashPump(1, error));
    EXPECT_EQ(0, sampler.RunWashPump(0, error));
    EXPECT_EQ(0, sampler.Park(error));
    EXPECT_EQ((std::vector<std::string>{"HOME", "TRAY=24", "DOWN=160", "UP", "PMP ON", "PMP OFF", "PARK"}),
              Moves(before));
    CString version;
    EXPECT_EQ(0, sampler.GetVersion(version, error));
    EXPECT_EQ(sim::XyzSampler::kVersion, version.ToUtf8());
    // Here 1 means connected, unlike the calls above, where 0 is success.
    EXPECT_EQ(1, sampler.IsConnected(error));
}

TEST_F(XySamplerTest, SamplerErrors) {
    CXYSampler& sampler = Sampler();
    CString error;
    // Deeper than the sampler goes: the reply carries the error.
    EXPECT_EQ(-3, sampler.ExecuteCommand(_T("^1DOWN=161\r"), error));
    EXPECT_EQ("XYZ Error-012", error.ToUtf8());
    CString detail;
    // The sampler still holds the error of the refused command, and its text comes from the
    // last-error table: 012 gives "Max down = 160".
    EXPECT_EQ(0, sampler.GetDetailedError(detail, error));
    EXPECT_EQ("Max down = 160", detail.ToUtf8());
    EXPECT_EQ(CXYSampler::kFault, sampler.GetXYZSamplerStatus(error));

    // A movement that fails after it was taken: the last error's text, -2;
    // initialisation stops after a failed home.
    SetTextFaults(kXyzDevice, {.errorCode = 7});
    const std::size_t before = CommandCount(kXyzDevice);
    EXPECT_EQ(-2, sampler.InitializeXYZSampler(error));
    // Fault code 7 is looked up as Error-007, so the caller gets the table's text and not the raw
    // code.
    EXPECT_EQ("Port number not valid", error.ToUtf8());
    // TRAY=24 would come next in the initialisation and is missing because HOME failed.
    EXPECT_EQ((std::vector<std::string>{"HOME"}), Moves(before));
}

TEST_F(XySamplerTest, BusyBeyondTheWait) {
    CXYSampler& sampler = Sampler();
    SetTextFaults(kXyzDevice, {.busyForever = true});
    CString error;
    // The sampler takes the command and never reports ready.
    EXPECT_EQ(-1, sampler.Home(error));
    // This text belongs to a wait that ran out after the command was sent; the next one, 2905, to
    // a wait that ran out before sending.
    EXPECT_EQ(Text(2104), error.ToUtf8());
    // Busy before the next command: it is not sent.
    const std::size_t before = CommandCount(kXyzDevice);
    EXPECT_EQ(-1, sampler.Park(error));
    EXPECT_EQ(Text(2905), error.ToUtf8());
    EXPECT_TRUE(Moves(before).empty());
}

TEST_F(XySamplerTest, ReadinessPollsAreNotedAsDeviceWaits) {
    SetTextFaults(kXyzDevice, {.busyForever = true});
    state_wait_record::Keep(true);
    CString error;
    EXPECT_EQ(-1, Sampler().Home(error));
    // The waits are copied while recording is still on, and it is switched off before the
    // assertion that could leave the test early.
    const std::vector<state_wait_record::Wait> waits = state_wait_record::Waits();
    state_wait_record::Keep(false);
    // Without this check an empty record would let the loop below pass without testing anything.
    ASSERT_FALSE(waits.empty());
    for (const state_wait_record::Wait& wait : waits) {
        EXPECT_EQ(state_wait_record::Kind::kDevicePoll, wait.kind);
        EXPECT_EQ(1000U, wait.ms);
    }
}

TEST_F(XySamplerTest, ReplyFaults) {
    CXYSampler& sampler = Sampler();
    struct Case {
        const char* name;
        sim::TextFaults text;
        bool silent;
        DWORD splitGapMs;
        int status;
        int errorText; // 0: empty
    };
    // The texts tell the failures apart: 2772 when no reply is handed over, 2737 when the "^0" is
    // missing, and 1969 when the reply is cut short by a gap, a NUL or the 256-byte buffer. A
    // missing CR or a short gap still counts as a good reply.
    const Case cases[] = {
        {"silent", {}, true, 0, CXYSampler::kUnknown, 2772},
        {"no CR", {.noTerminator = true}, false, 0, CXYSampler::kReady, 0},
        {"gap under 300 ms", {}, false, 100, CXYSampler::kReady, 0},
        // Over 300 ms on the host's clock too (450 ms at the scale of 10).
        {"gap over 300 ms: the first half only", {}, false, 4500, CXYSampler::kUnknown, 1969},
        {"over 256 bytes", {.length = 300}, false, 0, CXYSampler::kUnknown, 1969},
        {"over 1024 bytes: the bus gives up", {.length = 1100}, false, 0, CXYSampler::kUnknown, 2772},
        {"no ^0", {.badPrefix = true}, false, 0, CXYSampler::kUnknown, 2737},
        {"NUL inside", {.nulInside = true}, false, 0, CXYSampler::kUnknown, 1969},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row sets all three kinds of fault, including the unused ones, so nothing carries
        // over from the row before.
        SetTextFaults(kXyzDevice, c.text);
        m_sim->Silence(kXyzDevice, c.silent);
        m_sim->SplitReply(kXyzDevice, c.splitGapMs);
        CString error;
        EXPECT_EQ(c.status, sampler.GetXYZSamplerStatus(error));
        EXPECT_EQ(c.errorText == 0 ? "" : Text(static_cast<UINT>(c.errorText)), error.ToUtf8());
        SetTextFaults(kXyzDevice, {});
        m_sim->ClearFaults();
        // The line is clean once a split reply's second half is out.
        platform::Clock::Sleep(1000 + c.splitGapMs);
        // Emptied so that text from the faulty query cannot be taken for an error of the one
        // below, which shows that a bad reply does not spoil the next exchange.
        error.Empty();
        EXPECT_EQ(CXYSampler::kReady, sampler.GetXYZSamplerStatus(error));
        EXPECT_EQ("", error.ToUtf8());
    }
}

} // namespace
