// The maintenance screens against DeviceHost and the simulated instrument as
// processes, at a high time scale, from the shipped layout: serial numbers
// stored under the service password on a fresh store, entries of the three
// logs listed under the session's user and printed, a lowered maximum kept,
// counters reset by selection, valves, heaters, relays and analog outputs
// set on screen and read back from the simulated boards.
#include "operator_panel/maintenance/counters/maint_sys_counter_dlg.h"
#include "operator_panel/maintenance/external_io/maint_at_line_dlg.h"
#include "operator_panel/maintenance/fvh/maint_fvh_dlg.h"
#include "operator_panel/maintenance/logs/inst_log_maint_dlg.h"
#include "operator_panel/maintenance/logs/maint_inst_log_add_entry_dlg.h"
#include "operator_panel/maintenance/logs/maint_inst_log_dlg.h"
#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/maintenance/sysinfo/maint_system_info_dlg.h"
#include "operator_panel/maintenance/tests/maintenance_e2e_fixture.h"
#include "operator_panel/shell/busy_dialog.h"
#include "platform/ui/message_box.h"
#include "shared_types/protocol/data_type.h"
#include "shared_types/records/system_settings.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using maint_testing::Checked;
using maint_testing::Tap;
using maint_testing::TapRadio;
using maint_testing::TextOf;
using panel_testing::PanelDriver;

// Drives the maintenance dialogs by control id and judges the outcome on screen, in the recorded
// message boxes, and in the device's files or the simulator's answers. Each test hands a script to
// Run, which logs in before calling it; files a test needs are written first, while the device
// already runs. The box log outlives single steps, so scripts clear it before the steps whose
// boxes they judge. AddEntry and Listed answer the service password where a log asks for it, and
// FilesAction returns an ended progress dialog that its caller must close.
class MaintenanceEndToEndTest : public maint_testing::MaintenanceDeviceFixture {
protected:
    // The ASSERT macros leave this helper alone, not the calling test, so a failed entry is
    // reported here and the script goes on to its next step.
    static void AddEntry(PanelDriver& panel, CMaintInstLogDlg* log, UINT button, const CString& text) {
        Tap(panel, log, button);
        // The log behind button 1379 asks for the service password before its entry dialog
        // appears; waiting for the prompt with another button would fail.
        if (button == 1379)
            Password(panel);
        auto* entry = panel.WaitForWindow<CMaintInstLogAddEntryDlg>(120000);
        ASSERT_NE(entry, nullptr);
        panel.Type(entry, 1263, text);
        // Id 1092 is here the entry dialog's own button that stores the text. The log dialog uses
        // the same number for the button that opens an operator entry, so the window passed along
        // decides which is meant.
        panel.Click(entry, 1092);
        ASSERT_TRUE(Closed(panel, entry)) << BoxTexts().size();
    }
    // Shows the log of the given combo index and returns its text. If a message box ends the wait
    // instead, the text comes back empty and the caller's searches fail.
    static CString Listed(PanelDriver& panel, CMaintInstLogDlg* log, int type) {
        panel.OnGui([&] { static_cast<CComboBox*>(log->GetDlgItem(1247))->SetCurSel(type); });
        // Empties the text field first, since the wait below takes a filled field as the answer
        // and would otherwise accept the listing of the log shown before.
        panel.OnGui([&] { log->SetDlgItemText(1283, CString()); });
        Tap(panel, log, 1284);
        if (type == 2)
            Password(panel);
        // A box also ends the wait, so a refused listing fails at once instead of after two
        // minutes.
        panel.WaitUntil([&] { return !TextOf(panel, log, 1283).IsEmpty() || !BoxTexts().empty(); }, 120000);
        return TextOf(panel, log, 1283);
    }
    // The Files page of the counters screen with its rows selected and a button's action run: its
    // progress once ended (OK enabled), else null.
    template <class Progress>
    static Progress* FilesAction(PanelDriver& panel, COperatorPanelDlg& main,
                                 std::initializer_list<short> rows, UINT button) {
        // The activity has to be free before the screen is opened; if it does not become so, the
        // caller gets null and its ASSERT_NE stops the script.
        if (!ActivityFree(panel, 44))
            return nullptr;
        auto* counters = maint_testing::OpenScreen<CMaintSysCounterDlg>(panel, main, 1031, 120000);
        if (counters == nullptr)
            return nullptr;
        CMaintDTSFilesPage& files = counters->FilesPage();
        // Grid and tabs belong to the GUI thread, so page and rows are set there in one go.
        // Writing "1" into column 0 is what selects a row.
        panel.OnGui([&] {
            counters->Tabs().SelectPage(6);
            for (const short row : rows)
                files.Grid().SetItemTextEx(row, 0, _T("1"));
        });
        // Cleared after the opening and before the tap, so the log then holds the action's own
        // boxes, its confirmation question first.
        platform::ui::ClearMessageBoxLog();
        Tap(panel, &files, button);
        auto* progress = panel.WaitForWindow<Progress>(120000);
        // Null stands for two failures: no progress window, or one whose OK stayed disabled. On
        // success the dialog is still open, and work that ended with an error counts as ended too.
        return progress != nullptr && EnabledAgain(panel, progress, IDOK) ? progress : nullptr;
    }
};

