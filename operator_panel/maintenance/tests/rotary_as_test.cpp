// The rotary autosampler page against the fake device: the version and the
// poller around its life, operations started with their values checked, the
// status panel of the life line, and a failure fetched once.
#include "operator_panel/maintenance/autosamplers/maint_rotary_as_dlg.h"
#include "operator_panel/maintenance/tests/maint_test_support.h"
#include "platform/ui/message_box.h"

#include <vector>

namespace {

using maint_testing::Checked;
using maint_testing::Tap;
using maint_testing::TextOf;
using panel_testing::Reply;

Reply Version(const CString& major) {
    Reply reply;
    reply.out[0] = major;
    reply.out[1] = _T("05");
    return reply;
}

class RotaryAsTest : public panel_testing::PanelFixture {
protected:
    void Publish(panel_testing::PanelDriver& panel, WORD status, WORD vial, BYTE depth, BYTE mask,
                 BYTE counter) {
        Device().ChangeStatus([&](CTOCStatusStruct& record) {
            RotaryAsInfo info;
            info.wRegister1 = status;
            info.wRegister2 = vial;
            info.byRegister3 = depth;
            info.byStatus = mask;
            info.byUpdateCounter = counter;
            record.SetRotaryAutoSamplerInfo(info);
        });
        ASSERT_TRUE(panel.WaitUntil([&] {
            const RotaryAsInfo now = GetGlobalStatus().GetRotaryAutoSamplerInfo();
            return now.wRegister1 == status && now.wRegister2 == vial && now.byUpdateCounter == counter &&
                   now.byStatus == mask;
        }));
    }
    // A sampler of the supported version whose last failure reads `failure`.
    void AnswerSampler(const CString& failure) {
        Device().Answer(_T("RotaryAs_GetVersion"), Version(_T("02")));
        Reply error;
        error.out[0] = failure;
        Device().Answer(_T("Rotary_GetLastError"), error);
    }
    // Waits until the page shows the vial of the record published last. The page takes a record
    // after the panel's status does, in the same handling, which may serve other work (a look of
    // this test among it) while it waits for the device.
    static bool ShowsVial(panel_testing::PanelDriver& panel, CWnd* dialog, const CString& vial) {
        return panel.WaitUntil([&] { return TextOf(panel, dialog, 1387) == _T("Current Vial :  ") + vial; });
    }
    std::vector<CString> Sent(const CString& command) {
        std::vector<CString> sent;
        for (const auto& r : Device().RequestsOf(command))
            sent.push_back(r.m_strArg1 + _T("|") + r.m_strArg2);
        return sent;
    }
};

TEST_F(RotaryAsTest, PollsWhileOpenAndFollowsTheSampler) {
    AnswerSampler(_T("Tray jammed   "));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        auto* dialog = maint_testing::OpenScreen<CMaintRotaryASDlg>(panel, main, 1013);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(TextOf(panel, dialog, 1373), CString(_T("QXC Rotary A/S Version:02.05")));
        EXPECT_EQ(Sent(_T("Rotary_StartStopPoller")), std::vector<CString>{_T("1|")});

        Publish(panel, 0x0403, 999, 50, 0, 0);
        ASSERT_TRUE(ShowsVial(panel, dialog, _T("Waste")));
        bool init = false, cover = true;
        panel.OnGui([&] {
            init = static_cast<CLedIndicator*>(dialog->GetDlgItem(1409))->IsActive() != FALSE;
            cover = static_cast<CLedIndicator*>(dialog->GetDlgItem(1410))->IsActive() != FALSE;
        });
        EXPECT_TRUE(init);
        EXPECT_FALSE(cover) << "the bit means the cover is off";
        EXPECT_TRUE(Checked(panel, dialog, 1370)) << "wash pump on";
        EXPECT_TRUE(Checked(panel, dialog, 1371)) << "waste pump off";
        EXPECT_EQ(TextOf(panel, dialog, 1388), CString(_T("Current Depth :  50 %")));

        // A status word the device marks as not to be shown leaves the panel.
        Publish(panel, 0x0000, 5, 50, 1, 0);
        EXPECT_TRUE(ShowsVial(panel, dialog, _T("5")));
        EXPECT_TRUE(Checked(panel, dialog, 1370));

        panel.Type(dialog, 1052, _T("5"));
        Tap(panel, dialog, 1055);
        ASSERT_TRUE(Device().WaitForRequests(_T("Rotary_Maint")));
        platform::ui::ClearMessageBoxLog();
        panel.Type(dialog, 1052, _T("91"));
        Tap(panel, dialog, 1055);
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        EXPECT_EQ(BoxTexts()[0],
                  CString(_T("[E.02.0079] Unable to Move to the specified Vial Position.\n\rReason(s):")
                          _T("\n\rVial # should be a numeric value between 1 and 90.")));
        Tap(panel, dialog, 1390);
        ASSERT_TRUE(Device().WaitForRequests(_T("Rotary_Maint"), 2));
        EXPECT_EQ(Sent(_T("Rotary_Maint")), (std::vector<CString>{_T("1|5"), _T("4|")}));

        // A failure is fetched once for its error counter.
        platform::ui::ClearMessageBoxLog();
        Publish(panel, 0x1000, 5, 50, 8, 1);
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        EXPECT_EQ(BoxTexts(), std::vector<CString>{_T("Tray jammed")});
        Publish(panel, 0x1000, 6, 50, 8, 1);
        EXPECT_TRUE(ShowsVial(panel, dialog, _T("6")));
        EXPECT_EQ(Device().RequestsOf(_T("Rotary_GetLastError")).size(), 1u);

        // Enter leaves as Close does: the poller is stopped.
        panel.OnGui([&] { dialog->PostMessage(WM_COMMAND, IDOK, 0); });
        ASSERT_TRUE(
            panel.WaitUntil([&] { return ui_testing::FindWindowOf<CMaintRotaryASDlg>() == nullptr; }));
    });
    EXPECT_EQ(Sent(_T("Rotary_StartStopPoller")), (std::vector<CString>{_T("1|"), _T("0|")}));
}

