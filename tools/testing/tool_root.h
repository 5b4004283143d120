#pragma once

// A device for the boot tools' tests: a temporary flash-store root with the
// recording stand-in programs, stores to sign with a key of the test's own,
// and the power-up steps (the RAM area emptied, a stand-in calibration,
// Launchpad run as at power-up).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/tests/scoped_temp_root.h"

namespace tools_testing {

// The time scale the tools run at in tests: their waits of seconds take
// tens of milliseconds.
inline constexpr const char* kTimeScale = "100";

class ToolRoot {
public:
    ToolRoot();

    const std::filesystem::path& Path() const { return m_root.Path(); }
    // The host path of a device path.
    std::filesystem::path Host(std::string_view devicePath) const;

    void WriteFile(std::string_view devicePath, std::string_view content, unsigned mode = 0644) const;
    std::string ReadFile(std::string_view devicePath) const;
    // The recording stand-in at a device path.
    void InstallStub(std::string_view devicePath) const;

    // Makes the test's key pair and installs its public half.
    void InstallKey();
    // Makes the test's key pair and lays out a fresh flash store with
    // flash_layout, which installs the public half; its exit code.
    int LayOutWithKey();
    // Signs the removable store ("Hard Disk") with the test's key.
    void Sign(std::string_view volume) const;
    // Signs with another key than the installed one.
    void SignWithStrangerKey(std::string_view volume) const;

    // The lines the stand-ins recorded, oldest first.
    std::vector<std::string> Launches() const;
    // Waits until at least `count` launches are recorded.
    bool WaitForLaunches(std::size_t count) const;

    // Power-up: the RAM area's files and staging emptied, a pending
    // calibration carried out and cleared, then Launchpad run; its traces.
    std::string PowerUp() const;
    void EmptyRamArea() const;
    void StandInCalibration() const;
    std::string RunLaunchpad() const;

    // Runs a tool program of the build with the root and the test time scale;
    // `extraEnvironment` holds "NAME=value" words. Its exit code.
    int RunProgram(std::string_view program, std::string_view arguments, std::string_view extraEnvironment,
                   const std::filesystem::path& errors) const;

private:
    platform::testing::ScopedTempRoot m_root;
    std::string m_secretKey;
};

} // namespace tools_testing