TEST_F(MaintenanceEndToEndTest, SerialNumbersAreStoredOnAFreshStoreAndReopenWithLiveVersions) {
    Run([&](PanelDriver& panel, COperatorPanelDlg& main) {
        // Cleared before the opening, because a failed read of the record would show its box while
        // the screen opens.
        platform::ui::ClearMessageBoxLog();
        auto* info = maint_testing::OpenScreen<CMaintSystemInfoDlg>(panel, main, 1029, 120000);
        ASSERT_NE(info, nullptr);
        // The factory's record: no serial numbers yet, the versions read live.
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0].ToUtf8();
        EXPECT_FALSE(TextOf(panel, info, 1098).IsEmpty()) << "the software version is read live";
        EXPECT_EQ(TextOf(panel, info, 1099), CString());
        panel.Type(info, 1099, _T("Q750-0042"));
        panel.Type(info, 1103, _T("NDIR-7"));
        // OK leads to the password prompt first; the screen closes once the service code has been
        // entered.
        panel.Click(info, IDOK);
        Password(panel);
        ASSERT_TRUE(Closed(panel, info));
        platform::ui::ClearMessageBoxLog();
        // The first dialog is gone, so its pointer is replaced. What the new one shows has to come
        // from the stored record, not from fields typed into earlier.
        info = maint_testing::OpenScreen<CMaintSystemInfoDlg>(panel, main, 1029, 120000);
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(BoxTexts().empty());
        EXPECT_EQ(TextOf(panel, info, 1099), CString(_T("Q750-0042")));
        EXPECT_EQ(TextOf(panel, info, 1103), CString(_T("NDIR-7")));
        EXPECT_FALSE(TextOf(panel, info, 1098).IsEmpty()) << "the software version is read live";
        panel.Click(info, IDCANCEL);
        ASSERT_TRUE(Closed(panel, info));
    });
}

