// The self test page opened from the diagnostic tests menu: the last stored
// test, a test followed device by device on the life line, and the failures
// of its fetches and of an abort.
#include "operator_panel/maintenance/diagnostics/maint_diag_tests_dlg.h"
#include "operator_panel/maintenance/diagnostics/maint_self_test_dlg.h"
#include "operator_panel/maintenance/tests/maint_test_support.h"
#include "platform/ui/message_box.h"
#include "shared_types/protocol/data_type.h"

namespace {

using maint_testing::Tap;
using maint_testing::TextOf;
using panel_testing::Reply;

// Fills the record's items in list order from index 0 and leaves the others as Initialize sets
// them. The text always goes to item 1, so a test that wants a text behind a failure puts that
// failure second in its list. The list must not be longer than the record's item array.
Reply Results(std::initializer_list<int> statuses, const CString& firstText = CString()) {
    auto record = std::make_shared<CTOCSelfTest>();
    record->Initialize();
    int i = 0;
    for (const int status : statuses)
        record->aeItemStatus[i++] = static_cast<SelfTestStatus>(status);
    record->astrItemText[1] = firstText;
    record->strResult = _T("Failed");
    Reply reply;
    reply.payload = record;
    reply.payloadType = TOC_DT_SELF_TEST;
    return reply;
}

class SelfTestTest : public panel_testing::PanelFixture {
protected:
    // Goes to the page the way an operator does, through the menu. The page fetches the last
    // stored results while it opens, so the device's answers must be set before this call. The
    // result is null when the menu or the page does not appear, hence the check in each test.
    CMaintSelfTestDlg* Open(panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        auto* menu = maint_testing::OpenScreen<CMaintDiagTestsDlg>(panel, main, 1033);
        if (menu == nullptr)
            return nullptr;
        Tap(panel, menu, 1094);
        return panel.WaitForWindow<CMaintSelfTestDlg>(5000);
    }
    // Plays the device's side of a test, since the fake is not told to run one. It returns once
    // the panel's status holds the running flag and the counter; `lastStatus` is not waited for,
    // and the page may draw later still.
    void Publish(panel_testing::PanelDriver& panel, BOOL running, BYTE counter, int lastStatus = 0) {
        Device().ChangeStatus([&](CTOCStatusStruct& status) {
            if (running)
                status.StartSelfTest();
            else
                status.StopSelfTest();
            // Set after the start or stop, so the packet carries these values whatever those two
            // calls leave behind.
            status.SetSelfTestCounter(counter);
            status.SetLastSelfTestStatus(static_cast<SelfTestStatus>(lastStatus));
        });
        ASSERT_TRUE(panel.WaitUntil([&] {
            return GetGlobalStatus().IsSelfTestRunning() == running &&
                   GetGlobalStatus().GetSelfTestCounter() == counter;
        }));
    }
    static bool Enabled(panel_testing::PanelDriver& panel, CWnd* window, UINT id) {
        bool enabled = false;
        panel.OnGui([&] { enabled = window->GetDlgItem(static_cast<int>(id))->IsWindowEnabled() != FALSE; });
        return enabled;
    }
};

TEST_F(SelfTestTest, ShowsTheLastTestAndFollowsANewOne) {
    // Item i of the last test shows at 1149 + 2i: 0 reads "Passed" at 1149, -2 "Failed" at 1151,
    // -8 "Not Found" at 1153, and 99, which has no wording, stays blank at 1155.
    Device().Answer(_T("GetLastSelfTestResults"), Results({0, -2, -8, 99}, _T("Pump stalled")));
    Device().Answer(_T("GetCurSelfTestResults"), Results({}));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        Publish(panel, FALSE, 255);
        auto* page = Open(panel, main);
        ASSERT_NE(page, nullptr);
        // The shared pointer must name the page while it is open and be null once it has closed,
        // or its users would reach a window that is gone.
        panel.OnGui([&] { EXPECT_EQ(CMaintPage::ms_pSelfTestDlg, page); });
        EXPECT_EQ(TextOf(panel, page, 1149), CString(_T("Passed")));
        EXPECT_EQ(TextOf(panel, page, 1151), CString(_T("Failed")));
        EXPECT_EQ(TextOf(panel, page, 1153), CString(_T("Not Found")));
        EXPECT_EQ(TextOf(panel, page, 1155), CString()) << "an unknown status";
        EXPECT_EQ(TextOf(panel, page, 1164), CString(_T("Failed")));
        EXPECT_EQ(TextOf(panel, page, 1146), CString(_T("6:Chmb2 Heater and Thermocouple")));

        platform::ui::ClearMessageBoxLog();
        Tap(panel, page, 1149); // no stored text: nothing
        Tap(panel, page, 1151);
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        // Exactly one box: the tap on 1149 came first, so a box of its own would stand ahead of
        // this text.
        EXPECT_EQ(BoxTexts(), std::vector<CString>{_T("Pump stalled")});

        Tap(panel, page, 1147);
        ASSERT_TRUE(Device().WaitForRequests(_T("PerformSelfTest")));
        // The counter is the index of the item under test. Item i of the running test shows at
        // 1148 + 2i, so at 0 the first reads "Testing..." and the second "TBD"; at 1 the first
        // takes the last status (0, "Passed") and the second is under test.
        Publish(panel, TRUE, 0);
        ASSERT_TRUE(Device().WaitForRequests(_T("GetCurSelfTestResults")));
        EXPECT_TRUE(panel.WaitUntil([&] { return TextOf(panel, page, 1148) == _T("Testing..."); }));
        EXPECT_EQ(TextOf(panel, page, 1150), CString(_T("TBD")));
        EXPECT_EQ(TextOf(panel, page, 1147), CString(_T("Abort")));
        // The page cannot be left by OK while a test runs; the button comes back with the end of
        // the test.
        EXPECT_FALSE(Enabled(panel, page, IDOK));
        Publish(panel, TRUE, 1, 0);
        // The page draws a packet after the status took it.
        EXPECT_TRUE(panel.WaitUntil([&] { return TextOf(panel, page, 1148) == _T("Passed"); }))
            << TextOf(panel, page, 1148).ToUtf8();
        EXPECT_EQ(TextOf(panel, page, 1150), CString(_T("Testing...")));
        // A jump of the counter from 1 to 200 must do no harm: the page still has to draw the end
        // that follows.
        Publish(panel, TRUE, 200);
        Publish(panel, FALSE, 255);
        EXPECT_TRUE(panel.WaitUntil([&] { return TextOf(panel, page, 1147) == _T("Start Self Test"); }))
            << TextOf(panel, page, 1147).ToUtf8();
        EXPECT_TRUE(Enabled(panel, page, IDOK));
        panel.Click(page, IDOK);
        ASSERT_TRUE(
            panel.WaitUntil([&] { return ui_testing::FindWindowOf<CMaintSelfTestDlg>() == nullptr; }));
        panel.OnGui([&] { EXPECT_EQ(CMaintPage::ms_pSelfTestDlg, nullptr); });
    });
}

