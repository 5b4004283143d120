// The self test on the simulated instrument: an abort during the EPC item,
// the not-enabled items of a configuration, the overall result and the
// print refusal of the printer service; the EPC item's bounds and the
// heater items' upper limits.
#include <filesystem>
#include <string>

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

class SelfTestChecks : public MaintenanceTest {
protected:
    static CTOCSelfTestHandler& Handler() { return *CTOCSelfTestHandler::GetInstance(); }

    // The plant stopped with the heater's reading (offset included) settled
    // at `reading`.
    void HoldHeaterAt(int heater, int reading) {
        m_sim->RunPlant(false);
        const std::string name = "heater." + std::to_string(heater);
        ASSERT_TRUE(m_sim->SetInput(name + ".enable", 1.0));
        ASSERT_TRUE(
            m_sim->SetInput(name + ".setpoint", reading - CTOCHardwareResource::GetHeaterOffsetTemp(heater)));
        m_sim->Step(7200.0);
    }
};

TEST_F(SelfTestChecks, TheEPCMeanMayLieOnItsBoundsButNotBeyond) {
    HangGuard guard(120000);
    struct Case {
        double shiftPsi; // what the sensor reads above the true pressure
        int code;
        UINT text;
    };
    // 19.5/24.5 and 20.5/25.5 are inside; 20.6 is not.
    const Case cases[] = {{-0.5, 0, 413}, {0.5, 0, 413}, {0.6, -2, 557}};
    const float kept = CActiveConfigHandler::GetInstance()->GetActiveConfig()->m_fStandBySystemPressure;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shiftPsi);
        Board().SetPressureCurve({1200.0 + 100.0 * c.shiftPsi, 100.0});
        CString text;
        EXPECT_EQ(c.code, Handler().TestEPCModule(text, 0));
        EXPECT_EQ(Text(c.text), text);
        EXPECT_EQ(static_cast<int>(kept * 100.0F + 0.5F), m_sim->GetRegister(sim::MainBoard::kAddress, 161))
            << "the set point is restored";
    }
}

TEST_F(SelfTestChecks, AHeaterMeanOnItsUpperLimitPassesTheLimitCheck) {
    HangGuard guard(120000);
    struct Case {
        int heater;
        int reading;
        int code; // 0: not judged here
        bool limitText;
    };
    CString chamberLimit;
    chamberLimit.Format(Text(2256), 1);
    // A chamber at 300 passes the check, then asks for 310, which the board
    // refuses (above its chamber limit of 200) with -1; 301 is the limit
    // failure. The TC furnace's limit is 1000.
    const Case cases[] = {{0, 300, -1, false}, {0, 301, -2, true}, {4, 1000, 0, false}, {4, 1001, -2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reading);
        HoldHeaterAt(c.heater, c.reading);
        CString text;
        const int code =
            c.heater == 0 ? Handler().TestChamberHeater(text, 0, 1) : Handler().TestTCHeater(text, 0);
        if (c.code != 0) {
            EXPECT_EQ(c.code, code) << text.ToUtf8();
        }
        const CString limit = c.heater == 0 ? chamberLimit : Text(2344);
        EXPECT_EQ(c.limitText, text == limit) << text.ToUtf8();
    }
}

} // namespace
} // namespace engine_test
