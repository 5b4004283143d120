// The leak test opened from the diagnostic tests menu: its first step, the
// pages the device's record draws, the steps it sends back, and every way
// it closes with its slot cleared.
#include "operator_panel/maintenance/diagnostics/maint_diag_tests_dlg.h"
#include "operator_panel/maintenance/diagnostics/maint_leak_test_dlg.h"
#include "operator_panel/maintenance/tests/maint_test_support.h"
#include "operator_panel/shell/life_line_poller.h"
#include "platform/ui/message_box.h"

#include <vector>

namespace {

using maint_testing::Tap;
using maint_testing::TextOf;
using panel_testing::Reply;

// Requests are looked up by this exact text, so its spelling has to stay the same as in the name
// the dialog sends.
const TCHAR* const kStep = _T("EXECUITE_LEAK_TEST_STEP_STEP");

// The parts of a leak test record that the tests vary. The tests fill it by position, so moving a
// field silently changes the meaning of their number lists. `left` and `right` choose the captions
// of buttons 1172 and 1171.
struct LeakRecord {
    int left = 0, right = 0, maximum = 0, position = 0, disabled = 0, sections = 0, value2 = 0, nextState = 0,
        parameter = 0;
    CString title, instruction;
    int pressure = 0;
};

// Opens the dialog, feeds it records through the device's status and reads back the steps it
// sends. A record reaches the panel only while the life line poller runs, so `Publish` after a
// still opening needs `ResumeLifeLine` first.
class LeakTestTest : public panel_testing::PanelFixture {
protected:
    // With `stillLifeLine`, no status record comes while the dialog opens
    // (the first one draws over the neutral page), until `ResumeLifeLine`.
    CMaintLeakTestDlg* Open(panel_testing::PanelDriver& panel, COperatorPanelDlg& main,
                            bool stillLifeLine = false) {
        m_menu = maint_testing::OpenScreen<CMaintDiagTestsDlg>(panel, main, 1033);
        if (m_menu == nullptr)
            return nullptr;
        if (stillLifeLine) {
            CTOCUILifeLineDataPoller::Stop();
            panel.OnGui([] {}); // a record it posted last is drawn before the dialog opens
        }
        // The menu's button is hidden: its command comes as a tap would.
        Tap(panel, m_menu, 1093);
        // Null when no dialog appears, which is the result expected when the device refuses the
        // first step.
        return panel.WaitForWindow<CMaintLeakTestDlg>(5000);
    }
    static void ResumeLifeLine(panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        panel.OnGui([&] { ASSERT_EQ(CTOCUILifeLineDataPoller::Start(main.GetSafeHwnd()), 0); });
    }
    // Puts a record into the device's status and waits until the panel has it. The running number
    // is static, so no two records share a mark and an older one cannot end the wait.
    void Publish(panel_testing::PanelDriver& panel, const LeakRecord& r, float epc = 0) {
        static int serial = 0;
        const int mark = ++serial;
        Device().ChangeStatus([&](CTOCStatusStruct& status) {
            LeakTestStatusStruct record;
            // The places in the array matter: `value2` is at index 7, `nextState` at 9, the mark
            // at 10 and `parameter` at 11. The wait below reads index 10, so the two must be
            // changed together.
            const int fields[] = {r.left, r.right,  r.maximum, r.position,  r.disabled, r.sections,
                                  0,      r.value2, 0,         r.nextState, mark,       r.parameter};
            std::copy(std::begin(fields), std::end(fields), record.anState);
            record.strTitle = r.title;
            record.strInstruction = r.instruction;
            record.nShowSystemPressure = r.pressure;
            status.SetLeakTestStatusStruct(record);
            status.SetEPC(epc);
        });
        ASSERT_TRUE(
            panel.WaitUntil([&] { return GetGlobalStatus().GetLeakTestStatusStruct().anState[10] == mark; }));
    }
    static bool Shown(panel_testing::PanelDriver& panel, CWnd* window, UINT id) {
        bool shown = false;
        panel.OnGui([&] { shown = window->GetDlgItem(static_cast<int>(id))->IsWindowVisible() != FALSE; });
        return shown;
    }
    static bool Enabled(panel_testing::PanelDriver& panel, CWnd* window, UINT id) {
        bool enabled = false;
        panel.OnGui([&] { enabled = window->GetDlgItem(static_cast<int>(id))->IsWindowEnabled() != FALSE; });
        return enabled;
    }
    // Needs at least one step sent before, since it takes the last element. Opening the dialog
    // sends the first one.
    std::vector<CString> LastStep() {
        const auto request = Device().RequestsOf(kStep).back();
        return {request.m_strArg1, request.m_strArg2, request.m_strArg3, request.m_strArg4,
                request.m_strArg5};
    }

