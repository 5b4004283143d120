// The pressure and flow controllers' commands and constants, the EFC's
// automatic mode and one-request reading, and the detector's auto-zero and
// power-up flag, against the simulated main board and CO2 detector.
#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/tests/board_test_support.h"

namespace engine_test {
namespace {

constexpr int kCommand = CHardware::kEpcEfcCommandRegister;
constexpr int kHigh = CHardware::kDataHighRegister;
constexpr int kLow = CHardware::kDataLowRegister;
constexpr std::uint16_t kEfcDisabledValve = 0x40; // bank B bit 6
constexpr int kDetector = 0x20;

class GasCommandsTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        // The board is fetched before the transcript is cleared, so requests made while it is set
        // up do not count as writes of a test.
        Board();
        m_sim->ClearTranscript();
    }

    // (register, value) of every main-board write since the transcript was
    // cleared.
    std::vector<std::pair<int, int>> Writes() const {
        // Kept in bus order, since the tests compare whole sequences; reads and requests to other
        // modules are left out.
        std::vector<std::pair<int, int>> writes;
        for (const Request& request : Requests()) {
            if (request.slave == kMainBoard && request.function == kWrite) {
                writes.emplace_back(request.reg, request.value);
            }
        }
        return writes;
    }
};

TEST_F(GasCommandsTest, ValueTypesAreCommandsOfTheirOwn) {
    struct Case {
        int epc, efc;
        std::vector<std::pair<int, int>> writes;
    };
    // 1 and 0 choose the value type and -1 leaves that controller alone, so two times -1 writes
    // nothing. When both are given, the EPC command goes first.
    const Case cases[] = {
        {1, -1, {{kCommand, 48}}},
        {0, -1, {{kCommand, 50}}},
        {-1, 1, {{kCommand, 32}}},
        {-1, 0, {{kCommand, 34}}},
        {1, 0, {{kCommand, 48}, {kCommand, 34}}},
        {-1, -1, {}},
    };
    for (const Case& c : cases) {
        m_sim->ClearTranscript();
        CString text;
        EXPECT_EQ(0, Board().SetEPCEFCValueType(c.epc, c.efc, text)) << c.epc << "," << c.efc;
        EXPECT_EQ(c.writes, Writes()) << c.epc << "," << c.efc;
    }
    // The silent board is only noticed when the reply wait runs out, so the wait is shortened
    // first.
    ShortenReplyWait();
    m_sim->Silence(kMainBoard);
    CString text;
    EXPECT_EQ(-1, Board().SetEPCEFCValueType(1, 1, text));
    // Position 0 means that the error begins with this text; what follows it is left open.
    EXPECT_EQ(0u, text.ToUtf8().find(Text(2128)));
}

TEST_F(GasCommandsTest, EfcDefaultsWriteTheCarrierGasConstantsAndReportFailure) {
    using Sequence = std::vector<std::pair<int, int>>;
    // Each 32-bit constant: high word to 162, low word to 163, then its command.
    auto constants = [](int a0h, int a0l, int a1h, int a1l, int a2h, int a2l) {
        // Command 34, the one that value type 0 sends for the EFC, comes before the constants.
        // Both data words must be in place before their command: 17981 and 25600 are 0x463D and
        // 0x6400, together 0x463D6400.
        return Sequence{{kCommand, 34}, {kHigh, a0h},    {kLow, a0l},  {kCommand, 144}, {kHigh, a1h},
                        {kLow, a1l},    {kCommand, 145}, {kHigh, a2h}, {kLow, a2l},     {kCommand, 146}};
    };
    struct Case {
        int mode;
        Sequence writes;
    };
    // Modes 1 and 2 load three constants each; mode 3 sends only the value type command.
    const Case cases[] = {
        {1, constants(17981, 25600, 14814, 52179, 16881, 49488)},
        {2, constants(17977, 47797, 14503, 26896, 16484, 43205)},
        {3, {{kCommand, 34}}},
    };
    for (const Case& c : cases) {
        m_sim->ClearTranscript();
        CString text;
        EXPECT_EQ(0, Board().ResetEFCDefaults(c.mode, text)) << c.mode;
        EXPECT_EQ(c.writes, Writes()) << c.mode;
    }
    // Mode 3 makes a single write, so the exception reply meets that one.
    m_sim->ReplyException(kMainBoard, 4);
    CString text;
    EXPECT_EQ(-1, Board().ResetEFCDefaults(3, text));
    EXPECT_FALSE(text.IsEmpty());
}