// The device ends a test with its counter back at 0 rather than 255: the
// page still draws the end, with the results of the whole test.
TEST_F(SelfTestTest, ATestEndingWithTheCounterAtZeroIsDrawnAsEnded) {
    Device().Answer(_T("GetLastSelfTestResults"), Results({}));
    Device().Answer(_T("GetCurSelfTestResults"), Results({}));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        Publish(panel, FALSE, 255);
        auto* page = Open(panel, main);
        ASSERT_NE(page, nullptr);
        Tap(panel, page, 1147);
        ASSERT_TRUE(Device().WaitForRequests(_T("PerformSelfTest")));
        Publish(panel, TRUE, 0);
        // The results of the whole test travel in the status itself here: the first item passed,
        // the second failed.
        Device().ChangeStatus([](CTOCStatusStruct& status) {
            CTOCSelfTest record;
            record.Initialize();
            record.aeItemStatus[0] = static_cast<SelfTestStatus>(0);
            record.aeItemStatus[1] = static_cast<SelfTestStatus>(-2);
            status.SetTOCCurrentSelfTestData(record);
        });
        Publish(panel, TRUE, 1, 0);
        EXPECT_EQ(TextOf(panel, page, 1150), CString(_T("Testing...")));
        Publish(panel, FALSE, 0);
        // The last packet's own last status is 0, which would read "Passed", so "Failed" for the
        // second item has to come from the record put in the status above.
        EXPECT_TRUE(panel.WaitUntil([&] { return TextOf(panel, page, 1150) == _T("Failed"); }));
        EXPECT_EQ(TextOf(panel, page, 1148), CString(_T("Passed")));
        EXPECT_EQ(TextOf(panel, page, 1147), CString(_T("Start Self Test")));
        EXPECT_TRUE(Enabled(panel, page, IDOK));
    });
}

TEST_F(SelfTestTest, FailedFetchesAndAbortSayWhy) {
    // This reply has a code but no text, so the page must supply the reason for -15 itself. The
    // abort below is refused with a text, which the page repeats.
    Device().Answer(_T("GetLastSelfTestResults"), Reply::Result(-15));
    Device().Answer(_T("AbortSelfTest"), Reply::Result(-1, _T("Too late")));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        // Cleared before the page opens, because the failed fetch is told during the opening.
        platform::ui::ClearMessageBoxLog();
        auto* page = Open(panel, main);
        ASSERT_NE(page, nullptr);
        ASSERT_FALSE(BoxTexts().empty());
        EXPECT_EQ(
            platform::ui::MessageBoxLog()[0].text,
            CString(
                _T("[E.02.0322] Unable to retrive last self-test results.\r\nReason(s):\n\rSefl-test file ")
                _T("not found.")));
        // The mask leaves only the icon bits of the box's type, so its buttons do not matter here.
        EXPECT_EQ(platform::ui::MessageBoxLog()[0].type & MB_ICONMASK, MB_ICONWARNING);

        Tap(panel, page, 1147);
        ASSERT_TRUE(Device().WaitForRequests(_T("PerformSelfTest")));
        platform::ui::ClearMessageBoxLog();
        // The same button now aborts. This test publishes no running status: the accepted start
        // request is enough to turn the button over.
        Tap(panel, page, 1147);
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        EXPECT_EQ(BoxTexts()[0], CString(_T("Unable to abort Self Test .\nReason(s):\n\rToo late")));
    });
}

} // namespace
