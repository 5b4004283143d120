// A whole analysis driven from the panel, as an operator runs one on a device
// that has just been laid out: the panel in this process (on a display server
// in CI), DeviceHost and the simulated instrument with its shipped scenario as
// processes at a high time scale. From the login on everything goes through
// the panel's screens by taps and the keypad: the administrator logs in,
// makes a method with a three-standard calibration on the method editor, a
// sequence of the calibration and three samples on the sequence editor,
// loads and starts it on the monitor and follows it to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include "operator_panel/analysis/tests/panel_touch.h"
#include "operator_panel/config_system/admin_access.h"
#include "operator_panel/config_system/local_audit_log.h"
#include "operator_panel/config_system/login_dialogs.h"
#include "operator_panel/config_system/security_audit_page.h"
#include "operator_panel/editors/calibration/method_calib_dlg.h"
#include "operator_panel/editors/editor_pages.h"
#include "operator_panel/editors/method/method_dialog_hooks.h"
#include "operator_panel/editors/method/method_editor_ids.h"
#include "operator_panel/editors/samples/add_insert_samples_dlg.h"
#include "operator_panel/editors/samples/sample_dialogs.h"
#include "operator_panel/editors/sequence/sequence_dialog_hooks.h"
#include "operator_panel/editors/sequence/sequence_ids.h"
#include "operator_panel/monitor/add_samples_choice.h"
#include "operator_panel/monitor/load_active_sequence_dlg.h"
#include "operator_panel/monitor/monitor_dlg.h"
#include "operator_panel/monitor/monitor_pages.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/reminders.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/device_fixture.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "operator_panel/widgets/keypad/keypad.h"
#include "operator_panel/widgets/keypad/keypad_instance.h"
#include "operator_panel/widgets/keypad/keypad_keys.h"
#include "platform/os/tests/whole_run.h"
#include "platform/ui/controls.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/message_box.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/input.h"
#include "platform/ui/testing/windows.h"

namespace {

using panel_testing::PanelDriver;

constexpr const char* kDevicePassword = "Analysis-Pass-1";
// As the analysis over the service protocol: between processes a bus
// request's platform time must still cover the host's scheduling latency.
constexpr double kTimeScale = 10.0;
using analysis_testing::kStepMs;

// The login dialog's fields.
constexpr UINT kLoginUser = 1000;
constexpr UINT kLoginPassword = 1001;
// The main window's page buttons.
// The calibration dialog's TOC page (its mode bit).
constexpr int kTocPage = 2;
// NPOC: the organic carbon left after sparging; its primary analysis is TOC.
constexpr int kNpocMode = 26;
// The scenario's standards of organic carbon in vials 1 to 3 (mg/L).
const CString kStandards[] = {_T("5"), _T("10"), _T("20")};
// The samples the rotary autosampler takes next, from vials 4 to 6, and the
// organic carbon they keep after sparging (mg/L, the panel's unit PPM).
constexpr int kFirstSampleVial = 4;
constexpr double kSampleToc[] = {7.5, 2.0, 12.0};
constexpr double kTolerance = 0.02;
constexpr const char* kAccessCode = "Analysis-Code-9";
// The main window's tabs of the Editor page, the monitor's tabs and buttons.
constexpr UINT kEditorTabs = 1006;
constexpr UINT kConfigTabs = 1014;
constexpr int kSequenceTab = 1;
constexpr UINT kExitButton = 1011;
constexpr UINT kMonitorTabs = 1005;
enum : int { kStatusTab, kMonitorSequenceTab, kSampleTab, kResultLogTab, kCalibrationTab, kRunLogTab };
constexpr UINT kStartRun = 1000;
constexpr UINT kAbortRun = 1002;
constexpr UINT kLoad = 1020;
constexpr UINT kMonitorAddInsert = 1023;
// The device's text while a run waits for its remote start.
constexpr const TCHAR* kRemoteStartWaitText =
    _T("Waiting for Remote Start. Press \"Run\" to Override Remote Start.");
constexpr UINT kLoadList = 1026;
// The add/insert dialog's fields.
enum : UINT {
    kSampleType = 1122,
    kReplicates = 1015,
    kSampleCount = 1002,
    kPrimaryMethod = 1040,
    kSampleId = 1004,
    kIncrementer = 1439,
};
// Result-log columns: vial, sample ID (also the monitor's sequence
// column), mode, concentration.
constexpr short kVialColumn = 1, kSampleIdColumn = 2, kModeColumn = 3, kConcColumn = 6;
// The audit log's columns, and its button on the S & A page.
constexpr short kAuditUserColumn = 2, kAuditDescriptionColumn = 3;
constexpr UINT kAuditLogLabel = 1013;
// The factory's audit policy, the one in force without one too: each of
// the 26 auditable operations, at level 2 (3 would ask the operator for a
// comment).
constexpr DWORD kEveryOperation = (1u << 26) - 1;
constexpr int kEveryChangeLevel = 2;
// The run's start and end in the run log ("Run started", "Run ended").
constexpr int kRunActivity = 0;
// Platform time for warming up (the pre-run checks) and the whole sequence,
// in host milliseconds at the time scale.
constexpr DWORD kWarmUpMs = static_cast<DWORD>(3600.0 * 1000 / kTimeScale);
constexpr DWORD kSequenceMs = static_cast<DWORD>(8.0 * 3600 * 1000 / kTimeScale);

// The names of this process's threads but Qt's own (its X event reader,
// its bus connection and its pool, which live as long as the application).
std::vector<std::string> ThreadNames() {
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name != "QXcbEventQueue" && name != "QDBusConnection" && name != "Thread (pooled)") {
            names.push_back(name);
        }
    }
    return names;
}
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += name + "; ";
    }
    return text;
}

