#pragma once

// How a screen's test runs the panel in its own process, against the fake
// DeviceHost (fake_device_host.h) or a real one (a pc_client::DeviceRun).
//
// The panel's start-up routine runs on the test's thread, which is the GUI
// thread, exactly as the program runs it, while the test's script drives it
// from a thread of its own through a PanelDriver: it waits for windows,
// types into their edits and clicks their buttons (posted, as taps arrive),
// and reads what they show on the GUI thread. Message boxes are answered with
// their first button and recorded (platform::ui::MessageBoxLog). When the
// script ends the driver ends the panel (its dialogs cancelled, the main
// window closed), and RunPanel returns once the program's exit is done.
//
// A later screen's test typically:
//
//   class MyScreenTest : public panel_testing::PanelFixture {};
//   TEST_F(MyScreenTest, SavesItsSettings) {
//       Device().Answer(_T("GetMyCnfg"), reply);              // what the device says
//       RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
//           panel.Click(&main, 1009);                          // the Config page
//           auto* screen = panel.WaitForWindow<CMyScreenDlg>();
//           panel.Type(screen, 1234, _T("42"));
//           panel.Click(screen, IDOK);
//           EXPECT_TRUE(Device().WaitForRequests(_T("UpdateMyCnfg")));
//       });
//       EXPECT_EQ(Device().RequestsOf(_T("UpdateMyCnfg"))[0].m_strArg1, _T("42"));
//   }
//
// The test program includes platform/ui/testing/gui_program.h in one file.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "operator_panel/shell/main_window.h"
#include "operator_panel/test_support/fake_device_host.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/testing/windows.h"

class CComboBox;

namespace panel_testing {

class PanelDriver {
public:
    // Runs the work on the GUI thread and waits for it.
    // Never inside a window's paint (the GUI thread waiting in it for another
    // thread's window), where a tap cannot come and a picture is none.
    void OnGui(const std::function<void()>& work) const;
    // As OnGui, and only while the GUI thread takes input, as a touch comes:
    // what an operator's action opens (a dialog's modal loop) run inside a
    // loop that holds messages (a request to the device) would hold the
    // panel's messages, the life line's status among them, for as long as
    // it stays open.
    void AsInput(const std::function<void()>& work) const;
    // Waits for the condition, asked on the GUI thread; `ms` of host time,
    // however fast the test runs the platform clock.
    bool WaitUntil(const std::function<bool()>& condition, DWORD ms = 30000) const;
    // Waits for a visible window of class T; null after `ms`.
    template <class T> T* WaitForWindow(DWORD ms = 30000) const {
        T* found = nullptr;
        WaitUntil(
            [&] {
                found = ui_testing::FindWindowOf<T>();
                return found != nullptr && found->IsWindowVisible();
            },
            ms);
        return found != nullptr && Exists(found) ? found : nullptr;
    }
    // Whether the window still exists.
    bool Exists(CWnd* window) const;
    // Sets the text of a control of the window.
    void Type(CWnd* window, UINT controlId, const CString& text) const;
    // A click of a control (button or picture), posted to its window.
    void Click(CWnd* window, UINT controlId) const;
    // A list entry chosen as the operator chooses it: `select` selects it
    // (giving its index, negative when it is missing), then the window hears
    // of the choice (CBN_SELENDOK, then CBN_SELCHANGE).
    void ChooseWith(CWnd& window, UINT listId, const std::function<int(CComboBox&)>& select) const;
    // The entry of exactly this text.
    void Choose(CWnd& window, UINT listId, const CString& entry) const;
    // The entries of a list, in their order.
    std::vector<CString> ListItems(CWnd& window, UINT listId) const;
    // Logs in through the login dialog (user 1000, password 1001, type 1002;
    // 1 local, 2 global user) and presses its OK; false without a login.
    bool LogIn(const CString& user, const CString& password, int userType = 1) const;
    COperatorPanelDlg* WaitForMainWindow(DWORD ms = 30000) const {
        return WaitForWindow<COperatorPanelDlg>(ms);
    }
    // Cancels the panel's open dialogs and closes its main window until the
    // start-up routine has returned; false when it did not within `ms`.
    bool EndPanel(DWORD ms = 30000) const;
    bool Ended() const { return *m_ended; }

private:
    friend class PanelFixture;
    std::shared_ptr<std::atomic<bool>> m_ended = std::make_shared<std::atomic<bool>>(false);
};

class PanelFixture : public ui_testing::GuiTest {
protected:
    static constexpr const TCHAR* kUser = _T("admin");
    static constexpr const TCHAR* kPassword = _T("Panel-Test-1");
    static constexpr DWORD kAllRights = 0xFFFFFFFF;
    // The service codes stored (as hashes) in every test's registry.
    static constexpr const TCHAR* kAdminCode = _T("Access-Test-7");
    static constexpr const TCHAR* kServicePassword = _T("Service-Test-7");

    void SetUp() override;
    void TearDown() override;

    FakeDeviceHost& Device() { return *m_device; }
    const std::filesystem::path& Root() const { return m_root->Path(); }
    // "h:Device -S -PC<port> -PL<port>": the device's own link to the fake.
    std::vector<std::string> LocalArguments() const;
    // Runs the panel with the arguments while `script` drives it; returns
    // when the program's start-up routine and exit have returned.
    void RunPanel(const std::vector<std::string>& arguments, const std::function<void(PanelDriver&)>& script);
    // The panel on the fake device, logged in as kUser, with its main window
    // shown; the script then drives it.
    void RunLoggedIn(const std::function<void(PanelDriver&, COperatorPanelDlg&)>& script);
    // Waits for the screens to have taken in the life-line packets up to now
    // (the monitor's pages before them may run requests of their own).
    void Settle(PanelDriver& panel);
    // The texts of the message boxes so far, oldest first.
    static std::vector<CString> BoxTexts();
    // Whether the last run's start-up routine reached the main window.
    bool RanMainWindow() const { return m_ranMainWindow; }

    // A screen's dialog run on its own: the panel's link connected straight
    // to the fake (busy windows shown at once), and let go again.
    void ConnectLink();
    static void DisconnectLink();

    // Another flash-store root from now on (a DeviceRun's below Root()), so
    // that the panel shares the device's registry and clock.
    void UseRoot(const std::string& root);

private:
    std::unique_ptr<platform::testing::ScopedTempRoot> m_root;
    std::unique_ptr<FakeDeviceHost> m_device;
    bool m_ranMainWindow = false;
};

// Puts the panel's process-wide state back to that of a new process.
void ResetPanelState();

// Whether the command is one the monitor's pages fetch when a status packet
// comes: on a loaded host the first packet comes late, and these fall among
// the requests of whatever a test does meanwhile.
bool IsMonitorFetch(const CString& command);

} // namespace panel_testing
