// The base carrier flow measured on the simulated instrument, whose gas
// controllers settle at first order while the plant runs on a sped-up clock.
#include <algorithm>

#include "analyzer_engine/tests/board_test_support.h"

namespace engine_test {
namespace {

constexpr int kStatus = 156;
constexpr int kEfcFlow = 158;
constexpr int kEpcPressure = 159;
constexpr int kEfcSetpoint = 160;
constexpr int kEpcSetpoint = 161;
constexpr int kValveB = 155;
constexpr WORD kEpcDisabled = 0x20;
constexpr WORD kEfcDisabled = 0x40;

class BaseFlowTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        CLocalModbus::Release();
        m_sim.reset();
        sim::testing::SimulatedInstrumentOptions options;
        options.root = m_root.string();
        options.runPlant = true;
        m_sim = std::make_unique<sim::testing::SimulatedInstrument>(std::move(options));
        sim::testing::SimulatedInstrument::ScaleClock(20);
        // As the instrument sits between runs: 15 psi, 150 mL/min, the EPC
        // switched off by its disable output.
        CString text;
        ASSERT_EQ(0, Board().SetEPCSetpoint(15.0F, text)) << text.ToUtf8();
        ASSERT_EQ(0, Board().SetEFCSetpoint(150.0F, text)) << text.ToUtf8();
        ASSERT_EQ(0, Board().SetValveBStates(-1, -1, -1, -1, -1, 1, 0, -1, text)) << text.ToUtf8();
        m_sim->ClearTranscript();
    }

    void ExpectRestored() {
        EXPECT_EQ(1500, m_sim->GetRegister(kMainBoard, kEpcSetpoint));
        EXPECT_EQ(1500, m_sim->GetRegister(kMainBoard, kEfcSetpoint));
        EXPECT_EQ(kEpcDisabled, m_sim->GetRegister(kMainBoard, kValveB) & (kEpcDisabled | kEfcDisabled));
    }

    // Bank B was written with both disable outputs off during the measurement.
    bool ControllersWereEnabled() const {
        const std::vector<Request> writes = To(kWrite, kValveB);
        return std::any_of(writes.begin(), writes.end(), [](const Request& request) {
            return (request.value & (kEpcDisabled | kEfcDisabled)) == 0;
        });
    }
};

TEST_F(BaseFlowTest, TheFlowIsReadOnceThePressureHeldAndEverythingIsPutBack) {
    float flow = -1.0F;
    CString error;
    ASSERT_EQ(0, CCoreInterface::GetBaseFlowRate(20.0F, flow, error)) << error.ToUtf8();
    EXPECT_TRUE(ControllersWereEnabled());
    const std::vector<Request> setpoints = To(kWrite, kEpcSetpoint);
    ASSERT_FALSE(setpoints.empty());
    EXPECT_EQ(2000, setpoints.front().value);
    // The EFC set point was 0 while the flow settled, so the flow it
    // delivered from 150 mL/min has died away by the read.
    EXPECT_NEAR(0.0F, flow, 0.05F);
    const std::vector<Request> pressureReads = To(kRead, kEpcPressure);
    const std::vector<Request> flowReads = To(kRead, kEfcFlow);
    ASSERT_FALSE(pressureReads.empty());
    // One read of the flow; on a loaded machine the bus may repeat a
    // request whose answer came late, never before the pressure held.
    ASSERT_FALSE(flowReads.empty());
    EXPECT_LE(flowReads.size(), 2u);
    EXPECT_GE(flowReads.front().time - pressureReads.back().time, 10000u);
    ExpectRestored();
    EXPECT_TRUE(RunLog().empty());
}

TEST_F(BaseFlowTest, APressureThatNeverHoldsTimesOutAsAFailure) {
    // Beyond what the controller can reach: the set point is taken, the
    // pressure never follows.
    float flow = -1.0F;
    CString error;
    EXPECT_EQ(-1, CCoreInterface::GetBaseFlowRate(250.0F, flow, error));
    EXPECT_EQ(Text(2218), error.ToUtf8());
    const std::vector<std::string> log = RunLog();
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), Text(2218)));
    // The pressure was watched for the whole 30 s.
    const std::vector<Request> pressureReads = To(kRead, kEpcPressure);
    ASSERT_GE(pressureReads.size(), 2u);
    EXPECT_GE(pressureReads.back().time - pressureReads.front().time, 28000u);
    ExpectRestored();
}

TEST_F(BaseFlowTest, WithoutAnEfcTheFlowIsZeroAndNothingIsSwitched) {
    m_sim->SetRegister(kMainBoard, kStatus, sim::MainBoard::kHealthyStatus & ~0x80);
    float flow = -1.0F;
    CString error;
    EXPECT_EQ(0, CCoreInterface::GetBaseFlowRate(20.0F, flow, error));
    EXPECT_EQ(0.0F, flow);
    EXPECT_TRUE(To(kWrite, kValveB).empty());
    EXPECT_TRUE(To(kWrite, kEpcSetpoint).empty());
}

} // namespace
} // namespace engine_test
