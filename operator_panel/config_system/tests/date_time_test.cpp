// The device's date and time on the fake device: what a read shows, the
// 12-hour lists and the date each choice sends, the day list of the chosen
// month, Apply only for a valid date after a successful read, a clock that
// stays unreadable told once, a refused Apply keeping the choice, and the
// System page's button that opens it.
#include "operator_panel/config_system/dialogs/date_time_dlg.h"
#include "operator_panel/config_system/tests/device_clock.h"
#include "operator_panel/config_system/tests/system_page_testing.h"

#include <string>
#include <vector>

namespace {

using config_testing::DeviceClock;
using config_testing::Enabled;
using config_testing::PanelDriver;
using config_testing::Press;
using config_testing::Reply;
using config_testing::TextOf;
using Dialog = CCnfgSysDateTimeDlg;

// Sets a DeviceClock as the device's time, opens the dialog on it and compares the display, the
// lists and the texts the clock was sent. The clock is built before the dialog opens, because the
// dialog reads it on opening, and it has to outlive the dialog because its handlers point back to
// it. A text it accepts becomes the time of later reads, while a refused one is recorded but
// changes nothing. The fixture's helpers touch the controls through OnGui, and refreshes are
// triggered by hand instead of waiting for the timer.
const CString kReadFailed =
    _T("[W.02.0017] Unable to retrieve Device Date Time Settings.\nReason(s):\n\rclock ")
    _T("broken\nDefault Values will be shown which can be modified and saved.");

// Static helpers for the dialog's lists, timer and Enter key. Those that return a value fill a
// local by reference inside OnGui, so they rely on OnGui having finished when it returns.
class DateTimeTest : public panel_testing::PanelFixture {
protected:
    // Opens the dialog modally and runs the script against it. Apply and Enter leave the dialog
    // open, so a script ends with IDCANCEL.
    static INT_PTR Run(const PanelDriver& panel, const std::function<void(Dialog&)>& script) {
        return config_testing::RunDialog<Dialog>(
            panel, [] { return Dialog().DoModal(); }, script);
    }
    // The id must belong to a combo box of the open dialog, as the cast's result is used directly.
    static CComboBox& Combo(Dialog& dialog, UINT id) {
        return *dynamic_cast<CComboBox*>(dialog.GetDlgItem(static_cast<int>(id)));
    }
    static CString Selected(const PanelDriver& panel, Dialog& dialog, UINT id) {
        CString text;
        panel.OnGui([&] { text = ComboGetSelectedText(Combo(dialog, id)); });
        return text;
    }
    static int Count(const PanelDriver& panel, Dialog& dialog, UINT id) {
        int count = 0;
        panel.OnGui([&] { count = Combo(dialog, id).GetCount(); });
        return count;
    }
    // Chooses the entry of the data as the operator does.
    static void Choose(const PanelDriver& panel, Dialog& dialog, UINT id, DWORD data) {
        panel.OnGui([&] { ComboSelectByData(Combo(dialog, id), data); });
        // Selecting an entry from code does not make a Windows combo box notify its parent, so the
        // notification is sent by hand. It comes after the selection because the dialog's handler
        // has to find the new entry.
        Press(panel, dialog, id, CBN_SELENDOK);
    }
    static void Tick(const PanelDriver& panel, Dialog& dialog) {
        // SendMessage returns only after the handler has run, so the result of the refresh can be
        // checked on the next line.
        panel.OnGui([&] { dialog.SendMessage(WM_TIMER, Dialog::kRefreshTimer, 0); });
    }
    // The Enter key on a list, as the dialog's key handling sees it.
    static void PressEnter(const PanelDriver& panel, Dialog& dialog) {
        panel.OnGui([&] {
            MSG msg{};
            msg.hwnd = dialog.GetDlgItem(Dialog::kMinuteId)->GetSafeHwnd();
            msg.message = WM_KEYDOWN;
            msg.wParam = VK_RETURN;
            // Hands the key straight to the dialog's filter; the message never passes through the
            // queue or reaches the list itself.
            dialog.PreTranslateMessage(&msg);
        });
    }
};

// Walks through months of 31, 29 and 28 days, then applies a leap day.
TEST_F(DateTimeTest, ShowsTheDeviceTimeAndRefillsTheDaysOfTheChosenMonth) {
    DeviceClock clock(Device(), _T("2028/3/31 13:5:42"));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Run(panel, [&](Dialog& dialog) {
            // The hour 13 is shown as 01 PM, and the seconds are left out.
            EXPECT_EQ(TextOf(panel, dialog, Dialog::kDisplayId), CString(_T("03/31/2028 01:05 PM")));
            const std::vector<std::pair<UINT, CString>> shown{
                {Dialog::kYearId, _T("2028")}, {Dialog::kMonthId, _T("March")}, {Dialog::kDayId, _T("31")},
                {Dialog::kHourId, _T("1")},    {Dialog::kMinuteId, _T("5")},    {Dialog::kAmPmId, _T("PM")}};
            for (const auto& [id, text] : shown)
                EXPECT_EQ(Selected(panel, dialog, id), text) << id;
            // Sixteen entries, with 2024 and 2041 outside the list as a later test shows; for
            // consecutive years that means 2025 to 2040.
            EXPECT_EQ(Count(panel, dialog, Dialog::kYearId), 16);
            EXPECT_EQ(Count(panel, dialog, Dialog::kMinuteId), 60);
            EXPECT_EQ(Count(panel, dialog, Dialog::kDayId), 31);
            // February 2028 has 29 days; the remembered day follows down and
            // stays there in March.
            Choose(panel, dialog, Dialog::kMonthId, 2);
            EXPECT_EQ(Count(panel, dialog, Dialog::kDayId), 29);
            EXPECT_EQ(Selected(panel, dialog, Dialog::kDayId), CString(_T("29")));
            Choose(panel, dialog, Dialog::kMonthId, 3);
            EXPECT_EQ(Count(panel, dialog, Dialog::kDayId), 31);
            EXPECT_EQ(Selected(panel, dialog, Dialog::kDayId), CString(_T("29")));
            // The year changes while March is shown, so the day stays 29 until February 2027 cuts
            // it to 28.
            Choose(panel, dialog, Dialog::kYearId, 2027);
            Choose(panel, dialog, Dialog::kMonthId, 2);
            EXPECT_EQ(Count(panel, dialog, Dialog::kDayId), 28);
            EXPECT_EQ(Selected(panel, dialog, Dialog::kDayId), CString(_T("28")));
            Choose(panel, dialog, Dialog::kYearId, 2028);
            // The day was cut to 28 and does not grow back with the leap year, so 29 has to be
            // chosen again.
            Choose(panel, dialog, Dialog::kDayId, 29);
            Press(panel, dialog, Dialog::kApplyId);
            EXPECT_TRUE(panel.Exists(&dialog)) << "Apply keeps the dialog open";
            EXPECT_EQ(TextOf(panel, dialog, Dialog::kDisplayId), CString(_T("02/29/2028 01:05 PM")));
            Press(panel, dialog, IDCANCEL);
        });
    });
    // The lists hold no seconds, so the 42 that was read goes out as 0, and 1 PM goes out as 13.
    // Numbers are sent without leading zeros.
    EXPECT_EQ(clock.SetTexts(), std::vector<CString>{_T("2028/2/29 13:5:0")});
    const auto sets = Device().RequestsOf(_T("SetSystemDateTime"));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].m_strService, CString(_T("CORE")));
    EXPECT_EQ(static_cast<int>(sets[0].m_nPayloadType), 0);
    // The whole date travels in the first argument.
    EXPECT_TRUE(sets[0].m_strArg2.IsEmpty() && sets[0].m_strArg5.IsEmpty());
    EXPECT_TRUE(BoxTexts().empty());
}

