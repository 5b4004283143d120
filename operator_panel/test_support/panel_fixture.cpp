/*
 * Runs the operator panel inside a test against a fake device. PanelFixture prepares a temporary
 * root, the modules, service codes, texts and a clean process state, then RunPanel runs the
 * application on the test's thread while the test's script works it from a second thread. The
 * script reaches windows through PanelDriver, whose calls hand their work to the GUI thread and
 * wait for it, so the GUI thread has to keep pumping until the script is done. Session, units,
 * status and activities are process-wide, which is why they are reset around tests and runs.
 */
#include "operator_panel/test_support/panel_fixture.h"

#include <map>
#include <thread>

#include "local_records/credentials/password_hash.h"
#include "local_records/credentials/service_codes.h"
#include "operator_panel/config_system/login_dialogs.h"
#include "operator_panel/monitor/signal_history.h"
#include "operator_panel/monitor/status_page.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/help_window.h"
#include "operator_panel/shell/operator_panel_app.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/widgets/units/display_units.h"
#include "platform/com/registration.h"
#include "platform/os/host_path.h"
#include "platform/os/registry.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/test_wait.h"
#include "platform/os/tests/whole_run.h"
#include "platform/ui/controls.h"
#include "platform/ui/message_box.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/window_widget.h"
#include "shared_types/status/activity_controller.h"
#include "sim/pc_client/device_run.h"

namespace panel_testing {
namespace {

// These repeat the control ids of the login dialog that LogIn fills, and have to change together
// with them.
constexpr UINT kLoginUser = 1000;
constexpr UINT kLoginPassword = 1001;
constexpr UINT kLoginType = 1002;
constexpr DWORD kPollMs = 5;

// SetUp and UseRoot both call this, as a change of root needs the registrations made again.
void RegisterSocketModule() {
    platform::RegisterServer(platform::testing::BuildBin() + "/libsocket_bridge.so");
    // The screens' grids, as the program registers them (a test program that
    // does not build the module runs without grids).
    platform::RegisterServer(platform::testing::BuildBin() + "/libgrid.so");
}

// Hashed once per process: a hash takes its time by design.
void StoreServiceCode(service_codes::Code code, LPCTSTR plain) {
    // Keyed by the code alone: within one process a second plain text for the same code would
    // still get the first one's hash.
    static std::map<service_codes::Code, CString> hashes;
    if (!hashes.contains(code)) {
        ASSERT_TRUE(password_hash::Hash(plain, hashes[code]));
    }
    // The value is written on each call, even when the hash is already known, because every test
    // starts on a new root.
    platform::RegistryKey key;
    ASSERT_EQ(platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine, service_codes::kKey, key),
              0);
    ASSERT_EQ(key.SetString(service_codes::ValueName(code), hashes[code].ToUtf8()), 0);
}

// Runs the work on the GUI thread once `ready` holds there. A paint, or a
// loop that holds messages, ends however loaded the host is: only a hang
// outlasts this.
void OnGuiWhen(bool (*ready)(), const std::function<void()>& work) {
    platform::testing::WaitUntil(
        [&] {
            // The check and the work share one visit to the GUI thread, so nothing can start a
            // paint between them. If the check fails, the visit ends without the work and another
            // follows.
            bool done = false;
            platform::ui::RunOnGui([&] {
                done = ready();
                if (done)
                    work();
            });
            return done;
        },
        INFINITE, 1);
}

// What the device's packets brought: its status and the activities it runs.
void ForgetLifeLine() {
    ResetDeviceStatus();
    CActivityController::GetInstance()->SetActivityMask(0);
}

} // namespace

// SetUp and TearDown both call this, so a test neither inherits nor leaves behind a session,
// units, signal history or used-up service code tries. It touches the activity controller, so the
// texts must be loaded before the first call.
void ResetPanelState() {
    ResetSessionState();
    ResetDisplayUnits();
    CMonitorProgressDlg::ResetProcessState();
    ResetSignalHistory();
    CActivityController::GetInstance()->SetActivityMask(0);
    COperatorPanelApp::SetUserValidationFlag(0);
    service_codes::ResetTriesForTesting();
}

