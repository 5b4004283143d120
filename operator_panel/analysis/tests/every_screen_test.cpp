// Every screen an administrator reaches from the Monitor, Config, Maintenance
// and Security pages, on a device just laid out, in wet chemistry and
// in combustion: the panel in this process (on a display server in CI),
// DeviceHost and the simulated instrument as processes. Each tab is shown,
// each settings and maintenance screen opened by a tap on its picture and
// the dialogs of the table below by a tap on their button, as the operator
// opens them.
// No screen may show a message box, no visible control an empty value or a
// text cut by its control (nor a list an item it would cut once chosen), and
// no record the panel asks the device for may be missing. The screens are
// pictured for the run's pictures (480x640).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "operator_panel/analysis/tests/panel_touch.h"
#include "operator_panel/config_system/admin_access.h"
#include "operator_panel/config_system/config_pages.h"
#include "operator_panel/config_system/local_users.h"
#include "operator_panel/config_system/named/cnfg_named_dlg.h"
#include "operator_panel/config_system/named/config_general_page.h"
#include "operator_panel/config_system/password_prompt.h"
#include "operator_panel/config_system/security_audit_page.h"
#include "operator_panel/maintenance/diagnostics/maint_diag_tests_dlg.h"
#include "operator_panel/maintenance/logs/maint_inst_log_dlg.h"
#include "operator_panel/maintenance/maint_page.h"
#include "operator_panel/maintenance/syringe/maint_syringe_pump_dlg.h"
#include "operator_panel/monitor/monitor_dlg.h"
#include "operator_panel/monitor/sample_page.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/test_support/device_fixture.h"
#include "operator_panel/widgets/keypad/keypad.h"
#include "platform/os/host_path.h"
#include "platform/os/tests/whole_run.h"
#include "platform/ui/controls.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tab_control.h"
#include "platform/ui/testing/windows.h"
#include "shared_types/protocol/archive_bytes.h"
#include "shared_types/records/system_settings.h"

