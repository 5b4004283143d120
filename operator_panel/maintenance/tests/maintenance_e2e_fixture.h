#pragma once

// The maintenance screens against DeviceHost and the simulated instrument as
// processes, at a high time scale, from the shipped layout: the device
// started with a service password, the panel logged in as its
// administrator, and the waits these runs share.
#include <cstdlib>
#include <functional>
#include <type_traits>
#include <vector>

#include "operator_panel/config_system/password_prompt.h"
#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/maintenance/tests/maint_test_support.h"
#include "operator_panel/test_support/device_fixture.h"
#include "platform/ui/message_box.h"
#include "shared_types/status/activity_controller.h"

namespace maint_testing {

class MaintenanceDeviceFixture : public panel_testing::DeviceFixture {
protected:
    static constexpr const char* kDevicePassword = "Maint-E2e-1";
    static constexpr const char* kServiceCode = "Service-E2e-66";
    // How long a screen may take on a loaded host.
    static constexpr DWORD kScreenMs = 120000;

    void SetUp() override {
        DeviceFixture::SetUp();
        setenv("QXCTOC_SERVICE_PASSWORD", kServiceCode, 1);
        StartDevice(kDevicePassword);
        unsetenv("QXCTOC_SERVICE_PASSWORD");
        ASSERT_TRUE(WaitUntilReady());
    }
    // The panel logged in as the device's administrator, its main window shown.
    void Run(const std::function<void(panel_testing::PanelDriver&, COperatorPanelDlg&)>& script) {
        RunPanel(DeviceArguments(), [&](panel_testing::PanelDriver& panel) {
            ASSERT_TRUE(panel.LogIn(_T("admin"), CString(kDevicePassword)));
            COperatorPanelDlg* main = panel.WaitForMainWindow(kReadySeconds * 1000);
            ASSERT_NE(main, nullptr);
            script(panel, *main);
        });
    }
    static void Password(panel_testing::PanelDriver& panel) {
        auto* prompt = panel.WaitForWindow<CPasswordAuthenticationDlg>();
        ASSERT_NE(prompt, nullptr);
        panel.Type(prompt, CPasswordAuthenticationDlg::kPassword, CString(kServiceCode));
        panel.Click(prompt, IDOK);
    }
    // Whether the life line shows the device at the activity.
    static bool Executing(int activity) {
        return CActivityController::GetInstance()->IsExecutingActivity(
                   static_cast<CActivityController::ACTIVITY_MASK>(activity)) != 0;
    }
    // A screen that checks an activity as it opens, opened after the power-up; else null.
    template <class Screen>
    static Screen* OpenWhenFree(panel_testing::PanelDriver& panel, COperatorPanelDlg& main, UINT caption,
                                int activity) {
        return OpenAfterPowerUp<Screen>(
            panel, activity, [&] { OpenScreen<Screen>(panel, main, caption, 0); }, kScreenMs);
    }
    static bool Closed(panel_testing::PanelDriver& panel, auto* window) {
        using Window = std::remove_pointer_t<decltype(window)>;
        return panel.WaitUntil([] { return ui_testing::FindWindowOf<Window>() == nullptr; }, 120000);
    }
    static bool Enabled(panel_testing::PanelDriver& panel, CWnd* window, UINT id) {
        bool enabled = false;
        panel.OnGui([&] { enabled = window->GetDlgItem(static_cast<int>(id))->IsWindowEnabled() != FALSE; });
        return enabled;
    }
    // Waits until a control of a window is enabled again (its work has ended).
    static bool EnabledAgain(panel_testing::PanelDriver& panel, CWnd* window, UINT id) {
        return panel.WaitUntil([&] { return Enabled(panel, window, id); }, 120000);
    }
};

} // namespace maint_testing