// Covers the turns of the 12-hour clock: 12 AM is hour 0, 12 PM stays 12, 1 PM becomes 13 and 11
// AM stays 11.
TEST_F(DateTimeTest, TwelveHourChoicesSendTheirHourOfTheDay) {
    // `hour` and `half` are the data of the list entries, not their positions; half 0 is AM and 1
    // is PM. The last row reads 23:01 and changes only the half, so 11:1 is sent.
    const struct {
        const TCHAR* read;
        const TCHAR* shown;
        DWORD hour;
        DWORD half;
        DWORD minute;
        const TCHAR* sent;
    } cases[] = {
        {_T("2030/6/1 0:30:10"), _T("06/01/2030 12:30 AM"), 12, 0, 30, _T("2030/6/1 0:30:0")},
        {_T("2030/6/1 12:0:0"), _T("06/01/2030 12:00 PM"), 12, 1, 0, _T("2030/6/1 12:0:0")},
        {_T("2030/6/1 11:59:59"), _T("06/01/2030 11:59 AM"), 1, 1, 0, _T("2030/6/1 13:0:0")},
        {_T("2030/6/1 23:1:0"), _T("06/01/2030 11:01 PM"), 11, 0, 1, _T("2030/6/1 11:1:0")},
    };
    DeviceClock clock(Device(), cases[0].read);
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        for (const auto& test : cases) {
            // Needed in every round, since the text applied in the round before has become the
            // clock's time.
            clock.Set(test.read);
            Run(panel, [&](Dialog& dialog) {
                EXPECT_EQ(TextOf(panel, dialog, Dialog::kDisplayId), CString(test.shown))
                    << CString(test.read).ToUtf8();
                Choose(panel, dialog, Dialog::kHourId, test.hour);
                Choose(panel, dialog, Dialog::kAmPmId, test.half);
                Choose(panel, dialog, Dialog::kMinuteId, test.minute);
                // Enter applies, as the default button does, and keeps the dialog.
                PressEnter(panel, dialog);
                EXPECT_TRUE(panel.Exists(&dialog));
                Press(panel, dialog, IDCANCEL);
            });
            ASSERT_FALSE(clock.SetTexts().empty());
            EXPECT_EQ(clock.SetTexts().back(), CString(test.sent)) << CString(test.read).ToUtf8();
        }
    });
    // One text per case: Enter applies once, and Cancel sends nothing more.
    EXPECT_EQ(clock.SetTexts().size(), std::size(cases));
}

