// The solids module page against the fake device: the module's state from
// the life line, outputs switched and put back on a failure, loader
// commands, and macros whose worker waits for the device's activity, shows
// the macro's error once it ends and stops when the page closes.
#include "operator_panel/maintenance/solids/maint_solids_dlg.h"
#include "operator_panel/maintenance/tests/maint_test_support.h"
#include "platform/ui/message_box.h"

#include <vector>

namespace {

using maint_testing::Checked;
using maint_testing::Tap;
using maint_testing::TapRadio;
using maint_testing::TextOf;
using panel_testing::Reply;

// The constant needs a 64-bit literal, since a plain int shifted by 46 would be undefined. The
// tests publish this bit alone and compare the whole mask with it, so no other activity may be set
// at the same time.
constexpr ULONGLONG kMacroActivity = 1ULL << 46;

class SolidsTest : public panel_testing::PanelFixture {
protected:
    // The firmware reply has to be registered before a page opens, because the first test reads
    // the text "B7" straight after Open without waiting for it.
    void SetUp() override {
        PanelFixture::SetUp();
        maint_testing::AnswerAuthentication(Device(), 1, true, false);
        Reply firmware;
        firmware.out[0] = _T("B7");
        Device().Answer(_T("GetSolidsFirmwareVer"), firmware);
    }
    CMaintSolidsDlg* Open(panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        return maint_testing::OpenScreen<CMaintSolidsDlg>(panel, main, 1198);
    }
    // Publishes the three solids fields in one change and hands over a predicate that compares all
    // three, so a record carrying only some of the new values does not count as arrived.
    void Module(panel_testing::PanelDriver& panel, WORD status, WORD error, int furnace) {
        maint_testing::Status(
            Device(), panel,
            [=](CTOCStatusStruct& record) {
                record.SetSolidsModuleStatusMask(status);
                record.SetSolidsModuleErrorMask(error);
                record.SetSolidsModuleTCTemp(furnace);
            },
            [=](const CTOCStatusStruct& record) {
                return record.GetSolidsModuleStatusMAsk() == status &&
                       record.GetSolidsModuleErrorMask() == error &&
                       record.GetSolidsModuleTCTemp() == furnace;
            });
        // The empty call gives the GUI thread a turn before the caller looks at the page. Callers
        // that expect a new text still have to wait for it.
        panel.OnGui([] {});
    }
    // Flattens each recorded request to "arg1|arg2", so one vector comparison checks the count,
    // the order and the arguments together. A command without a second argument keeps its bar, as
    // in "3|".
    std::vector<CString> Sent(const CString& command) {
        std::vector<CString> sent;
        for (const auto& r : Device().RequestsOf(command))
            sent.push_back(r.m_strArg1 + _T("|") + r.m_strArg2);
        return sent;
    }
    // The window is queried on the GUI thread, and the result comes back through a captured local.
    // That works because OnGui has run the lambda by the time it returns.
    static bool GoEnabled(panel_testing::PanelDriver& panel, CWnd* dialog) {
        bool enabled = false;
        panel.OnGui([&] { enabled = dialog->GetDlgItem(1196)->IsWindowEnabled() != FALSE; });
        return enabled;
    }
};

// Covers both directions of the page: status records coming in are compared with texts and radio
// buttons, then taps are compared with the requests they send.
TEST_F(SolidsTest, FollowsTheModuleAndSwitchesItsOutputs) {
    // The handler reads this flag anew for each request, so the test can turn later replies into
    // failures without registering another handler. It is atomic because the test body sets it
    // while the device side may be reading it, and it is declared out here so that it outlives the
    // run.
    std::atomic<bool> failing{false};
    Device().On(_T("SetSolidsValve"), [&failing](const CTOCRequestPacket&) {
        return std::optional<Reply>(failing ? Reply::Result(-1, _T("Module busy")) : Reply::Result(0));
    });
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintSolidsDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(TextOf(panel, dialog, 1173), CString(_T("B7")));
        // The first update shows everything, zeros included.
        ASSERT_TRUE(panel.WaitUntil([&] { return TextOf(panel, dialog, 1199) == CString(_T("UNKNOWN")); }));
        EXPECT_EQ(TextOf(panel, dialog, 1192), CString(_T("0")));
        // With a status word of zero the output's bit is clear, so the "off" button 1182 of the
        // pair is the checked one.
        EXPECT_TRUE(Checked(panel, dialog, 1182));
        EXPECT_FALSE(Checked(panel, dialog, 1187));

        // The position is a value held in two bits and not a pair of flags: 0x0010 is HOME, 0x0020
        // is TIC and both together, 0x0030, are Reactor. Neighbouring rows need different
        // positions, because the loop waits for the position text and an unchanged one would let
        // it go on before the new record is shown.
        const struct {
            WORD status;
            WORD error;
            const char16_t* position;
            const char16_t* errorText;
            bool loaderBusy, macroBusy;
        } rows[] = {
            {0x0010 | 0x0100 | 0x2000, 0x00, u"HOME", u"0x00", false, false},
            {0x0020 | 0x0002, 0x00, u"TIC", u"0x00", true, false},
            {0x0030 | 0x0004 | 0x0001 | 0x0800, 0x1f, u"Reactor", u"0x1f", false, true},
        };
        for (const auto& row : rows) {
            Module(panel, row.status, row.error, 850);
            // The page takes the record in on the life line's message, which
            // comes after the record itself.
            EXPECT_TRUE(panel.WaitUntil([&] { return TextOf(panel, dialog, 1199) == CString(row.position); }))
                << CString(row.position).ToUtf8();
            EXPECT_EQ(TextOf(panel, dialog, 1204), CString(row.errorText));
            EXPECT_EQ(Checked(panel, dialog, 1205), row.loaderBusy);
            EXPECT_EQ(Checked(panel, dialog, 1206), row.macroBusy);
            // Each output is a pair of radio buttons driven by one status bit, and exactly one of
            // the two must be checked. For the third row, 0x0835, bit 0x0800 is set, so 1190 is on
            // and 1185 off, while 1182 and 1234 show the other two outputs as off.
            for (const auto& [on, off, bit] :
                 {std::tuple{1187U, 1182U, 0x0100}, std::tuple{1190U, 1185U, 0x0800},
                  std::tuple{1233U, 1234U, 0x2000}}) {
                EXPECT_EQ(Checked(panel, dialog, on), (row.status & bit) != 0) << on;
                EXPECT_EQ(Checked(panel, dialog, off), (row.status & bit) == 0) << off;
            }
        }
        EXPECT_EQ(TextOf(panel, dialog, 1192), CString(_T("850")));
        // The error word alone changes nothing shown.
        Module(panel, 0x0030 | 0x0004 | 0x0001 | 0x0800, 0x2a, 850);
        // Status 0x0835 and temperature 850 repeat the last row, so only the error word differs,
        // and the text stays at 0x1f instead of going to 0x2a.
        EXPECT_EQ(TextOf(panel, dialog, 1204), CString(_T("0x1f")));

        TapRadio(panel, dialog, 1189);
        ASSERT_TRUE(Device().WaitForRequests(_T("SetSolidsValve")));
        ASSERT_TRUE(
            panel.WaitUntil([&] { return Checked(panel, dialog, 1189) && !Checked(panel, dialog, 1184); }));
        // Failure is switched on only after the first change has been answered and shown,
        // otherwise that change could be refused too. The log is cleared next so that the first
        // box found belongs to the second tap.
        failing = true;
        platform::ui::ClearMessageBoxLog();
        TapRadio(panel, dialog, 1184);
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        // The page supplies the code and the heading, and the text of the device's reply is
        // appended as the reason.
        EXPECT_EQ(BoxTexts()[0],
                  CString(_T("[E.02.0047] Unable to change Valve status.\n\rReason(s):\n\rModule busy")));
        // After the refusal the selection must return to 1189, the last state the device accepted.
        // This is waited for, because the box can be logged before the buttons are put back.
        EXPECT_TRUE(
            panel.WaitUntil([&] { return Checked(panel, dialog, 1189) && !Checked(panel, dialog, 1184); }));

        Tap(panel, dialog, 1176);
        ASSERT_TRUE(Device().WaitForRequests(_T("SetLoaderPosition")));
    });
    // The refused change is listed as well: "2|1" was accepted and "2|0" was answered with -1.
    EXPECT_EQ(Sent(_T("SetSolidsValve")), (std::vector<CString>{_T("2|1"), _T("2|0")}));
    EXPECT_EQ(Sent(_T("SetLoaderPosition")), (std::vector<CString>{_T("3|")}));
}