namespace {

using analysis_testing::Descends;
using panel_testing::PanelDriver;

constexpr const char* kDevicePassword = "Screens-Pass-1";
constexpr const char* kAccessCode = "Screens-Code-3";
constexpr const char* kServiceCode = "Screens-Service-5";
constexpr UINT kConfigTabs = 1014;
constexpr UINT kMonitorTabs = 1005;
constexpr int kMonitorTabCount = 6;
// The System page's pictures that start the device's own control panel
// (power and stylus), which is no screen of the panel's.
constexpr UINT kControlPanelPictures[] = {1051, 1053};
// The help picture starts the help viewer, a program of its own.
constexpr UINT kHelpPicture = 1186;
// The Maintenance page's Solids/CRDS screen talks to the CRDS analyser,
// which the simulated instrument does not have: the screen says so in a box.
constexpr UINT kCrdsPicture = 1173;
// What the operator last loaded or ran, which a fresh device has not yet.
const CString kNothingYet[] = {_T("GetActvMethod"), _T("GetLastLoadedMethodName"),
                               _T("GetLastLoadedSequenceName")};
template <class Screen> bool Is(CWnd* window) {
    return dynamic_cast<Screen*>(window) != nullptr;
}

// A button of a page or screen that opens a dialog of its own; with `choose`,
// for the entry the operator chooses in that list first. A blank form's lists
// wait for the operator's choice.
struct NestedDialog {
    bool (*on)(CWnd*);
    UINT button;
    UINT choose = 0;
    bool blankForm = false;
};

// Left out, as they act on the instrument or change stored data before their
// dialog comes, or start a long activity: the Monitor's Start (the run
// reminders come after the run's start request); the sequence page's Remove
// and Unload, the Run Log's Clear; Instrument Log's Clear All; System Info's
// OK (its service prompt precedes storing the serials); the syringe change's
// replacement prompt (at a step that moves the syringe); System Counters' DTS
// files Copy and Reset. The sequence page's Load shows, on a fresh device, the
// device's "no records" for the sequence listing in a box and closes, and its
// Add/Insert needs a loaded sequence: the whole run from the panel opens both
// with a sequence stored.
const NestedDialog kNestedDialogs[] = {
    {Is<CMaintDiagTestsDlg>, 1093},   // the leak test
    {Is<CMaintDiagTestsDlg>, 1094},   // the self test
    {Is<CMaintInstLogDlg>, 1243},     // a maintenance entry
    {Is<CMaintInstLogDlg>, 1092},     // an operator entry
    {Is<CMaintInstLogDlg>, 1379},     // a service entry, behind the service password
    {Is<CMaintSyringePumpDlg>, 1226}, // the syringe change (the device holds the change until it ends)
    {Is<CConfigGeneralPage>, CConfigGeneralPage::kAddId}, // a new named configuration, closed unsaved
    {Is<CConfigGeneralPage>, CConfigGeneralPage::kViewModifyId,
     CConfigGeneralPage::kListId},                 // closed unsaved
    {Is<CCnfgNamedDlg>, CCnfgNamedDlg::kSaveAsId}, // its name asked, and not given
    {Is<CMonitorDlg>, CMonitorDlg::kSignalGraph},
    {Is<CMonitorSampleDlg>, CMonitorSampleDlg::kPeakGraphs},
    {Is<CSALocalUserDlg>, CSALocalUserDlg::kAddUser, 0, true},
    {Is<CSALocalUserDlg>, CSALocalUserDlg::kEditUser, CSALocalUserDlg::kUsers},
};

// How long a screen may take to come after its tap.
constexpr DWORD kOpenMs = 60000;

// The "Get..." requests the device answered with a failure.
std::mutex g_answersLock;
std::vector<std::string> g_failedGets;

void WatchAnswer(const CString& service, const CString& command, int result, const CString& error) {
    if (result != 0 && command.Left(3) == _T("Get") &&
        std::find(std::begin(kNothingYet), std::end(kNothingYet), command) == std::end(kNothingYet)) {
        std::lock_guard held(g_answersLock);
        g_failedGets.push_back(service.ToUtf8() + " " + command.ToUtf8() + " " + std::to_string(result) +
                               " " + error.ToUtf8());
    }
}

class EveryScreenTest : public panel_testing::DeviceFixture, protected analysis_testing::PanelTouch {
protected:
    void SetUp() override {
        // Each mode's run takes minutes of host time: with the whole runs.
        QXCTOC_SKIP_UNLESS_WHOLE_RUN();
        DeviceFixture::SetUp();
        {
            std::lock_guard held(g_answersLock);
            g_failedGets.clear();
        }
        CUICommunication::SetAnswerWatcher(&WatchAnswer);
    }
    void TearDown() override {
        CUICommunication::SetAnswerWatcher(nullptr);
        DeviceFixture::TearDown();
    }

