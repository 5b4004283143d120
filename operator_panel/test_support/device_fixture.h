#pragma once

// The panel in process against DeviceHost and the simulated instrument as
// processes, on the device's flash store at a high time scale. The panel
// shares the device's store (registry, clock); its own clock keeps the real
// pace: at the device's, the link's 5,000 ms for making its connections
// would be too short under a sanitizer.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "operator_panel/test_support/panel_fixture.h"
#include "platform/ui/testing/windows.h"
#include "sim/pc_client/device_run.h"

namespace panel_testing {

class DeviceFixture : public PanelFixture {
protected:
    static constexpr double kTimeScale = 20;
    static constexpr int kReadySeconds = 180;

    // Prepares the store with the administrator's password and starts
    // DeviceHost (a fatal failure when it cannot); `beforeHost` runs on the
    // prepared store (the panel's root by then) before DeviceHost starts.
    void StartDevice(const char* password, double timeScale = kTimeScale,
                     const std::function<void()>& beforeHost = {});
    void TearDown() override;
    // Whether the device's core serves, as scripts/run waits for it.
    bool WaitUntilReady() const;
    // The panel's arguments for the device's panel ports.
    std::vector<std::string> DeviceArguments() const;
    // Whether the panel's status has come from the device since the login: until the first
    // packet the panel's activity mask is empty, which would pass for a device at rest.
    static bool StatusSinceLogin();
    // Waits until the device allows the activity (its power-up or another activity ended).
    static bool ActivityFree(PanelDriver& panel, int activity);
    // Runs `attempt` (true when it went through) once the activity is free, again while the device
    // refuses it for its power-up: the device may mark the power-up only after the panel first found
    // the activity free. Whether it went through.
    static bool AfterPowerUp(PanelDriver& panel, int activity, const std::function<bool()>& attempt);
    // A PC's steps (sim/pc_client's program) after its login as the
    // administrator, at the device's time scale; what it printed. A step
    // answered with a result other than 0 fails the test.
    std::string Pc(const std::string& name, const std::string& steps);
    // The last message box shown, for a failure's text.
    static CString LastBox();
    // A window that the device may refuse for its power-up, opened by `open` once the activity is
    // free (again after such a refusal); else null.
    template <class Window>
    static Window* OpenAfterPowerUp(PanelDriver& panel, int activity, const std::function<void()>& open,
                                    DWORD ms) {
        Window* window = nullptr;
        AfterPowerUp(panel, activity, [&] {
            open();
            // A refusal shows a box and no window: no waiting for the window then.
            panel.WaitUntil(
                [] { return ui_testing::FindWindowOf<Window>() != nullptr || !BoxTexts().empty(); }, ms);
            window = panel.WaitForWindow<Window>(2000);
            return window != nullptr;
        });
        return window;
    }

    std::unique_ptr<pc_client::DeviceRun> m_run;
    // The simulated instrument's scenario file for StartDevice (empty: its shipped one).
    std::string m_scenario;
    // Whether the device's programs share one clock (pc_client::DeviceRun::ShareClock), as a
    // whole run's do.
    bool m_wholeRun = false;

private:
    // StartDevice's, for Pc.
    std::string m_password;
    double m_timeScale = kTimeScale;
};

} // namespace panel_testing