// Takes one log screen through adding, listing, printing and trimming. The steps build on each
// other: the entry "operator note" is listed, then printed, and finally is the oldest one to be
// dropped.
TEST_F(MaintenanceEndToEndTest, EntriesOfTheThreeLogsListUnderTheSessionsUserAndALoweredMaximumHolds) {
    Run([&](PanelDriver& panel, COperatorPanelDlg& main) {
        auto* log = maint_testing::OpenScreen<CMaintInstLogDlg>(panel, main, 1035, 120000);
        ASSERT_NE(log, nullptr);
        platform::ui::ClearMessageBoxLog();
        AddEntry(panel, log, 1243, _T("acid bottle"));
        AddEntry(panel, log, 1092, _T("operator note"));
        AddEntry(panel, log, 1379, _T("furnace tube"));
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0].ToUtf8();
        // The type is the index in the combo box 1247. The first log puts a category before the
        // text, so "acid bottle" is expected as "General:acid bottle"; the other two show the bare
        // text.
        const struct {
            int type;
            const char16_t* text;
        } logs[] = {{0, u"[General:acid bottle]"}, {1, u"[operator note]"}, {2, u"[furnace tube]"}};
        for (const auto& row : logs) {
            const CString listed = Listed(panel, log, row.type);
            // Find returns -1 when nothing matches and 0 for a match at the start, hence the
            // comparison with -1. The line break in the pattern ties the user name to the end of a
            // line.
            EXPECT_NE(listed.Find(_T("] [admin]\r\n")), -1) << listed.ToUtf8();
            EXPECT_NE(listed.Find(row.text), -1) << listed.ToUtf8();
        }
        EXPECT_TRUE(BoxTexts().empty());

        // Printing waits for the device's power-up to end. The operator log's entry reaches the
        // simulated printer's paper (the JSON text of the simulator's answer).
        ASSERT_TRUE(ActivityFree(panel, 6));
        // The listing loop ended on type 2, so the operator log is chosen again; what is printed
        // follows this choice.
        panel.OnGui([&] { static_cast<CComboBox*>(log->GetDlgItem(1247))->SetCurSel(1); });
        Tap(panel, log, 1185);
        std::string paper;
        // The simulator is asked again on every poll, as the paper fills some time after the tap.
        // A box ends the wait early, and the checks below then fail with the paper's text in their
        // message.
        EXPECT_TRUE(panel.WaitUntil(
            [&] {
                paper = m_run->Control(R"({"command":"paper"})");
                return paper.find("operator note") != std::string::npos || !BoxTexts().empty();
            },
            120000));
        EXPECT_NE(paper.find("INSTRUMENT LOG"), std::string::npos) << paper;
        // The answer is searched as raw JSON, where a line break is a backslash followed by n.
        // That is why the backslash is doubled in the pattern.
        EXPECT_NE(paper.find("User: admin\\n operator note\\n"), std::string::npos) << paper;
        EXPECT_EQ(paper.find("acid bottle"), std::string::npos) << "only the log shown is printed: " << paper;
        // The text can be on the paper before the panel has finished the job. The script goes on
        // with the log dialog once the busy dialog is gone.
        ASSERT_TRUE(panel.WaitUntil([] { return !IsBusyDialogShown(); }, 120000));
        EXPECT_TRUE(BoxTexts().empty()) << "printed: " << (BoxTexts().empty() ? "" : BoxTexts()[0].ToUtf8());

        // With "operator note" this makes three entries in the operator log; "fourth" follows
        // after the maximum has been lowered.
        for (const LPCTSTR text : {_T("second"), _T("third")})
            AddEntry(panel, log, 1092, text);
        // IDCANCEL brings up the log maintenance dialog here. The log dialog stays in use: the
        // same pointer takes another entry once the maintenance dialog is closed.
        panel.Click(log, IDCANCEL);
        auto* maint = panel.WaitForWindow<CInstLogMaintDlg>(120000);
        ASSERT_NE(maint, nullptr);
        // A fresh store holds the setting's defaults, shown without a box.
        EXPECT_TRUE(BoxTexts().empty()) << (BoxTexts().empty() ? "" : BoxTexts()[0].ToUtf8());
        EXPECT_EQ(TextOf(panel, maint, 1158), CString(_T("50")));
        panel.Type(maint, 1158, _T("2"));
        panel.Click(maint, IDOK);
        ASSERT_TRUE(Closed(panel, maint));
        AddEntry(panel, log, 1092, _T("fourth"));
        // The check comes after both the new maximum and one more entry, so it holds whether old
        // entries are dropped on saving the maximum or on adding.
        const CString listed = Listed(panel, log, 1);
        EXPECT_TRUE(BoxTexts().empty());
        // Four entries, then a maximum of 2: the two newest stay.
        EXPECT_EQ(listed.Find(_T("operator note")), -1) << listed.ToUtf8();
        EXPECT_EQ(listed.Find(_T("[second]")), -1) << listed.ToUtf8();
        EXPECT_NE(listed.Find(_T("[third]")), -1) << listed.ToUtf8();
        EXPECT_NE(listed.Find(_T("[fourth]")), -1);
    });
}

