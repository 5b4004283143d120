// The BDD controller driver against the simulated board at 0x06: detection,
// parameters and the chambers' status registers.
#include "analyzer_engine/bus/bdd_controller.h"
#include "analyzer_engine/tests/board_test_support.h"

namespace engine_test {
namespace {

// Checks the driver by the requests it puts on the simulated bus as well as by its return values.
// Detection has to come first for the parameters: the setters send nothing until IsInstalled has
// found the board, and the shared driver instance remembers that result. The status mask call is
// used without prior detection and works by reading the register, changing the chosen bits and
// writing it back.
constexpr int kBdd = 0x06;

class BddTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        CBDDController::SetLocalModbus(&Bus());
    }
    void TearDown() override {
        CBDDController::Release();
        CBDDController::SetLocalModbus(nullptr);
        BoardTest::TearDown();
    }

    static CBDDController& Controller() { return *CBDDController::GetInstance(); }

    // Counts attempts, not calls: the transcript keeps unanswered requests too, so one read of a
    // silent board counts as 5.
    std::size_t ReadsOfStatus() const {
        std::size_t reads = 0;
        for (const Request& request : Requests()) {
            reads += request.slave == kBdd && request.function == kRead && request.reg == 0 ? 1 : 0;
        }
        return reads;
    }
};

TEST_F(BddTest, DetectionTellsSilentFromFaultyBoards) {
    struct Case {
        const char* name;
        std::function<void(sim::testing::SimulatedInstrument&)> fault;
        int installed;
        std::size_t reads; // requests on the line: 5 bus attempts per read
        UINT text;
    };
    const Case cases[] = {
        {"answers", [](auto&) {}, 1, 1, 0},
        {"silent: one read", [](auto& s) { s.Silence(kBdd); }, 0, 5, 4151},
        {"exceptions: three reads", [](auto& s) { s.ReplyException(kBdd, 4); }, -1, 15, 4150},
    };
    for (const Case& c : cases) {
        // The old fault is removed first so that cases do not add up, and the transcript is
        // cleared last so that this detection alone is counted. Silence means no board, 0 after 1
        // x 5 requests; exceptions mean a faulty one, -1 after 3 x 5.
        m_sim->ClearFaults();
        c.fault(*m_sim);
        m_sim->ClearTranscript();
        CString error;
        EXPECT_EQ(c.installed, Controller().IsInstalled(error)) << c.name;
        EXPECT_EQ(c.reads, ReadsOfStatus()) << c.name;
        EXPECT_EQ(c.text == 0 ? std::string() : Text(c.text), error.ToUtf8()) << c.name;
    }
}

TEST_F(BddTest, ParametersAreWrittenOnlyToAnInstalledBoard) {
    CString error;
    m_sim->ClearTranscript();
    // Before detection the setter returns 0 and sends nothing, so a result of 0 does not prove
    // that the value was written.
    EXPECT_EQ(0, Controller().SetBDDPulseRate(42, error));
    EXPECT_EQ(0u, m_sim->TranscriptLength());
    ASSERT_EQ(1, Controller().IsInstalled(error));
    struct Case {
        int (CBDDController::*set)(int, CString&);
        int reg;
        int value;
    };
    const Case cases[] = {
        {&CBDDController::SetBDDPulseRate, 2, 42},       {&CBDDController::SetBDDPulseVoltage, 3, 1200},
        {&CBDDController::SetBDDCurrent, 4, 350},        {&CBDDController::SetBDDReference, 5, 7},
        {&CBDDController::SetAgitatorMotorSpeed, 6, 90},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(0, (Controller().*c.set)(c.value, error)) << c.reg;
        EXPECT_EQ(c.value, m_sim->GetRegister(kBdd, static_cast<std::uint16_t>(c.reg))) << c.reg;
    }
}

TEST_F(BddTest, StatusMaskChangesOnlyTheGivenSwitches) {
    struct Case {
        int reg;
        WORD before;
        int oxidation, agitator, third;
        int written; // -1: nothing written
    };
    // -1 leaves a switch as it is. The agitator is bit 0x02, so 0x0081 becomes 0x0083. Oxidation
    // and third together are 0x81, so 0x0100 becomes 0x0181 and the unrelated bit 0x0100 survives.
    const Case cases[] = {
        {1, 0x0081, -1, 1, -1, 0x0083},
        {0, 0x0083, 0, 0, 0, 0x0000},
        {0, 0x0100, 1, -1, 1, 0x0181},
        {1, 0x0002, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        m_sim->SetRegister(kBdd, static_cast<std::uint16_t>(c.reg), c.before);
        m_sim->ClearTranscript();
        CString error;
        ASSERT_EQ(0, Controller().SetBDDStatusMask(c.reg, error, c.oxidation, c.agitator, c.third))
            << c.before;
        std::vector<Request> writes;
        for (const Request& request : Requests()) {
            if (request.slave == kBdd && request.function == kWrite) {
                writes.push_back(request);
            }
        }
        if (c.written < 0) {
            EXPECT_TRUE(writes.empty()) << c.before;
            EXPECT_EQ(1u, Requests().size()) << c.before; // the register is still read
        } else {
            ASSERT_EQ(1u, writes.size()) << c.before;
            EXPECT_EQ(c.reg, writes[0].reg);
            EXPECT_EQ(c.written, writes[0].value) << c.before;
        }
    }
    // A register that cannot be read is left alone.
    m_sim->SetRegister(kBdd, 0, 0x0080);
    m_sim->Silence(kBdd);
    CString error;
    // Without the old value the other bits are unknown, so a failed read ends the call with -1 and
    // the bus error text.
    EXPECT_EQ(-1, Controller().SetBDDStatusMask(0, error, 1, -1, -1));
    EXPECT_EQ(CModbus::GetErrorText(ModbusError::TimeOut).ToUtf8(), error.ToUtf8());
    EXPECT_EQ(0x0080, m_sim->GetRegister(kBdd, 0));
}

} // namespace
} // namespace engine_test