TEST_F(DateTimeTest, ApplyWaitsForARead) {
    DeviceClock clock(Device(), _T("2031/12/31 23:59:0"));
    // Three failures: the read on opening takes the first and the next two ticks take the others,
    // so the third tick succeeds. An extra read anywhere in between would shift the steps below.
    clock.FailReads(3, Reply::Result(-1, _T("clock broken")));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Run(panel, [&](Dialog& dialog) {
            EXPECT_EQ(BoxTexts(), std::vector<CString>{kReadFailed});
            EXPECT_FALSE(Enabled(panel, dialog, Dialog::kApplyId));
            EXPECT_EQ(Count(panel, dialog, Dialog::kYearId), 0);
            // Enter must respect the disabled Apply too; the empty list of set texts at the end
            // proves it.
            PressEnter(panel, dialog);
            // The outage goes on: told once.
            Tick(panel, dialog);
            Tick(panel, dialog);
            EXPECT_EQ(BoxTexts().size(), 1u);
            // The clock reads again: the lists fill and Apply is offered.
            Tick(panel, dialog);
            EXPECT_EQ(TextOf(panel, dialog, Dialog::kDisplayId), CString(_T("12/31/2031 11:59 PM")));
            EXPECT_EQ(Selected(panel, dialog, Dialog::kMonthId), CString(_T("December")));
            EXPECT_TRUE(Enabled(panel, dialog, Dialog::kApplyId));
            // A new outage is told anew; the display keeps the last time read.
            clock.FailReads(1, Reply::Result(-1, _T("clock broken")));
            // Chosen before the failing tick, to show that a failed refresh does not overwrite a
            // list the operator has changed.
            Choose(panel, dialog, Dialog::kMinuteId, 7);
            Tick(panel, dialog);
            // The good read in between ended the first outage, so this failure counts as a new one
            // and adds a second box.
            EXPECT_EQ(BoxTexts().size(), 2u);
            EXPECT_EQ(TextOf(panel, dialog, Dialog::kDisplayId), CString(_T("12/31/2031 11:59 PM")));
            EXPECT_EQ(Selected(panel, dialog, Dialog::kMinuteId), CString(_T("7")))
                << "a choice in progress stays";
            Press(panel, dialog, IDCANCEL);
        });
    });
    EXPECT_TRUE(clock.SetTexts().empty());
}

