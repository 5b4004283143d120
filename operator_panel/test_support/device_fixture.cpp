/*
 * Gives a panel test a running device of its own and ways to wait until it can be used.
 * StartDevice comes first, because the other device calls take their ports from the run it
 * creates. Pc and WaitUntilReady reach the device from outside the panel, running the pc_client
 * program through the shell, while ActivityFree and AfterPowerUp judge it by the panel's own
 * global status.
 */
#include "operator_panel/test_support/device_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "operator_panel/shell/session_state.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/file_text.h"
#include "platform/ui/message_box.h"

namespace panel_testing {

void DeviceFixture::StartDevice(const char* password, double timeScale,
                                const std::function<void()>& beforeHost) {
    m_password = password;
    m_timeScale = timeScale;
    m_run = std::make_unique<pc_client::DeviceRun>(platform::testing::BuildBin(),
                                                   (Root() / "device").string(), QXCTOC_INI_FILE);
    std::filesystem::create_directories(Root() / "device");
    m_run->SetTimeScale(timeScale);
    if (m_wholeRun)
        m_run->ShareClock();
    if (!m_scenario.empty())
        m_run->SetScenario(m_scenario);
    ASSERT_TRUE(m_run->Prepare(password));
    UseRoot(m_run->Root());
    if (beforeHost) {
        // Runs once the device's folder is prepared but before the host starts, so a test can
        // still change what the host will find.
        beforeHost();
        // A failed ASSERT inside the hook leaves only the hook, so it has to be looked for here.
        ASSERT_FALSE(testing::Test::HasFatalFailure());
    }
    ASSERT_GT(m_run->StartHost(), 0);
}

std::string DeviceFixture::Pc(const std::string& name, const std::string& steps) {
    const auto folder = Root() / "pc";
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the command reads it.
    std::ofstream(folder / name) << "LOGIN admin " << m_password << "\n" << steps;
    const auto out = folder / (name + ".out");
    const std::string command = "QXCTOC_TIME_SCALE=" + std::to_string(m_timeScale) + " '" +
                                platform::testing::BuildBin() + "/pc_client' --port " +
                                std::to_string(m_run->CommandPort()) + " --life-line-port " +
                                std::to_string(m_run->LifeLinePort()) + " --script '" +
                                (folder / name).string() + "' >'" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ostringstream printed;
    printed << std::ifstream(out).rdbuf();
    EXPECT_EQ(status, 0) << printed.str();
    return printed.str();
}

void DeviceFixture::TearDown() {
    // Copied first, because the run that knows the folder is gone after the reset.
    const std::string root = m_run ? m_run->Root() : std::string();
    m_run.reset();
    // A failure in the panel is often the device's: its programs' last words go with it.
    if (HasFailure() && !root.empty()) {
        for (const char* output : {"device_host.out", "instrument_sim.out"}) {
            const std::string text = platform::testing::FileText(std::filesystem::path(root) / output);
            // Longer output is cut to its end: of 10,000 characters the last 6,000 are printed,
            // from position 4,000.
            constexpr std::size_t kShown = 6000;
            std::cerr << "--- the end of " << output << ":\n"
                      << (text.size() > kShown ? text.substr(text.size() - kShown) : text) << "\n";
        }
    }
    PanelFixture::TearDown();
}

bool DeviceFixture::WaitUntilReady() const {
    const std::string wait = "printf 'WAIT-READY " + std::to_string(kReadySeconds) + "\\n' | '" +
                             platform::testing::BuildBin() + "/pc_client' --port " +
                             std::to_string(m_run->CommandPort()) + " >/dev/null";
    return std::system(wait.c_str()) == 0;
}

std::vector<std::string> DeviceFixture::DeviceArguments() const {
    return {"h:Device", "-S", "-PC" + std::to_string(m_run->PanelCommandPort()),
            "-PL" + std::to_string(m_run->PanelLifeLinePort())};
}

bool DeviceFixture::StatusSinceLogin() {
    return GetGlobalStatus().GetLoggedInUserCount() > 0;
}

bool DeviceFixture::ActivityFree(PanelDriver& panel, int activity) {
    return panel.WaitUntil(
        [activity] {
            CString reason;
            return StatusSinceLogin() && CanPerformActivity(activity, reason) == 0;
        },
        120000);
}

// Tries up to ten times, but repeats only when the last box blames the power-up; another refusal,
// or none shown, returns false at once.
bool DeviceFixture::AfterPowerUp(PanelDriver& panel, int activity, const std::function<bool()>& attempt) {
    for (int round = 0; round < 10; ++round) {
        if (!ActivityFree(panel, activity))
            return false;
        // Makes sure LastBox below sees only what this attempt caused.
        platform::ui::ClearMessageBoxLog();
        if (attempt())
            return true;
        if (LastBox().Find(_T("Power Up.")) == -1)
            return false;
        panel.WaitUntil([] { return false; }, 2000); // a packet or two to mark the power-up
    }
    return false;
}

// Without a box this gives an empty text, in which AfterPowerUp finds no power-up message and so
// stops.
CString DeviceFixture::LastBox() {
    const std::vector<CString> boxes = BoxTexts();
    return boxes.empty() ? CString() : boxes.back();
}

} // namespace panel_testing
