// The instrument log screens against the fake device: the days sent in the
// device's one date form, the entries listed with their 12-hour dates, the
// service personnel log behind the service password, printing, entries
// added with their category, and the maxima of the log maintenance dialog.
#include "operator_panel/config_system/password_prompt.h"
#include "operator_panel/maintenance/logs/inst_log_maint_dlg.h"
#include "operator_panel/maintenance/logs/maint_inst_log_add_entry_dlg.h"
#include "operator_panel/maintenance/logs/maint_inst_log_dlg.h"
#include "operator_panel/maintenance/tests/maint_test_support.h"
#include "platform/os/clock.h"
#include "platform/ui/message_box.h"
#include "shared_types/records/maintenance.h"

#include <mutex>
#include <vector>

namespace {

using maint_testing::Tap;
using maint_testing::TextOf;
using panel_testing::Reply;

// Builds the list that a fake reply carries, one entry per row of date, user and text, in the
// order given. Each entry is allocated here and only its pointer goes into the list, so this
// function keeps nothing to free. The log type and entry code are not set: the listing tests
// compare only the three fields filled in here.
std::shared_ptr<CTOCInstrumentLogList>
Entries(const std::vector<std::tuple<COleDateTime, const char16_t*, const char16_t*>>& rows) {
    auto list = std::make_shared<CTOCInstrumentLogList>();
    for (const auto& [date, user, text] : rows) {
        auto* entry = new CTOCInstrumentLogStruct;
        entry->dtDateTime = date;
        entry->m_strUserID = user;
        entry->m_strComment = text;
        list->AddTail(entry);
    }
    return list;
}

// Drives the log screen from the test body. The helpers change controls inside `OnGui`, whose
// lambdas capture locals by reference, so it must have run them before it returns. An ASSERT that
// fails in one of the helpers leaves only that helper, not the test that called it, which is why
// tests check again what they depend on.
class InstLogTest : public panel_testing::PanelFixture {
protected:
    // Null when the screen did not open, so each caller asserts on the result before it uses the
    // pointer.
    CMaintInstLogDlg* Open(panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        return maint_testing::OpenScreen<CMaintInstLogDlg>(panel, main, 1035);
    }
    static void SetDay(panel_testing::PanelDriver& panel, CWnd* dialog, UINT id, WORD year, WORD month,
                       WORD day) {
        panel.OnGui([&] {
            platform::SystemTime time;
            time.wYear = year;
            time.wMonth = month;
            time.wDay = day;
            // A time of day in the afternoon is set along with the day. The requests are expected
            // to carry only the day, such as 3/1/2026, so an hour that leaked into an argument
            // would fail the comparison.
            time.wHour = 15;
            static_cast<CDateTimeCtrl*>(dialog->GetDlgItem(static_cast<int>(id)))->SetTime(time);
        });
    }
    // Answers the password prompt that an earlier tap brought up. It returns once the prompt has
    // closed or a message box has been logged, so it suits both an accepted and a refused password
    // and does not tell the caller which one it was.
    static void Password(panel_testing::PanelDriver& panel, const CString& typed) {
        auto* prompt = panel.WaitForWindow<CPasswordAuthenticationDlg>();
        ASSERT_NE(prompt, nullptr);
        panel.Type(prompt, CPasswordAuthenticationDlg::kPassword, typed);
        panel.Click(prompt, IDOK);
        // A box logged earlier also ends this wait at once. Callers that did not clear the log
        // must therefore wait for the effect itself, as the tests do with `WaitForRequests` after
        // the right password.
        ASSERT_TRUE(panel.WaitUntil([] {
            return ui_testing::FindWindowOf<CPasswordAuthenticationDlg>() == nullptr ||
                   !platform::ui::MessageBoxLog().empty();
        }));
    }
    static void Select(panel_testing::PanelDriver& panel, CWnd* dialog, UINT id, int item) {
        panel.OnGui(
            [&] { static_cast<CComboBox*>(dialog->GetDlgItem(static_cast<int>(id)))->SetCurSel(item); });
    }
    // Joins the first three arguments of each request with bars, giving for example
    // 3/1/2026|3/12/2026|0. One comparison of the whole vector then covers the values, the order
    // of the requests and their number.
    std::vector<CString> Sent(const CString& command) {
        std::vector<CString> sent;
        for (const auto& r : Device().RequestsOf(command))
            sent.push_back(r.m_strArg1 + _T("|") + r.m_strArg2 + _T("|") + r.m_strArg3);
        return sent;
    }
};

// The texts come with the panel's fixture.
TEST_F(InstLogTest, EntryDatesAreOnTheTwelveHourClock) {
    // The rows sit at the edges of the 12-hour clock. Hour 0 is written as 12 AM, 11:59:59 is
    // still AM, hour 12 stays 12 but turns PM, and 23 becomes 23 - 12 = 11 PM with a leading zero
    // only where the number is below ten. The last date is invalid and must give an empty text
    // instead of a made-up day.
    const struct {
        COleDateTime date;
        const char16_t* shown;
    } rows[] = {
        {COleDateTime(2026, 3, 7, 0, 30, 0), u"03/07/2026 12:30:00 AM"},
        {COleDateTime(2026, 3, 7, 11, 59, 59), u"03/07/2026 11:59:59 AM"},
        {COleDateTime(2026, 3, 7, 12, 5, 0), u"03/07/2026 12:05:00 PM"},
        {COleDateTime(2026, 12, 31, 23, 1, 2), u"12/31/2026 11:01:02 PM"},
        {COleDateTime(2026, 2, 30, 10, 0, 0), u""}, // no such day
    };
    // EXPECT and not ASSERT, so one wrong row does not hide the result of the rows after it.
    for (const auto& row : rows)
        EXPECT_EQ(CMaintInstLogDlg::FormatEntryDate(row.date), CString(row.shown));
}

TEST_F(InstLogTest, ListsTheEntriesOfTheChosenLogAndDays) {
    Reply listed;
    // The first comment holds a line break and the second user name a control character. The
    // listing is expected to keep the break as it is but to spell the character out as <0x1B>.
    listed.payload =
        Entries({{COleDateTime(2026, 3, 7, 0, 30, 0), u"admin", u"Changed Reagents:acid\r\nand persulfate"},
                 {COleDateTime(2026, 3, 6, 12, 5, 0), u"op\x1b", u"Checked"}});
    // The type goes with the payload: a reply that carries an object names its kind here, as the
    // other payload replies in these tests do.
    listed.payloadType = TOC_DT_INSTRUMENT_LOG_LIST;
    // Switches the handler below from the list to the refusal in the middle of the test. It is
    // atomic because the test body writes it while the handler reads it, and it is declared
    // outside the session so that it outlives the requests made there.
    std::atomic<bool> none{false};
    Device().On(_T("GetInstrumentLogList"), [&](const CTOCRequestPacket&) {
        return std::optional<Reply>(
            none ? Reply::Result(
                       1, _T("[N.01.0193] No Operator Log records found between dates 3/1/2026 and 3/2/2026"))
                 : listed);
    });
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintInstLogDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        // `BoxTexts()[0]` is read below, so a box left from the login or from opening the screen
        // would be taken for the one expected.
        platform::ui::ClearMessageBoxLog();
        // 1246 holds the first day and 1252 the last. March 8 to March 1 runs backwards, which the
        // screen must refuse by itself.
        SetDay(panel, dialog, 1246, 2026, 3, 8);
        SetDay(panel, dialog, 1252, 2026, 3, 1);
        Tap(panel, dialog, 1284);
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        EXPECT_EQ(BoxTexts()[0],
                  CString(_T("The \"from\" date should not be a later date than the \"to\" date.")));
        // The range is checked before anything is sent, so the refusal leaves no request at the
        // device.
        EXPECT_TRUE(Device().RequestsOf(_T("GetInstrumentLogList")).empty());

        // The same two controls now hold a range in the right order, which goes out as 3/1/2026
        // and 3/12/2026, without leading zeros, unlike the dates shown in the list.
        SetDay(panel, dialog, 1246, 2026, 3, 1);
        SetDay(panel, dialog, 1252, 2026, 3, 12);
        Tap(panel, dialog, 1284);
        // The separator follows each entry, the last one included, so the expected text below ends
        // with it.
        const CString rule =
            _T("\r\n-------------------------------------------------------------------------\r\n");
        // An entry is its date and user in brackets on one line and its text in brackets on the
        // next. The entries stand in the order in which the device sent them, here the later day
        // first.
        const CString expected =
            CString(_T("[03/07/2026 12:30:00 AM] [admin]\r\n[Changed Reagents:acid\r\nand persulfate]")) +
            rule + _T("[03/06/2026 12:05:00 PM] [op<0x1B>]\r\n[Checked]") + rule;
        // The answer is shown some time after the tap, so the text is polled until it matches
        // instead of being read once.
        ASSERT_TRUE(panel.WaitUntil([&] { return TextOf(panel, dialog, 1283) == expected; }));

        // The flag is set before the tap that fetches again. The second log is chosen at the same
        // time, so that its number can be told from the first one in the requests compared at the
        // end.
        none = true;
        Select(panel, dialog, 1247, 1);
        // The refusal of the reversed days is still in the box log. Without this the wait below
        // would end at once and compare the old text.
        platform::ui::ClearMessageBoxLog();
        Tap(panel, dialog, 1284);
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        // The screen puts its own heading first and appends the device's message unchanged.
        EXPECT_EQ(BoxTexts()[0],
                  CString(_T("[E.02.0319] Unable to retreive data\nReasons:\n\r[N.01.0193] No Operator ")
                          _T("Log records found between dates 3/1/2026 and 3/2/2026")));
        EXPECT_EQ(TextOf(panel, dialog, 1283), expected) << "a failed fetch keeps what is shown";
    });
    // Three taps but two requests, as the reversed range sent none. The third argument is the
    // index chosen in the log list: 0 for the item selected on opening, then 1.
    EXPECT_EQ(Sent(_T("GetInstrumentLogList")),
              (std::vector<CString>{_T("3/1/2026|3/12/2026|0"), _T("3/1/2026|3/12/2026|1")}));
}

