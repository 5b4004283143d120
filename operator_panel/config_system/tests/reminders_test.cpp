// The reminders on the fake device: the check boxes that enable their
// lists, an interval chosen again that changes nothing, what OK sends and
// the notice that follows a store that succeeded (never a failed one), the
// activity refusal, and a failed fetch.
#include "operator_panel/config_dialogs/tests/dialog_session.h"
#include "operator_panel/config_system/dialogs/reminders_dlg.h"
#include "operator_panel/config_system/tests/system_settings_records.h"

namespace {

using config_testing::DeviceState;
using config_testing::Enabled;
using config_testing::PanelDriver;
using config_testing::Press;
using config_testing::Reply;
using config_testing::TextOf;
using Dialog = CCnfgSysRemindersDlg;

// Compared as the complete list of boxes, so it must be the full text and the only box since the
// log was last cleared.
const CString kSet = _T("[N.02.0295] Reminders have been set.");

// The tests work on one stored record, change it through the check boxes and lists, and compare
// what the recorder was sent with the boxes logged.
class RemindersTest : public panel_testing::PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        m_record = std::make_unique<config_testing::RecordDevice<CTOCCnfgReminders>>(
            Device(), _T("GetRemindersCnfg"), _T("SetRemindersCnfg"), 44);
        // The tests rely on what this record holds: the recalibration reminder on and monthly, the
        // reagent reminder off, and a last renewal on 29 February 2028 at 13:05:09.
        m_record->SetStored(system_records::Reminders());
    }
    static INT_PTR Run(const PanelDriver& panel, const std::function<void(Dialog&)>& script) {
        return config_testing::RunDialog<Dialog>(
            panel, [] { return Dialog(324).DoModal(); }, script);
    }
    static void Choose(const PanelDriver& panel, Dialog& dialog, UINT id, DWORD data) {
        panel.OnGui([&] { ComboSelectByData(*dynamic_cast<CComboBox*>(dialog.GetDlgItem(id)), data); });
        // This dialog is told of a choice with CBN_SELCHANGE, not with the CBN_SELENDOK used for
        // the next boot option and the printer settings.
        Press(panel, dialog, id, CBN_SELCHANGE);
    }
    // CheckDlgButton changes the mark without sending a click, so Press follows to let the dialog
    // enable or disable the list. The mark must be set first, as the handler may read it.
    static void Toggle(const PanelDriver& panel, Dialog& dialog, UINT id) {
        panel.OnGui([&] {
            dialog.CheckDlgButton(id,
                                  dialog.IsDlgButtonChecked(id) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        });
        Press(panel, dialog, id);
    }
    std::unique_ptr<config_testing::RecordDevice<CTOCCnfgReminders>> m_record;
};

TEST_F(RemindersTest, TheSwitchesEnableTheirListsAndAnUnchangedIntervalStoresNothing) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        const INT_PTR result = Run(panel, [&](Dialog& dialog) {
            EXPECT_TRUE(Enabled(panel, dialog, Dialog::kRecalibIntervalId));
            EXPECT_FALSE(Enabled(panel, dialog, Dialog::kReagentIntervalId));
            EXPECT_FALSE(TextOf(panel, dialog, Dialog::kLastRenewalId).IsEmpty());
            // Choosing the stored value still sends the notice, so the dialog has to compare
            // values rather than take a notice for a change.
            Choose(panel, dialog, Dialog::kRecalibIntervalId, REMIND_EVERY_MONTH);
            EXPECT_FALSE(dialog.IsModified()) << "the stored interval again";
            Press(panel, dialog, IDOK);
        });
        // OK closes with IDOK here even though nothing was stored, while the next boot option
        // dialog returns IDCANCEL in that case.
        EXPECT_EQ(result, IDOK);
    });
    EXPECT_TRUE(m_record->Sent().empty());
}

