// Launchpad as the device runs it at power-up: a real process on a temporary
// flash store, starting the recording stand-ins.
#include "platform/os/registry.h"
#include "platform/os/win_error.h"
#include "tools/testing/tool_root.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using tools_testing::ToolRoot;

constexpr const char* kStart = "QX_LAUNCH: last mod 2011-12-01B\r\n";
constexpr const char* kChecking = "QX_LAUNCH: checking tokens.\r\n";
constexpr const char* kFound = "QX_LAUNCH: found at least one valid EXE, launching it.\r\n";
constexpr const char* kDeviceHost = "\\Nand_Flash\\QXCTOC\\DeviceHost.EXE";
constexpr const char* kQ390 = "\\Nand_Flash\\QXCQ390\\QXCQ390Device.EXE";
// The executables behind the program paths.
constexpr const char* kDeviceHostFile = "\\Nand_Flash\\QXCTOC\\DeviceHost";
constexpr const char* kQ390File = "\\Nand_Flash\\QXCQ390\\QXCQ390Device";

std::string Processing(const std::string& name) {
    return "QX_Launch: Processing QX_Launch request \"" + name + "\"\n\r";
}
std::string Creating(const std::string& path) {
    return "QX_Launch: Creating Process \"" + path + "] )\"\n\r";
}
std::string NotChecked(const std::string& path, const std::string& reason) {
    return "QX_Launch: Not checked \"" + path + "\": " + reason + "\n\r";
}

void SetTouch(const std::function<void(platform::RegistryKey&)>& set) {
    platform::RegistryKey key;
    ASSERT_EQ(platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine,
                                            "HARDWARE\\DEVICEMAP\\TOUCH", key),
              platform::ERROR_SUCCESS);
    set(key);
}

