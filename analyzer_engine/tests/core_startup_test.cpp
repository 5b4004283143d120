// The core's start on the simulated instrument: the instrument's
// initialisation in both modes, its fallbacks, the scheduler's start-up and
// the default-method checks.
#include <gtest/gtest.h>

#include "analyzer_engine/tests/core_test_support.h"
#include "shared_types/records/detection_settings.h"

namespace engine_test {
namespace {

// Runs the core's start against the simulated instrument and reads the outcome from its registers,
// a global delay, the run log and the default method names. Values are planted beforehand, so that
// a write by the start can be told from what was already there.
class CoreStartupTest : public CoreInstrumentTest {
protected:
    static constexpr int kBoard = CHardware::kSlave;
    static constexpr int kPCoef = CHardware::kPCoefBase + 1;
    static constexpr int kICoef = CHardware::kICoefBase + 1;
    // A marker value: finding it after the start means the register was not written.
    static constexpr WORD kUntouched = 0x7777;

    int Initialize(std::string& text) {
        // Planted on each call, so the second start cannot pass on the first one's values.
        m_sim->SetRegister(kBoard, kPCoef, kUntouched);
        m_sim->SetRegister(kBoard, kICoef, kUntouched);
        CString error;
        const int result = CCoreInterface::InitializeInstrument(error);
        text = error.ToUtf8();
        return result;
    }
};

TEST_F(CoreStartupTest, WetChemistryLeavesTheHeaterCoefficientsAndCombustionWritesBoth) {
    std::string error;
    ASSERT_EQ(0, Initialize(error)) << error;
    EXPECT_EQ(kUntouched, m_sim->GetRegister(kBoard, kPCoef));
    EXPECT_EQ(kUntouched, m_sim->GetRegister(kBoard, kICoef));
    EXPECT_NE(nullptr, CStateMachineController1::GetInstance());

    // Released before the mode changes, so the combustion start does not meet the wet-chemistry
    // instances.
    CSyringe::Release();
    CXYSampler::Release();
    UseMode(OXIDATION_MODE_COMBUSTION);
    ASSERT_EQ(0, Initialize(error)) << error;
    EXPECT_EQ(Settings().CombNOxPCoef, m_sim->GetRegister(kBoard, kPCoef));
    EXPECT_EQ(Settings().CombNOxICoef, m_sim->GetRegister(kBoard, kICoef));
}

TEST_F(CoreStartupTest, DetectionDelayComesFromThePeakPageAndDefaultsWithoutAStoredOne) {
    std::string error;
    // Zero first, so the 2000 below has to come from the start.
    g_dwDetectDelay.store(0);
    ASSERT_EQ(0, Initialize(error)) << error;
    EXPECT_EQ(2000u, g_dwDetectDelay.load()) << "no stored pages";

    CTOCCnfgPeakSettings peak;
    peak.Initialize();
    // The delay is read from this field, whatever its name says.
    peak.dwReserved = 3500;
    CString text;
    ASSERT_EQ(0, Snapshot().UpdateUnnamedConfigStruct(&peak, UCT_CnfgPeakSettings, text)) << text.ToUtf8();
    ASSERT_EQ(0, Initialize(error)) << error;
    EXPECT_EQ(3500u, g_dwDetectDelay.load());
    // The global outlives the test, so the default is put back.
    g_dwDetectDelay.store(2000);
}

TEST_F(CoreStartupTest, UnreadableAutoStartupPageLeavesARunLogEntryAndStartUpGoesOn) {
    // Without a mode the service cannot deliver its page.
    CCnfgAutoStartupService::Release();
    CCnfgAutoStartupService::m_stcOxidationMode = OXIDATION_MODE_NONE;
    CString error;
    EXPECT_EQ(0, CCoreInterface::ScheduleStartupShutdown(error));
    const auto texts = RunLogTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(Text(2098), texts.back());
    CCnfgAutoStartupService::SetOxidationMode(kMode);
}

TEST_F(CoreStartupTest, DefaultMethodChecksAnswerWithTheMethodServiceAndSetTheNames) {
    // The name is set even when the lookup fails, as the next check shows.
    EXPECT_LT(CCoreInterface::CheckForDefaultSSTMethod(), 0) << "no such method stored";
    EXPECT_EQ("DefaultSSTMethod", CCoreInterface::ms_DefaultSSTMethodName.ToUtf8());
    TOCMethodStruct method;
    method.Initialize(kMode);
    method.strName = _T("DefaultCleanUpMethod");
    StoreMethod(method);
    EXPECT_EQ(0, CCoreInterface::CheckForDefaultCleanUpMethod());
    EXPECT_EQ("DefaultCleanUpMethod", CCoreInterface::ms_DefaultCleanUpMethodName.ToUtf8());
}

} // namespace
} // namespace engine_test
