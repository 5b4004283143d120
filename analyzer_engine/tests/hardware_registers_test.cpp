// Control register, valve banks and indicators of the main board driver
// against the simulated board.
#include "analyzer_engine/tests/board_test_support.h"
#include "platform/os/clock.h"

namespace engine_test {
namespace {

constexpr WORD kInputRelay1 = 0x4;
constexpr WORD kOutputRelay1 = 0x10;
constexpr WORD kLed = 0x400;

TEST_F(BoardTest, ControlBitChangesKeepTheBoardsOtherBits) {
    m_sim->SetRegister(kMainBoard, 0, kInputRelay1 | kOutputRelay1);
    CHardware& board = Board();
    ASSERT_EQ(0, board.SetErrorLED(TRUE));
    EXPECT_EQ(kInputRelay1 | kOutputRelay1 | kLed, m_sim->GetRegister(kMainBoard, 0));
    EXPECT_TRUE(CTOCHardwareResource::GetStatusStruct()->IsSystemError());

    // The speaker is a 3-bit field from bit 7; a state outside 0..7 silences it.
    struct Case {
        int state;
        WORD field;
    };
    for (const Case c : {Case{SPEAKER_BLEEP_5SEC, 0x080}, Case{SPEAKER_CONTINUOUS_ON, 0x380}, Case{9, 0}}) {
        ASSERT_EQ(0, board.SetSpeakerState(c.state)) << c.state;
        EXPECT_EQ(kInputRelay1 | kOutputRelay1 | kLed | c.field, m_sim->GetRegister(kMainBoard, 0))
            << c.state;
    }
    ASSERT_EQ(0, board.SetErrorLED(FALSE));
    EXPECT_EQ(kInputRelay1 | kOutputRelay1, m_sim->GetRegister(kMainBoard, 0));
    EXPECT_FALSE(CTOCHardwareResource::GetStatusStruct()->IsSystemError());
}

TEST_F(BoardTest, ControlRegisterUnreadableAtBindIsReadBeforeTheFirstChange) {
    m_sim->SetRegister(kMainBoard, 0, kOutputRelay1);
    m_sim->Silence(kMainBoard);
    CHardware& board = Board();
    // A silent board: the LED is not written and the record keeps its flag.
    EXPECT_EQ(-1, board.SetErrorLED(TRUE));
    EXPECT_FALSE(CTOCHardwareResource::GetStatusStruct()->IsSystemError());
    m_sim->Silence(kMainBoard, false);
    ASSERT_EQ(0, board.SetErrorLED(TRUE));
    EXPECT_EQ(kOutputRelay1 | kLed, m_sim->GetRegister(kMainBoard, 0));
}

// A read of the control register answered before another thread's write
// of it (here: the board still shows the value from before the relay went
// on) and stored after it must not be written back by the next bit change:
// the relay would go off with the LED's change, and on again with the one
// after, while the inputs it carried came back as they were then.
TEST_F(BoardTest, AControlReadOlderThanTheLastWriteIsNotWrittenBack) {
    m_sim->SetRegister(kMainBoard, 0, kInputRelay1);
    CHardware& board = Board();
    ASSERT_EQ(0, board.SetIORegisterBit(CHardware::kControlRegister, 5, TRUE));
    ASSERT_EQ(kInputRelay1 | kOutputRelay1, m_sim->GetRegister(kMainBoard, 0));
    m_sim->SetRegister(kMainBoard, 0, 0);
    BOOL input = TRUE;
    ASSERT_EQ(0, board.GetIORegisterBit(CHardware::kControlRegister, 3, input));
    EXPECT_FALSE(input) << "a read tells the board's inputs as they are";
    m_sim->SetRegister(kMainBoard, 0, kInputRelay1 | kOutputRelay1);
    ASSERT_EQ(0, board.SetErrorLED(TRUE));
    EXPECT_EQ(kInputRelay1 | kOutputRelay1 | kLed, m_sim->GetRegister(kMainBoard, 0));
}

TEST_F(BoardTest, SpeakerIsLeftAloneOnFirmwareBe) {
    CHardware& board = Board();
    CTOCHardwareResource::SetFirmwareRevisions('I', CString("be"));
    m_sim->ClearTranscript();
    EXPECT_EQ(0, board.SetSpeakerState(SPEAKER_BRITISH_SIREN));
    EXPECT_EQ(0u, m_sim->TranscriptLength());
}

TEST_F(BoardTest, ValveBanksWriteVerifyAndIgnoreSpareValves) {
    CHardware& board = Board();
    CString text;
    // Bank A: six valves and two spares, which the board does not have: the
    // request still holds at the first attempt.
    m_sim->ClearTranscript();
    ASSERT_EQ(0, board.SetValveAStates(1, 0, 1, -1, -1, 1, 1, 1, text));
    EXPECT_EQ(0x25, m_sim->GetRegister(kMainBoard, 1));
    EXPECT_EQ(1u, To(kWrite, 1).size());
    ASSERT_EQ(0, board.SetValveAStates(-1, 1, 0, -1, -1, -1, -1, -1, text));
    EXPECT_EQ(0x23, m_sim->GetRegister(kMainBoard, 1));
    EXPECT_EQ(0x23, board.GetValveAStates());

    // Bank B: bits 3 and 4 are spares; the fan and the controllers' bits apply.
    m_sim->ClearTranscript();
    ASSERT_EQ(0, board.SetValveBStates(1, -1, -1, 1, 1, 0, 1, 1, text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(0xC1, m_sim->GetRegister(kMainBoard, 155));
    EXPECT_EQ(1u, To(kWrite, 155).size());

    // Unchanged arguments read the bank and write it back as it is.
    m_sim->ClearTranscript();
    ASSERT_EQ(0, board.SetValveBStates(-1, -1, -1, -1, -1, -1, -1, -1, text));
    const std::vector<Request> writes = To(kWrite, 155);
    ASSERT_EQ(1u, writes.size());
    EXPECT_EQ(0xC1, writes[0].value);
}

TEST_F(BoardTest, AValveChangeThatNeverAppliesCostsTenAttemptsOneSecondApart) {
    CHardware& board = Board();
    SimBoard().SetValvesNeverApply(true);
    m_sim->ClearTranscript();
    CString text;
    // Nine pauses of 1 s of platform time lie between the ten attempts.
    const DWORD start = platform::Clock::GetTickCount();
    EXPECT_EQ(-4, board.SetValveAStates(1, -1, -1, -1, -1, -1, -1, -1, text));
    EXPECT_GE(platform::Clock::GetTickCount() - start, 9000u);
    EXPECT_EQ(10u, To(kWrite, 1).size());
}

TEST_F(BoardTest, SingleValveArgumentsAreCheckedBeforeTheBus) {
    CHardware& board = Board();
    m_sim->ClearTranscript();
    EXPECT_EQ(-1, board.SetValve('c', 1, TRUE));
    EXPECT_EQ(-2, board.SetValve('A', 9, TRUE));
    EXPECT_EQ(-2, board.SetValve('b', 0, TRUE));
    EXPECT_EQ(0u, m_sim->TranscriptLength());
    ASSERT_EQ(0, board.SetValve('b', 8, TRUE));
    EXPECT_EQ(0x80, m_sim->GetRegister(kMainBoard, 155));
    EXPECT_EQ(0x80, board.GetValveBStates());
}

TEST_F(BoardTest, ValveTraceNamesEachValve) {
    CString text;
    Board().FormatValveTrace(text, 155, 0x41);
    EXPECT_EQ("Valve bank B\n\t\tSmpl_Sprg=ON  C1_Carrier=OFF  C2_Carrier=OFF  Spare=OFF  Spare=OFF  "
              "EPC_Dsbld=OFF  "
              "EFC_Dsbld=ON  Fan=OFF\n\n",
              text.ToUtf8());
    Board().FormatValveTrace(text, 2, 0);
    EXPECT_EQ("Invalid Valve Bank specified. Valve TRACING not possible!\n\n", text.ToUtf8());
}

TEST_F(BoardTest, RevisionsComeFromTheBoards) {
    CHardware& board = Board();
    SimBoard().SetEpcEfcRevision('J');
    m_sim->SetRegister(0x20, 1, ('c' << 8) | 'd');
    WORD number = 0;
    CString revision;
    CString error;
    ASSERT_EQ(0, board.RetrieveEPCEFCVersionFromHardware(number, revision, error));
    EXPECT_EQ('J', number);
    EXPECT_EQ("004a = Rev \"J\"", revision.ToUtf8());
    ASSERT_EQ(0, board.RetrievePICVersionFromHardware(number, revision, error));
    EXPECT_EQ("bf", revision.ToUtf8());
    ASSERT_EQ(0, board.RetrieveNDIRVersionFromHardware(number, revision, error));
    EXPECT_EQ("cd", revision.ToUtf8());
    m_sim->Silence(0x25);
    EXPECT_EQ(-1, board.RetrieveTNbVersionFromHardware(number, revision, error));
    EXPECT_EQ("???", revision.ToUtf8());
    EXPECT_EQ(0u, error.ToUtf8().find(Text(3160)));
    EXPECT_TRUE(error.GetLength() > static_cast<int>(Text(3160).size()));
}

} // namespace
} // namespace engine_test