TEST_F(MaintenanceEndToEndTest, ValvesHeatersRelaysAndAnalogOutputsReachTheBoardsAndReadBack) {
    // Ids of the heater and valve screen, and below them those of the at-line screen. They are
    // unique within a dialog, not across dialogs: 1092 is the button that applies the set points
    // here and an entry button in the log screen.
    constexpr UINT kChamber1Current = 1072, kChamber1Set = 1073, kSetNow = 1092, kC1DrainOff = 1117,
                   kC1DrainOn = 1125;
    constexpr UINT kRelay5On = 1360, kAnalog3 = 1296, kAnalog3Set = 1348;
    Run([&](PanelDriver& panel, COperatorPanelDlg& main) {
        // The power-up sets the valves itself: the screen's change is made after it.
        ASSERT_TRUE(ActivityFree(panel, 6));
        auto* fvh = maint_testing::OpenScreen<CMaintFVHDlg>(panel, main, 1027, 120000);
        ASSERT_NE(fvh, nullptr);
        platform::ui::ClearMessageBoxLog();
        // atoi gives 0 for an empty or non-numeric field, so a value above 0 proves that a real
        // reading has arrived.
        const auto Number = [&](UINT id) { return std::atoi(TextOf(panel, fvh, id).ToUtf8().c_str()); };
        // A reading shown: the life line's status has arrived.
        ASSERT_TRUE(panel.WaitUntil([&] { return Number(kChamber1Current) > 0; }, 120000));
        // The valve goes to the main board, switched from the state the device is in; its new state
        // comes back in the life line's bank mask.
        const bool wasOn = (GetGlobalStatus().GetBitMaskForVlvA() & 1) != 0;
        // Picks the opposite of the present state, so that success is a visible change. With bit 0
        // of the mask set, the drain is on and 1117 is tapped; with it clear, 1125.
        const UINT turnTo = wasOn ? kC1DrainOff : kC1DrainOn;
        // Compares the live mask with the state at the start, so it turns true when the device
        // reports the change, not when the radio button is tapped.
        const auto switched = [&] { return ((GetGlobalStatus().GetBitMaskForVlvA() & 1) != 0) != wasOn; };
        // The power-up may be marked only after the panel first found the activity free: a
        // change the device refused is made again once the power-up has ended.
        for (int attempt = 0; attempt < 10 && !switched(); ++attempt) {
            // A refusal left over from the previous attempt would end the wait below at once,
            // before the new change could be reported.
            platform::ui::ClearMessageBoxLog();
            TapRadio(panel, fvh, turnTo);
            panel.WaitUntil([&] { return switched() || !BoxTexts().empty(); }, 120000);
            if (!switched()) {
                // The condition is constantly false, which makes this a plain pause of two seconds
                // before the activity is looked at again.
                panel.WaitUntil([] { return false; }, 2000); // a packet or two to mark the power-up
                ASSERT_TRUE(ActivityFree(panel, 6));
            }
        }
        ASSERT_TRUE(switched()) << "was on " << wasOn << ", mask " << GetGlobalStatus().GetBitMaskForVlvA()
                                << ", " << (BoxTexts().empty() ? "no box" : BoxTexts()[0].ToUtf8());
        // The mask can change a moment before the screen is redrawn from it, so the radio button
        // is polled as well.
        EXPECT_TRUE(panel.WaitUntil([&] { return Checked(panel, fvh, turnTo); }));

        // A set point above what the zone can reach now: the shown reading climbs past the old one.
        const int before = std::max(Number(kChamber1Current), Number(kChamber1Set));
        // Asks for 40 more, capped at 190: from 100 the target is 140, from 170 it is 190.
        const int target = std::min(before + 40, 190);
        // Keeps the target above the threshold waited for below. From 179 the capped 190 still
        // exceeds 189; from 180 it no longer does, and the test stops here.
        ASSERT_GT(target, before + 10);
        CString typed;
        typed.Format(_T("%d"), target);
        panel.Type(fvh, kChamber1Set, typed);
        Tap(panel, fvh, kSetNow);
        // A climb of 10 is enough. Waiting for the full target would only prolong the run, as the
        // old set point is already passed.
        EXPECT_TRUE(panel.WaitUntil([&] { return Number(kChamber1Current) >= before + 10; }, 120000))
            << "shown " << TextOf(panel, fvh, kChamber1Current).ToUtf8() << ", from " << before;
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0].ToUtf8();
        panel.Click(fvh, IDCANCEL);
        // This screen counts as left once its window is hidden, so the held pointer is polled
        // instead of using Closed.
        ASSERT_TRUE(panel.WaitUntil([&] { return !fvh->IsWindowVisible(); }, 120000));

        // Relay #5 and analog output #3 set, then read back by a new opening of the screen.
        auto* io = maint_testing::OpenScreen<CMaintAtLineDlg>(panel, main, 1167, 120000);
        ASSERT_NE(io, nullptr);
        // The relay must start off, or finding it on after the reopening would prove nothing.
        EXPECT_FALSE(Checked(panel, io, kRelay5On));
        // The relay is switched by its radio button alone, while the analog value is sent by a Set
        // button of its own.
        TapRadio(panel, io, kRelay5On);
        panel.Type(io, kAnalog3, _T("75"));
        Tap(panel, io, kAnalog3Set);
        // Both changes have to be through before the screen is cancelled; the busy dialog marks
        // the time they take.
        ASSERT_TRUE(panel.WaitUntil([&] { return !IsBusyDialogShown(); }, 120000));
        panel.Click(io, IDCANCEL);
        ASSERT_TRUE(Closed(panel, io));
        io = maint_testing::OpenScreen<CMaintAtLineDlg>(panel, main, 1167, 120000);
        ASSERT_NE(io, nullptr);
        EXPECT_TRUE(Checked(panel, io, kRelay5On));
        EXPECT_EQ(TextOf(panel, io, kAnalog3), CString(_T("75")));
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0].ToUtf8();
    });
}

