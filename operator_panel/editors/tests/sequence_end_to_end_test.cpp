// The sequence editor against DeviceHost and the simulated instrument as
// processes, at a high time scale, with a private SMB share: sample IDs saved
// and read back, a sequence built on screen (standards and samples added with
// a method built on the method editor, an ID from the picker, a LIMS file
// imported) stored and read back row by row, then loaded on the run monitor
// and started.
#include "operator_panel/editors/method/method_dialog_hooks.h"
#include "operator_panel/editors/samples/add_insert_samples_dlg.h"
#include "operator_panel/editors/samples/import_samples_dlg.h"
#include "operator_panel/editors/samples/sample_dialogs.h"
#include "operator_panel/editors/samples/tests/lims_share.h"
#include "operator_panel/editors/sequence/sample_id_list_dlg.h"
#include "operator_panel/editors/sequence/sequence_dialog_hooks.h"
#include "operator_panel/editors/tests/sequence_editor_fixture.h"
#include "operator_panel/monitor/add_samples_choice.h"
#include "operator_panel/monitor/load_active_sequence_dlg.h"
#include "operator_panel/monitor/monitor_dlg.h"
#include "operator_panel/monitor/sequence_page.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/device_fixture.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

using panel_testing::PanelDriver;
using sequence_testing::SequenceEditorTest;

// Runs one long operator session against a real device process: log in, build a method, save
// sample IDs, build a sequence, save and reopen it, then load and start it on the monitor. Each
// stage uses what the earlier ones stored, so the steps cannot be reordered: the sequence rows
// need the saved method, the picker needs the saved IDs and the monitor needs the saved sequence.
// SetUp starts the share before the device and registers the dialogs the pages open. The test
// thread drives the panel through PanelDriver, touches windows on the GUI thread and polls for
// results, since most actions finish some time after the click.
constexpr const char* kDevicePassword = "Sequence-E2e-1";
// In milliseconds, so two minutes for a single wait. It is a limit and not a delay: a poll that
// succeeds early returns at once.
constexpr DWORD kWaitMs = 120000;

// Control numbers are used here as the dialogs know them, so a renumbered control has to be
// changed here too.
enum : UINT { kAddId = 1070, kSaveIds = 1028, kRefreshIds = 1069 };
enum : UINT { kType = 1122, kSamples = 1002, kPrimary = 1040, kSampleId = 1004 };
enum : UINT { kMonitorButton = 1007, kStartRun = 1000, kLoad = 1020, kLoadList = 1026 };
// The device's activity of loading the active sequence.
constexpr int kLoadActivity = 2;

class SequenceEndToEndTest : public panel_testing::DeviceFixture {
protected:
    // The order matters: the share has to be listening before the device starts, because the start
    // callback asks it for its port. Skipping or failing here leaves the test body out, but
    // TearDown still runs.
    void SetUp() override {
        DeviceFixture::SetUp();
        if (!export_test::SmbServer::Available()) {
            GTEST_SKIP() << "smbd is not installed";
        }
        // Filled by Start and printed if the share does not come up. Of each line in the LIMS file
        // the test later checks the ID, the repetitions, the method and the comment:
        // "R-10,2,River,...,upstream" must become a grid row with R-10, 2, the stored River method
        // and "upstream".
        std::string reason;
        // Three samples of the method built on screen, its root in any case.
        ASSERT_TRUE(m_server.Start(reason, {{"River.imp", "R-10,2,River,,,0,,1,upstream\r\n"
                                                          "R-11,1,river,,,0,,1,\r\n"
                                                          "R-12,3,RIVER,,,0,,1,downstream\r\n"}}))
            << reason;
        StartDevice(kDevicePassword, kTimeScale, [&] { export_test::UseSharePort(m_server.Port()); });
        RegisterSampleDialogs();
        SequenceEditorTest::CalibrateOnScreen();
    }
    // Takes back the dialog hooks, which would otherwise stay set for the next test in the
    // process. It also runs after a skipped SetUp, when none of them has been registered yet.
    void TearDown() override {
        SetAddSamplesDialog(nullptr);
        sequence_dialogs::SetAddInsertDialog(nullptr);
        sequence_dialogs::SetImportDialog(nullptr);
        method_dialogs::SetTimesDialog(nullptr);
        method_dialogs::SetCalibrationDialog(nullptr);
        DeviceFixture::TearDown();
    }