TEST_F(InstLogTest, TheServiceLogAsksForThePasswordAndPrintsWhatItListed) {
    Reply listed;
    listed.payload = Entries({{COleDateTime(2026, 3, 7, 9, 0, 0), u"service", u"Replaced the furnace tube"}});
    listed.payloadType = TOC_DT_INSTRUMENT_LOG_LIST;
    Device().Answer(_T("GetInstrumentLogList"), listed);
    // Starts at -1 so that a print request without a list (still -1) differs from one with an
    // empty list (0).
    std::atomic<int> printedEntries{-1};
    Device().On(_T("PerformContextPrinting"), [&](const CTOCRequestPacket& request) {
        // The cast gives null for a payload of another type, which leaves the count at -1 and
        // fails the check at the end.
        if (const auto* list = dynamic_cast<const CTOCInstrumentLogList*>(request.GetData()); list != nullptr)
            printedEntries = static_cast<int>(list->GetCount());
        return std::optional<Reply>(Reply::Result(0));
    });
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintInstLogDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        // Item 2 is the service log, the one that brings up the password prompt in this test.
        Select(panel, dialog, 1247, 2);
        platform::ui::ClearMessageBoxLog();
        Tap(panel, dialog, 1284);
        Password(panel, _T("not-it"));
        // Repeats the wait that ends `Password`, because a failed ASSERT in there returns only to
        // this lambda. Here a failure ends the session's steps.
        ASSERT_TRUE(panel.WaitUntil([] {
            return ui_testing::FindWindowOf<CPasswordAuthenticationDlg>() == nullptr ||
                   !platform::ui::MessageBoxLog().empty();
        }));
        // After a wrong password the prompt may have closed or may still be open, so it is looked
        // up again on the GUI thread and cancelled only if found. Left open, it could be taken for
        // the next prompt.
        panel.OnGui([] {
            if (auto* prompt = ui_testing::FindWindowOf<CPasswordAuthenticationDlg>())
                prompt->EndDialog(IDCANCEL);
        });
        ASSERT_TRUE(panel.WaitUntil(
            [] { return ui_testing::FindWindowOf<CPasswordAuthenticationDlg>() == nullptr; }));
        // A wrong password must stop the fetch itself and not merely hide its result.
        EXPECT_TRUE(Device().RequestsOf(_T("GetInstrumentLogList")).empty());

        // Printing asks for the password again. Nothing has been listed so far, so the list has to
        // be fetched before it can be printed.
        Tap(panel, dialog, 1185);
        Password(panel, kServicePassword);
        ASSERT_TRUE(Device().WaitForRequests(_T("PerformContextPrinting")));
    });
    // Exactly one fetch: the refused attempt made none and printing made its own, for log number
    // 2.
    const auto lists = Device().RequestsOf(_T("GetInstrumentLogList"));
    ASSERT_EQ(lists.size(), 1U);
    EXPECT_EQ(lists[0].m_strArg3, CString(_T("2")));
    const auto prints = Device().RequestsOf(_T("PerformContextPrinting"));
    ASSERT_EQ(prints.size(), 1U);
    EXPECT_EQ(prints[0].m_strArg1, CString(_T("23")));
    // The print request must carry the list itself. Together with the count of 1 below, this shows
    // that the fetched entry is what went to the printer.
    EXPECT_EQ(prints[0].m_nPayloadType, TOC_DT_INSTRUMENT_LOG_LIST);
    EXPECT_EQ(printedEntries.load(), 1);
}