TEST_F(MaintenanceEndToEndTest, TwoCountersResetTheOthersKept) {
    Run([&](PanelDriver& panel, COperatorPanelDlg& main) {
        auto* counters = maint_testing::OpenScreen<CMaintSysCounterDlg>(panel, main, 1031, 120000);
        ASSERT_NE(counters, nullptr);
        CMaintCounterResetPage& runs = counters->CounterPage(0);
        CMaintCounterResetPage& users = counters->CounterPage(5);
        // Reads the count column of a row as text, on the GUI thread, so that counters are
        // compared exactly as shown.
        const auto count = [&](CMaintCounterResetPage& page, short row) {
            CString text;
            panel.OnGui([&] { text = page.Grid().GetItemTextEx(row, 2); });
            return text;
        };
        const CString powerUps = count(runs, 1);
        // A counter already at 0 could not show whether the reset had wrongly reached it.
        EXPECT_NE(powerUps, CString(_T("0")));
        EXPECT_NE(count(users, 1), CString(_T("0"))) << "the login counted";
        // Marks two rows of the page for users and none on the page for runs. The reset button
        // belongs to the page, so its page is brought to the front first.
        panel.OnGui([&] {
            counters->Tabs().SelectPage(5);
            users.Grid().SetItemTextEx(1, 0, _T("1"));
            users.Grid().SetItemTextEx(2, 0, _T("1"));
        });
        Tap(panel, &users, 1293);
        // The grid is polled, since the new count appears some time after the tap. The first
        // marked row stands for the reset.
        ASSERT_TRUE(panel.WaitUntil([&] { return count(users, 1) == CString(_T("0")); }, 120000));
        EXPECT_EQ(count(runs, 1), powerUps) << "the power-up counter is kept";
        EXPECT_TRUE(BoxTexts().empty());
    });
}

