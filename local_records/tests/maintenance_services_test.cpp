// System information, leak-test and self-test records: where they depart from
// the frame.
#include "local_records/settings/maintenance_services.h"
#include "settings_test_support.h"

namespace settings_test {
namespace {

// Exercises the system information, leak-test and self-test services where their results differ
// from those of the ordinary settings pages. The fixture sets the wet-chemistry mode on all three
// services, and each test then fetches the instance it needs, stores records and reads them back.
// Several tests preset the output value or the error text, so that a call that should leave it
// alone can be told from one that writes it. The leak-test and self-test cases also check how many
// single results are reduced to one final result.
constexpr LPCTSTR kUser = _T("service");

class MaintenanceServicesTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        StartInMode(OXIDATION_MODE_WET_CHEMISTRY);
        MakeDatabaseFolders(OXIDATION_MODE_WET_CHEMISTRY);
        // The mode is set on each service before a test calls GetInstance, because the instance
        // depends on it.
        CSystemInfoService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        CTOCLeakTestService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        CTOCSelfTestService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
    }
};

TEST_F(MaintenanceServicesTest, MissingSystemInfoIsReportedAsFileNotFound) {
    CTOCSystemInfo record;
    record.m_strFirmwareVer = _T("kept");
    CString error;
    // A missing file gives 1 and a text of its own here, where the leak-test and self-test
    // services return -15. The preset firmware version shows that the record is not reset to
    // defaults on this path.
    EXPECT_EQ(1, CSystemInfoService::GetInstance()->GetSystemInfo(kUser, &record, error));
    EXPECT_EQ("[E.01.0806] File not found!", error.ToUtf8());
    EXPECT_EQ("kept", record.m_strFirmwareVer.ToUtf8());

    record.m_strWinCEVer = _T("7.0");
    // The update creates the file that was missing a moment ago, so the same get now returns 0.
    // Comparing images covers all serialized fields at once, including the two set above.
    ASSERT_EQ(0, CSystemInfoService::GetInstance()->UpdateSystemInfo(kUser, &record, error));
    CTOCSystemInfo loaded;
    EXPECT_EQ(0, CSystemInfoService::GetInstance()->GetSystemInfo(kUser, &loaded, error));
    EXPECT_EQ(ImageOf(record), ImageOf(loaded));
}

TEST_F(MaintenanceServicesTest, LeakTestFinalResultIsTheWorstSection) {
    CTOCLeakTestService* service = CTOCLeakTestService::GetInstance();
    // The highest section value decides, wherever it stands: {1, 2, 1, ...} and {2, 1, 0, ...}
    // both end as failed, so a later, milder section must not replace a worse one. When all
    // sections are 0 the call succeeds but writes no result.
    const struct {
        std::vector<int> sections;
        TestResult expected;
    } cases[] = {
        {{0, 1, 0, 0, 0, 0, 0, 0}, TEST_RESULT_WARNING},
        {{1, 2, 1, 0, 0, 0, 0, 0}, TEST_RESULT_FAILED},
        {{2, 1, 0, 0, 0, 0, 0, 0}, TEST_RESULT_FAILED},
        {{0, 0, 0, 0, 0, 0, 0, 0}, static_cast<TestResult>(-5)}, // the caller's value stays
    };
    CString error;
    for (const auto& entry : cases) {
        CTOCLeakTestStruct result;
        for (int i = 0; i < CTOCLeakTestStruct::kZoneCount; ++i) {
            result.aeZoneResult[i] = static_cast<TestResult>(entry.sections[static_cast<std::size_t>(i)]);
        }
        ASSERT_EQ(0, service->UpdateLastTestResult(kUser, result, error));
        // The preset -5 matches none of the section values, so finding it afterwards proves that
        // the output was not written.
        TestResult final = static_cast<TestResult>(-5);
        EXPECT_EQ(0, service->GetLastTestFinalResult(kUser, final, error));
        EXPECT_EQ(entry.expected, final);
    }
}

TEST_F(MaintenanceServicesTest, FinalResultsWithoutAFileLeaveTheValue) {
    TestResult leak = TEST_RESULT_WARNING;
    SelfTestStatus self = SELF_TEST_NOT_PRESENT;
    CString error;
    // Without a file both calls return -15 and leave the output as it was, so a caller must check
    // the return value before using the result.
    EXPECT_EQ(-15, CTOCLeakTestService::GetInstance()->GetLastTestFinalResult(kUser, leak, error));
    EXPECT_EQ(-15, CTOCSelfTestService::GetInstance()->GetLastTestFinalResult(kUser, self, error));
    EXPECT_EQ(TEST_RESULT_WARNING, leak);
    EXPECT_EQ(SELF_TEST_NOT_PRESENT, self);
}