    // The device laid out and started in the mode, its codes known.
    void Start(TOCOxidationMode mode) {
        setenv("QXCTOC_ADMIN_ACCESS_CODE", kAccessCode, 1);
        setenv("QXCTOC_SERVICE_PASSWORD", kServiceCode, 1);
        StartDevice(kDevicePassword, kTimeScale, [mode] {
            if (mode != OXIDATION_MODE_COMBUSTION)
                return;
            // The next boot option chosen before the device's start: the
            // record's archive image is its file.
            CTOCCnfgGeneralOption option;
            option.wNextBootOxidationMode = CTOCCnfgGeneralOption::kCombustion;
            const std::vector<BYTE> bytes = archive_bytes::Store(option);
            const auto path =
                platform::HostPath::Resolve("\\NAND_FLASH\\qxctoc\\Database\\CnfgGeneralOption.cnf");
            ASSERT_TRUE(path.has_value());
            std::ofstream(*path, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        });
        unsetenv("QXCTOC_ADMIN_ACCESS_CODE");
        unsetenv("QXCTOC_SERVICE_PASSWORD");
        ASSERT_TRUE(WaitUntilReady());
    }

    // Every page and screen of the mode, `prefix` naming the pictures.
    void VisitEveryScreen(const std::string& prefix) {
        RunPanel(DeviceArguments(), [&](PanelDriver& panel) {
            ASSERT_TRUE(panel.LogIn(_T("admin"), CString(kDevicePassword)));
            COperatorPanelDlg* main = panel.WaitForMainWindow(kReadySeconds * 1000);
            ASSERT_NE(main, nullptr);
            // The device's power-up refuses some screens: they are opened after it.
            ASSERT_TRUE(panel.WaitUntil(
                [] { return StatusSinceLogin() && GetGlobalStatus().GetOngoingActivityMask() == 0; },
                kReadySeconds * 1000));
            platform::ui::ClearMessageBoxLog();

            ShowPage(panel, *main, COperatorPanelDlg::kMonitor);
            for (int tab = 0; tab < kMonitorTabCount; ++tab) {
                TapTab(panel, *main->GetMonitorPage(), kMonitorTabs, tab);
                const std::string name = prefix + "-monitor-" + std::to_string(tab);
                Look(panel, *main, name);
                OpenNested(panel, *main, name);
            }
            ShowPage(panel, *main, COperatorPanelDlg::kConfig);
            int configTabs = 0;
            panel.OnGui([&] {
                configTabs =
                    static_cast<CTabCtrl*>(main->GetDlgItem(static_cast<int>(kConfigTabs)))->GetItemCount();
            });
            for (int tab = 0; tab < configTabs; ++tab) {
                TapTab(panel, *main, kConfigTabs, tab);
                const std::string name = prefix + "-config-" + std::to_string(tab);
                Look(panel, *main, name);
                OpenNested(panel, *main, name);
                OpenEachPicture(panel, VisiblePage(panel, *main), name);
                ASSERT_FALSE(HasFatalFailure());
            }
            ASSERT_FALSE(HasFatalFailure());
            VisitBoard<CMaintPage>(panel, *main, COperatorPanelDlg::kMaint, prefix + "-maintenance");
            ASSERT_FALSE(HasFatalFailure());
            VisitBoard<CSecurityAuditPage>(panel, *main, COperatorPanelDlg::kSecurity, prefix + "-security");
        });
        std::lock_guard held(g_answersLock);
        for (const std::string& failed : g_failedGets)
            ADD_FAILURE() << "the device answered " << failed;
        for (const std::string& finding : m_findings)
            ADD_FAILURE() << finding;
    }

    // A page of the main window that is a board of pictures, and each screen
    // they open.
    template <class Board>
    void VisitBoard(PanelDriver& panel, COperatorPanelDlg& main, int page, const std::string& name) {
        ShowPage(panel, main, page);
        CWnd* board = nullptr;
        panel.OnGui([&] { board = ui_testing::FindWindowOf<Board>(); });
        ASSERT_NE(board, nullptr) << name;
        Look(panel, main, name);
        OpenEachPicture(panel, board, name);
    }

    // The Config tab's board of pictures on show; null for a page without.
    static CWnd* VisiblePage(PanelDriver& panel, COperatorPanelDlg& main) {
        CWnd* page = nullptr;
        panel.OnGui([&] {
            for (CWnd* window : ui_testing::LiveWindows())
                if (dynamic_cast<CConfigBoardPage*>(window) != nullptr && Descends(window, &main) &&
                    window->IsWindowVisible())
                    page = window;
        });
        return page;
    }

    // A tap on each picture of the page that opens a screen.
    void OpenEachPicture(PanelDriver& panel, CWnd* page, const std::string& name) {
        if (page == nullptr)
            return;
        std::vector<UINT> pictures;
        panel.OnGui([&] {
            for (CWnd* window : ui_testing::LiveWindows()) {
                const DWORD style = window->GetStyle();
                if (window->GetParent() == page && dynamic_cast<CStatic*>(window) != nullptr &&
                    (style & SS_NOTIFY) != 0 && (style & SS_TYPEMASK) == SS_BITMAP &&
                    window->IsWindowVisible() && window->IsWindowEnabled())
                    pictures.push_back(static_cast<UINT>(window->GetDlgCtrlID()));
            }
        });
        for (const UINT id : pictures) {
            // A screen that stays open holds every later tap back.
            if (HasFatalFailure())
                return;
            if (id == kHelpPicture || (dynamic_cast<CMaintPage*>(page) != nullptr && id == kCrdsPicture))
                continue;
            if (dynamic_cast<CConfigSystemPage*>(page) != nullptr &&
                std::find(std::begin(kControlPanelPictures), std::end(kControlPanelPictures), id) !=
                    std::end(kControlPanelPictures))
                continue;
            OpenAndLook(panel, *page, id, name + "-" + std::to_string(id));
        }
    }

    // The screen a picture opens, looked at and closed again.
    void OpenAndLook(PanelDriver& panel, CWnd& page, UINT id, const std::string& name,
                     bool blankForm = false) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            // What the last screen started (a calibration) ends first.
            EXPECT_TRUE(
                panel.WaitUntil([] { return GetGlobalStatus().GetOngoingActivityMask() == 0; }, kOpenMs))
                << name;
            platform::ui::ClearMessageBoxLog();
            std::set<CWnd*> before = TopWindows(panel, &page);
            Tap(panel, page, id);
            if (HasFatalFailure()) {
                m_findings.push_back(name + ": cannot be tapped under " + TopTitles(panel));
                return;
            }
            CWnd* screen = AwaitScreen(panel, page, before);
            const std::vector<CString> boxes = BoxTexts();
            // The device's power-up may hold a screen back a little longer.
            if (screen == nullptr && !boxes.empty() && boxes.back().Find(_T("Power Up.")) != -1) {
                panel.WaitUntil([] { return false; }, 2000);
                continue;
            }
            for (const CString& box : boxes)
                m_findings.push_back(name + ": a box: " + box.ToUtf8());
            platform::ui::ClearMessageBoxLog();
            if (screen == nullptr) {
                if (boxes.empty())
                    m_findings.push_back(name + ": no screen came; on the screen " + TopTitles(panel));
                return;
            }
            Look(panel, *screen, name, blankForm);
            OpenNested(panel, *screen, name);
            Close(panel, screen, name);
            return;
        }
        m_findings.push_back(name + ": refused for the power-up throughout");
    }