TEST_F(MaintenanceEndToEndTest, TwoCategoriesAreCopiedToTheCardAndOkEndsTheProgress) {
    const std::filesystem::path wet =
        std::filesystem::path(m_run->Root()) / "NAND_FLASH" / "qxctoc" / "Database" / "W";
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before the panel starts.
    std::ofstream(wet / "probe.res", std::ios::binary) << "probe result";
    Run([&](PanelDriver& panel, COperatorPanelDlg& main) {
        // Row 3 covers the files in the W folder, where the probe lies.
        auto* progress = FilesAction<CCopyFilesProgressDlg>(panel, main, {1, 3}, 1294);
        ASSERT_NE(progress, nullptr);
        // Once the work has ended both numbers agree. Two zeros would agree as well, so the next
        // check requires a number other than 0.
        EXPECT_EQ(TextOf(panel, progress, 1157), TextOf(panel, progress, 1158));
        EXPECT_NE(TextOf(panel, progress, 1157), CString(_T("0")));
        panel.Click(progress, IDOK);
        ASSERT_TRUE(Closed(panel, progress));
        EXPECT_TRUE(BoxTexts().empty());
    });
    const std::filesystem::path recovered =
        std::filesystem::path(m_run->Root()) / "Storage Card" / "Q750RecoveredFiles";
    std::error_code error;
    std::filesystem::path card;
    // The test does not know the name of the folder made for the copy and takes what it finds.
    // With the error code passed in, a missing parent folder yields an empty range instead of an
    // exception, and the ASSERT below reports it.
    for (const auto& entry : std::filesystem::directory_iterator(recovered, error))
        card = entry.path();
    ASSERT_FALSE(card.empty());
    // The copy repeats the path below NAND_FLASH inside that folder, so the probe is looked for
    // under the same subfolders.
    std::ifstream copied(card / "qxctoc" / "Database" / "W" / "probe.res", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(copied)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "probe result");
}

TEST_F(MaintenanceEndToEndTest, AReadOnlyFilesRemovalErrorIsShownOnceAndTheFileKept) {
    const std::filesystem::path wet =
        std::filesystem::path(m_run->Root()) / "NAND_FLASH" / "qxctoc" / "Database" / "W";
    const std::filesystem::path kept = wet / "kept.res";
    std::ofstream(kept, std::ios::binary) << "kept result";
    // Done after writing, as the file could not be opened for writing afterwards. On a POSIX host
    // missing write bits do not stop a removal from a writable folder, so it is the device's own
    // read-only check that is tested.
    std::filesystem::permissions(kept,
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    Run([&](PanelDriver& panel, COperatorPanelDlg& main) {
        auto* progress = FilesAction<CRemoveFilesProgressDlg>(panel, main, {3}, 1153);
        ASSERT_NE(progress, nullptr);
        // The packets of the next seconds report the same failure: it stays one box.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const std::vector<CString> boxes = BoxTexts();
        // Exactly two: the question and one error. It is an ASSERT because the lines below index
        // both.
        ASSERT_EQ(boxes.size(), 2U) << (boxes.empty() ? "" : boxes.back().ToUtf8());
        EXPECT_EQ(boxes[0], CString(_T("Are you sure you want to remove selected files?")));
        // Find returning 0 means that the text starts with this message; the path after it is
        // checked by its end alone.
        EXPECT_EQ(boxes[1].Find(_T("[E.01.1007] Can't remove readonly file - ")), 0) << boxes[1].ToUtf8();
        EXPECT_NE(boxes[1].Find(_T("\\W\\kept.res")), -1) << boxes[1].ToUtf8();
        panel.Click(progress, IDOK);
        ASSERT_TRUE(Closed(panel, progress));
    });
    std::ifstream left(kept, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(left)), std::istreambuf_iterator<char>()),
              "kept result");
}