TEST_F(InstLogTest, EntriesCarryTheirCategoryOnlyInTheMaintenanceHistoryLog) {
    // Guards `added`, which the device's handler fills and the test body reads.
    std::mutex lock;
    std::vector<CTOCInstrumentLogStruct> added;
    Device().On(_T("AddInstrumentLog"), [&](const CTOCRequestPacket& request) {
        if (const auto* entry = dynamic_cast<const CTOCInstrumentLogStruct*>(request.GetData());
            entry != nullptr) {
            const std::lock_guard<std::mutex> hold(lock);
            // The entry is copied, so the checks at the end do not depend on how long the
            // request's payload lives.
            added.push_back(*entry);
        }
        return std::optional<Reply>(Reply::Result(0));
    });
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintInstLogDlg* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        // The two buttons of the log screen that add an entry: 1243 for the maintenance history
        // log, 1092 for the operator log. Their order here fixes which entry is `added[0]` and
        // which is `added[1]`.
        for (const UINT button : {1243U, 1092U}) {
            Tap(panel, dialog, button);
            auto* entry = panel.WaitForWindow<CMaintInstLogAddEntryDlg>();
            ASSERT_NE(entry, nullptr);
            // The user is filled in from the login and not typed by the test.
            EXPECT_EQ(TextOf(panel, entry, 1157), CString(kUser));
            // Only the maintenance entry gets a category. Item 1 is sent as entry code 1, and its
            // name is put before the typed text.
            if (button == 1243)
                Select(panel, entry, 1152, 1);
            panel.Type(entry, 1263, _T("new bottle\r\nlot 7"));
            // Control ids belong to their dialog: 1092 stores the entry here, while on the log
            // screen the same number opens the entry dialog.
            panel.Click(entry, 1092);
            // The dialog must be gone before the next round, or `WaitForWindow` could return the
            // one that is closing.
            ASSERT_TRUE(panel.WaitUntil(
                [] { return ui_testing::FindWindowOf<CMaintInstLogAddEntryDlg>() == nullptr; }));
        }
    });
    const std::lock_guard<std::mutex> hold(lock);
    // Stops here on a wrong count, because the lines below index both entries.
    ASSERT_EQ(added.size(), 2U);
    EXPECT_EQ(added[0].eLogType, INST_LOG_MAINTENANCE);
    EXPECT_EQ(added[0].nEntryCode, 1);
    EXPECT_EQ(added[0].m_strComment, CString(_T("Changed Reagents:new bottle\r\nlot 7")));
    EXPECT_EQ(added[1].eLogType, INST_LOG_OPERATOR);
    // Without a category the code is 0 and the comment goes out exactly as typed, with no prefix
    // and with its line break kept.
    EXPECT_EQ(added[1].nEntryCode, 0);
    EXPECT_EQ(added[1].m_strComment, CString(_T("new bottle\r\nlot 7")));
    EXPECT_EQ(added[1].m_strUserID, CString(kUser));
}