TEST_F(SolidsTest, AFailingMacroShowsItsErrorOnceTheActivityEnds) {
    // The device accepts the command itself, so the error shown later can only come from the
    // status record and not from this reply.
    Device().Answer(_T("SolidsRunMacro"), Reply::Result(0));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintSolidsDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        // Puts an activity in progress before the first tap and empties the macro error, so that
        // no earlier text can be taken for the result.
        maint_testing::Status(
            Device(), panel,
            [](CTOCStatusStruct& record) {
                record.SetOngoingActivityMask(kMacroActivity);
                record.SetSolidMacroErrMsg(CString());
            },
            [](const CTOCStatusStruct& record) { return record.GetOngoingActivityMask() == kMacroActivity; });
        platform::ui::ClearMessageBoxLog();
        Tap(panel, dialog, 1196);
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        // The first 33 characters are the heading up to and including its newline; whatever reason
        // follows is not compared.
        EXPECT_EQ(BoxTexts()[0].Left(33), CString(_T("[E.03.0510] Unable to run Macro.\n")));
        EXPECT_TRUE(Device().RequestsOf(_T("SolidsRunMacro")).empty()) << "refused while a macro runs";

        maint_testing::Status(
            Device(), panel, [](CTOCStatusStruct& record) { record.SetOngoingActivityMask(0); },
            [](const CTOCStatusStruct& record) { return record.GetOngoingActivityMask() == 0; });
        // The refusal box is still in the log, and without this the wait for the macro's error
        // would be satisfied at once.
        platform::ui::ClearMessageBoxLog();
        Tap(panel, dialog, 1196);
        ASSERT_TRUE(Device().WaitForRequests(_T("SolidsRunMacro")));
        // The button stays disabled from the request until the worker has finished, which keeps a
        // second macro from being started meanwhile.
        EXPECT_FALSE(GoEnabled(panel, dialog));
        Device().ChangeStatus(
            [](CTOCStatusStruct& record) { record.SetOngoingActivityMask(kMacroActivity); });
        // The activity must be seen in the global status before it is taken away again. If both
        // changes ran together, the start could be overwritten and never be noticed.
        ASSERT_TRUE(
            panel.WaitUntil([] { return GetGlobalStatus().GetOngoingActivityMask() == kMacroActivity; }));
        // The end of the activity and the error text go out in one change, so a reader that sees
        // the mask at zero finds the message in the same record.
        Device().ChangeStatus([](CTOCStatusStruct& record) {
            record.SetOngoingActivityMask(0);
            record.SetSolidMacroErrMsg(_T("[E.02.0022] Sample door is not in the closed position. "));
        });
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }, 60000));
        EXPECT_EQ(BoxTexts()[0],
                  CString(_T("[E.03.0504] Unable to Run Macro.\n\rReason(s):\n\r[E.02.0022] Sample ")
                          _T("door is not in the closed position. ")));
        EXPECT_TRUE(panel.WaitUntil([&] { return GoEnabled(panel, dialog); }));
        EXPECT_EQ(BoxTexts().size(), 1U);
    });
    // One entry proves that the refused tap sent nothing. The macro list was left as the page
    // opened it, which gives "6".
    EXPECT_EQ(Sent(_T("SolidsRunMacro")), (std::vector<CString>{_T("6|")}));
}

