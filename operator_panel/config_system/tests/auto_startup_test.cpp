// The automated start-up and shutdown on the fake device: 12-hour times
// both ways, the group and option rules, a disabled field that never blocks
// a store, and the immediate buttons behind a store of the changes.
#include "operator_panel/config_dialogs/tests/dialog_session.h"
#include "operator_panel/config_system/dialogs/auto_startup_dlg.h"
#include "operator_panel/config_system/tests/system_settings_records.h"

namespace {

using config_testing::Enabled;
using config_testing::PanelDriver;
using config_testing::Press;
using config_testing::TextOf;
using Dialog = CCnfgSysAutoStartupShutdownDlg;

// One RecordDevice stands for the stored settings: it answers the load with the record given in
// SetUp and collects each store for Sent(). A test logs in, opens the dialog through Run(), works
// its controls, and closes it with OK or Cancel inside the script.
class AutoStartupTest : public panel_testing::PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        m_record = std::make_unique<config_testing::RecordDevice<CTOCCnfgAutoStartup>>(
            Device(), _T("GetAutoStartupCnfg"), _T("SetAutoStartupCnfg"), 47);
        m_record->SetStored(system_records::AutoStartup());
    }
    // The dialog is modal, so one function opens it and the script works on it while it is up. The
    // script has to end by closing it, as each one here does with IDOK or IDCANCEL.
    static void Run(const PanelDriver& panel, const std::function<void(Dialog&)>& script) {
        config_testing::RunDialog<Dialog>(
            panel, [] { return Dialog().DoModal(); }, script);
    }
    // CheckDlgButton changes the mark without notifying the dialog, so the press follows to run
    // its handler. The order matters: a handler that reads the box must find the new state, as
    // after a real tap.
    static void Toggle(const PanelDriver& panel, Dialog& dialog, UINT id) {
        panel.OnGui([&] {
            dialog.CheckDlgButton(id,
                                  dialog.IsDlgButtonChecked(id) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        });
        Press(panel, dialog, id);
    }
    static bool Checked(const PanelDriver& panel, Dialog& dialog, UINT id) {
        bool checked = false;
        panel.OnGui([&] { checked = dialog.IsDlgButtonChecked(id) == BST_CHECKED; });
        return checked;
    }
    std::unique_ptr<config_testing::RecordDevice<CTOCCnfgAutoStartup>> m_record;
};

TEST_F(AutoStartupTest, TimesAreKeptOnATwelveHourClock) {
    struct Case {
        const TCHAR* typed;
        int hour;
        int pm;
    };
    // The hour stays between 1 and 12 and the half of the day goes in its own flag: midnight is 12
    // with 0, not hour 0, and one in the afternoon is 1 with 1, not 13.
    const Case cases[] = {{_T("12:30 PM"), 12, 1}, {_T("12:00 AM"), 12, 0}, {_T("01:00 PM"), 1, 1}};
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        for (const Case& test : cases) {
            Run(panel, [&](Dialog& dialog) {
                // True only for the first row, before anything has been typed, so the field still
                // shows the record from SetUp.
                if (test.hour == 12 && test.pm == 1) {
                    EXPECT_EQ(TextOf(panel, dialog, Dialog::kWakeupTimeId), _T("12:30 AM")) << "stored 00:30";
                }
                panel.Type(&dialog, Dialog::kWakeupTimeId, test.typed);
                Press(panel, dialog, IDOK);
            });
            // Sent() keeps the stores of the earlier rows too, so the one just made is at the
            // back.
            const auto sent = m_record->Sent();
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.back().ctspWakeupTime.GetHours(), test.hour) << CString(test.typed).ToUtf8();
            EXPECT_EQ(sent.back().nWakeupAMPM, test.pm) << CString(test.typed).ToUtf8();
        }
    });
}

TEST_F(AutoStartupTest, TheGroupsSwitchTheirFieldsAndADisabledFieldNeverBlocksTheStore) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Run(panel, [&](Dialog& dialog) {
            EXPECT_TRUE(Enabled(panel, dialog, Dialog::kCleanupRepsId));
            EXPECT_FALSE(Enabled(panel, dialog, Dialog::kInactivityId));
            // Switching the start-up off clears its options and disables its fields. Switching it
            // on again below does not bring the options back, which is why the stored record has
            // the start-up enabled and the clean-up replicates off.
            Toggle(panel, dialog, Dialog::kStartupId);
            EXPECT_FALSE(Checked(panel, dialog, Dialog::kRunCleanupId));
            EXPECT_FALSE(Checked(panel, dialog, Dialog::kPrimeId));
            EXPECT_FALSE(Enabled(panel, dialog, Dialog::kWakeupTimeId));
            Toggle(panel, dialog, Dialog::kStartupId);
            EXPECT_FALSE(Checked(panel, dialog, Dialog::kRunCleanupId)) << "stays unchecked";
            // Out of range while its option is off: not looked at.
            panel.Type(&dialog, Dialog::kInactivityId, _T("99"));
            // The time option is the last one set in the shutdown group, so clearing it also
            // clears the group's own box and disables the pressure field.
            Toggle(panel, dialog, Dialog::kShutdownTimeOptionId);
            EXPECT_FALSE(Checked(panel, dialog, Dialog::kShutdownId)) << "no option left";
            EXPECT_FALSE(Enabled(panel, dialog, Dialog::kPressureId));
            // OK goes through with 99 still in the inactivity field, because that field is
            // disabled.
            Press(panel, dialog, IDOK);
        });
    });
    const auto sent = m_record->Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].bEnableShutdown);
    EXPECT_FALSE(sent[0].bRunCleanUpReplicates);
    EXPECT_TRUE(sent[0].bEnableStartup);
}

TEST_F(AutoStartupTest, ShutdownNowStoresTheChangesFirstAndCancelSendsNothing) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Run(panel, [&](Dialog& dialog) {
            panel.Type(&dialog, Dialog::kPressureId, _T("7.5"));
            // Only the box whose text begins with this code is cancelled; another box gets its
            // first button, so it cannot hold up the script.
            platform::ui::SetMessageBoxScript([](const platform::ui::MessageBoxRecord& box) {
                return std::optional<int>(box.text.Find(_T("[N.03.0455]")) == 0
                                              ? IDCANCEL
                                              : platform::ui::MessageBoxButtons(box.type).front());
            });
            Press(panel, dialog, Dialog::kShutdownNowId);
            EXPECT_TRUE(Device().RequestsOf(_T("SMShutDown")).empty());
            // From here the same question is answered with its first button, and the second press
            // goes through to the shutdown.
            platform::ui::SetMessageBoxScript([](const platform::ui::MessageBoxRecord& box) {
                return std::optional<int>(platform::ui::MessageBoxButtons(box.type).front());
            });
            Press(panel, dialog, Dialog::kShutdownNowId);
            EXPECT_FALSE(dialog.IsModified());
            Press(panel, dialog, IDCANCEL);
        });
    });
    // Two presses and a Cancel give one store in all: once the change is stored, the dialog is no
    // longer modified and nothing is left to send.
    const auto sent = m_record->Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FLOAT_EQ(sent[0].fShutdownPressure, 7.5f);
    EXPECT_EQ(Device().RequestsOf(_T("SMShutDown")).size(), 1u);
    EXPECT_TRUE(Device().RequestsOf(_T("SMStartup")).empty());
}

} // namespace
