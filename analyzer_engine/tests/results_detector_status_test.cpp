// The detector status snapshots of a replicate against the simulated
// solid-state CO2 detector: the four condition values in their order, and a
// failed read that leaves the later values of the previous snapshot.
#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/tests/board_test_support.h"

namespace engine_test {
namespace {

constexpr int kCO2 = 0x20;

class DetectorStatusTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        CSignalDataHandler::SetLocalModbus(&Bus());
        CTOCStateUtil::ms_DetectStartStatus.fill(0.0f);
    }
    void TearDown() override {
        CTOCStateUtil::ms_DetectStartStatus.fill(0.0f);
        CSignalDataHandler::Release();
        CSignalDataHandler::SetLocalModbus(nullptr);
        BoardTest::TearDown();
    }
};

TEST_F(DetectorStatusTest, SnapshotReadsTheConditionsAndStopsAtAFailedRead) {
    // A first-model solid-state detector (its status word says so).
    m_sim->SetRegister(kCO2, 0, 0x04);
    CString error;
    ASSERT_EQ(0, CSignalDataHandler::GetInstance()->ReadStatusRegister(0, error));
    m_sim->SetRegister(kCO2, 5, 437);  // humidity, 0.1 %
    m_sim->SetRegister(kCO2, 7, 145);  // cell pressure, 0.1 PSI
    m_sim->SetRegister(kCO2, 8, 4500); // detector temperature, 0.01 deg C
    m_sim->SetRegister(kCO2, 6, 3012); // gas temperature, 0.01 deg C
    ASSERT_EQ(0, CTOCStateUtil::CaptureDetectorStatusAtDetectStart(error));
    const std::array<float, 4> read = {437.0f * 0.1f, 145.0f * 0.1f, 4500.0f * 0.01f, 3012.0f * 0.01f};
    EXPECT_EQ(read, CTOCStateUtil::ms_DetectStartStatus);

    m_sim->Silence(kCO2);
    EXPECT_LT(CTOCStateUtil::CaptureDetectorStatusAtDetectStart(error), 0);
    EXPECT_FALSE(error.IsEmpty());
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(read[i], CTOCStateUtil::ms_DetectStartStatus[i]) << "no read after the failed one: " << i;
    }
}

} // namespace
} // namespace engine_test
