#pragma once

// A device for the boot tools' tests: a temporary flash-store root with the
// recording stand-in programs, stores to sign with a key of the test's own,
// and the power-up steps (the RAM area emptied, a stand-in calibration,
// Launchpad run as at power-up).
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/tests/scoped_temp_root.h"
#include "tools/common/update_manifest.h"

namespace tools_testing {

// The time scale the tools run at in tests: their waits of seconds take
// tens of milliseconds.
inline constexpr const char* kTimeScale = "100";

// The application folder's files: "/"-separated path below it and content.
using Snapshot = std::map<std::string, std::string>;

// What differs between two snapshots, one path a line; empty when equal.
std::string Differences(const Snapshot& actual, const Snapshot& expected);

// Runs `body` in a child process that the permission bits of files and
// folders bind also when the tests run as root; the body's result as the
// child's exit code (0 to 255), or -1 when the child could not run.
int RunBoundByPermissions(const std::function<int()>& body);

class ToolRoot {
public:
    // `inMemory`: the root in memory, for tests of many small flushed writes.
    explicit ToolRoot(bool inMemory = false);

    const std::filesystem::path& Path() const { return m_root.Path(); }
    // The host path of a device path.
    std::filesystem::path Host(std::string_view devicePath) const;

    void WriteFile(std::string_view devicePath, std::string_view content, unsigned mode = 0644) const;
    std::string ReadFile(std::string_view devicePath) const;
    // The recording stand-in at a device path.
    void InstallStub(std::string_view devicePath) const;
    // The files of the application folder ("\NAND_Flash\QXCTOC").
    Snapshot Application() const;

    // Makes the test's key pair and installs its public half.
    void InstallKey();
    // Makes the test's key pair and lays out a fresh flash store with
    // flash_layout, which installs the public half; its exit code.
    int LayOutWithKey();
    // Signs the removable store ("Hard Disk") with the test's key, with the
    // update's version and leave when given.
    void Sign(std::string_view volume, const update_check::UpdateRelease& release = {}) const;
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
