// The self test on the simulated instrument: an abort during the EPC item,
// the not-enabled items of a configuration, the overall result and the
// print refusal of the printer service.
#include <filesystem>

#include "analyzer_engine/maintenance/toc_self_test_handler.h"
#include "analyzer_engine/tests/maintenance_test_support.h"
#include "local_records/settings/maintenance_services.h"
#include "shared_types/status/activity_controller.h"

namespace engine_test {
namespace {

TEST(SelfTestOverallResult, OnlyPassedAbortedNotRunAndNotEnabledAreNotFailures) {
    struct Case {
        int code;
        bool aborted;
        const char* text;
    };
    // -1 is a heater's refusal passed on: a failure too.
    ASSERT_EQ(0, TOCGenUtil::SetResourceModule("device_host_text"));
    const Case cases[] = {{0, false, "Passed"},  {-8, false, "Passed"}, {-7, false, "Passed"},
                          {-6, false, "Passed"}, {-2, false, "Failed"}, {-3, false, "Failed"},
                          {-1, false, "Failed"}, {-2, true, "Aborted"}};
    for (const Case& c : cases) {
        CTOCSelfTest results;
        results.Initialize();
        for (int i = 0; i < CTOCSelfTest::kItemCount; ++i) {
            results.aeItemStatus[i] = SELF_TEST_PASSED;
        }
        results.aeItemStatus[7] = static_cast<SelfTestStatus>(c.code);
        EXPECT_EQ(c.text, CTOCSelfTestHandler::OverallResult(results, c.aborted).ToUtf8()) << c.code;
    }
}

class SelfTestRun : public MaintenanceTest {
protected:
    void SetUp() override {
        MaintenanceTest::SetUp();
        CTOCSelfTestService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        std::filesystem::create_directories(Host(ModeFolder(OXIDATION_MODE_WET_CHEMISTRY) + "/TestResults"));
    }
    void TearDown() override {
        CString error;
        Handler().AbortSelfTest(_T("tester"), error);
        EXPECT_TRUE(Handler().WaitForRun(120000));
        CTOCSelfTestService::Release();
        CTOCSelfTestService::SetOxidationMode(OXIDATION_MODE_NONE);
        MaintenanceTest::TearDown();
    }
    static CTOCSelfTestHandler& Handler() { return *CTOCSelfTestHandler::GetInstance(); }
};

TEST_F(SelfTestRun, AnAbortDuringTheEPCItemLeavesTheRestAbortedOrNotRun) {
    HangGuard guard(120000);
    TOCConfigStruct config = *CActiveConfigHandler::GetInstance()->GetActiveConfig();
    config.m_bEnableChamber1 = FALSE;
    config.m_bEnableChamber2 = TRUE;
    config.bUseTNbModule = FALSE;
    config.siActvIntroDevice = SI_SIPPER;
    CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
    CString error;
    ASSERT_EQ(0, Handler().PerformSelfTest(_T("tester"), error)) << error.ToUtf8();
    EXPECT_NE(0, Handler().PerformSelfTest(_T("tester"), error)) << "one run at a time";
    // Item 2 waits for the EPC at 20 psi: the abort comes then.
    ASSERT_TRUE(RunUntil([] { return Status().GetSelfTestCounter() == 2; }, nullptr, 0));
    ASSERT_EQ(0, Handler().AbortSelfTest(_T("tester"), error));
    ASSERT_TRUE(RunUntil([] { return Handler().WaitForRun(0); },
                         [] { return Status().GetSelfTestCounter() == 2; }, 5000, 120000));
    CTOCSelfTest results;
    ASSERT_EQ(0, Handler().GetLastSelfTestResults(_T("tester"), results, error)) << error.ToUtf8();
    EXPECT_EQ(TOCGenUtil::LoadStringW(429), results.strResult);
    const int expected[] = {-6, -8, -7, -7, -8, -8, -8, -7, -7, -7, -8, -7};
    for (int item = 3; item < CTOCSelfTest::kItemCount; ++item) {
        EXPECT_EQ(expected[item - 3], static_cast<int>(results.aeItemStatus[item])) << "item " << item;
    }
    EXPECT_EQ(TOCGenUtil::LoadStringW(2043), results.astrItemText[3]);
    EXPECT_EQ(TOCGenUtil::LoadStringW(415), results.astrItemText[13]);
    EXPECT_FALSE(Handler().IsRunning());
    EXPECT_FALSE(CActivityController::GetInstance()->IsExecutingActivity(CActivityController::SELF_TEST));
    // The printer service keeps no self-test report and says so.
    error.Empty();
    EXPECT_EQ(-2, Handler().PrintSelfTestResults(_T("tester"), error));
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_NE(TOCGenUtil::LoadStringW(434), error);
}

} // namespace
} // namespace engine_test