void Later() {
    // Creation times a file system tells apart.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

struct PowerUpCase {
    const char* name;
    std::function<void(ToolRoot&)> setUp;
    std::vector<std::string> traces;
    const char* started; // the stand-in's path under the root, or null
};

void PrintTo(const PowerUpCase& powerUp, std::ostream* out) {
    *out << powerUp.name;
}

class LaunchpadTest : public testing::TestWithParam<PowerUpCase> {};

TEST_P(LaunchpadTest, StartsWhatThePrecedenceAndTheChecksChoose) {
    ToolRoot root;
    root.InstallKey();
    GetParam().setUp(root);
    std::string expected;
    for (const std::string& line : GetParam().traces) {
        expected += line;
    }
    EXPECT_EQ(root.RunLaunchpad(), expected);
    if (GetParam().started == nullptr) {
        EXPECT_TRUE(root.Launches().empty());
        return;
    }
    ASSERT_TRUE(root.WaitForLaunches(1));
    EXPECT_EQ(root.Launches(), std::vector<std::string>{GetParam().started});
}

const PowerUpCase kCases[] = {
    {"CalibrationPendingStartsNothing",
     [](ToolRoot& root) {
         root.InstallStub(kDeviceHostFile);
         SetTouch([](platform::RegistryKey& key) { key.SetDword("ForceCalibration", 1); });
     },
     {kStart},
     nullptr},
    {"ValueMissingUnderTheTouchKeyIsNotPending",
     [](ToolRoot& root) {
         root.InstallStub(kDeviceHostFile);
         SetTouch([](platform::RegistryKey&) {});
     },
     {kStart, kChecking, kFound, Processing(kDeviceHost), Creating(kDeviceHost)},
     "NAND_Flash/QXCTOC/DeviceHost"},
    {"ValueOfAnotherTypeIsNotPending",
     [](ToolRoot& root) {
         root.InstallStub(kDeviceHostFile);
         SetTouch([](platform::RegistryKey& key) { key.SetString("ForceCalibration", "1"); });
     },
     {kStart, kChecking, kFound, Processing(kDeviceHost), Creating(kDeviceHost)},
     "NAND_Flash/QXCTOC/DeviceHost"},
    {"CalibrationTokenWinsOverTheSkipToken",
     [](ToolRoot& root) {
         root.InstallStub(kDeviceHostFile);
         root.InstallStub("\\Hard Disk\\TouchCalibrate.EXE");
         root.WriteFile("\\Hard Disk\\SKIP_LAUNCH.TXT", "");
         root.Sign("Hard Disk");
     },
     {kStart, "QX_LAUNCH: found TOUCH_CALIBRATE token, running that utility.\r\n",
      Processing("TouchCalibrate.EXE"), Creating("\\Staging\\TouchCalibrate.EXE")},
     "Staging/TouchCalibrate.EXE"},
    {"SkipTokenInTheFlashStoreSuppressesAnUpdate",
     [](ToolRoot& root) {
         root.InstallStub(kDeviceHostFile);
         root.InstallStub("\\Hard Disk\\UPDATE_Q750.EXE");
         root.Sign("Hard Disk");
         root.WriteFile("\\Nand_Flash\\SKIP_LAUNCH.TXT", "");
     },
     {kStart, "QX_LAUNCH: found SKIP_LAUNCH token, exiting.\r\n"},
     nullptr},
    {"SiblingDeviceProgramWinsOverDeviceHost",
     [](ToolRoot& root) {
         root.InstallStub(kDeviceHostFile);
         root.InstallStub(kQ390File);
     },
     {kStart, kChecking, kFound, Processing(kQ390), Creating(kQ390)},
     "NAND_Flash/QXCQ390/QXCQ390Device"},
    {"InstallWinsOverUpdate",
     [](ToolRoot& root) {
         root.InstallStub(kDeviceHostFile);
         root.InstallStub("\\Hard Disk\\UPDATE_Q750.EXE");
         root.InstallStub("\\Hard Disk\\INSTALL_Q750.EXE");
         root.Sign("Hard Disk");
     },
     {kStart, kChecking, kFound, Processing("INSTALL_Q750.EXE"), Creating("\\Staging\\INSTALL_Q750.EXE")},
     "Staging/INSTALL_Q750.EXE"},
    {"StickCopyWinsOverTheCardCopy",
     [](ToolRoot& root) {
         root.InstallStub("\\Storage Card\\UPDATE_Q750.EXE");
         root.WriteFile("\\Storage Card\\MARK", "card");
         root.Sign("Storage Card");
         root.InstallStub("\\Hard Disk\\UPDATE_Q750.EXE");
         root.Sign("Hard Disk");
     },
     {kStart, kChecking, kFound, Processing("UPDATE_Q750.EXE"), Creating("\\Staging\\UPDATE_Q750.EXE")},
     "Staging/UPDATE_Q750.EXE"},
    {"StickCopyWinsOverAnOlderRootCopy",
     [](ToolRoot& root) {
         root.InstallStub("\\UPDATE_Q750.EXE");
         Later();
         root.InstallStub("\\Hard Disk\\UPDATE_Q750.EXE");
         root.Sign("Hard Disk");
     },
     {kStart, kChecking, kFound, Processing("UPDATE_Q750.EXE"), Creating("\\Staging\\UPDATE_Q750.EXE")},
     "Staging/UPDATE_Q750.EXE"},
    {"NewerRootCopyWinsOverTheStickCopy",
     [](ToolRoot& root) {
         root.InstallStub("\\Hard Disk\\UPDATE_Q750.EXE");
         root.Sign("Hard Disk");
         Later();
         root.InstallStub("\\UPDATE_Q750.EXE");
     },
     {kStart, kChecking, kFound, Processing("UPDATE_Q750.EXE"), Creating("UPDATE_Q750.EXE")},
     "UPDATE_Q750.EXE"},
    {"NothingInstalledNoTokenStartsNothing", [](ToolRoot&) {}, {kStart, kChecking}, nullptr},
    {"UnsignedInstallFallsBackToDeviceHost",
     [](ToolRoot& root) {
         root.InstallStub(kDeviceHostFile);
         root.InstallStub("\\Hard Disk\\INSTALL_Q750.EXE");
     },
     {kStart, kChecking, kFound, Processing("INSTALL_Q750.EXE"),
      NotChecked("\\Hard Disk\\INSTALL_Q750.EXE", "the manifest cannot be read"), Processing(kDeviceHost),
      Creating(kDeviceHost)},
     "NAND_Flash/QXCTOC/DeviceHost"},
    {"StickSignedWithAnotherKeyFallsBackToDeviceHost",
     [](ToolRoot& root) {
         root.InstallStub(kDeviceHostFile);
         root.InstallStub("\\Hard Disk\\INSTALL_Q750.EXE");
         root.SignWithStrangerKey("Hard Disk");
     },
     {kStart, kChecking, kFound, Processing("INSTALL_Q750.EXE"),
      NotChecked("\\Hard Disk\\INSTALL_Q750.EXE", "the manifest signature does not match the update key"),
      Processing(kDeviceHost), Creating(kDeviceHost)},
     "NAND_Flash/QXCTOC/DeviceHost"},
    {"TamperedInstallFallsBackToDeviceHost",
     [](ToolRoot& root) {
         root.InstallStub(kDeviceHostFile);
         root.InstallStub("\\Hard Disk\\INSTALL_Q750.EXE");
         root.Sign("Hard Disk");
         // One byte changed after signing: same size, other content.
         std::string program = root.ReadFile("\\Hard Disk\\INSTALL_Q750.EXE");
         program[program.size() / 2] ^= 0x01;
         root.WriteFile("\\Hard Disk\\INSTALL_Q750.EXE", program, 0755);
     },
     {kStart, kChecking, kFound, Processing("INSTALL_Q750.EXE"),
      NotChecked("\\Hard Disk\\INSTALL_Q750.EXE", "INSTALL_Q750.EXE does not match the manifest"),
      Processing(kDeviceHost), Creating(kDeviceHost)},
     "NAND_Flash/QXCTOC/DeviceHost"},
    {"UnlistedInstallFallsBackToTheListedUpdate",
     [](ToolRoot& root) {
         root.InstallStub(kDeviceHostFile);
         root.InstallStub("\\Hard Disk\\UPDATE_Q750.EXE");
         root.Sign("Hard Disk");
         root.InstallStub("\\Hard Disk\\INSTALL_Q750.EXE");
     },
     {kStart, kChecking, kFound, Processing("INSTALL_Q750.EXE"),
      NotChecked("\\Hard Disk\\INSTALL_Q750.EXE", "not listed in the store's manifest"),
      Processing("UPDATE_Q750.EXE"), Creating("\\Staging\\UPDATE_Q750.EXE")},
     "Staging/UPDATE_Q750.EXE"},
    {"BatchFileFallsBackToDeviceHost",
     [](ToolRoot& root) {
         root.InstallStub(kDeviceHostFile);
         root.WriteFile("\\Hard Disk\\INSTALL_Q750.BAT", "INSTALL_Q750.EXE\r\n");
         root.Sign("Hard Disk");
     },
     {kStart, kChecking, kFound, Processing("INSTALL_Q750.BAT"),
      "QX_Launch: Can't run batch file \"\\Hard Disk\\INSTALL_Q750.BAT\"\n\r", Processing(kDeviceHost),
      Creating(kDeviceHost)},
     "NAND_Flash/QXCTOC/DeviceHost"},
    {"NoInstalledKeyFallsBackToDeviceHost",
     [](ToolRoot& root) {
         root.InstallStub(kDeviceHostFile);
         root.InstallStub("\\Hard Disk\\INSTALL_Q750.EXE");
         root.Sign("Hard Disk");
         std::filesystem::remove(root.Host("\\Nand_Flash\\QXCTOC\\UpdateKey.pub"));
     },
     {kStart, kChecking, kFound, Processing("INSTALL_Q750.EXE"),
      NotChecked("\\Hard Disk\\INSTALL_Q750.EXE", "no update key is installed"), Processing(kDeviceHost),
      Creating(kDeviceHost)},
     "NAND_Flash/QXCTOC/DeviceHost"},
};

INSTANTIATE_TEST_SUITE_P(PowerUp, LaunchpadTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PowerUpCase>& info) { return info.param.name; });

