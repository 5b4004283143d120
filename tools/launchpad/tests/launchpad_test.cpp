// Launchpad as the device runs it at power-up: a real process on a temporary
// flash store, starting the recording stand-ins.
#include "platform/os/registry.h"
#include "platform/os/win_error.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing/gui_program.h"
#include "platform/ui/testing/gui_test.h"
#include "tools/common/install_journal.h"
#include "tools/launchpad/launchpad.h"
#include "tools/testing/tool_root.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <thread>

namespace {

using tools_testing::ToolRoot;

// Run traces this before anything else, so each expected output begins with it.
constexpr const char* kStart = "QX_LAUNCH: last mod 2011-12-01B\r\n";
constexpr const char* kChecking = "QX_LAUNCH: checking tokens.\r\n";
constexpr const char* kFound = "QX_LAUNCH: found at least one valid EXE, launching it.\r\n";
constexpr const char* kDeviceHost = "\\Nand_Flash\\QXCTOC\\DeviceHost.EXE";
constexpr const char* kQ390 = "\\Nand_Flash\\QXCQ390\\QXCQ390Device.EXE";
// The executables behind the program paths.
constexpr const char* kDeviceHostFile = "\\Nand_Flash\\QXCTOC\\DeviceHost";
constexpr const char* kQ390File = "\\Nand_Flash\\QXCQ390\\QXCQ390Device";
// What the last update installed.
constexpr const char* kVersionFile = "\\Nand_Flash\\QXCTOC\\UpdateVersion.txt";

// The name is the candidate's own: a bare name for a program looked up on the stores, a full path
// for one in the flash store. These lines end in \n\r, unlike the QX_LAUNCH ones, and the
// comparison is exact.
std::string Processing(const std::string& name) {
    return "QX_Launch: Processing QX_Launch request \"" + name + "\"\n\r";
}
// No case here passes a command line, so only the closing "] )" follows the path inside the
// quotes. The path is the one really started: for a removable program the staged copy, not the one
// on the stick.
std::string Creating(const std::string& path) {
    return "QX_Launch: Creating Process \"" + path + "] )\"\n\r";
}
// The path is the copy on the removable store, because Launch switches to the staged path only
// after the check has succeeded.
std::string NotChecked(const std::string& path, const std::string& reason) {
    return "QX_Launch: Not checked \"" + path + "\": " + reason + "\n\r";
}

// Creates the key even when the callback sets nothing, which gives the case of a key without a
// value. A failed assertion here leaves only this helper; the calling test is marked as failed but
// runs on.
void SetTouch(const std::function<void(platform::RegistryKey&)>& set) {
    platform::RegistryKey key;
    ASSERT_EQ(platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine,
                                            "HARDWARE\\DEVICEMAP\\TOUCH", key),
              platform::ERROR_SUCCESS);
    set(key);
}