    // Null until `Open` has run. The closing test uses this to tell its first round from the later
    // ones.
    CMaintDiagTestsDlg* m_menu = nullptr;
};

TEST_F(LeakTestTest, OpensOnItsFirstStepAndDrawsTheDevicesPages) {
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintLeakTestDlg* dialog = Open(panel, main, true);
        ASSERT_NE(dialog, nullptr);
        // The opening step has fixed arguments: no record has arrived to take them from. Its last
        // argument is 1, while a step sent by a tap later has 0 there.
        EXPECT_EQ(LastStep(), (std::vector<CString>{_T("0"), _T("-1"), _T("0"), _T("0"), _T("1")}));
        EXPECT_EQ(TextOf(panel, dialog, 1422), CString(_T("Loading Status ...")));
        EXPECT_EQ(TextOf(panel, dialog, 1423), CString(_T("Please Wait ...")));
        for (const UINT id : {1171u, 1172u, 1378u, 1002u, 1425u})
            EXPECT_FALSE(Shown(panel, dialog, id)) << id;
        panel.OnGui([&] { EXPECT_EQ(CMaintPage::ms_pLeakTestDlg, dialog); });
        // The neutral page has been checked, so records may come again; without this the next
        // `Publish` would wait in vain.
        ResumeLifeLine(panel, main);

        // The section choice, the pressure, both buttons and a position past the maximum.
        Publish(panel, {1, 2, 10, 15, 0, 1, 7, 3, 5, _T("Section test"), _T("Choose"), 1}, 12.5F);
        EXPECT_EQ(TextOf(panel, dialog, 1422), CString(_T("Section test")));
        EXPECT_TRUE(Shown(panel, dialog, 1425));
        EXPECT_TRUE(maint_testing::Checked(panel, dialog, 1425));
        EXPECT_FALSE(Shown(panel, dialog, 1423));
        EXPECT_EQ(TextOf(panel, dialog, 1172), CString(_T("Start")));
        EXPECT_EQ(TextOf(panel, dialog, 1171), CString(_T("Next >")));
        EXPECT_EQ(TextOf(panel, dialog, 1002), CString(_T("System Pressure (psig): 12.50")));
        int position = -1;
        panel.OnGui([&] { position = static_cast<CProgressCtrl*>(dialog->GetDlgItem(1378))->GetPos(); });
        EXPECT_EQ(position, 10);

        // A step carries the record's parameter, value and next state, and the section checked.
        panel.OnGui([&] { dialog->CheckRadioButton(1425, 1428, 1427); });
        Tap(panel, dialog, 1171);
        ASSERT_TRUE(Device().WaitForRequests(kStep, 2));
        // Parameter 5, value 7 and next state 3 come from the record just published.
        EXPECT_EQ(LastStep(), (std::vector<CString>{_T("5"), _T("7"), _T("3"), _T("2"), _T("0")}));

        // Disabled buttons, an unknown type, no choice, no pressure and no bar.
        Publish(panel, {3, 4, 0, 0, 1, 0, 0, 0, 0, _T("Testing"), _T("Wait"), 0});
        EXPECT_TRUE(Shown(panel, dialog, 1423));
        EXPECT_EQ(TextOf(panel, dialog, 1423), CString(_T("Wait")));
        EXPECT_FALSE(Shown(panel, dialog, 1425));
        EXPECT_FALSE(Shown(panel, dialog, 1002));
        EXPECT_FALSE(Shown(panel, dialog, 1378));
        EXPECT_EQ(TextOf(panel, dialog, 1172), CString(_T("Start"))) << "type 3 draws nothing";
        EXPECT_EQ(TextOf(panel, dialog, 1171), CString(_T("Exit")));
        EXPECT_FALSE(Enabled(panel, dialog, 1171));
    });
}

TEST_F(LeakTestTest, EveryWayOfClosingClearsTheSlot) {
    struct Case {
        const char* name;
        LeakRecord record;
        UINT control; // tapped, or IDCANCEL for Escape
    };
    // Type 4 on the right turns the step button into Exit, so the first case closes with the
    // button that otherwise sends a step. The other two have a step on offer and must leave
    // without sending it.
    const std::vector<Case> cases = {
        {"Exit as the step button", {0, 4, 0, 0, 0, 0, 0, 0, 0, _T("Done"), _T(""), 0}, 1171},
        {"the leave button", {1, 2, 0, 0, 0, 0, 0, 0, 0, _T("Ready"), _T(""), 0}, 1172},
        {"Escape", {1, 2, 0, 0, 0, 0, 0, 0, 0, _T("Ready"), _T(""), 0}, IDCANCEL},
    };
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        for (const Case& test : cases) {
            SCOPED_TRACE(test.name);
            // `Open` runs only in the first round. Later the menu is still there under the closed
            // dialog, so the leak test is opened by tapping it again.
            CMaintLeakTestDlg* dialog = m_menu == nullptr ? Open(panel, main) : nullptr;
            if (dialog == nullptr) {
                Tap(panel, m_menu, 1093);
                dialog = panel.WaitForWindow<CMaintLeakTestDlg>(5000);
            }
            ASSERT_NE(dialog, nullptr);
            Publish(panel, test.record);
            // Counted after opening, because the opening itself sends a step.
            const std::size_t steps = Device().RequestsOf(kStep).size();
            Tap(panel, dialog, test.control);
            // The slot is read only after the window has gone. If it stayed set, it would point to
            // a dialog that is closed.
            ASSERT_TRUE(
                panel.WaitUntil([&] { return ui_testing::FindWindowOf<CMaintLeakTestDlg>() == nullptr; }));
            panel.OnGui([&] { EXPECT_EQ(CMaintPage::ms_pLeakTestDlg, nullptr); });
            EXPECT_EQ(Device().RequestsOf(kStep).size(), steps) << "no step on the way out";
        }
    });
}

TEST_F(LeakTestTest, AFailedFirstStepKeepsItClosed) {
    // Set before the session, so the step sent on opening is already refused.
    Device().Answer(kStep, Reply::Result(-4, _T("Leak test busy")));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        platform::ui::ClearMessageBoxLog();
        EXPECT_EQ(Open(panel, main), nullptr);
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        // The panel's heading and blank lines come first, followed by the device's own reason.
        EXPECT_EQ(BoxTexts()[0],
                  CString(_T("[E.02.0394] Unable to send leak test request. \n\rReason(s)\n\r\n\r")
                          _T("Leak test busy")));
        panel.OnGui([&] { EXPECT_EQ(CMaintPage::ms_pLeakTestDlg, nullptr); });
    });
}

} // namespace