// Adds the maintenance dialog and a record of what it stores. `RecordStores` has the device's
// handler append to `m_stored`, and `Stored` hands out a copy, both under `m_lock`.
class LogMaintTest : public InstLogTest {
protected:
    // The log maintenance dialog opened from the log screen's cancel id.
    CInstLogMaintDlg* OpenMaint(panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintInstLogDlg* dialog = Open(panel, main);
        if (dialog == nullptr)
            return nullptr;
        panel.Click(dialog, IDCANCEL);
        return panel.WaitForWindow<CInstLogMaintDlg>();
    }
    std::vector<std::array<int, 3>> Stored() {
        const std::lock_guard<std::mutex> hold(m_lock);
        return m_stored;
    }
    // Answers each store with an error while `fail` is set. The flag is captured by reference, so
    // a test can flip it between two clicks and must keep it alive for the whole session.
    void RecordStores(const std::atomic<bool>& fail) {
        Device().On(_T("SetInstrumentLogSetting"), [this, &fail](const CTOCRequestPacket& request) {
            if (const auto* setting = dynamic_cast<const CTOCInstrumentLogSetting*>(request.GetData())) {
                const std::lock_guard<std::mutex> hold(m_lock);
                // Recorded before the answer is chosen, so a refused store counts too. The order
                // is maintenance, operator, service.
                m_stored.push_back({setting->nMaxMaintenanceLogCount, setting->nMaxOperatorLogCount,
                                    setting->nMaxServiceLogCount});
            }
            return std::optional<Reply>(fail ? Reply::Result(-1, _T("Flash store full")) : Reply::Result(0));
        });
    }
    std::mutex m_lock;
    std::vector<std::array<int, 3>> m_stored;
};