class AnalysisFromPanelTest : public panel_testing::DeviceFixture, protected analysis_testing::PanelTouch {
protected:
    void SetUp() override {
        // A whole sequence takes many minutes of host time; it runs on
        // request, as the other whole sequences do.
        QXCTOC_SKIP_UNLESS_WHOLE_RUN();
        DeviceFixture::SetUp();
        m_wholeRun = true;
        // The access code the layout stores, which the exit to the desktop asks.
        setenv("QXCTOC_ADMIN_ACCESS_CODE", kAccessCode, 1);
        StartDevice(kDevicePassword, kTimeScale);
        unsetenv("QXCTOC_ADMIN_ACCESS_CODE");
        // The panel's own sample dialogs, as its program registers them.
        RegisterSampleDialogs();
    }
    void TearDown() override {
        SetAddSamplesDialog(nullptr);
        sequence_dialogs::SetAddInsertDialog(nullptr);
        sequence_dialogs::SetImportDialog(nullptr);
        method_dialogs::SetTimesDialog(nullptr);
        DeviceFixture::TearDown();
    }

    // The active configuration takes a remote start on built-in input 1 once
    // per sequence (its purpose 1, its frequency 2), stored and activated as
    // a PC does it once the device has powered up; the simulated board's
    // inputs are at rest.
    void UseRemoteStart() {
        const auto file = Root() / "remote_start.json";
        std::ofstream(file) << R"({"record": "TOCConfigStruct", "strName": "RemoteStart",
            "bBuiltInInputInternalRelay1": true, "BuiltInInputInternalRelay1Purpose": 1,
            "BuiltInInputInternalRelay1InputFreq": 2})";
        Pc("remote_start", "STORE " + file.string() + "\nWAIT-IDLE\nCORE SetActiveConfig RemoteStart\n");
    }

    // Whether the device runs a sequence, as the panel last heard.
    static bool Running() {
        return (GetGlobalStatus().GetOngoingActivityMask() & (1ULL << kRunActivity)) != 0;
    }
    // The screens have taken the device's next life-line packets in: two
    // polls' time, then no request under way.
    static void Calm(PanelDriver& panel) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        panel.WaitUntil([&] { return std::chrono::steady_clock::now() >= until; });
        EXPECT_TRUE(Idle(panel));
    }
    static CString TextOf(PanelDriver& panel, CWnd& window, UINT id) {
        CString text;
        panel.OnGui([&] { window.GetDlgItem(static_cast<int>(id))->GetWindowText(text); });
        return text;
    }
    static bool BoxShown(const TCHAR* code) {
        for (const CString& text : BoxTexts()) {
            if (text.Find(code) == 0) {
                return true;
            }
        }
        return false;
    }

    // Nothing in the window's controls an operator would trip on.
    static void ExpectClean(PanelDriver& panel, CWnd& window, const std::string& name,
                            bool blankForm = false) {
        for (const std::string& finding : Judge(panel, window, name, blankForm)) {
            ADD_FAILURE() << finding;
        }
    }

    // The dialog a tap on the control opens, once the panel is idle again;
    // null when it does not come.
    template <class Dialog> static Dialog* TapToOpen(PanelDriver& panel, CWnd& window, UINT id) {
        Tap(panel, window, id);
        auto* dialog = panel.WaitForWindow<Dialog>(kStepMs);
        return dialog != nullptr && Idle(panel) ? dialog : nullptr;
    }

    // The administrator logs in on the login dialog; the main window shows.
    COperatorPanelDlg* LogIn(PanelDriver& panel) {
        auto* login = panel.WaitForWindow<CUserLoginDlg>(kReadySeconds * 1000);
        EXPECT_NE(login, nullptr);
        if (login == nullptr) {
            return nullptr;
        }
        EXPECT_TRUE(Shoot(panel, "login", [login]() -> CWnd* { return login; }));
        TypeOnKeypad(panel, *login, kLoginUser, _T("admin"));
        // The tap comes as the touch screen delivers it, which may be after
        // the typing (the field holds the focus from the login's opening):
        // the picture waits for the keypad it calls up to be shown, and
        // drawn at its place on the screen.
        EXPECT_TRUE(Shoot(panel, "keypad", []() -> CWnd* {
            CKeyPadDlg* keypad = KeypadIfReady();
            return keypad != nullptr && keypad->GetShowState() != 0 ? keypad : nullptr;
        }));
        TypeOnKeypad(panel, *login, kLoginPassword, CString(kDevicePassword));
        Tap(panel, *login, IDOK);
        return panel.WaitForMainWindow(kReadySeconds * 1000);
    }

    // A new method of NPOC with three standards typed on the calibration
    // dialog, saved; its stored name.
    CString MakeMethod(PanelDriver& panel, COperatorPanelDlg& main) {
        ShowPage(panel, main, COperatorPanelDlg::kEditor);
        CEditorMethodDlg& page = *main.GetMethodPage();
        Tap(panel, page, method_editor::kNew);
        EXPECT_TRUE(panel.WaitUntil([&] { return page.GetState() == CEditorMethodDlg::METHOD_STATE_NEW; }));
        TypeOnKeypad(panel, page, method_editor::kName, _T("River"));
        Choose(panel, page, method_editor::kMode, kNpocMode);
        Tap(panel, page, method_editor::kCalibrations);
        auto* calibration = panel.WaitForWindow<CEditorMthCalibDlg>(kStepMs);
        EXPECT_NE(calibration, nullptr);
        if (calibration == nullptr) {
            return {};
        }
        EXPECT_TRUE(Idle(panel));
        CCalibModePage* toc = nullptr;
        panel.OnGui([&] { toc = calibration->GetPage(kTocPage); });
        EXPECT_NE(toc, nullptr);
        if (toc == nullptr) {
            return {};
        }
        // The standards table: no reagent water, then each standard's
        // concentration and replicates.
        panel.OnGui([&] {
            toc->GetGrid().SetItemTextEx(1, 2, _T("0"));
            for (short row = 0; row < 3; ++row) {
                toc->GetGrid().SetItemTextEx(static_cast<short>(row + 2), 1, kStandards[row]);
                toc->GetGrid().SetItemTextEx(static_cast<short>(row + 2), 2, _T("2"));
            }
            toc->GetGrid().RedrawCellRange(1, 0, 4, 2);
        });
        // Pictured with the table in sight. The keypad put away stays a point
        // on the screen, which may lie on the dialog: the picture is taken
        // once the screen has settled.
        CloseKeypad(panel);
        Calm(panel);
        Shoot(panel, "method-calibration");
        Tap(panel, *calibration, IDOK);
        EXPECT_TRUE(panel.WaitUntil([] { return ui_testing::FindWindowOf<CEditorMthCalibDlg>() == nullptr; },
                                    kStepMs))
            << "the calibration dialog stayed: " << (BoxTexts().empty() ? "" : BoxTexts().back().ToUtf8());
        platform::ui::ClearMessageBoxLog();
        Tap(panel, page, method_editor::kSave);
        EXPECT_TRUE(panel.WaitUntil([] { return BoxShown(_T("[N.02.0238]")); }, kStepMs))
            << (BoxTexts().empty() ? "no box" : BoxTexts().back().ToUtf8());
        EXPECT_TRUE(
            panel.WaitUntil([&] { return page.GetState() == CEditorMethodDlg::METHOD_STATE_STORED; }));
        return page.GetMethod().strName;
    }

    // Rows added on the sequence editor's add/insert dialog: the type, the
    // method, replicates, how many and the first ID (numbered when more).
    void AddRows(PanelDriver& panel, CWnd& page, const CString& type, const CString& method,
                 const CString& replicates, const CString& count, const CString& id) {
        auto* dialog = TapToOpen<CAddInsertSamplesDlg>(panel, page, sequence_ids::kAddInsert);
        ASSERT_NE(dialog, nullptr);
        Choose(panel, *dialog, kSampleType, type);
        Choose(panel, *dialog, kPrimaryMethod, method);
        if (!replicates.IsEmpty()) {
            TypeOnKeypad(panel, *dialog, kReplicates, replicates);
        }
        if (!count.IsEmpty()) {
            bool numbered = false;
            panel.OnGui([&] { numbered = dialog->IsDlgButtonChecked(kIncrementer) == BST_CHECKED; });
            if (!numbered) {
                Tap(panel, *dialog, kIncrementer);
            }
            TypeOnKeypad(panel, *dialog, kSampleCount, count);
        }
        if (!id.IsEmpty()) {
            TypeOnKeypad(panel, *dialog, kSampleId, id);
        }
        // Judged and pictured with every field in sight.
        CloseKeypad(panel);
        CString name = _T("add-insert-") + type;
        name.MakeLower();
        ExpectClean(panel, *dialog, name.ToUtf8());
        Shoot(panel, name.ToUtf8(), [dialog]() -> CWnd* { return dialog; });
        Tap(panel, *dialog, IDOK);
        ASSERT_TRUE(panel.WaitUntil([&] { return !panel.Exists(dialog); }, kStepMs))
            << (BoxTexts().empty() ? "" : BoxTexts().back().ToUtf8());
    }

    // A new sequence on the sequence editor: the method's calibration, then
    // three samples of two replicates; saved under the name.
    void MakeSequence(PanelDriver& panel, COperatorPanelDlg& main, const CString& method,
                      const CString& name) {
        TapTab(panel, main, kEditorTabs, kSequenceTab);
        auto* page = ui_testing::FindWindowOf<CEditorSequencePage>();
        ASSERT_NE(page, nullptr);
        Tap(panel, *page, sequence_ids::kNew);
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetState() == CEditorSequencePage::SEQ_STATE_NEW; }));
        TypeOnKeypad(panel, *page, sequence_ids::kName, name);
        AddRows(panel, *page, _T("Cal"), method, {}, {}, {});
        AddRows(panel, *page, _T("Sample"), method, _T("2"), _T("3"), _T("Sample"));
        platform::ui::ClearMessageBoxLog();
        Tap(panel, *page, sequence_ids::kSave);
        // Saved once the page shows the stored sequence unmodified (the
        // save's requests still run while the state has changed).
        ASSERT_TRUE(panel.WaitUntil(
            [&] { return page->GetState() == CEditorSequencePage::SEQ_STATE_STORED && !page->IsModified(); },
            kStepMs))
            << (BoxTexts().empty() ? "no box" : BoxTexts().back().ToUtf8());
    }

    // From the login to a run under way: the method made (and looked at by
    // `checkMethod`), a sequence of its calibration and the samples made
    // under `name`, loaded and started on the monitor. The main window, or
    // null after a failure.
    COperatorPanelDlg*
    StartSequence(PanelDriver& panel, const CString& name,
                  const std::function<void(COperatorPanelDlg&, const CString&)>& checkMethod) {
        COperatorPanelDlg* main = LogIn(panel);
        EXPECT_NE(main, nullptr) << "no login";
        if (main == nullptr) {
            return nullptr;
        }
        const CString method = MakeMethod(panel, *main);
        if (!HasFailure()) {
            checkMethod(*main, method);
        }
        if (!HasFailure()) {
            MakeSequence(panel, *main, method, name);
        }
        if (!HasFailure()) {
            LoadAndStart(panel, *main, name);
        }
        return HasFailure() ? nullptr : main;
    }

    // The method as the editor keeps it: NPOC, with the three standards in
    // the panel's unit.
    static void CheckMethod(COperatorPanelDlg& main, const CString& name) {
        EXPECT_EQ(name.Find(_T("River - ")), 0) << name.ToUtf8();
        const TOCMethodStruct& made = main.GetMethodPage()->GetMethod();
        EXPECT_EQ(static_cast<int>(made.amActive), kNpocMode);
        const TOCMthCalibAnaStruct* toc = made.GetMthCalibAnaStruct(PRIMARY_TOC);
        ASSERT_NE(toc, nullptr);
        std::vector<double> concentrations;
        for (POSITION at = toc->lstStandards.GetHeadPosition(); at != nullptr;) {
            const TOCMthCalibAnaStd* standard = toc->lstStandards.GetNext(at);
            if (standard->nStdNo > 0) {
                concentrations.push_back(standard->dConc);
            }
        }
        EXPECT_EQ(concentrations, (std::vector<double>{5, 10, 20})) << "PPM, as shown";
    }

    // The keypad put away with its Exit key once the typing is done.
    static void CloseKeypad(PanelDriver& panel) {
        CKeyPadDlg* keypad = nullptr;
        bool shown = false;
        panel.OnGui([&] {
            keypad = ui_testing::FindWindowOf<CKeyPadDlg>();
            CRect place;
            if (keypad != nullptr) {
                keypad->GetWindowRect(&place);
            }
            shown = keypad != nullptr && keypad->IsWindowVisible() && place.Height() > 1;
        });
        if (shown) {
            Tap(panel, *keypad, kExitKey);
            // Put away, the keypad shrinks to a point.
            EXPECT_TRUE(panel.WaitUntil([&] {
                CRect place;
                keypad->GetWindowRect(&place);
                return place.Height() <= 1;
            })) << "the keypad stayed";
        }
    }

    // The sequence loaded on the monitor's Sequence page and the run started,
    // Start tapped again while the pre-run checks still find the instrument
    // warming up, as an operator does.
    void LoadAndStart(PanelDriver& panel, COperatorPanelDlg& main, const CString& name) {
        CloseKeypad(panel);
        ShowPage(panel, main, COperatorPanelDlg::kMonitor);
        CMonitorDlg& monitor = *main.GetMonitorPage();
        TapTab(panel, monitor, kMonitorTabs, kMonitorSequenceTab);
        auto* page = ui_testing::FindWindowOf<CMonitorSequenceDlg>();
        ASSERT_NE(page, nullptr);
        auto* load = TapToOpen<CLoadActiveSequenceDlg>(panel, *page, kLoad);
        ASSERT_NE(load, nullptr);
        // The sequence's entry chosen in the list (the list's change
        // notification, as a tap on the entry gives).
        panel.OnGui([&] {
            auto* list = dynamic_cast<CListBox*>(load->GetDlgItem(kLoadList));
            ASSERT_NE(list, nullptr);
            ASSERT_GE(list->SetCurSel(list->FindStringExact(-1, name)), 0) << name.ToUtf8();
            load->SendMessage(WM_COMMAND, MAKEWPARAM(kLoadList, LBN_SELCHANGE),
                              reinterpret_cast<LPARAM>(list->GetSafeHwnd()));
        });
        ExpectClean(panel, *load, "load");
        Tap(panel, *load, IDOK);
        ASSERT_TRUE(panel.WaitUntil([&] { return !panel.Exists(load); }, kStepMs));
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetGrid().GetRowCount() > 4; }, kStepMs))
            << "the loaded rows do not show";
        // The loaded sequence's add dialog, a blank form (no method chosen
        // yet), looked at and left unused.
        auto* add = TapToOpen<CAddInsertSamplesDlg>(panel, *page, kMonitorAddInsert);
        ASSERT_NE(add, nullptr);
        ExpectClean(panel, *add, "monitor-add", true);
        Shoot(panel, "monitor-add", [add]() -> CWnd* { return add; });
        Tap(panel, *add, IDCANCEL);
        ASSERT_TRUE(panel.WaitUntil([&] { return !panel.Exists(add); }, kStepMs));
        // "Do you want to start Run operation?": Yes; a failed check: No,
        // and Start again a little later.
        platform::ui::SetMessageBoxScript([](const platform::ui::MessageBoxRecord& box) {
            const auto buttons = platform::ui::MessageBoxButtons(box.type);
            if (buttons.size() == 2 && buttons[0] == IDYES && box.text.Find(_T("continue?")) >= 0) {
                return std::optional<int>(IDNO);
            }
            return std::optional<int>(buttons.front());
        });
        const std::function<bool()> running = [] { return Running(); };
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWarmUpMs);
        while (!running() && std::chrono::steady_clock::now() < end) {
            platform::ui::ClearMessageBoxLog();
            Tap(panel, monitor, kStartRun);
            panel.WaitUntil([&] { return running() || (!BoxTexts().empty() && !IsBusyDialogShown()); },
                            kStepMs);
            if (!running()) {
                panel.WaitUntil(running, 10000);
            }
        }
        ASSERT_TRUE(running()) << "the run did not start: "
                               << (BoxTexts().empty() ? "no box" : BoxTexts().back().ToUtf8());
    }

    // Each tab of the Editor and Config pages, Maint and S & A, pictured.
    void ShootPages(PanelDriver& panel, COperatorPanelDlg& main) {
        if (std::getenv("QXCTOC_E2E_SCREENS") == nullptr) {
            return;
        }
        for (const auto& [page, tabsId, name] :
             {std::tuple{COperatorPanelDlg::kEditor, kEditorTabs, "editor"},
              std::tuple{COperatorPanelDlg::kConfig, kConfigTabs, "config"}}) {
            ShowPage(panel, main, page);
            int count = 0;
            panel.OnGui([&, id = tabsId] {
                count = static_cast<CTabCtrl*>(main.GetDlgItem(static_cast<int>(id)))->GetItemCount();
            });
            for (int tab = 0; tab < count; ++tab) {
                TapTab(panel, main, tabsId, tab);
                Calm(panel);
                Shoot(panel, std::string(name) + "-tab-" + std::to_string(tab + 1));
            }
        }
        ShowPage(panel, main, COperatorPanelDlg::kMaint);
        Calm(panel);
        Shoot(panel, "maint");
        ShowPage(panel, main, COperatorPanelDlg::kSecurity);
        Calm(panel);
        Shoot(panel, "security-and-audit");
        ShowPage(panel, main, COperatorPanelDlg::kMonitor);
        ShootBusyWindow(panel);
    }

    // The busy window over the monitor, brought up for its picture: one that
    // a request brings up may come and go before the screen shows it.
    static void ShootBusyWindow(PanelDriver& panel) {
        panel.OnGui([] { ShowBusyDialogDefault(); });
        EXPECT_TRUE(Shoot(panel, "busy-window", []() -> CWnd* {
            return IsBusyDialogShown() ? ui_testing::FindWindowOf<CBusyDialog>() : nullptr;
        }));
        panel.OnGui([] { HideBusyDialog(); });
    }

    // The run followed on the monitor's pages until it ends: each page
    // looked at (and pictured) once the calibration is under way.
    void FollowToTheEnd(PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorDlg& monitor = *main.GetMonitorPage();
        const char* const names[] = {"monitor-status",     "monitor-sequence",    "monitor-sample",
                                     "monitor-result-log", "monitor-calibration", "monitor-run-log"};
        bool pictured = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSequenceMs);
        while (Running() && std::chrono::steady_clock::now() < end) {
            if (!pictured && GetGlobalStatus().GetEOReplChangeCnt() > m_repliatesAtStart + 1) {
                for (int tab = kStatusTab; tab <= kRunLogTab; ++tab) {
                    TapTab(panel, monitor, kMonitorTabs, tab);
                    Calm(panel);
                    Shoot(panel, names[tab]);
                }
                TapTab(panel, monitor, kMonitorTabs, kStatusTab);
                pictured = true;
            }
            panel.WaitUntil([] { return !Running(); }, 5000);
        }
        ASSERT_FALSE(Running()) << "the run did not end";
        Calm(panel);
    }

    // Each sample's concentration on the result log within 2 % of its vial.
    void CheckResultLog(PanelDriver& panel, CMonitorDlg& monitor) {
        TapTab(panel, monitor, kMonitorTabs, kResultLogTab);
        auto* page = ui_testing::FindWindowOf<CMonitorResultLogDlg>();
        ASSERT_NE(page, nullptr);
        const auto vialDone = [&] {
            const auto rows = GridTexts(panel, page->GetGrid());
            for (const auto& cells : rows) {
                if (cells.size() > kVialColumn &&
                    cells[kVialColumn] == CString(std::to_string(kFirstSampleVial + 2).c_str())) {
                    return true;
                }
            }
            return false;
        };
        ASSERT_TRUE(panel.WaitUntil(vialDone, kStepMs)) << Describe(GridTexts(panel, page->GetGrid()));
        const auto rows = GridTexts(panel, page->GetGrid());
        std::map<int, double> found;
        int vial = 0;
        for (const auto& cells : rows) {
            if (cells.size() <= kConcColumn) {
                continue;
            }
            if (!cells[kVialColumn].IsEmpty()) {
                vial = std::atoi(cells[kVialColumn].ToUtf8().c_str());
            }
            if (!cells[kModeColumn].IsEmpty() && found.count(vial) == 0) {
                char* rest = nullptr;
                const std::string conc = cells[kConcColumn].ToUtf8();
                const double value = std::strtod(conc.c_str(), &rest);
                if (rest != conc.c_str()) {
                    found[vial] = value;
                }
            }
        }
        for (std::size_t i = 0; i < std::size(kSampleToc); ++i) {
            const int sampleVial = kFirstSampleVial + static_cast<int>(i);
            ASSERT_TRUE(found.count(sampleVial) != 0) << "vial " << sampleVial << "\n" << Describe(rows);
            RecordProperty("vial " + std::to_string(sampleVial), std::to_string(found[sampleVial]) + " PPM");
            EXPECT_NEAR(found[sampleVial] / kSampleToc[i], 1.0, kTolerance) << "vial " << sampleVial << "\n"
                                                                            << Describe(rows);
        }
    }

    // The standards and the new curve on the calibration page.
    void CheckCalibration(PanelDriver& panel, CMonitorDlg& monitor) {
        TapTab(panel, monitor, kMonitorTabs, kCalibrationTab);
        auto* page = ui_testing::FindWindowOf<CMonitorCalibrationDlg>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(
            panel.WaitUntil([&] { return page->GetGraph().GetData().standards.size() >= 3; }, kStepMs))
            << Describe(GridTexts(panel, page->GetGrid()));
        const auto rows = GridTexts(panel, page->GetGrid());
        std::vector<CString> concentrations;
        for (const auto& cells : rows) {
            if (cells.size() > 3 && !cells[3].IsEmpty() && cells[0] != _T("RW") && cells[0] != _T("Std#")) {
                concentrations.push_back(cells[1]);
                EXPECT_GT(std::atof(cells[3].ToUtf8().c_str()), 0.0) << "no area: " << Describe(rows);
            }
        }
        EXPECT_EQ(concentrations, (std::vector<CString>{_T("5.000"), _T("10.000"), _T("20.000")}))
            << Describe(rows);
        bool calibrated = false;
        panel.OnGui([&] { calibrated = !page->GetMethod().lstCalibSummary.IsEmpty(); });
        EXPECT_TRUE(calibrated) << "no curve";
        Calm(panel);
        Shoot(panel, "monitor-calibration-curve");
    }

    // The run log's page once it shows the entry (it fetches new entries at
    // most every few seconds); the entries shown.
    std::string RunLogWith(PanelDriver& panel, CMonitorDlg& monitor, const std::string& entry) {
        TapTab(panel, monitor, kMonitorTabs, kRunLogTab);
        auto* page = ui_testing::FindWindowOf<CMonitorRunLogDlg>();
        EXPECT_NE(page, nullptr);
        if (page == nullptr) {
            return {};
        }
        std::string log;
        const bool shown = panel.WaitUntil(
            [&] {
                log = Describe(GridTexts(panel, page->GetGrid()));
                return log.find(entry) != std::string::npos;
            },
            kStepMs);
        EXPECT_TRUE(shown) << entry << " is not on the run log:\n" << log;
        return log;
    }
    // The run went to its end rather than being ended: the run log names no
    // abort, and every row of the loaded sequence has its result on the
    // result log. The run log's entries.
    std::string CheckRunCompleted(PanelDriver& panel, CMonitorDlg& monitor, const std::string& name) {
        const std::string log = RunLogWith(panel, monitor, "Sequence '" + name + "' has been Started");
        EXPECT_EQ(log.find("has been Aborted"), std::string::npos) << log;
        TapTab(panel, monitor, kMonitorTabs, kMonitorSequenceTab);
        auto* sequence = ui_testing::FindWindowOf<CMonitorSequenceDlg>();
        EXPECT_NE(sequence, nullptr);
        if (sequence == nullptr) {
            return log;
        }
        const auto rows = GridTexts(panel, sequence->GetGrid());
        TapTab(panel, monitor, kMonitorTabs, kResultLogTab);
        auto* results = ui_testing::FindWindowOf<CMonitorResultLogDlg>();
        EXPECT_NE(results, nullptr);
        if (results == nullptr) {
            return log;
        }
        std::vector<CString> missing;
        panel.WaitUntil(
            [&] {
                missing.clear();
                const auto shown = GridTexts(panel, results->GetGrid());
                for (std::size_t row = 1; row < rows.size(); ++row) {
                    const CString& id = rows[row][kSampleIdColumn];
                    if (std::none_of(shown.begin(), shown.end(), [&](const std::vector<CString>& cells) {
                            return cells.size() > kConcColumn && cells[kSampleIdColumn] == id &&
                                   !cells[kConcColumn].IsEmpty();
                        })) {
                        missing.push_back(id);
                    }
                }
                return missing.empty() && rows.size() > 1;
            },
            kStepMs);
        EXPECT_TRUE(missing.empty() && rows.size() > 1)
            << "rows without a result: " << Describe({missing}) << "sequence:\n"
            << Describe(rows) << "results:\n"
            << Describe(GridTexts(panel, results->GetGrid()));
        return log;
    }

    // A fresh layout's audit policy, restored at the start without a
    // warning, audits every operation at the level that records each change
    // without asking for a comment: the status record carries that policy,
    // and the sequence's save, its loading and the run's start are in the
    // audit log under the operator, without reasons.
    void CheckAudit(PanelDriver& panel, COperatorPanelDlg& main, const std::string& runLog) {
        EXPECT_EQ(runLog.find("[W.01.0395] Unable to Restore Active Local Audit Settings"), std::string::npos)
            << runLog;
        EXPECT_EQ(static_cast<int>(GetGlobalStatus().GetActvAuditLevel()), kEveryChangeLevel);
        EXPECT_EQ(GetGlobalStatus().GetActvAuditBitMask(), kEveryOperation);
        ShowPage(panel, main, COperatorPanelDlg::kSecurity);
        auto* page = ui_testing::FindWindowOf<CSecurityAuditPage>();
        ASSERT_NE(page, nullptr);
        auto* log = TapToOpen<CSALocalAuditLogDlg>(panel, *page, kAuditLogLabel);
        ASSERT_NE(log, nullptr);
        const auto rows = GridTexts(panel, log->Grid());
        std::vector<CString> entries;
        for (const auto& cells : rows) {
            if (cells.size() > kAuditDescriptionColumn && cells[kAuditUserColumn] == _T("admin")) {
                entries.push_back(cells[kAuditDescriptionColumn]);
            }
        }
        EXPECT_EQ(entries,
                  (std::vector<CString>{_T("Sequence 'River run' Created"),
                                        _T("[N.01.0138] Active Sequence Created"), _T("Run Started")}))
            << Describe(rows);
        Tap(panel, *log, IDCANCEL);
        EXPECT_TRUE(panel.WaitUntil([&] { return !panel.Exists(log); }, kStepMs));
    }

    // Exit, To Desktop and the access code: DeviceHost ends with 0 and the
    // panel closes.
    void ExitToDesktop(PanelDriver& panel, COperatorPanelDlg& main) {
        Tap(panel, main, kExitButton);
        auto* exit = panel.WaitForWindow<CExitDlg>(kStepMs);
        ASSERT_NE(exit, nullptr);
        Shoot(panel, "exit-dialog");
        Tap(panel, *exit, CExitDlg::kToDesktop);
        auto* access = panel.WaitForWindow<CCnfgSysQXAdminLoginDlg>(kStepMs);
        ASSERT_NE(access, nullptr);
        TypeOnKeypad(panel, *access, CCnfgSysQXAdminLoginDlg::kAccessCode, CString(kAccessCode));
        CloseKeypad(panel);
        Calm(panel);
        Shoot(panel, "access-code");
        Tap(panel, *access, IDOK);
        EXPECT_TRUE(panel.WaitUntil([&] { return panel.Ended(); }, 60000)) << "the panel did not close";
    }

    // The panel's threads (life line, link, workers) are gone with it.
    static void ExpectNoThreadLeft(const std::vector<std::string>& before) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ThreadNames().size() > before.size() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_LE(ThreadNames().size(), before.size())
            << "before: " << Joined(before) << "\nafter: " << Joined(ThreadNames());
    }

    int m_repliatesAtStart = 0;
};