    // Looks once, without waiting, and gives null when no such window exists, so callers assert on
    // the result. Writing to the local variable from the GUI thread relies on OnGui returning
    // after the work is done.
    template <class Window> static Window* Find(PanelDriver& panel) {
        Window* found = nullptr;
        panel.OnGui([&] { found = ui_testing::FindWindowOf<Window>(); });
        return found;
    }
    // False means that the window was still there after kWaitMs.
    template <class Window> static bool Closed(PanelDriver& panel) {
        return panel.WaitUntil([] { return ui_testing::FindWindowOf<Window>() == nullptr; }, kWaitMs);
    }
    // Runs `work` on the GUI thread as a tap would: never inside a page's
    // request, whose loop holds the messages a dialog's buttons send.
    static void AsTapped(PanelDriver& panel, const std::function<void()>& work) {
        // The work is captured by value because it runs from a timer after this call has returned.
        // The caller therefore has to wait for the effect, such as the dialog appearing.
        panel.OnGui([work] { WhenNotHeld(work); });
    }
    // Tries again every 5 ms for as long as messages are held, each time through a fresh timer so
    // that the event loop keeps running in between. There is no limit here; the caller's own wait
    // ends the test if the hold never lifts.
    static void WhenNotHeld(const std::function<void()>& work) {
        QTimer::singleShot(5, QCoreApplication::instance(), [work] {
            if (platform::ui::MessagesHeld()) {
                WhenNotHeld(work);
            } else {
                work();
            }
        });
    }
    // Samples of the type and method added at the end through the dialog.
    static void AddOnScreen(PanelDriver& panel, CEditorSequencePage& page, const CString& type,
                            const CString& method, const CString& id, int count) {
        // Counts the heading row too, which cancels out in the comparison below: adding two
        // samples to a heading and one standard goes from 2 to 4.
        const int before = SequenceEditorTest::Rows(panel, page.GetGrid());
        panel.Click(&page, sequence_ids::kAddInsert);
        auto* dialog = panel.WaitForWindow<CAddInsertSamplesDlg>(kWaitMs);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(panel.WaitUntil([] { return !IsBusyDialogShown(); }, kWaitMs));
        panel.Choose(*dialog, kType, type);
        panel.Choose(*dialog, kPrimary, method);
        // An empty ID leaves the field as the dialog shows it, which is how the standard is added.
        if (!id.IsEmpty()) {
            panel.Type(dialog, kSampleId, id);
        }
        panel.Type(dialog, kSamples, CString(std::to_string(count).c_str()));
        panel.Click(dialog, IDOK);
        // The dialog closing does not yet mean that the page has put the rows in, hence the second
        // wait on the row count. On failure the number of message boxes shown is printed.
        ASSERT_TRUE(Closed<CAddInsertSamplesDlg>(panel)) << BoxTexts().size();
        ASSERT_TRUE(panel.WaitUntil(
            [&] { return SequenceEditorTest::Rows(panel, page.GetGrid()) == before + count; }, kWaitMs));
    }
    // Every cell of the grid's visible columns, row by row.
    static std::vector<std::vector<CString>> Table(PanelDriver& panel, CGrid& grid) {
        std::vector<std::vector<CString>> table;
        // Row 0 holds the headings and is left out, so table[0] is grid row 1.
        for (int row = 1; row < SequenceEditorTest::Rows(panel, grid); ++row) {
            std::vector<CString>& cells = table.emplace_back();
            for (int column = 0; column < 10; ++column) {
                cells.push_back(SequenceEditorTest::Cell(panel, grid, row, column));
            }
        }
        return table;
    }

    // Lives as long as the fixture object, so it is still there while TearDown runs.
    export_test::SmbServer m_server;
};