TEST_F(RemindersTest, OkStoresTheSwitchesAndIntervalsAndTellsOnlyAfterASuccessfulStore) {
    // The replies are used in order: the first OK fails with "busy" and the second succeeds.
    m_record->QueueStoreReplies({Reply::Result(-1, _T("busy")), Reply()});
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        DeviceState notices;
        // The notices are switched on in the device state before the dialog opens, as the end of
        // the test expects one.
        notices.notices = TRUE;
        config_testing::ApplyState(Device(), panel, notices);
        const INT_PTR result = Run(panel, [&](Dialog& dialog) {
            Toggle(panel, dialog, Dialog::kRecalibId);
            EXPECT_FALSE(Enabled(panel, dialog, Dialog::kRecalibIntervalId));
            Toggle(panel, dialog, Dialog::kReagentsId);
            EXPECT_TRUE(Enabled(panel, dialog, Dialog::kReagentIntervalId));
            Choose(panel, dialog, Dialog::kReagentIntervalId, REMIND_EVERY_2_WEEKS);
            Press(panel, dialog, IDOK);
            EXPECT_EQ(BoxTexts(),
                      std::vector<CString>{_T("[E.02.0013] Unable to update Reminder Configuration.")
                                           _T("\n\rReason(s):\n\rbusy")});
            EXPECT_TRUE(panel.Exists(&dialog));
            platform::ui::ClearMessageBoxLog();
            // Pressed again without repeating the changes, so the failed store must have kept both
            // the operator's entries and the dialog's modified state.
            Press(panel, dialog, IDOK);
        });
        EXPECT_EQ(result, IDOK);
    });
    EXPECT_EQ(BoxTexts(), std::vector<CString>{kSet});
    // The failed attempt is recorded too, hence two records; the last one is the store that
    // succeeded.
    ASSERT_EQ(m_record->Sent().size(), 2u);
    const CTOCCnfgReminders sent = m_record->Sent().back();
    EXPECT_FALSE(sent.bRecalibrationReminder);
    // Switching the reminder off disables its list but does not clear the interval, so the
    // operator finds it again when switching it back on.
    EXPECT_EQ(sent.recalibrationFrequency, REMIND_EVERY_MONTH) << "kept while switched off";
    EXPECT_TRUE(sent.bFreshReagentReminder);
    EXPECT_EQ(sent.reagentFrequency, REMIND_EVERY_2_WEEKS);
    // The dialog gives this time back unedited, to the second, and on a leap day.
    EXPECT_EQ(sent.oleLastReagentRenewal, COleDateTime(2028, 2, 29, 13, 5, 9));
}

TEST_F(RemindersTest, ARefusedActivityOrAFailedFetchStoresNothingBehindTheOperatorsBack) {
    m_record->FailFetch(Reply::Result(-1, _T("no page")));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Run(panel, [&](Dialog& dialog) {
            // The warning is raised while the dialog opens, so it is already in the log when the
            // script begins.
            EXPECT_EQ(
                BoxTexts().front(),
                CString(_T("[W.02.0017] Unable to retrieve Reminder Configuration.\nReason(s):\n\rno page")
                        _T("\nDefault Values will be shown which can be modified and saved.")));
            // The stored record has this reminder on, so a disabled list proves that the defaults
            // are shown instead.
            EXPECT_FALSE(Enabled(panel, dialog, Dialog::kRecalibIntervalId)) << "the defaults: switched off";
            platform::ui::ClearMessageBoxLog();
            DeviceState busy;
            // One running activity is enough for OK to be refused.
            busy.activities = 1ull << 22;
            config_testing::ApplyState(Device(), panel, busy);
            // Nothing was changed, yet the refusal still appears: the activity is checked before
            // the dialog decides whether there is something to store.
            Press(panel, dialog, IDOK);
            ASSERT_EQ(BoxTexts().size(), 1u);
            // Only the first 40 characters are compared, which ends inside the word Configuration
            // and leaves the reason open.
            EXPECT_EQ(BoxTexts()[0].Left(40), CString(_T("[E.02.0013] Unable to update Reminder Co")));
            // A default state ends the activity, so this OK is no longer refused. It closes the
            // dialog without a store, because the operator changed nothing.
            config_testing::ApplyState(Device(), panel, DeviceState());
            Press(panel, dialog, IDOK);
        });
    });
    EXPECT_TRUE(m_record->Sent().empty()) << "a transient failure never stores the defaults";
}

} // namespace