TEST_F(AnalysisFromPanelTest, AnOperatorRunsACalibrationAndSamplesFromThePanel) {
    ASSERT_TRUE(WaitUntilReady());
    const std::vector<std::string> threadsBefore = ThreadNames();
    RunPanel(DeviceArguments(), [&](PanelDriver& panel) {
        COperatorPanelDlg* main = StartSequence(panel, _T("River run"), CheckMethod);
        ASSERT_NE(main, nullptr);
        m_repliatesAtStart = GetGlobalStatus().GetEOReplChangeCnt();
        FollowToTheEnd(panel, *main);
        ASSERT_FALSE(HasFailure());
        CMonitorDlg& monitor = *main->GetMonitorPage();
        const std::string runLog = CheckRunCompleted(panel, monitor, "River run");
        ASSERT_FALSE(HasFailure());
        CheckResultLog(panel, monitor);
        CheckCalibration(panel, monitor);
        CheckAudit(panel, *main, runLog);
        ShootPages(panel, *main);
        ExitToDesktop(panel, *main);
    });
    EXPECT_EQ(0, m_run->WaitHost(60)) << "DeviceHost did not end with 0";
    ExpectNoThreadLeft(threadsBefore);
}

// The run started from the monitor's Load dialog is aborted from the monitor
// while it waits at its start: the device ends the run and logs the abort,
// and no error box opens on the way. The run waits for a remote start, so
// that the abort comes before the start-up primes the syringe: the abort
// empties the syringe, and a pump still busy with a priming stroke longer
// than the device's tries to send (ten, two seconds apart) refuses that, a
// system error the operator is shown.
TEST_F(AnalysisFromPanelTest, ARunStartedFromTheMonitorIsAbortedThere) {
    ASSERT_TRUE(WaitUntilReady());
    UseRemoteStart();
    const std::vector<std::string> threadsBefore = ThreadNames();
    RunPanel(DeviceArguments(), [&](PanelDriver& panel) {
        COperatorPanelDlg* main =
            StartSequence(panel, _T("Aborted run"), [](COperatorPanelDlg&, const CString&) {});
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(panel.WaitUntil(
            [] { return GetGlobalStatus().GetDtldStateMessage(SM_FIRST) == kRemoteStartWaitText; }, kStepMs))
            << "the run does not wait for its remote start";
        CMonitorDlg& monitor = *main->GetMonitorPage();
        TapTab(panel, monitor, kMonitorTabs, kStatusTab);
        Tap(panel, monitor, kAbortRun);
        ASSERT_TRUE(panel.WaitUntil([] { return !Running(); }, kStepMs * 5)) << "the run did not end";
        RunLogWith(panel, monitor, "Sequence 'Aborted run' has been Aborted - Manually");
        // Neither the start nor the abort raised a system error: the status
        // bar opened no error box on the way.
        for (const auto& box : platform::ui::MessageBoxLog())
            EXPECT_EQ(box.caption.Find(_T("ERROR")), -1) << box.caption.ToUtf8() << ": " << box.text.ToUtf8();
        ExitToDesktop(panel, *main);
    });
    EXPECT_EQ(0, m_run->WaitHost(60)) << "DeviceHost did not end with 0";
    ExpectNoThreadLeft(threadsBefore);
}

} // namespace
