// The XYZ autosampler page against the fake device: each operation's
// request, values checked before they are sent, and the failure messages.
#include "operator_panel/maintenance/autosamplers/maint_xyz_as_dlg.h"
#include "operator_panel/maintenance/tests/maint_test_support.h"
#include "platform/ui/message_box.h"

#include <vector>

namespace {

using maint_testing::Tap;
using maint_testing::TextOf;
using panel_testing::Reply;

class XyzAsTest : public panel_testing::PanelFixture {};

// All cases run on one open page in table order, so a value typed in one case stays in its field
// for later ones. Each case types, taps, waits for the first visible effect, lets things settle
// and then compares everything sent.
TEST_F(XyzAsTest, EachOperationSendsItsRequestOrSaysWhyNot) {
    // The expected request and the expected message are independent: a value out of range gives
    // only a message, a move the device refuses gives both, and a plain success gives only the
    // request.
    struct Case {
        const char* name;
        UINT edit; // 0: none
        CString typed;
        UINT button;
        CString sent; // "command argument", empty: nothing sent
        CString box;
    };
    const CString range = _T("[E.02.0079] Unable to Move to the specified Vial Position.\n\rReason(s):\n\r");
    // The vial cases sit on the limits: 96 is sent and 97 refused, 16 is sent and 0 refused.
    // Commands without an argument end in a space because the comparison joins command, space and
    // first argument.
    const std::vector<Case> cases = {
        {"sample vial 96", 1052, _T("96"), 1055, _T("XYZAs_MoveToSampleVial 96"), CString()},
        {"sample vial 97", 1052, _T("97"), 1055, CString(),
         range + _T("Sample Vial Position should be a numeric value between 1 and 96.")},
        {"standard vial 0", 1059, _T("0"), 1058, CString(),
         range + _T("Standard Vial Position should be a numeric value between 1 and 16.")},
        {"standard vial 16", 1059, _T("16"), 1058, _T("XYZAs_MoveToStdVial 16"), CString()},
        {"empty depth", 1057, CString(), 1048, CString(),
         _T("[E.02.0081] Unable to Move to the specified Needle Depth.\n\rReason(s):\n\rNeedle Depth % ")
         _T("should be a ")
         _T("numeric value between 0 and 100.")},
        {"wash pump on", 0, CString(), 1199, _T("XYZAs_RunWashPump 1"), CString()},
        {"wash pump off", 0, CString(), 1054, _T("XYZAs_RunWashPump 0"), CString()},
        {"wash vial", 0, CString(), 1053, _T("XYZAs_MoveToWashVial "), CString()},
        {"initialise", 0, CString(), 1056, _T("XYZAs_Initialize "), CString()},
        {"a failing move", 1059, _T("3"), 1058, _T("XYZAs_MoveToStdVial 3"),
         _T("[E.02.0079] Unable to Move to the specified Vial Position.\n\rReason(s):\n\rNeedle blocked")},
    };
    Reply version;
    version.out[0] = _T("XYZ 3.2");
    Device().Answer(_T("XYZAs_GetVerInfo"), version);
    // Only vial 3 is refused. For vial 16 the handler gives no reply of its own, and that case
    // expects no message.
    Device().On(_T("XYZAs_MoveToStdVial"), [](const CTOCRequestPacket& request) {
        return request.m_strArg1 == _T("3") ? std::optional<Reply>(Reply::Result(-1, _T("Needle blocked")))
                                            : std::nullopt;
    });
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        auto* dialog = maint_testing::OpenScreen<CMaintXYZASDlg>(panel, main, 1015);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(TextOf(panel, dialog, 1228), CString(_T("XYZ 3.2")));
        // The depth field starts filled, so the empty depth case really has to clear it; its edit
        // id is not 0, hence its empty text is typed too.
        EXPECT_EQ(TextOf(panel, dialog, 1057), CString(_T("10")));
        for (const Case& test : cases) {
            SCOPED_TRACE(test.name);
            platform::ui::ClearMessageBoxLog();
            if (test.edit != 0)
                panel.Type(dialog, test.edit, test.typed);
            // Taken before the tap, so that requests from opening the page or from earlier cases
            // are left out of the comparison.
            const std::size_t before = Device().Requests().size();
            Tap(panel, dialog, test.button);
            if (!test.box.IsEmpty()) {
                ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
                EXPECT_EQ(BoxTexts()[0], test.box);
            } else {
                ASSERT_TRUE(panel.WaitUntil([&] { return Device().Requests().size() > before; }));
            }
            // The condition is never true, so this waits its full time. A request wrongly sent
            // beside a message, or sent twice, gets the chance to show up.
            panel.WaitUntil([] { return false; }, 200);
            const auto requests = Device().Requests();
            std::vector<CString> sent;
            // The screen's own requests: the monitor's pages fetch at status
            // packets, which on a loaded host arrive while a case runs.
            for (std::size_t i = before; i < requests.size(); ++i)
                if (requests[i].m_strCommand.Find(_T("XYZAs_")) == 0)
                    sent.push_back(requests[i].m_strCommand + _T(" ") + requests[i].m_strArg1);
            // The whole list is compared, so a repeated request fails as surely as a missing one.
            EXPECT_EQ(sent, test.sent.IsEmpty() ? std::vector<CString>{} : std::vector<CString>{test.sent});
        }
    });
}

} // namespace