TEST_F(LogMaintTest, StoresTheMaximaWithinOneToFiftyAndKeepsWhatWasTypedOnAFailure) {
    auto setting = std::make_shared<CTOCInstrumentLogSetting>();
    // Three different values, so that a field shown in or stored from the wrong control is
    // noticed.
    setting->nMaxMaintenanceLogCount = 20;
    setting->nMaxOperatorLogCount = 30;
    setting->nMaxServiceLogCount = 40;
    Reply fetched;
    fetched.payload = setting;
    fetched.payloadType = TOC_DT_INSTRUMENT_LOG_SETTING;
    Device().Answer(_T("GetInstrumentLogSetting"), fetched);
    std::atomic<bool> fail{false};
    RecordStores(fail);
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CInstLogMaintDlg* dialog = OpenMaint(panel, main);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(TextOf(panel, dialog, 1157), CString(_T("20")));
        EXPECT_EQ(TextOf(panel, dialog, 1159), CString(_T("40")));
        // The nearest values outside the range on either side: 51 is one above the highest and 0
        // one below the lowest. Neither may reach the device, which the list of stores at the end
        // confirms.
        for (const LPCTSTR typed : {_T("51"), _T("0")}) {
            platform::ui::ClearMessageBoxLog();
            panel.Type(dialog, 1158, typed);
            panel.Click(dialog, IDOK);
            ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
            // Only the first 58 characters are compared, which is the text up to and including the
            // word Reason. What follows it is left unchecked.
            EXPECT_EQ(BoxTexts().back().Left(58),
                      CString(_T("[E.02.0019] Unable to save Instrument Log Setting.\r\nReason")));
        }
        fail = true;
        platform::ui::ClearMessageBoxLog();
        panel.Type(dialog, 1158, _T("2"));
        panel.Click(dialog, IDOK);
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        EXPECT_EQ(
            BoxTexts()[0],
            CString(
                _T("[E.02.0019] Unable to save Instrument Log Setting.\r\nReason(s):\n\rFlash store full")));
        // A failed store must not close the dialog or reset the field, so that the user can press
        // OK again without retyping.
        EXPECT_TRUE(panel.Exists(dialog));
        EXPECT_EQ(TextOf(panel, dialog, 1158), CString(_T("2")));
        fail = false;
        panel.Click(dialog, IDOK);
        ASSERT_TRUE(panel.WaitUntil([] { return ui_testing::FindWindowOf<CInstLogMaintDlg>() == nullptr; }));
    });
    // Two equal stores: the one the device refused and the repeated OK. Only the operator maximum
    // was edited, so 20 and 40 go back as they were fetched.
    EXPECT_EQ(Stored(), (std::vector<std::array<int, 3>>{{20, 2, 40}, {20, 2, 40}}));
    EXPECT_EQ(Device().RequestsOf(_T("GetInstrumentLogSetting"))[0].m_strArg1, CString(kUser));
}