// Without a selected year there is no valid date, so Apply stays off although the read itself
// succeeded.
TEST_F(DateTimeTest, AYearBeyondTheListOffersNoApplyUntilOneIsChosen) {
    // One year below the list and one above it.
    for (const TCHAR* read : {_T("2024/5/6 7:8:9"), _T("2041/5/6 7:8:9")}) {
        DeviceClock clock(Device(), read);
        RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
            Run(panel, [&](Dialog& dialog) {
                EXPECT_TRUE(Selected(panel, dialog, Dialog::kYearId).IsEmpty()) << CString(read).ToUtf8();
                EXPECT_FALSE(Enabled(panel, dialog, Dialog::kApplyId));
                // Must send nothing; a text from here would show up as a second entry in the
                // comparison below.
                PressEnter(panel, dialog);
                Choose(panel, dialog, Dialog::kYearId, 2026);
                EXPECT_TRUE(Enabled(panel, dialog, Dialog::kApplyId));
                Press(panel, dialog, Dialog::kApplyId);
                Press(panel, dialog, IDCANCEL);
            });
        });
        // Only the year was chosen. Month, day, hour and minute come from the time read, and the
        // seconds 9 become 0.
        EXPECT_EQ(clock.SetTexts(), std::vector<CString>{_T("2026/5/6 7:8:0")}) << CString(read).ToUtf8();
    }
}

TEST_F(DateTimeTest, ARefusedApplyIsToldAndKeepsTheChoice) {
    DeviceClock clock(Device(), _T("2029/7/4 9:15:0"));
    // The failures are used in the order queued: the first Apply gets the one with a text, the
    // second the bare -5.
    clock.FailSet(Reply::Result(-1, _T("offset not stored")));
    clock.FailSet(Reply::Result(-5));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Run(panel, [&](Dialog& dialog) {
            Choose(panel, dialog, Dialog::kDayId, 5);
            Press(panel, dialog, Dialog::kApplyId);
            Press(panel, dialog, Dialog::kApplyId);
            EXPECT_EQ(Selected(panel, dialog, Dialog::kDayId), CString(_T("5")));
            // The clock keeps its time on a refusal, so the display still shows the 4th while the
            // list holds the chosen 5th.
            EXPECT_EQ(TextOf(panel, dialog, Dialog::kDisplayId), CString(_T("07/04/2029 09:15 AM")));
            Press(panel, dialog, IDCANCEL);
        });
    });
    // A reply with a text has that text shown as the reason; one without gets the general
    // E.02.0007 message instead.
    EXPECT_EQ(
        BoxTexts(),
        (std::vector<CString>{
            _T("[E.02.0013] Unable to update Device Date Time Settings.\n\rReason(s):\n\roffset not stored"),
            _T("[E.02.0013] Unable to update Device Date Time Settings.\n\rReason(s):\n\r[E.02.0007] An ")
            _T("unexpected error has occured.\nThe system will not be able to process the operation ")
            _T("requested.")}));
    // The clock records a text before it looks for a queued failure, so refused attempts count as
    // well.
    EXPECT_EQ(clock.SetTexts().size(), 2u);
}

TEST_F(DateTimeTest, TheSystemPagesButtonOpensIt) {
    // Gives the dialog a time to read on opening, so that no failure box gets in the way.
    DeviceClock clock(Device(), _T("2028/2/29 0:30:0"));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        auto* dialog = system_page_testing::OpenFromSystemPage<Dialog>(panel, 1048);
        // Ends this lambda before a null dialog is passed on.
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(system_page_testing::CancelAndWait(panel, dialog));
    });
}

} // namespace
