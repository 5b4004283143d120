// Pressure and flow controllers of the main board driver: set points,
// status checks, enabling and the board commands by revision.
#include <cmath>
#include <limits>

#include "analyzer_engine/tests/board_test_support.h"

namespace engine_test {
namespace {

// Register numbers on the main board. The tests set the status register themselves; the command
// register receives codes such as 128 and 129, and the two set-point registers hold scaled
// integers.
constexpr int kStatus = 156;
constexpr int kCommand = 157;
constexpr int kEfcSetpoint = 160;
constexpr int kEpcSetpoint = 161;

// Counts entries equal to the text as a whole; a longer line that merely contains it does not
// count.
std::size_t CountOf(const std::vector<std::string>& lines, const std::string& text) {
    std::size_t count = 0;
    for (const std::string& line : lines) {
        count += line == text ? 1 : 0;
    }
    return count;
}

TEST_F(BoardTest, SetpointsAreScaledInSinglePrecisionAndVerified) {
    CHardware& board = Board();
    CString text;
    ASSERT_EQ(0, board.SetEPCSetpoint(20.55F, text));
    EXPECT_EQ(2055, m_sim->GetRegister(kMainBoard, kEpcSetpoint));
    float psi = 0;
    board.GetEPCPressureSetPoint(psi);
    EXPECT_NEAR(20.55, psi, 1e-4);

    ASSERT_EQ(0, board.SetEFCSetpoint(123.4F, text));
    EXPECT_EQ(1234, m_sim->GetRegister(kMainBoard, kEfcSetpoint));
    float flow = 0;
    board.GetEFCFlowRateSetPoint(flow);
    EXPECT_NEAR(123.4, flow, 1e-4);
    // A single write means the read-back matched at the first attempt; a mismatch would have led
    // to another write.
    EXPECT_EQ(1, To(kWrite, kEfcSetpoint).size());
}

TEST_F(BoardTest, SetpointsThatDoNotFitTheRegisterAreRefusedUnwritten) {
    CHardware& board = Board();
    m_sim->ClearTranscript();
    // 655.36 x 100 is 65536, one more than a 16-bit register holds. NaN is listed because it
    // compares false with everything, so a test for "too small or too large" alone would let it
    // through.
    for (float value :
         {-0.5F, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 655.36F}) {
        CString text;
        EXPECT_EQ(-1, board.SetEPCSetpoint(value, text)) << value;
        EXPECT_FALSE(text.IsEmpty()) << value;
    }
    CString text;
    // The EFC limit lies ten times higher because its scale is 10: 6553.6 x 10 is again 65536.
    EXPECT_EQ(-1, board.SetEFCSetpoint(6553.6F, text));
    // An empty transcript shows that the range is checked before any bus traffic, reads included.
    EXPECT_EQ(0u, m_sim->TranscriptLength());
}

TEST_F(BoardTest, SilentBoardCostsTenSetpointAttempts) {
    CHardware& board = Board();
    // The call below goes through fifty unanswered transmissions, so the wait for each reply has
    // to be short.
    ShortenReplyWait();
    m_sim->Silence(kMainBoard);
    m_sim->ClearTranscript();
    CString text;
    EXPECT_EQ(-1, board.SetEFCSetpoint(10.0F, text));
    EXPECT_EQ(CModbus::GetErrorText(ModbusError::TimeOut).ToUtf8(), text.ToUtf8());
    // Each attempt is one bus write with the bus's own retries.
    EXPECT_EQ(10u * 5u, To(kWrite, kEfcSetpoint).size());
}

// The return value and the flag say different things: the result is -1 only when the 0x80 bit is
// missing, while a controller that is present but not in order gives 0 with the flag FALSE. Those
// two faults are polled ten times before the check gives up; a good status needs one read.
TEST_F(BoardTest, EfcStatusCheck) {
    CHardware& board = Board();
    struct Case {
        WORD status;
        int result;
        BOOL ok;
        std::size_t reads;
        UINT text; // 0: none
    };
    // Against the good status 0x98, the second row lacks 0x80, the third lacks 0x10 and the fourth
    // adds 0x04.
    const Case cases[] = {
        {0x80 | 0x08 | 0x10, 0, TRUE, 1, 0},
        {0x08 | 0x10, -1, FALSE, 1, 3021}, // no EFC: fails at once
        {0x80 | 0x08, 0, FALSE, 10, 3023},
        {0x80 | 0x04 | 0x08 | 0x10, 0, FALSE, 10, 3020},
    };
    for (const Case& c : cases) {
        m_sim->SetRegister(kMainBoard, kStatus, c.status);
        m_sim->ClearTranscript();
        // Starts as the opposite of the expected value, so a check that never sets the flag fails
        // the test.
        BOOL ok = !c.ok;
        CString text;
        EXPECT_EQ(c.result, board.CheckEFCStatus(ok, text)) << c.status;
        EXPECT_EQ(c.ok, ok) << c.status;
        EXPECT_EQ(c.reads, To(kRead, kStatus).size()) << c.status;
        if (c.text != 0) {
            EXPECT_NE(std::string::npos, text.ToUtf8().find(Text(c.text))) << c.status;
        } else {
            EXPECT_TRUE(text.IsEmpty()) << c.status;
        }
    }
}

TEST_F(BoardTest, LowGasZeroesTheEpcAtEachAttempt) {
    CHardware& board = Board();
    CString text;
    // Gives the EPC a set point other than 0 (2000 in the register); the transcript is cleared
    // afterwards so that this write is not counted below.
    ASSERT_EQ(0, board.SetEPCSetpoint(20.0F, text));
    m_sim->SetRegister(kMainBoard, kStatus, 0x02 | 0x20 | 0x40);
    m_sim->ClearTranscript();
    BOOL ok = TRUE;
    text.Empty();
    // Returns 0 although the status is bad, because the board did answer; the finding is in the
    // flag and the text.
    EXPECT_EQ(0, board.CheckEPCStatus(ok, text));
    EXPECT_FALSE(ok);
    EXPECT_NE(std::string::npos, text.ToUtf8().find(Text(3024)));
    const std::vector<Request> writes = To(kWrite, kEpcSetpoint);
    ASSERT_EQ(10u, writes.size());
    for (const Request& write : writes) {
        EXPECT_EQ(0, write.value);
    }
    // The message is logged once per attempt, not once per check.
    EXPECT_EQ(10u, CountOf(RunLog(), Text(3153)));

    // The masked check looks only at the bits asked for.
    m_sim->SetRegister(kMainBoard, kStatus, 0x02 | 0x20 | 0x01);
    // The flag is still FALSE from the check above, so TRUE has to come from this call. Bits 0x02
    // and 0x20 are both set, which is enough whatever 0x01 and 0x40 show.
    EXPECT_EQ(0, board.CheckEPCStatusBits(ok, 0x02 | 0x20, text));
    EXPECT_TRUE(ok);
}

// In register 155 a set bit means disabled: 0x40 for the EFC, 0x20 for the EPC. The masked value
// therefore goes from 0x40 to 0x60 and then to 0x20, and each call must leave the other
// controller's bit alone.
TEST_F(BoardTest, EnablingAndDisablingTheControllersReportsFailedSteps) {
    CHardware& board = Board();
    CString text;
    ASSERT_EQ(0, board.SetEFCSetpoint(50.0F, text));
    ASSERT_EQ(0, board.EnableEFC(FALSE, text));
    // Disabling also zeroes the set point, which was 500 in the register before.
    EXPECT_EQ(0, m_sim->GetRegister(kMainBoard, kEfcSetpoint));
    EXPECT_EQ(0x40, m_sim->GetRegister(kMainBoard, 155) & 0x60);
    ASSERT_EQ(0, board.EnableEPC(FALSE, text));
    EXPECT_EQ(0x60, m_sim->GetRegister(kMainBoard, 155) & 0x60);
    ASSERT_EQ(0, board.EnableEFC(TRUE, text));
    EXPECT_EQ(0x20, m_sim->GetRegister(kMainBoard, 155) & 0x60);

    SimBoard().SetValvesNeverApply(true);
    // The same code that a valve bank change returns when it never takes effect.
    EXPECT_EQ(-4, board.EnableEPC(TRUE, text));
}

// A controller whose set point stays where it was is still closed when it is
// disabled, so no gas keeps flowing; the failed zeroing is what is returned.
TEST_F(BoardTest, DisablingAControllerThatKeepsItsSetpointStillClosesIt) {
    CHardware& board = Board();
    struct Case {
        bool epc;
        float setpoint;
        WORD disabledBit;
    };
    for (const Case& c : {Case{false, 50.0F, 0x40}, Case{true, 20.0F, 0x20}}) {
        SCOPED_TRACE(c.epc ? "EPC" : "EFC");
        CString text;
        // Enabling first clears the disable bit, so finding it set later proves that the disabling
        // call did it.
        ASSERT_EQ(0, c.epc ? board.EnableEPC(TRUE, text) : board.EnableEFC(TRUE, text));
        ASSERT_EQ(0, c.epc ? board.SetEPCSetpoint(c.setpoint, text) : board.SetEFCSetpoint(c.setpoint, text));
        const std::uint16_t reg = c.epc ? kEpcSetpoint : kEfcSetpoint;
        SimBoard().HoldRegister(reg, true);
        // Expects a negative result: with the register held, the set point cannot be brought to 0.
        EXPECT_GT(0, c.epc ? board.EnableEPC(FALSE, text) : board.EnableEFC(FALSE, text));
        EXPECT_EQ(c.disabledBit, m_sim->GetRegister(kMainBoard, 155) & c.disabledBit);
        SimBoard().HoldRegister(reg, false);
    }
}

TEST_F(BoardTest, BoardCommandsFollowTheRevision) {
    CHardware& board = Board();
    struct Case {
        char revision;
        std::vector<std::uint16_t> defaults;
        std::vector<std::uint16_t> clear;
    };
    const Case cases[] = {
        {'H', {80, 81}, {26}},
        {'I', {90, 81}, {26}},
        {'J', {90, 81}, {}},
    };
    for (const Case& c : cases) {
        CTOCHardwareResource::SetFirmwareRevisions(static_cast<WORD>(c.revision), CString("bf"));
        // The simulated board keeps adding to one command list over all cases, so each case
        // compares only what follows this position.
        const std::size_t before = SimBoard().Commands().size();
        CString text;
        ASSERT_EQ(0, board.ResetEPCDefaults(text)) << c.revision;
        std::vector<std::uint16_t> commands = SimBoard().Commands();
        EXPECT_EQ(c.defaults,
                  std::vector<std::uint16_t>(commands.begin() + static_cast<long>(before), commands.end()))
            << c.revision;
        ASSERT_EQ(0, board.ClearEPCEFCError(text)) << c.revision;
        commands = SimBoard().Commands();
        // Skips the commands of the reset above. For 'J' the remainder is empty, yet the call
        // returns 0.
        EXPECT_EQ(c.clear,
                  std::vector<std::uint16_t>(commands.begin() + static_cast<long>(before + c.defaults.size()),
                                             commands.end()))
            << c.revision;
        if (c.clear.empty()) {
            EXPECT_EQ("Revision earlier to \\\"Rev I\\\". Skipping this step.", text.ToUtf8());
        }
    }
}

// Both values pass through the same two registers, 162 and 163, so the command that follows the
// first pair must go out before the second pair overwrites it.
TEST_F(BoardTest, CalibrationConstantsGoOutHighWordLowWordCommand) {
    CHardware& board = Board();
    m_sim->ClearTranscript();
    CString text;
    ASSERT_EQ(0, board.WriteEPCOffsetAndSlope(0x12345678, 0x9ABCDEF0, text));
    std::vector<std::pair<int, int>> writes;
    // Keeps writes only, so reads in between do not affect the expected sequence.
    for (const Request& request : Requests()) {
        if (request.function == kWrite) {
            writes.emplace_back(request.reg, request.value);
        }
    }
    const std::vector<std::pair<int, int>> expected = {
        {162, 0x1234}, {163, 0x5678}, {kCommand, 128}, {162, 0x9ABC}, {163, 0xDEF0}, {kCommand, 129},
    };
    EXPECT_EQ(expected, writes);

    // The first failed write ends the sequence and names the word.
    m_sim->Silence(kMainBoard);
    text.Empty();
    EXPECT_EQ(-1, board.WriteCalibrationConstants(1, 2, 3, text));
    // Position 0 means that the text begins with this message; more may follow it.
    EXPECT_EQ(0u, text.ToUtf8().find(Text(3006)));
}

} // namespace
} // namespace engine_test