    // Each dialog of the table whose page or screen is on show in the window,
    // once a run. A button the mode or the device's state hides or disables
    // is not the operator's to tap.
    void OpenNested(PanelDriver& panel, CWnd& window, const std::string& name) {
        for (std::size_t entry = 0; entry < std::size(kNestedDialogs); ++entry) {
            if (HasFatalFailure() || m_openedNested.contains(entry))
                continue;
            const NestedDialog& nested = kNestedDialogs[entry];
            CWnd* owner = nullptr;
            CWnd* button = nullptr;
            panel.OnGui([&] {
                for (CWnd* candidate : ui_testing::LiveWindows())
                    if (nested.on(candidate) && Descends(candidate, &window) &&
                        candidate->IsWindowVisible()) {
                        CWnd* own = candidate->GetDlgItem(static_cast<int>(nested.button));
                        if (own != nullptr && own->IsWindowVisible() &&
                            (own->IsWindowEnabled() || nested.choose != 0)) {
                            owner = candidate;
                            button = own;
                        }
                    }
            });
            if (owner == nullptr)
                continue;
            m_openedNested.insert(entry);
            const std::string which = name + "-" + std::to_string(nested.button);
            if (nested.choose != 0) {
                CWnd* list = nullptr;
                panel.OnGui([&] { list = owner->GetDlgItem(static_cast<int>(nested.choose)); });
                ASSERT_NE(list, nullptr) << which;
                TapFirstEntry(panel, *list);
                if (!panel.WaitUntil([&] { return button->IsWindowEnabled() != FALSE; }, 10000)) {
                    m_findings.push_back(which + ": no entry to choose makes it a button to tap");
                    continue;
                }
            }
            OpenAndLook(panel, *owner, nested.button, which, nested.blankForm);
        }
    }

    // A window of its own, or a dialog the tapped window opens over itself.
    static bool Over(CWnd* window, CWnd* tapped) {
        return window->GetParent() == nullptr ||
               (window->GetParent() == tapped && (window->GetStyle() & WS_POPUP) != 0);
    }

    static std::set<CWnd*> TopWindows(PanelDriver& panel, CWnd* tapped) {
        std::set<CWnd*> windows;
        panel.OnGui([&] {
            for (CWnd* window : ui_testing::LiveWindows())
                if (Over(window, tapped) && window->IsWindowVisible())
                    windows.insert(window);
        });
        return windows;
    }