// The activity is never cleared in this test, so the worker's wait can end only because the page
// closes.
TEST_F(SolidsTest, ClosingThePageEndsTheMacroWorkersWait) {
    Device().Answer(_T("SolidsRunMacro"), Reply::Result(0));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintSolidsDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        // Index 2 is the third entry of the list, and it is sent as "3|".
        panel.OnGui([&] { static_cast<CComboBox*>(dialog->GetDlgItem(1195))->SetCurSel(2); });
        Tap(panel, dialog, 1196);
        ASSERT_TRUE(Device().WaitForRequests(_T("SolidsRunMacro")));
        maint_testing::Status(
            Device(), panel, [](CTOCStatusStruct& record) { record.SetOngoingActivityMask(kMacroActivity); },
            [](const CTOCStatusStruct& record) { return record.GetOngoingActivityMask() == kMacroActivity; });
        platform::ui::ClearMessageBoxLog();
        const DWORD start = platform::Clock::GetTickCount();
        panel.Click(dialog, IDOK);
        ASSERT_TRUE(panel.WaitUntil([] { return ui_testing::FindWindowOf<CMaintSolidsDlg>() == nullptr; }));
        // The difference is taken in unsigned arithmetic, so it stays right even if the tick
        // counter wraps between the two readings.
        EXPECT_LT(platform::Clock::GetTickCount() - start, 20000U) << "the worker's wait ended with the page";
        // A wait cut short by closing is not a macro failure, so nothing may be reported.
        EXPECT_TRUE(BoxTexts().empty());
    });
    EXPECT_EQ(Sent(_T("SolidsRunMacro")), (std::vector<CString>{_T("3|")}));
}

} // namespace