TEST_F(LogMaintTest, DefaultsAreShownOnlyForASettingNotStoredYet) {
    std::atomic<int> fetch{0};
    // The dialog is opened twice and fetches each time. The first answer, result 1, stands for a
    // record that does not exist yet; later ones return -4 for a record that cannot be read.
    Device().On(_T("GetInstrumentLogSetting"), [&](const CTOCRequestPacket&) {
        return std::optional<Reply>(fetch++ == 0
                                        ? Reply::Result(1, _T("[E.01.0806] File not found!"))
                                        : Reply::Result(-4, _T("[E.01.0801] Unable to read the file.")));
    });
    std::atomic<bool> fail{false};
    RecordStores(fail);
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        // Cleared before opening, because the warning comes up while the dialog opens.
        platform::ui::ClearMessageBoxLog();
        CInstLogMaintDlg* dialog = OpenMaint(panel, main);
        ASSERT_NE(dialog, nullptr);
        ASSERT_FALSE(BoxTexts().empty());
        EXPECT_EQ(BoxTexts()[0],
                  CString(_T("[W.02.0017] Unable to retrieve Instrument Log Setting.\nReason(s):\n\r")
                          _T("[E.01.0806] File not found!\nDefault Values will be shown which can be ")
                          _T("modified and saved.")));
        EXPECT_EQ(TextOf(panel, dialog, 1157), CString(_T("50")));
        // OK without an edit stores the defaults on display, which gives the one entry of 50, 50,
        // 50 expected at the end.
        panel.Click(dialog, IDOK);
        ASSERT_TRUE(panel.WaitUntil([] { return ui_testing::FindWindowOf<CInstLogMaintDlg>() == nullptr; }));

        // A corrupted record: nothing shown, nothing stored by an OK alone.
        platform::ui::ClearMessageBoxLog();
        // The log screen stayed open under the closed dialog, so it is looked up and used again
        // instead of being opened from the main window.
        auto* log = ui_testing::FindWindowOf<CMaintInstLogDlg>();
        ASSERT_NE(log, nullptr);
        panel.Click(log, IDCANCEL);
        dialog = panel.WaitForWindow<CInstLogMaintDlg>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(BoxTexts()[0],
                  CString(_T("[E.02.0008] Unable to retrieve Instrument Log Setting.\nReason(s):\n\r")
                          _T("[E.01.0801] Unable to read the file.")));
        EXPECT_EQ(TextOf(panel, dialog, 1157), CString());
        panel.Click(dialog, IDOK);
        ASSERT_TRUE(panel.WaitUntil([] { return ui_testing::FindWindowOf<CInstLogMaintDlg>() == nullptr; }));
    });
    EXPECT_EQ(Stored(), (std::vector<std::array<int, 3>>{{50, 50, 50}}));
}

TEST_F(LogMaintTest, ClearingALogAsksFirstAndTheServiceLogNeedsThePassword) {
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CInstLogMaintDlg* dialog = OpenMaint(panel, main);
        ASSERT_NE(dialog, nullptr);
        platform::ui::ClearMessageBoxLog();
        // Answers No to a yes/no question and OK to other boxes. The mask keeps only the button
        // bits of the type, since the icon bits share the same number.
        platform::ui::SetMessageBoxScript([](const platform::ui::MessageBoxRecord& box) {
            return std::optional<int>((box.type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK);
        });
        Tap(panel, dialog, 1154);
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        EXPECT_EQ(BoxTexts()[0], CString(_T("Clear the Operator Log? Every entry of it will be erased.")));
        // From here on the first button is pressed, which for a yes/no question is Yes.
        platform::ui::SetMessageBoxScript([](const platform::ui::MessageBoxRecord& box) {
            return std::optional<int>(platform::ui::MessageBoxButtons(box.type).front());
        });
        Tap(panel, dialog, 1154);
        ASSERT_TRUE(Device().WaitForRequests(_T("ClearInstrumentLog")));

        platform::ui::ClearMessageBoxLog();
        Tap(panel, dialog, 1155);
        auto* prompt = panel.WaitForWindow<CPasswordAuthenticationDlg>();
        ASSERT_NE(prompt, nullptr);
        // Cancelling the prompt must end in the notice below and send nothing.
        panel.OnGui([&] { prompt->EndDialog(IDCANCEL); });
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        EXPECT_EQ(BoxTexts()[0],
                  CString(_T("[N.02.0037] Only QX personnels are authorized to complete this operation.")));
        Tap(panel, dialog, 1155);
        Password(panel, kServicePassword);
        // The count runs from the start of the test: the operator log's request was the first,
        // this is the second.
        ASSERT_TRUE(Device().WaitForRequests(_T("ClearInstrumentLog"), 2));
    });
    const auto clears = Device().RequestsOf(_T("ClearInstrumentLog"));
    // Two requests for four attempts, so neither the answer No nor the cancelled prompt cleared
    // anything. The arguments joined in order give 1 for the operator log and 2 for the service
    // log.
    ASSERT_EQ(clears.size(), 2U);
    EXPECT_EQ(clears[0].m_strArg1 + clears[1].m_strArg1, CString(_T("12")));
}

} // namespace