// LocateProgram decides by creation time, and equal times compare as 0, which picks the stick's
// copy. Without this pause a root copy made second could therefore lose.
void Later() {
    // Creation times a file system tells apart.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// One power-up: the files and registry values laid out beforehand, the complete trace in order,
// and the single program that must have been started.
struct PowerUpCase {
    const char* name;
    std::function<void(ToolRoot&)> setUp;
    std::vector<std::string> traces;
    const char* started; // the stand-in's path under the root, or null
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in its messages
// instead of the bytes of the struct.
void PrintTo(const PowerUpCase& powerUp, std::ostream* out) {
    *out << powerUp.name;
}

class LaunchpadTest : public testing::TestWithParam<PowerUpCase> {};

TEST_P(LaunchpadTest, StartsWhatThePrecedenceAndTheChecksChoose) {
    ToolRoot root;
    // The key goes in before the case's own set-up, so that a case can take it away again.
    root.InstallKey();
    GetParam().setUp(root);
    std::string expected;
    for (const std::string& line : GetParam().traces) {
        expected += line;
    }
    // The whole output is compared, so an extra candidate tried, or one tried in another order,
    // fails the case as well.
    EXPECT_EQ(root.RunLaunchpad(), expected);
    if (GetParam().started == nullptr) {
        EXPECT_TRUE(root.Launches().empty());
        return;
    }
    ASSERT_TRUE(root.WaitForLaunches(1));
    // Comparing the full list also shows that no second program was started.
    EXPECT_EQ(root.Launches(), std::vector<std::string>{GetParam().started});
}

// The traces follow the path through Run: kStart, then a token's line or kChecking, then kFound if
// the scan found a program. After that comes one Processing line for each candidate tried,
// followed by its outcome; the first that starts ends the list.
const PowerUpCase kCases[] = {
    {"CalibrationPendingStartsNothing",
     [](ToolRoot& root) {
         root.InstallStub(kDeviceHostFile);
         // Run returns before the scan, so not even kChecking is traced although DeviceHost is
         // installed.
         SetTouch([](platform::RegistryKey& key) { key.SetDword("ForceCalibration", 1); });
     },
     {kStart},
     nullptr},
    {"ValueMissingUnderTheTouchKeyIsNotPending",
     [](ToolRoot& root) {
         root.InstallStub(kDeviceHostFile);
         // The key opens but the query for the value fails, which counts as no calibration.
         SetTouch([](platform::RegistryKey&) {});
     },
     {kStart, kChecking, kFound, Processing(kDeviceHost), Creating(kDeviceHost)},
     "NAND_Flash/QXCTOC/DeviceHost"},
    {"ValueOfAnotherTypeIsNotPending",
     [](ToolRoot& root) {
         root.InstallStub(kDeviceHostFile);
         // The text "1" is not a DWORD, so the query does not succeed and the launch goes on.
         SetTouch([](platform::RegistryKey& key) { key.SetString("ForceCalibration", "1"); });
     },
     {kStart, kChecking, kFound, Processing(kDeviceHost), Creating(kDeviceHost)},
     "NAND_Flash/QXCTOC/DeviceHost"},
    {"CalibrationTokenWinsOverTheSkipToken",
     [](ToolRoot& root) {
         root.InstallStub(kDeviceHostFile);
         root.InstallStub("\\Hard Disk\\TouchCalibrate.EXE");
         // ScanTokens looks for TouchCalibrate.EXE on both removable stores before it looks for a
         // skip token, so this file is never reached.
         root.WriteFile("\\Hard Disk\\SKIP_LAUNCH.TXT", "");
         // Signing comes after the files are in place, since the manifest covers the store as it
         // is at that moment; a file added or changed later is refused, as two cases below show.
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
         // The flash store is searched for this token too, after the two removable ones. The scan
         // ends there, before the program table, so the signed update is not considered.
         root.WriteFile("\\Nand_Flash\\SKIP_LAUNCH.TXT", "");
     },
     {kStart, "QX_LAUNCH: found SKIP_LAUNCH token, exiting.\r\n"},
     nullptr},
    {"SiblingDeviceProgramWinsOverDeviceHost",
     [](ToolRoot& root) {
         root.InstallStub(kDeviceHostFile);
         // The scan puts each find at the front: DeviceHost is found first, then this one, which
         // gives the order QXCQ390Device, DeviceHost. The first one starts, so DeviceHost gets no
         // Processing line.
         root.InstallStub(kQ390File);
     },
     {kStart, kChecking, kFound, Processing(kQ390), Creating(kQ390)},
     "NAND_Flash/QXCQ390/QXCQ390Device"},
    {"InstallWinsOverUpdate",
     [](ToolRoot& root) {
         root.InstallStub(kDeviceHostFile);
         root.InstallStub("\\Hard Disk\\UPDATE_Q750.EXE");
         // INSTALL_Q750.EXE stands after UPDATE_Q750.EXE in the table and so ends up ahead of it;
         // the candidates are INSTALL, UPDATE, DeviceHost.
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
         // RemovableCopy tries "\Hard Disk\" first, whichever copy was made earlier. With no copy
         // in the root folder, creation times play no part.
         root.InstallStub("\\Hard Disk\\UPDATE_Q750.EXE");
         root.Sign("Hard Disk");
     },
     {kStart, kChecking, kFound, Processing("UPDATE_Q750.EXE"), Creating("\\Staging\\UPDATE_Q750.EXE")},
     "Staging/UPDATE_Q750.EXE"},
    {"StickCopyWinsOverAnOlderRootCopy",
     [](ToolRoot& root) {
         root.InstallStub("\\UPDATE_Q750.EXE");
         Later();
         // The root copy is older, so CompareCopies gives -1 and the stick's path is returned,
         // which then goes through the manifest check and staging.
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
         // CompareCopies now gives 1 and the bare name is returned. It is not on a removable
         // store, so it is started in place, without manifest or staging. The stick's copy is
         // still needed: the scan looks for bare names on the removable stores only.
         root.InstallStub("\\UPDATE_Q750.EXE");
     },
     {kStart, kChecking, kFound, Processing("UPDATE_Q750.EXE"), Creating("UPDATE_Q750.EXE")},
     "UPDATE_Q750.EXE"},
    {"NothingInstalledNoTokenStartsNothing", [](ToolRoot&) {}, {kStart, kChecking}, nullptr},
    {"UnsignedInstallFallsBackToDeviceHost",
     [](ToolRoot& root) {
         root.InstallStub(kDeviceHostFile);
         // With no manifest on the stick the check fails at its first step. Launch returns false
         // and the loop moves on to DeviceHost.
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
         // The manifest is there and lists the program, but its signature is refused before any
         // entry is looked up.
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
         // Flipping the lowest bit of the middle byte passes the signature and the lookup by name;
         // only the comparison during the copy can notice it.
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
         // Added after signing, so the signature still holds but the manifest has no entry for
         // this name. The listed UPDATE program is next in order and runs, and DeviceHost is not
         // tried.
         root.InstallStub("\\Hard Disk\\INSTALL_Q750.EXE");
     },
     {kStart, kChecking, kFound, Processing("INSTALL_Q750.EXE"),
      NotChecked("\\Hard Disk\\INSTALL_Q750.EXE", "not listed in the store's manifest"),
      Processing("UPDATE_Q750.EXE"), Creating("\\Staging\\UPDATE_Q750.EXE")},
     "Staging/UPDATE_Q750.EXE"},
    {"OlderInstallFallsBackToDeviceHost",
     [](ToolRoot& root) {
         root.InstallStub(kDeviceHostFile);
         root.WriteFile(kVersionFile, "2.0\n");
         root.InstallStub("\\Hard Disk\\INSTALL_Q750.EXE");
         // The second value, false, does not allow a downgrade. The version is judged before the
         // program's entry is looked up, so 1.9 against 2.0 ends the check there.
         root.Sign("Hard Disk", {"1.9", false});
     },
     {kStart, kChecking, kFound, Processing("INSTALL_Q750.EXE"),
      NotChecked("\\Hard Disk\\INSTALL_Q750.EXE", "the update's version 1.9 is older than the installed 2.0"),
      Processing(kDeviceHost), Creating(kDeviceHost)},
     "NAND_Flash/QXCTOC/DeviceHost"},
    {"UnversionedInstallFallsBackToDeviceHost",
     [](ToolRoot& root) {
         root.InstallStub(kDeviceHostFile);
         root.WriteFile(kVersionFile, "2.0\n");
         root.InstallStub("\\Hard Disk\\INSTALL_Q750.EXE");
         // Signed without a version. The same kind of stick runs in the cases above, where no
         // version file is installed; here 2.0 is, and it is refused.
         root.Sign("Hard Disk");
     },
     {kStart, kChecking, kFound, Processing("INSTALL_Q750.EXE"),
      NotChecked("\\Hard Disk\\INSTALL_Q750.EXE", "the update carries no version; 2.0 is installed"),
      Processing(kDeviceHost), Creating(kDeviceHost)},
     "NAND_Flash/QXCTOC/DeviceHost"},
    {"OlderInstallAllowedToDowngradeRuns",
     [](ToolRoot& root) {
         root.InstallStub(kDeviceHostFile);
         root.WriteFile(kVersionFile, "2.0\n");
         root.InstallStub("\\Hard Disk\\INSTALL_Q750.EXE");
         // The same versions as in the older install's case, but the signed release now allows the
         // downgrade.
         root.Sign("Hard Disk", {"1.9", true});
     },
     {kStart, kChecking, kFound, Processing("INSTALL_Q750.EXE"), Creating("\\Staging\\INSTALL_Q750.EXE")},
     "Staging/INSTALL_Q750.EXE"},
    // The calibration request installs nothing: an older stick still asks.
    {"UnversionedCalibrationStickRunsOverAVersion",
     [](ToolRoot& root) {
         root.InstallStub(kDeviceHostFile);
         root.WriteFile(kVersionFile, "2.0\n");
         // ScanTokens leaves the candidate's installs flag at false, so StageChecked skips the
         // version check that refuses an unversioned install program. Signature and content are
         // still checked.
         root.InstallStub("\\Hard Disk\\TouchCalibrate.EXE");
         root.Sign("Hard Disk");
     },
     {kStart, "QX_LAUNCH: found TOUCH_CALIBRATE token, running that utility.\r\n",
      Processing("TouchCalibrate.EXE"), Creating("\\Staging\\TouchCalibrate.EXE")},
     "Staging/TouchCalibrate.EXE"},
    {"BatchFileFallsBackToDeviceHost",
     [](ToolRoot& root) {
         root.InstallStub(kDeviceHostFile);
         // Launch turns a batch file down by its extension before staging, so being signed does
         // not help it. The trace shows the stick's path, as nothing was copied.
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
         // Takes away the key that the test body installed, so even a properly signed stick cannot
         // be verified.
         std::filesystem::remove(root.Host("\\Nand_Flash\\QXCTOC\\UpdateKey.pub"));
     },
     {kStart, kChecking, kFound, Processing("INSTALL_Q750.EXE"),
      NotChecked("\\Hard Disk\\INSTALL_Q750.EXE", "no update key is installed"), Processing(kDeviceHost),
      Creating(kDeviceHost)},
     "NAND_Flash/QXCTOC/DeviceHost"},
};

// The case's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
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
    // Only the signature changes: the program on the stick is the one that was started at the
    // first power-up.
    root.SignWithStrangerKey("Hard Disk");
    EXPECT_EQ(root.PowerUp(), std::string(kStart) + kChecking + kFound + Processing("INSTALL_Q750.EXE") +
                                  NotChecked("\\Hard Disk\\INSTALL_Q750.EXE",
                                             "the manifest signature does not match the update key") +
                                  Processing(kDeviceHost) + Creating(kDeviceHost));
    // The launches add up over both power-ups: the staged install program from the first and
    // DeviceHost from this one.
    ASSERT_TRUE(root.WaitForLaunches(2));
}

// A calibration asked for by TouchCalibrate holds every launch until the
// platform has carried it out; the next power-up starts DeviceHost.
TEST(LaunchpadPowerUp, StartsDeviceHostAfterTheCalibrationIsCarriedOut) {
    ToolRoot root;
    root.InstallStub(kDeviceHostFile);
    SetTouch([](platform::RegistryKey& key) { key.SetDword("ForceCalibration", 1); });
    // Launchpad only reads the value and leaves it set, so the request is still pending when
    // PowerUp begins.
    EXPECT_EQ(root.RunLaunchpad(), kStart);
    EXPECT_EQ(root.PowerUp(),
              std::string(kStart) + kChecking + kFound + Processing(kDeviceHost) + Creating(kDeviceHost));
    ASSERT_TRUE(root.WaitForLaunches(1));
}

// A stick pulled and put back while the launch thread looks for an update
// program that is also in the root folder, once during each look: each look
// finds the one copy or the other, a copy gone meanwhile counting as missing.
TEST(LaunchpadLocate, AStickPulledDuringTheLookIsACopyThatIsMissing) {
    ToolRoot root;
    root.InstallStub("\\UPDATE_Q750.EXE");
    Later();
    // The stick's copy is the newer one, so it wins while it is in and the root copy wins while it
    // is out. Each state thus gives its own answer.
    root.InstallStub("\\Hard Disk\\UPDATE_Q750.EXE");
    const std::string in = root.Host("\\Hard Disk\\UPDATE_Q750.EXE").string();
    // Pulling the stick is a rename inside the test's root, so the copy is there whole or not at
    // all.
    const std::string out = (root.Path() / "pulled").string();
    std::atomic<int> looks{0};
    std::atomic<bool> stop{false};
    std::thread stick([&] {
        // Waits for a look that it has not seen, then moves the copy. The first look, with seen at
        // 0, takes it out; if seen is 1 next, the following look brings it back. When several
        // looks went by meanwhile, the rename may name a file that is not there; it fails and
        // changes nothing.
        for (int seen = 0; !stop; seen = looks) {
            // Checks stop here as well, or the thread would wait for a look that never comes and
            // the join would hang.
            while (!stop && looks == seen) {
                std::this_thread::yield();
            }
            std::rename(seen % 2 == 0 ? in.c_str() : out.c_str(), seen % 2 == 0 ? out.c_str() : in.c_str());
        }
    });
    const launchpad::Candidate candidate{"UPDATE_Q750.EXE", true};
    const std::set<std::string> both = {"UPDATE_Q750.EXE", "\\Hard Disk\\UPDATE_Q750.EXE"};
    std::set<std::string> found;
    // Runs at least 2000 looks, so that pulls fall at many different moments, then goes on until
    // both answers have been seen, but for no more than 100000 looks.
    while (looks < 100000 && (looks < 2000 || found != both)) {
        // Counted before the call, which lets the other thread move the copy while LocateProgram
        // is still working.
        ++looks;
        found.insert(launchpad::LocateProgram(candidate, "UPDATE_Q750.EXE"));
    }
    stop = true;
    stick.join();
    // The equality also rules out an empty path: the root copy never moves, so a look that finds
    // nothing would be an error.
    EXPECT_EQ(found, both);
}

// Run is called inside the test process here, so that the message box can be answered and its text
// read back.
class LaunchpadAfterAnUpdateTest : public ui_testing::GuiTest {};

// An update cut short whose old files cannot all be put back: the folder
// holds parts of two installations, so Launchpad says why it starts nothing
// and leaves the journal for the next start.
TEST_F(LaunchpadAfterAnUpdateTest, AHalfRestoredInstallationStartsNothing) {
    ToolRoot root;
    root.InstallStub(kDeviceHostFile);
    root.WriteFile("\\NAND_Flash\\QXCTOC\\Help\\Page.html", "<p>old</p>");
    root.WriteFile("\\new", "new");
    install_journal::Update update;
    std::string error;
    ASSERT_TRUE(update.Begin(error)) << error;
    for (const char* name : {"DeviceHost", "Help\\Page.html"}) {
        // Each replacement keeps the old file in the journal under a number, DeviceHost's as 0.
        // Nothing completes the update, so Run finds it unfinished, as after a loss of power.
        ASSERT_TRUE(update.Replace(name, root.Host("\\new").string(), error)) << error;
    }
    // The device host's old copy is lost (the first one the journal kept).
    std::filesystem::remove(root.Host(std::string(install_journal::kJournalFolder) + "\\old\\0"));
    // Set up before Run, which does not go on until its message box is answered.
    ui_testing::AnswerMessageBoxes(IDOK);
    testing::internal::CaptureStderr();
    EXPECT_EQ(launchpad::Run(), 0);
    // Two files were replaced: the help page goes back, which is the 1 counted here, and
    // DeviceHost cannot.
    const std::string report =
        "an unfinished update could not be rolled back whole (1 files were; DeviceHost "
        "was not)";
    // Nothing follows the report, because Run returns before the calibration check and the scan.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string(kStart) + "QX_LAUNCH: " + report + "; nothing is started.\r\n");
    const auto boxes = platform::ui::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.ToUtf8(), "Update failed.\nThe installed programs are not started: " + report +
                                          ".\nRestart the device to try again.");
    EXPECT_EQ(boxes[0].caption.ToUtf8(), "Software update");
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONSTOP | MB_TOPMOST);
    EXPECT_TRUE(root.Launches().empty());
    // One lost copy does not keep the other file from being put back.
    EXPECT_EQ(root.ReadFile("\\NAND_Flash\\QXCTOC\\Help\\Page.html"), "<p>old</p>");
    EXPECT_TRUE(std::filesystem::exists(root.Host(install_journal::kJournalFolder)));
}

} // namespace