TEST_F(SequenceEndToEndTest, ASequenceBuiltOnScreenIsStoredReadsBackAndStartsOnTheMonitor) {
    ASSERT_TRUE(WaitUntilReady());
    RunPanel(DeviceArguments(), [&](PanelDriver& panel) {
        // The password has to be the one the device was started with in SetUp.
        ASSERT_TRUE(panel.LogIn(_T("admin"), CString(kDevicePassword)));
        COperatorPanelDlg* main = panel.WaitForMainWindow(kReadySeconds * 1000);
        ASSERT_NE(main, nullptr);
        // Has to come before the Import step below, which lists the files of the private share.
        lims_share::SetImportSettings(panel);
        // Boxes from the start and the login are dropped, so the exact comparison after saving the
        // method sees just what the editor showed.
        platform::ui::ClearMessageBoxLog();

        // A method built on the method editor.
        CEditorMethodDlg& editor = *main->GetMethodPage();
        SequenceEditorTest::Press(panel, editor, method_editor::kNew);
        SequenceEditorTest::Type(panel, editor, method_editor::kName, _T("River"));
        // Volumes that meet the system's minimum.
        SequenceEditorTest::Type(panel, editor, method_editor::kSampleVolume, _T("1.5"));
        SequenceEditorTest::Type(panel, editor, method_editor::kRinseVolume, _T("12"));
        SequenceEditorTest::Press(panel, editor, method_editor::kCalibrations);
        SequenceEditorTest::Press(panel, editor, method_editor::kSave);
        ASSERT_EQ(BoxTexts(), std::vector<CString>{_T("[N.02.0238] Method has been saved.")});
        // Taken from the editor after the save instead of assuming "River", because the rows are
        // later compared with the whole name. The roots River, river and RIVER in the LIMS file
        // must all resolve to this one string.
        const CString method = editor.GetMethod().strName;

        // Sample IDs saved on their page, then read back from the device.
        auto* ids = Find<CEditorSampleIDPage>(panel);
        ASSERT_NE(ids, nullptr);
        CGrid& idGrid = ids->GetGrid();
        // The IDs are typed as R-2, R-1 and expected back as R-1, R-2, so a grid merely left as
        // typed would fail the checks after the refresh.
        SequenceEditorTest::Press(panel, *ids, kAddId);
        SequenceEditorTest::SetCell(panel, idGrid, 1, 1, _T("R-2"));
        SequenceEditorTest::Press(panel, *ids, kAddId);
        SequenceEditorTest::SetCell(panel, idGrid, 2, 1, _T("R-1"));
        platform::ui::ClearMessageBoxLog();
        SequenceEditorTest::Press(panel, *ids, kSaveIds);
        EXPECT_EQ(BoxTexts(),
                  std::vector<CString>{_T("[N.02.0128] SampleID(s) have been saved successfully")});
        // A third row that is never saved. The refresh has to drop it, which leaves the heading
        // and the two stored IDs, three rows in all.
        SequenceEditorTest::Press(panel, *ids, kAddId);
        SequenceEditorTest::Press(panel, *ids, kRefreshIds);
        ASSERT_EQ(SequenceEditorTest::Rows(panel, idGrid), 3);
        EXPECT_EQ(SequenceEditorTest::Cell(panel, idGrid, 1, 1), CString(_T("R-1")));
        EXPECT_EQ(SequenceEditorTest::Cell(panel, idGrid, 2, 1), CString(_T("R-2")));

        // The sequence built on screen: a standard and two samples added, the
        // second sample's ID from the picker, the LIMS file imported.
        auto* page = Find<CEditorSequencePage>(panel);
        ASSERT_NE(page, nullptr);
        CGrid& grid = page->GetGrid();
        platform::ui::ClearMessageBoxLog();
        SequenceEditorTest::Press(panel, *page, sequence_ids::kNew);
        SequenceEditorTest::Type(panel, *page, sequence_ids::kName, _T("River run"));
        AddOnScreen(panel, *page, _T("Cal"), method, CString(), 1);
        AddOnScreen(panel, *page, _T("Sample"), method, _T("W"), 2);
        // Grid row 3 is the second sample, after the heading, the standard and the first sample;
        // column 2 is the button beside its ID. The click opens a dialog, so it goes through
        // AsTapped.
        AsTapped(panel, [page] { page->OnGridButtonClicked(3, 2); });
        auto* picker = panel.WaitForWindow<CSampleIDListDlg>(kWaitMs);
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(panel.WaitUntil([] { return !IsBusyDialogShown(); }, kWaitMs));
        // The index counts from zero and the stored IDs are listed as R-1, R-2, so 1 picks R-2.
        panel.OnGui([&] { static_cast<CListBox*>(picker->GetDlgItem(1042))->SetCurSel(1); });
        // Setting the selection from code does not notify the parent in Win32, so the change
        // message a tap would cause is sent by hand.
        panel.OnGui([&] {
            picker->SendMessage(WM_COMMAND, MAKEWPARAM(1042, LBN_SELCHANGE),
                                reinterpret_cast<LPARAM>(picker->GetDlgItem(1042)->GetSafeHwnd()));
        });
        panel.Click(picker, IDOK);
        ASSERT_TRUE(Closed<CSampleIDListDlg>(panel));
        EXPECT_EQ(SequenceEditorTest::Cell(panel, grid, 3, 1), CString(_T("R-2")));
        panel.Click(page, sequence_ids::kImport);
        auto* import = panel.WaitForWindow<CImportSamplesDlg>(kWaitMs);
        ASSERT_NE(import, nullptr);
        // The file list fills some time after the dialog appears. SelectString returns a negative
        // value until an entry starting with "River" is there, so this both waits for the entry
        // and selects it.
        ASSERT_TRUE(panel.WaitUntil(
            [&] {
                return static_cast<CListBox*>(import->GetDlgItem(1046))->SelectString(-1, _T("River")) >= 0;
            },
            kWaitMs));
        panel.Click(import, IDOK);
        ASSERT_TRUE(Closed<CImportSamplesDlg>(panel));
        // Seven rows are the heading, one standard, two added samples and three imported ones. If
        // they do not come, the first message box is printed as the likely reason.
        ASSERT_TRUE(panel.WaitUntil([&] { return SequenceEditorTest::Rows(panel, grid) == 7; }, kWaitMs))
            << (BoxTexts().empty() ? "" : BoxTexts()[0].ToUtf8());
        const auto built = Table(panel, grid);
        // ID and repetitions of each row in grid order. A standard shows its type in the ID column
        // and a dash for the repetitions.
        const std::vector<std::pair<CString, CString>> expected = {
            {_T("Cal"), _T("-")},  {_T("W"), _T("3")},    {_T("R-2"), _T("3")},
            {_T("R-10"), _T("2")}, {_T("R-11"), _T("1")}, {_T("R-12"), _T("3")}};
        ASSERT_EQ(built.size(), expected.size());
        for (std::size_t row = 0; row < built.size(); ++row) {
            EXPECT_EQ(built[row][0], CString(std::to_string(row + 1).c_str()));
            EXPECT_EQ(built[row][1], expected[row].first) << row;
            EXPECT_EQ(built[row][4], expected[row].second) << row;
            EXPECT_EQ(built[row][5], method) << row;
        }
        // Index 3 is grid row 4, the first imported sample.
        EXPECT_EQ(built[3][8], CString(_T("upstream")));
        SequenceEditorTest::Press(panel, *page, sequence_ids::kSave);
        // The log was last cleared before New, so this also requires that the additions, the
        // picker and the import showed no box.
        ASSERT_EQ(BoxTexts(), std::vector<CString>{_T("[N.02.0271] Sequence has been saved.")});

        // Opened again from the device's list: row by row as built.
        SequenceEditorTest::Press(panel, *page, sequence_ids::kNew);
        // Just the heading is left, so the rows compared next must have come from the device and
        // not from the grid as it was built.
        ASSERT_EQ(SequenceEditorTest::Rows(panel, grid), 1);
        panel.Click(page, sequence_ids::kOpen);
        SequenceEditorTest::PickFromList(panel, _T("River run"));
        ASSERT_TRUE(panel.WaitUntil([&] { return SequenceEditorTest::Rows(panel, grid) == 7; }, kWaitMs));
        EXPECT_EQ(Table(panel, grid), built);

        // Loaded as the active sequence on the run monitor, and started.
        panel.Click(main, kMonitorButton);
        CMonitorDlg* monitor = main->GetMonitorPage();
        panel.OnGui([&] { monitor->SelectPage(1); });
        auto* active = panel.WaitForWindow<CMonitorSequenceDlg>(kWaitMs);
        ASSERT_NE(active, nullptr);
        // A quick build can reach Load while the device still powers up: as the operator, load after it.
        auto* load = OpenAfterPowerUp<CLoadActiveSequenceDlg>(
            panel, kLoadActivity, [&] { panel.Click(active, kLoad); }, kWaitMs);
        // The last box tells why the dialog did not open.
        ASSERT_NE(load, nullptr) << LastBox().ToUtf8();
        // Returns false until the sequence is listed, then posts one double-click and ends the
        // poll. Posting instead of sending lets this function return before the dialog acts on the
        // message.
        ASSERT_TRUE(panel.WaitUntil(
            [&] {
                auto* list = static_cast<CListBox*>(load->GetDlgItem(kLoadList));
                if (list->SelectString(-1, _T("River run")) < 0) {
                    return false;
                }
                load->PostMessage(WM_COMMAND, MAKEWPARAM(kLoadList, LBN_DBLCLK),
                                  reinterpret_cast<LPARAM>(list->GetSafeHwnd()));
                return true;
            },
            kWaitMs));
        ASSERT_TRUE(
            panel.WaitUntil([&] { return active->GetSequence().strSeqNm == _T("River run"); }, kWaitMs));
        // Six and not seven: the sequence counts samples, without the grid's heading row.
        EXPECT_EQ(active->GetSequence().lstRows.GetCount(), 6);
        platform::ui::ClearMessageBoxLog();
        panel.Click(monitor, kStartRun);
        // The start is judged by the mode the panel's global status reports, not by a box. The log
        // was cleared just before, so a box printed on failure belongs to the start.
        ASSERT_TRUE(
            panel.WaitUntil([] { return GetGlobalStatus().GetOperationalMode() == 1; }, kReadySeconds * 1000))
            << (BoxTexts().empty() ? "" : BoxTexts().back().ToUtf8());
    });
}

} // namespace