    static std::string TopTitles(PanelDriver& panel) {
        std::string titles;
        panel.OnGui([&] {
            for (CWnd* window : ui_testing::LiveWindows())
                if (window->GetParent() == nullptr && window->IsWindowVisible()) {
                    CString title;
                    window->GetWindowText(title);
                    titles += "\"" + title.ToUtf8() + "\" ";
                }
        });
        return titles;
    }

    // The new screen, after the prompts for the codes are answered; null
    // when a box came instead or nothing did.
    static CWnd* AwaitScreen(PanelDriver& panel, CWnd& tapped, const std::set<CWnd*>& before) {
        CWnd* screen = nullptr;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kOpenMs);
        while (std::chrono::steady_clock::now() < deadline) {
            panel.WaitUntil(
                [&] {
                    screen = nullptr;
                    for (CWnd* window : ui_testing::LiveWindows())
                        if (Over(window, &tapped) && window->IsWindowVisible() && !before.contains(window) &&
                            dynamic_cast<CDialog*>(window) != nullptr &&
                            dynamic_cast<CKeyPadDlg*>(window) == nullptr && !IsBusyDialogShown())
                            screen = window;
                    return screen != nullptr || !BoxTexts().empty();
                },
                kOpenMs);
            if (screen == nullptr)
                return nullptr;
            if (auto* prompt = dynamic_cast<CPasswordAuthenticationDlg*>(screen)) {
                panel.Type(prompt, CPasswordAuthenticationDlg::kPassword, CString(kServiceCode));
                panel.Click(prompt, IDOK);
            } else if (auto* access = dynamic_cast<CCnfgSysQXAdminLoginDlg*>(screen)) {
                panel.Type(access, CCnfgSysQXAdminLoginDlg::kAccessCode, CString(kAccessCode));
                panel.Click(access, IDOK);
            } else {
                return Idle(panel) ? screen : nullptr;
            }
            panel.WaitUntil([&] { return !panel.Exists(screen); });
        }
        return nullptr;
    }

    // What the window shows, judged and pictured once the screen is calm.
    void Look(PanelDriver& panel, CWnd& window, const std::string& name, bool blankForm = false) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        panel.WaitUntil([&] { return std::chrono::steady_clock::now() >= until; });
        EXPECT_TRUE(Idle(panel)) << name;
        for (std::string& finding : Judge(panel, window, name, blankForm))
            m_findings.push_back(std::move(finding));
        for (const CString& box : BoxTexts())
            m_findings.push_back(name + ": a box: " + box.ToUtf8());
        platform::ui::ClearMessageBoxLog();
        Shoot(panel, name);
    }

    // Cancel, or the screen's own close (its OK), until it is gone. A screen
    // whose Cancel button is one of its own (its caption says what it does)
    // is closed by its OK first.
    void Close(PanelDriver& panel, CWnd* screen, const std::string& name) {
        bool ownCancel = false;
        panel.OnGui([&] {
            CString caption;
            if (CWnd* cancel = screen->GetDlgItem(IDCANCEL); cancel != nullptr) {
                cancel->GetWindowText(caption);
                ownCancel = caption != _T("Cancel") && caption != _T("Close") && caption != _T("Exit");
            }
        });
        const std::array<int, 2> order =
            ownCancel ? std::array<int, 2>{IDOK, IDCANCEL} : std::array<int, 2>{IDCANCEL, IDOK};
        for (const int button : order) {
            panel.Click(screen, static_cast<UINT>(button));
            if (panel.WaitUntil([&] { return !panel.Exists(screen) || !screen->IsWindowVisible(); }, 10000)) {
                for (const CString& box : BoxTexts())
                    m_findings.push_back(name + ": a box on closing: " + box.ToUtf8());
                platform::ui::ClearMessageBoxLog();
                return;
            }
        }
        m_findings.push_back(name + ": does not close; on the screen " + TopTitles(panel));
    }

    std::vector<std::string> m_findings;
    std::set<std::size_t> m_openedNested;
};

TEST_F(EveryScreenTest, InWetChemistry) {
    Start(OXIDATION_MODE_WET_CHEMISTRY);
    VisitEveryScreen("wet");
}

TEST_F(EveryScreenTest, InCombustion) {
    Start(OXIDATION_MODE_COMBUSTION);
    VisitEveryScreen("combustion");
}

} // namespace