TEST_F(MaintenanceServicesTest, SelfTestPassesOnlyWhenEveryStepRan) {
    CTOCSelfTestService* service = CTOCSelfTestService::GetInstance();
    const struct {
        SelfTestStatus odd; // given to step 7; every other step passed or was not present
        SelfTestStatus expected;
    } cases[] = {
        {SELF_TEST_PASSED, SELF_TEST_PASSED},
        {SELF_TEST_FAILED, SELF_TEST_FAILED},
        {SELF_TEST_ABORTED, SELF_TEST_ABORTED},
        {SELF_TEST_NOT_PRESENT, SELF_TEST_PASSED},
    };
    CString error;
    for (const auto& entry : cases) {
        CTOCSelfTest test;
        for (SelfTestStatus& status : test.aeItemStatus) {
            status = SELF_TEST_PASSED;
        }
        // Step 0 is not present in all the cases, so a pass here also shows that an absent step
        // does not prevent one.
        test.aeItemStatus[0] = SELF_TEST_NOT_PRESENT;
        test.aeItemStatus[7] = entry.odd;
        ASSERT_EQ(0, service->UpdateTestResult(kUser, test, error));
        SelfTestStatus final = SELF_TEST_PASSED;
        EXPECT_EQ(0, service->GetLastTestFinalResult(kUser, final, error));
        EXPECT_EQ(entry.expected, final);
    }
    // A failed step outweighs one that never ran.
    CTOCSelfTest mixed;
    mixed.Initialize();
    // Only step 14 is failed; the others keep what Initialize gave them. The result must still be
    // failed, so the failure has to be found even behind steps that did not run.
    mixed.aeItemStatus[14] = SELF_TEST_FAILED;
    ASSERT_EQ(0, service->UpdateTestResult(kUser, mixed, error));
    SelfTestStatus final = SELF_TEST_PASSED;
    EXPECT_EQ(0, service->GetLastTestFinalResult(kUser, final, error));
    EXPECT_EQ(SELF_TEST_FAILED, final);
}

TEST_F(MaintenanceServicesTest, LeakTestSettingsCarryTheirOwnTexts) {
    CTOCLeakTestService* service = CTOCLeakTestService::GetInstance();
    CTOCLeakTestSettings settings;
    CString error;
    // The return code is the usual one for a missing file, but the text names the leak-test
    // settings instead of using a general message.
    EXPECT_EQ(-15, service->GetLeakTestSettings(kUser, settings, error));
    EXPECT_EQ("[E.01.0085] Error loading Leak Test settings.", error.ToUtf8());

    settings.fLossPassPct = 1.5f;
    ASSERT_EQ(0, service->UpdateLeakTestSettings(kUser, settings, error));
    CTOCLeakTestSettings loaded;
    EXPECT_EQ(0, service->GetLeakTestSettings(kUser, loaded, error));
    EXPECT_EQ(ImageOf(settings), ImageOf(loaded));
    EXPECT_TRUE(std::filesystem::exists(HostOf(service->GetSettingsFilePath())));

    // Removing the folder makes the next store fail when it opens its file. The settings were
    // stored successfully before, so the missing folder is the only thing that changed.
    std::filesystem::remove_all(Host(std::string(ModeFolder(OXIDATION_MODE_WET_CHEMISTRY)) + "/TestResults"));
    EXPECT_EQ(-21, service->UpdateLeakTestSettings(kUser, settings, error));
    EXPECT_EQ("[E.01.0086] Error updating Leak Test settings", error.ToUtf8());
}

TEST_F(MaintenanceServicesTest, LeakTestSettingsNeedAMode) {
    // The instance is fetched while a mode is still set, because GetInstance returns null once the
    // mode is none.
    CTOCLeakTestService* service = CTOCLeakTestService::GetInstance();
    CTOCLeakTestSettings settings;
    CTOCLeakTestStruct result;
    CString error(_T("untouched"));
    CTOCLeakTestService::SetOxidationMode(OXIDATION_MODE_NONE);
    // Both settings calls check the current mode first and return -1 without setting an error
    // text, so a caller cannot rely on the text to notice this failure.
    EXPECT_EQ(-1, service->UpdateLeakTestSettings(kUser, settings, error));
    EXPECT_EQ(-1, service->GetLeakTestSettings(kUser, settings, error));
    EXPECT_EQ("untouched", error.ToUtf8());
    // Storing and loading the last result do not depend on the current mode and still succeed on
    // the same instance.
    EXPECT_EQ(0, service->UpdateLastTestResult(kUser, result, error));
    EXPECT_EQ(0, service->GetLastTestResult(kUser, result, error));
}

} // namespace
} // namespace settings_test