// The condition runs on the GUI thread, so it may read windows directly, but it must not wait for
// the GUI itself. It is evaluated again about every 5 ms until it holds or the time is up.
bool PanelDriver::WaitUntil(const std::function<bool()>& condition, DWORD ms) const {
    return platform::testing::WaitUntilOnHost(
        [&] {
            bool holds = false;
            OnGui([&] { holds = condition(); });
            return holds;
        },
        ms, kPollMs);
}

void PanelDriver::OnGui(const std::function<void()>& work) const {
    OnGuiWhen([] { return !platform::ui::detail::PaintRunning(); }, work);
}

// Stricter than OnGui: it also waits while messages are held, when an operator's input would not
// get through either.
void PanelDriver::AsInput(const std::function<void()>& work) const {
    OnGuiWhen([] { return !platform::ui::detail::PaintRunning() && !platform::ui::MessagesHeld(); }, work);
}

bool PanelDriver::Exists(CWnd* window) const {
    bool exists = false;
    OnGui([&] { exists = ui_testing::IsLive(window); });
    return exists;
}

void PanelDriver::Type(CWnd* window, UINT controlId, const CString& text) const {
    OnGui([&] { window->SetDlgItemText(static_cast<int>(controlId), text); });
}

void PanelDriver::Click(CWnd* window, UINT controlId) const {
    OnGui([&] {
        CWnd* control = window->GetDlgItem(static_cast<int>(controlId));
        // Posted, not sent: a handler that opens a modal dialog would otherwise keep this call
        // from returning until the dialog closes. The click's effect may therefore still be
        // pending afterwards, and the script has to wait for it.
        window->PostMessage(WM_COMMAND, MAKEWPARAM(controlId, BN_CLICKED),
                            reinterpret_cast<LPARAM>(control != nullptr ? control->GetSafeHwnd() : nullptr));
    });
}

void PanelDriver::ChooseWith(CWnd& window, UINT listId, const std::function<int(CComboBox&)>& select) const {
    OnGui([&] {
        auto* list = dynamic_cast<CComboBox*>(window.GetDlgItem(static_cast<int>(listId)));
        // A failed assertion leaves just this lambda; the test is marked as failed, but the
        // calling script goes on.
        ASSERT_NE(list, nullptr) << "list " << listId;
        ASSERT_GE(select(*list), 0) << "list " << listId;
        const auto handle = reinterpret_cast<LPARAM>(list->GetSafeHwnd());
        // Selecting by code does not notify the parent window, so both notifications are sent by
        // hand, in the order a user's choice produces them. They are sent, not posted, so the
        // handlers have finished when this returns.
        window.SendMessage(WM_COMMAND, MAKEWPARAM(listId, CBN_SELENDOK), handle);
        window.SendMessage(WM_COMMAND, MAKEWPARAM(listId, CBN_SELCHANGE), handle);
    });
}

void PanelDriver::Choose(CWnd& window, UINT listId, const CString& entry) const {
    ChooseWith(window, listId, [&entry](CComboBox& list) {
        const int index = list.FindStringExact(-1, entry);
        EXPECT_GE(index, 0) << entry.ToUtf8();
        // The negative index goes back to ChooseWith, which then stops before it notifies the
        // window of a choice that was not made.
        return index < 0 ? index : list.SetCurSel(index);
    });
}

// A missing list fails the test and gives an empty vector.
std::vector<CString> PanelDriver::ListItems(CWnd& window, UINT listId) const {
    std::vector<CString> items;
    OnGui([&] {
        auto* list = dynamic_cast<CComboBox*>(window.GetDlgItem(static_cast<int>(listId)));
        ASSERT_NE(list, nullptr) << listId;
        for (int index = 0; index < list->GetCount(); ++index) {
            CString text;
            list->GetLBText(index, text);
            items.push_back(text);
        }
    });
    return items;
}

