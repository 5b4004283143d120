// The maximum entry counts of the instrument logs.
#include "local_records/settings/instrument_log_setting_service.h"
#include "settings_test_support.h"

namespace settings_test {
namespace {

// Checks how stored maximum entry counts become the limits that the instrument logs use. SetUp
// prepares the combustion-mode folders, sets the mode and fetches the service; Store then writes
// the three counts, and Maxima reads back the limit for log types 0 to 3. The tests cover a
// missing file, a full one, counts below one and a file cut short. They share only the service
// pointer and the record file behind it.
class InstrumentLogSettingTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        StartInMode(OXIDATION_MODE_COMBUSTION);
        MakeDatabaseFolders(OXIDATION_MODE_COMBUSTION);
        CTOCInstrumentLogSettingService::SetOxidationMode(OXIDATION_MODE_COMBUSTION);
        m_service = CTOCInstrumentLogSettingService::GetInstance();
        ASSERT_NE(nullptr, m_service);
    }

    void Store(int maintenance, int operatorLog, int service) {
        CTOCInstrumentLogSetting setting;
        setting.nMaxMaintenanceLogCount = maintenance;
        setting.nMaxOperatorLogCount = operatorLog;
        setting.nMaxServiceLogCount = service;
        CString error;
        ASSERT_EQ(0, m_service->UpdateInstrumentLogSetting(_T(""), &setting, error));
    }

    std::vector<int> Maxima() {
        std::vector<int> maxima;
        // Types 0, 1 and 2 map to the maintenance, operator and service counts. Type 3 has no
        // count in the record and yields 0 in all these tests.
        for (int type = 0; type <= 3; ++type) {
            maxima.push_back(m_service->GetMaxLogCount(static_cast<InstLogType>(type)));
        }
        return maxima;
    }

    CTOCInstrumentLogSettingService* m_service = nullptr;
};

TEST_F(InstrumentLogSettingTest, DefaultsWithoutAFile) {
    CTOCInstrumentLogSetting setting;
    CString error;
    EXPECT_EQ(-15, m_service->GetInstrumentLogSetting(_T(""), &setting, error));
    EXPECT_EQ((std::vector<int>{50, 50, 50, 0}), Maxima());
}

TEST_F(InstrumentLogSettingTest, StoredMaximaAreTwelveBytes) {
    Store(10, 20, 30);
    EXPECT_EQ((std::vector<int>{10, 20, 30, 0}), Maxima());
    EXPECT_EQ(12u, std::filesystem::file_size(HostOf(m_service->GetRecordFilePath())));
}

TEST_F(InstrumentLogSettingTest, AMaximumBelowOneKeepsOneEntry) {
    // The lower limit of one applies when a maximum is asked for, not when it is stored: 0 and -4
    // both give 1, while the file still holds -4.
    Store(0, -4, 1);
    EXPECT_EQ((std::vector<int>{1, 1, 1, 0}), Maxima());
    CTOCInstrumentLogSetting setting;
    CString error;
    ASSERT_EQ(0, m_service->GetInstrumentLogSetting(_T(""), &setting, error));
    EXPECT_EQ(-4, setting.nMaxOperatorLogCount) << "the stored settings stay as given";
}

TEST_F(InstrumentLogSettingTest, CorruptedFileKeepsWhatWasReadAndDefaultsForTheRest) {
    Store(10, 20, 30);
    const std::filesystem::path file = HostOf(m_service->GetRecordFilePath());
    Bytes image = ReadFile(file);
    // The 12-byte image holds three counts of 4 bytes, so 6 bytes leave the first whole and cut
    // the second in half. The first stays 10, and the other two fall back to 50.
    image.resize(6);
    WriteFile(file, image);
    EXPECT_EQ((std::vector<int>{10, 50, 50, 0}), Maxima());
}

} // namespace
} // namespace settings_test