// A fresh layout with the shipped defaults and the image's update key: a
// stick signed with that key runs, one signed otherwise falls back.
TEST(LaunchpadPowerUp, AFreshLayoutRunsOnlyAStickSignedWithItsKey) {
    ToolRoot root;
    ASSERT_EQ(root.LayOutWithKey(), 0);
    root.InstallStub(kDeviceHostFile);
    root.InstallStub("\\Hard Disk\\INSTALL_Q750.EXE");
    root.Sign("Hard Disk");
    EXPECT_EQ(root.PowerUp(), std::string(kStart) + kChecking + kFound + Processing("INSTALL_Q750.EXE") +
                                  Creating("\\Staging\\INSTALL_Q750.EXE"));
    ASSERT_TRUE(root.WaitForLaunches(1));
    EXPECT_EQ(root.Launches(), std::vector<std::string>{"Staging/INSTALL_Q750.EXE"});
    root.SignWithStrangerKey("Hard Disk");
    EXPECT_EQ(root.PowerUp(), std::string(kStart) + kChecking + kFound + Processing("INSTALL_Q750.EXE") +
                                  NotChecked("\\Hard Disk\\INSTALL_Q750.EXE",
                                             "the manifest signature does not match the update key") +
                                  Processing(kDeviceHost) + Creating(kDeviceHost));
    ASSERT_TRUE(root.WaitForLaunches(2));
}

// A calibration asked for by TouchCalibrate holds every launch until the
// platform has carried it out; the next power-up starts DeviceHost.
TEST(LaunchpadPowerUp, StartsDeviceHostAfterTheCalibrationIsCarriedOut) {
    ToolRoot root;
    root.InstallStub(kDeviceHostFile);
    SetTouch([](platform::RegistryKey& key) { key.SetDword("ForceCalibration", 1); });
    EXPECT_EQ(root.RunLaunchpad(), kStart);
    EXPECT_EQ(root.PowerUp(),
              std::string(kStart) + kChecking + kFound + Processing(kDeviceHost) + Creating(kDeviceHost));
    ASSERT_TRUE(root.WaitForLaunches(1));
}

} // namespace