// True means that the dialog was found and OK was posted, not that the device accepted the user;
// wait for the main window to learn that.
bool PanelDriver::LogIn(const CString& user, const CString& password, int userType) const {
    CDialog* login = WaitForWindow<CUserLoginDlg>();
    if (login == nullptr) {
        return false;
    }
    Type(login, kLoginUser, user);
    Type(login, kLoginPassword, password);
    OnGui([&] {
        if (auto* types = dynamic_cast<CComboBox*>(login->GetDlgItem(kLoginType)); types != nullptr) {
            for (int index = 0; index < types->GetCount(); ++index) {
                // The type is matched by the entry's item data, not its position. Without a match
                // the dialog's own selection stays.
                if (static_cast<int>(types->GetItemData(index)) == userType) {
                    types->SetCurSel(index);
                }
            }
        }
    });
    Click(login, IDOK);
    return true;
}

// Closes the panel from the outside in repeated rounds. Dialogs in front are cancelled first, and
// the main dialog is ended only in a round that found no other. With a settings dialog open, one
// round cancels it and a later one, once it is gone, ends the main dialog.
bool PanelDriver::EndPanel(DWORD ms) const {
    return platform::testing::WaitUntil(
        [&] {
            if (Ended()) {
                return true;
            }
            OnGui([] {
                HideBusyDialog();
                COperatorPanelDlg* main = nullptr;
                bool otherDialogs = false;
                for (CWnd* window : ui_testing::LiveWindows()) {
                    auto* dialog = dynamic_cast<CDialog*>(window);
                    if (dialog == nullptr || (dialog->GetStyle() & WS_CHILD) != 0 ||
                        dynamic_cast<CHelpWnd*>(dialog) || dynamic_cast<CBusyDialog*>(dialog) ||
                        !dialog->IsWindowVisible()) {
                        // The main dialog is remembered even while it is hidden; otherwise a panel
                        // that does not show it could not be ended.
                        if (auto* found = dynamic_cast<COperatorPanelDlg*>(window); found != nullptr) {
                            main = found;
                        }
                        continue;
                    }
                    if (auto* found = dynamic_cast<COperatorPanelDlg*>(dialog); found != nullptr) {
                        main = found;
                        continue;
                    }
                    dialog->EndDialog(IDCANCEL);
                    otherDialogs = true;
                }
                if (main != nullptr && !otherDialogs) {
                    main->EndDialog(IDOK);
                }
            });
            return Ended();
        },
        ms, 20);
}

void PanelFixture::SetUp() {
    ui_testing::GuiTest::SetUp();
    // A whole run's root in memory (see ScopedTempRoot).
    m_root = std::make_unique<platform::testing::ScopedTempRoot>("qxctoc-panel",
                                                                 platform::testing::IsWholeRun());
    ASSERT_TRUE(m_root->Ok());
    ASSERT_TRUE(pc_client::DeviceRun::LayOutPanelPictures(platform::testing::BuildBin(), Root().string()));
    RegisterSocketModule();
    StoreServiceCode(service_codes::Code::AdminAccess, kAdminCode);
    StoreServiceCode(service_codes::Code::ServicePassword, kServicePassword);
    // The texts first: the process-wide activity rules read their names when
    // they are first made, as in the program, which loads its texts first.
    CString error;
    ASSERT_TRUE(COperatorPanelApp({}).LoadResourceLibrary(error));
    ResetPanelState();
    // Answers each message box with the first button of its type, so no box waits for an operator.
    // A test that needs another answer sets its own script.
    platform::ui::SetMessageBoxScript([](const platform::ui::MessageBoxRecord& box) {
        return std::optional<int>(platform::ui::MessageBoxButtons(box.type).front());
    });
    m_device = std::make_unique<FakeDeviceHost>();
    m_device->AddUser(kUser, kPassword, kAllRights);
}

// Undoes SetUp in reverse order, so the device goes while the root and the GUI still stand.
void PanelFixture::TearDown() {
    m_device.reset();
    ResetPanelState();
    m_root.reset();
    ui_testing::GuiTest::TearDown();
}

std::vector<CString> PanelFixture::BoxTexts() {
    std::vector<CString> texts;
    for (const auto& box : platform::ui::MessageBoxLog()) {
        texts.push_back(box.text);
    }
    return texts;
}