// The device's poll after a failure notice puts the counter back and keeps
// the error mark: a page that missed the counted packet still fetches once.
TEST_F(RotaryAsTest, AFailureMarkSeenWithoutItsCountIsFetchedOnce) {
    AnswerSampler(_T("Needle blocked"));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        Publish(panel, 0, 5, 0, 0, 0);
        auto* dialog = maint_testing::OpenScreen<CMaintRotaryASDlg>(panel, main, 1013);
        ASSERT_NE(dialog, nullptr);
        platform::ui::ClearMessageBoxLog();
        Publish(panel, 0, 6, 0, 8, 0);
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        EXPECT_EQ(BoxTexts(), std::vector<CString>{_T("Needle blocked")});
        Publish(panel, 0, 7, 0, 8, 0);
        EXPECT_TRUE(ShowsVial(panel, dialog, _T("7")));
        Publish(panel, 0, 7, 0, 0, 0);
        EXPECT_EQ(Device().RequestsOf(_T("Rotary_GetLastError")).size(), 1u);
    });
}

TEST_F(RotaryAsTest, AnUnsupportedVersionClosesThePageBeforeThePoller) {
    Device().Answer(_T("RotaryAs_GetVersion"), Version(_T("03")));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        platform::ui::ClearMessageBoxLog();
        maint_testing::OpenScreen<CMaintRotaryASDlg>(panel, main, 1013, 3000);
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        EXPECT_EQ(
            BoxTexts()[0],
            CString(
                _T("[E.02.0390] Unsupported Rotary Autosampler Version.\n\"QXC Rotary A/S Version:03.05\"")));
        EXPECT_TRUE(
            panel.WaitUntil([&] { return ui_testing::FindWindowOf<CMaintRotaryASDlg>() == nullptr; }));
    });
    EXPECT_TRUE(Device().RequestsOf(_T("Rotary_StartStopPoller")).empty());
}

} // namespace