TEST_F(MaintenanceEndToEndTest, ResetDtsRemovesTheOldestQueuedPacketOnlyWhileTransferRuns) {
    const std::filesystem::path queue =
        std::filesystem::path(m_run->Root()) / "NAND_FLASH" / "qxctoc" / "Database" / "W" / "DTSBuffer";
    std::filesystem::create_directories(queue);
    // The file called newer is written first, so name and writing order disagree. The test expects
    // 7_packet.dts to go, which makes the number in the name decide the age, not the file time.
    std::ofstream(queue / "9_packet.dts", std::ios::binary) << "newer";
    std::ofstream(queue / "7_packet.dts", std::ios::binary) << "oldest";
    const auto queued = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(queue))
            if (entry.is_regular_file())
                names.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order; sorting makes the comparison with a fixed list
        // possible.
        std::sort(names.begin(), names.end());
        return names;
    };
    Run([&](PanelDriver& panel, COperatorPanelDlg& main) {
        ASSERT_TRUE(ActivityFree(panel, 44));
        auto* counters = maint_testing::OpenScreen<CMaintSysCounterDlg>(panel, main, 1031, 120000);
        ASSERT_NE(counters, nullptr);
        CMaintDTSFilesPage& files = counters->FilesPage();
        panel.OnGui([&] { counters->Tabs().SelectPage(6); });
        // One tap on the button with its two boxes, question and outcome. The log is cleared
        // first, so the second call does not count the boxes of the first.
        const auto resetDts = [&] {
            platform::ui::ClearMessageBoxLog();
            Tap(panel, &files, 1310);
            EXPECT_TRUE(
                panel.WaitUntil([] { return BoxTexts().size() == 2 && !IsBusyDialogShown(); }, 120000));
            return BoxTexts();
        };
        // A fresh store does not transfer data: nothing is removed.
        EXPECT_EQ(resetDts(),
                  (std::vector<CString>{_T("Are you sure you want to remove oldest DTS file?"),
                                        _T("Data transfer is not running: no file was removed.")}));
        EXPECT_EQ(queued(), (std::vector<std::string>{"7_packet.dts", "9_packet.dts"}));
        // Transfer enabled towards a PC that does not answer: the packets stay queued.
        CTOCCnfgDTSSettings settings;
        // Fills in the defaults first; the fields set below must come after it to last.
        settings.Initialize();
        settings.bEnableDTS = TRUE;
        settings.bConnectByIPAddress = TRUE;
        settings.strRSXPCAddress = _T("127.0.0.1");
        settings.dwRSXPort = 9;
        MaintAnswer answer;
        panel.OnGui([&] {
            answer = SendMaintRequest(_T("SetDTSConfiguration"), {}, TOC_DT_CNFG_DTS_SETTINGS, &settings);
        });
        // Stops here if the setting was refused, as the second tap would otherwise be judged with
        // transfer still off.
        ASSERT_FALSE(answer.Failed()) << answer.error.ToUtf8();
        EXPECT_EQ(resetDts(),
                  (std::vector<CString>{_T("Are you sure you want to remove oldest DTS file?"),
                                        _T("The oldest DTS File has been removed successfully.")}));
        // One tap takes one packet: the other one is still queued.
        EXPECT_EQ(queued(), std::vector<std::string>{"9_packet.dts"});
    });
}

} // namespace