// Links to the device without running the application. TearDown does not undo this, so
// DisconnectLink belongs at the end of such a test.
void PanelFixture::ConnectLink() {
    SetBusyStartupFlag(FALSE);
    CString message;
    ASSERT_EQ(CUICommunication::Connect(_T("OperatorPanel"), TRUE, _T("127.0.0.1"), m_device->CommandPort(),
                                        m_device->LifeLinePort(), message),
              0)
        << message.ToUtf8();
}

void PanelFixture::DisconnectLink() {
    EndBusyDialog();
    CUICommunication::Disconnect();
    CUICommunication::StopCOMThread();
}

// The root has to be set before the registry is loaded again, and the modules are registered last
// so that the entries land in the new one. The service codes and pictures from SetUp are not put
// there.
void PanelFixture::UseRoot(const std::string& root) {
    platform::HostPath::SetRootForTesting(root);
    platform::Registry::ReloadForTesting();
    RegisterSocketModule();
}

// The ports are read from the running device; command port 5001, for example, gives "-PC5001".
std::vector<std::string> PanelFixture::LocalArguments() const {
    return {"h:Device", "-S", "-PC" + std::to_string(m_device->CommandPort()),
            "-PL" + std::to_string(m_device->LifeLinePort())};
}

void PanelFixture::RunPanel(const std::vector<std::string>& arguments,
                            const std::function<void(PanelDriver&)>& script) {
    // A run of the panel starts as the panel's process does: with nothing from an earlier run's
    // life line. The last run's status (its users, its device's activities) would otherwise stand
    // for the new device's until its first packet.
    ForgetLifeLine();
    PanelDriver driver;
    std::atomic<bool> scriptDone{false};
    std::thread scriptThread([&] {
        script(driver);
        // Runs even if an assertion ended the script early, so a failed script still closes the
        // panel and lets InitInstance return.
        if (!driver.EndPanel()) {
            // A device that went silent holds the panel in a request.
            m_device->CloseConnections();
            EXPECT_TRUE(driver.EndPanel()) << "the panel did not end";
        }
        scriptDone = true;
    });
    COperatorPanelApp app(arguments);
    app.InitInstance();
    m_ranMainWindow = app.RanMainWindow();
    *driver.m_ended = true;
    // The script may still ask the GUI thread for something.
    ui_testing::PumpUntil([&] { return scriptDone.load(); }, std::chrono::minutes(5));
    scriptThread.join();
    app.ExitInstance();
}

// Waits for two further life-line requests, not one: with 7 logged it waits for the ninth, since
// the eighth may only just have arrived and its answer not yet be used. The empty call then waits
// for a turn of the GUI thread outside any paint.
void PanelFixture::Settle(PanelDriver& panel) {
    const std::size_t polls = Device().LifeLineRequestTicks().size();
    ASSERT_TRUE(Device().WaitForLifeLineRequests(polls + 2));
    panel.OnGui([] {});
}

void PanelFixture::RunLoggedIn(const std::function<void(PanelDriver&, COperatorPanelDlg&)>& script) {
    RunPanel(LocalArguments(), [&](PanelDriver& panel) {
        // A failed assertion returns from this lambda only, and RunPanel then ends the panel as
        // usual.
        ASSERT_TRUE(panel.LogIn(kUser, kPassword));
        COperatorPanelDlg* main = panel.WaitForMainWindow();
        ASSERT_NE(main, nullptr);
        // The first packets' updates (the monitor fetching what it shows)
        // are done: a window the script opens from inside one of their
        // requests would hold the life line until it closes.
        ASSERT_TRUE(Device().WaitForLifeLineRequests(2));
        script(panel, *main);
    });
}

// Compares the exact spelling, letter case included; a fetch command missing from this list counts
// as not from the monitor.
bool IsMonitorFetch(const CString& command) {
    for (const TCHAR* fetch : {_T("GetLogData"), _T("GetSampleRepl"), _T("GetRawSignalData"),
                               _T("GetResultHeader"), _T("GetSolidsCnfg"), _T("GetActvMethod")})
        if (command == fetch)
            return true;
    return false;
}

} // namespace panel_testing
