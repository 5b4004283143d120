// Settings shared by every mode, and the system clock as text.
#include "local_records/settings/device_wide_services.h"
#include "platform/os/clock.h"
#include "settings_test_support.h"

namespace settings_test {
namespace {

using DeviceWideServicesTest = SettingsTest;

// Stores the carrier gas under wet chemistry and reads it back under combustion, which works only
// if the record's place does not depend on the mode.
TEST_F(DeviceWideServicesTest, EveryModeReadsTheSameRecords) {
    MakeFolder("NAND_FLASH/qxctoc/Database");
    StartInMode(OXIDATION_MODE_WET_CHEMISTRY);
    ASSERT_EQ(1, CEFCCarrierGasModeService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY));
    CEFCCarrierGasMode stored;
    stored.carrierGasMode = CARRIER_GAS_HE;
    CString error;
    ASSERT_EQ(0, CEFCCarrierGasModeService::GetInstance()->UpdateEFCCarrierGasMode(_T(""), &stored, error));

    // Both singletons are dropped, so nothing held in memory can answer for the stored record.
    CEFCCarrierGasModeService::Release();
    CTOCDeviceIniConfigs::Release();
    StartInMode(OXIDATION_MODE_COMBUSTION);
    ASSERT_EQ(1, CEFCCarrierGasModeService::SetOxidationMode(OXIDATION_MODE_COMBUSTION));
    CEFCCarrierGasMode loaded;
    EXPECT_EQ(0, CEFCCarrierGasModeService::GetInstance()->GetEFCCarrierGasMode(_T(""), &loaded, error));
    EXPECT_EQ(CARRIER_GAS_HE, loaded.carrierGasMode);
}

// These tests move the platform's clock, so the time is saved before each and put back afterwards.
// What is put back is the saved moment itself, so the clock loses the time the test took.
class SystemClockTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        m_saved = platform::Clock::GetLocalTime();
        m_service = CTimeZoneInfoRegistryService::GetInstance();
        ASSERT_NE(nullptr, m_service);
    }
    void TearDown() override {
        platform::Clock::SetLocalTime(m_saved);
        SettingsTest::TearDown();
    }

    // Besides returning the text, this checks that a successful read leaves the caller's error
    // text alone.
    std::string Now() {
        CString text;
        CString error(_T("untouched"));
        EXPECT_EQ(0, m_service->GetSystemDateTime(text, error));
        EXPECT_EQ("untouched", error.ToUtf8());
        return text.ToUtf8();
    }

    platform::SystemTime m_saved;
    CTimeZoneInfoRegistryService* m_service = nullptr;
};

TEST_F(SystemClockTest, SetAndReadWithoutLeadingZeros) {
    CString error(_T("untouched"));
    EXPECT_EQ(0, m_service->ChangeSystemDateTime(_T("2012/3/7 9:5:0"), error));
    EXPECT_EQ("untouched", error.ToUtf8());
    // A second may pass between setting and reading.
    EXPECT_THAT(Now(), ::testing::AnyOf("2012/3/7 9:5:0", "2012/3/7 9:5:1"));
}

// Setting a known time first makes it visible whether a refused text moved the clock. The texts
// fail in different ways: 2012/13/40 has numbers out of range, while 2027/2/29 has each number in
// range but names a day that exists only in leap years.
TEST_F(SystemClockTest, InvalidTextIsRefusedAndLeavesTheClock) {
    CString error;
    ASSERT_EQ(0, m_service->ChangeSystemDateTime(_T("2012/3/7 9:5:0"), error));
    for (const TCHAR* text : {_T("2012/13/40 25:00:00"), _T("2027/2/29 10:0:0"), _T("not a date"), _T("")}) {
        // Emptied on each turn, so that the message for one text cannot pass for that of the next.
        error.Empty();
        EXPECT_EQ(-1, m_service->ChangeSystemDateTime(text, error)) << CString(text).ToUtf8();
        EXPECT_FALSE(error.IsEmpty()) << CString(text).ToUtf8();
    }
    EXPECT_THAT(Now(), ::testing::AnyOf("2012/3/7 9:5:0", "2012/3/7 9:5:1"));
}

} // namespace
} // namespace settings_test