TEST_F(GasCommandsTest, AutomaticModeSwitchesTheEfcDisableValveOnlyWhenAttached) {
    // The disable bit starts out set, so that clearing it can be seen.
    m_sim->SetRegister(kMainBoard, CHardware::kValveBRegister, kEfcDisabledValve);
    CString text;
    // The bit works the other way round: automatic mode on clears it, off sets it.
    EXPECT_EQ(0, Board().SetEFCAutoMode(TRUE, text));
    EXPECT_EQ(0, m_sim->GetRegister(kMainBoard, CHardware::kValveBRegister) & kEfcDisabledValve);
    EXPECT_EQ(0, Board().SetEFCAutoMode(FALSE, text));
    EXPECT_NE(0, m_sim->GetRegister(kMainBoard, CHardware::kValveBRegister) & kEfcDisabledValve);

    // Status without the attached bit 0x80.
    m_sim->SetRegister(kMainBoard, CHardware::kEpcEfcStatusRegister, sim::MainBoard::kHealthyStatus & ~0x80);
    m_sim->ClearTranscript();
    // A missing controller gives 1 and not -1, with a text of its own, and the valve register is
    // not written at all.
    EXPECT_EQ(1, Board().SetEFCAutoMode(TRUE, text));
    EXPECT_EQ(Text(3155), text.ToUtf8());
    EXPECT_TRUE(Writes().empty());
}

TEST_F(GasCommandsTest, PressureAndFlowComeInOneRequest) {
    m_sim->SetInput("epc.setpoint", 20.55);
    m_sim->SetInput("efc.setpoint", 30.5);
    // Gives the simulated pressure and flow a minute to come close to their setpoints.
    m_sim->Step(60.0);
    CHardware& board = Board();
    m_sim->ClearTranscript();
    float psi = 0.0F;
    float flow = 0.0F;
    ASSERT_EQ(ModbusError::Success, board.GetEPCAndEFCCurrentValue(psi, flow));
    const std::vector<Request> requests = Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(kRead, requests[0].function);
    EXPECT_EQ(CHardware::kEfcFlowRegister, requests[0].reg);
    // For a read this is the number of registers: two from the flow register on, so the pressure
    // register must be the next one.
    EXPECT_EQ(2, requests[0].value);
    // Flow in tenths of mL/min, pressure in hundredths of psi.
    EXPECT_FLOAT_EQ(m_sim->GetRegister(kMainBoard, CHardware::kEfcFlowRegister) * 0.1F, flow);
    EXPECT_FLOAT_EQ(m_sim->GetRegister(kMainBoard, CHardware::kEpcPressureRegister) * 0.01F, psi);
    // The checks above test the scaling against the registers; these wider ones test that the two
    // values were not swapped.
    EXPECT_NEAR(20.55, psi, 0.5);
    EXPECT_NEAR(30.5, flow, 0.5);
}

TEST_F(GasCommandsTest, DetectorAutoZeroAndPowerUpFlag) {
    // This fixture sets up only the main board, so the test gives the detector handler its bus and
    // takes it away again at the end.
    CSignalDataHandler::SetLocalModbus(&Bus());
    CSignalDataHandler& detectors = *CSignalDataHandler::GetInstance();
    m_sim->ClearTranscript();
    CString text;
    // A value other than 0 beforehand shows that the call really writes the register.
    m_sim->SetRegister(kDetector, 4, 99);
    EXPECT_EQ(0, detectors.SetResetAutoZero(text));
    EXPECT_EQ(0, m_sim->GetRegister(kDetector, 4));

    struct Case {
        WORD status;
        bool silent;
        int pending;
    };
    // Bit 0x10 means pending and the bits of 0x0C do not. In the last case the bit is set but the
    // detector is silent, and a failed read counts as nothing pending.
    for (const Case& c : {Case{0x10, false, 1}, Case{0x0C, false, 0}, Case{0x10, true, 0}}) {
        m_sim->SetRegister(kDetector, 0, c.status);
        m_sim->Silence(kDetector, c.silent);
        EXPECT_EQ(c.pending, detectors.IsPowerupActivityPending()) << c.status << c.silent;
    }
    // The last case leaves the detector silent, so the fault is cleared before the handler is
    // released.
    m_sim->ClearFaults();
    CSignalDataHandler::Release();
    CSignalDataHandler::SetLocalModbus(nullptr);
}

} // namespace
} // namespace engine_test
