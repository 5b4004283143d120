// FirstBoot's update on a temporary flash store with a fake stick: the
// checks that refuse an update, the install all or nothing, the ending of
// the device's programs.
#include "platform/os/hosting_settings.h"
#include "platform/os/process.h"
#include "platform/os/registry.h"
#include "tools/first_boot/tests/first_boot_test_support.h"
#include "tools/first_boot/update_install.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using first_boot_testing::Snapshot;
using first_boot_testing::UpdateDevice;

// One way to spoil a signed stick or the device, and the exact reason the refusal must give.
struct RefusalCase {
    const char* name;
    std::function<void(UpdateDevice&)> spoil; // after the stick was signed
    const char* reason;
};

void PrintTo(const RefusalCase& refusal, std::ostream* out) {
    *out << refusal.name;
}

class FirstBootRefusalTest : public testing::TestWithParam<RefusalCase> {};

// Every row starts from an update that would install, so the refusal comes from the one thing
// spoiled.
TEST_P(FirstBootRefusalTest, RefusesTheWholeUpdateAndChangesNothing) {
    UpdateDevice device;
    device.MakeSignedUpdate();
    GetParam().spoil(device);
    // Taken after the spoiling, because NoKeyInstalled changes the application folder itself.
    const Snapshot before = device.Application();
    std::string reason;
    EXPECT_FALSE(first_boot::ApplyUpdate(reason));
    // The text shows which check refused; the false result alone would also pass if a different
    // check had stopped the update.
    EXPECT_EQ(reason, GetParam().reason);
    EXPECT_EQ(device.Application(), before);
    // A refusal must leave no journal, since Launchpad restores an installation from one.
    EXPECT_FALSE(std::filesystem::exists(device.Host("\\NAND_Flash\\QXCTOC.journal")));
}

// The reasons also fix the order of the checks. A link, a pipe, a|b and DEVICEHOST are all missing
// from the manifest too, yet each is reported for its kind or name and not as unlisted. Size comes
// before content: the appended file differs in both and is reported for its size. ChangedFile
// keeps the 15 characters of "new device host" and changes only letter case, so it passes the size
// check and fails on content.
const RefusalCase kRefusals[] = {
    {"Link",
     [](UpdateDevice& device) {
         // The link itself is refused, although its target is an ordinary file.
         std::filesystem::create_symlink("/etc/passwd", device.Host("\\Hard Disk\\Upgrade\\passwd"));
     },
     "the update holds a link: Upgrade\\passwd"},
    {"SpecialFile",
     [](UpdateDevice& device) { ::mkfifo(device.Host("\\Hard Disk\\Upgrade\\Help\\pipe").c_str(), 0644); },
     "the update holds a special file: Upgrade\\Help\\pipe"},
    {"RefusedName",
     [](UpdateDevice& device) { std::ofstream(device.Host("\\Hard Disk\\Upgrade") / "a|b") << "x"; },
     "the update holds a refused name: Upgrade\\a|b"},
    {"NamesEqualButForCase",
     [](UpdateDevice& device) { std::ofstream(device.Host("\\Hard Disk\\Upgrade") / "DEVICEHOST") << "x"; },
     "the update holds names equal but for case: Upgrade\\DeviceHost"},
    {"UnlistedFile",
     [](UpdateDevice& device) { device.WriteFile("\\Hard Disk\\Upgrade\\Extra.dll", "extra"); },
     "the update holds an unlisted file: Upgrade\\Extra.dll"},
    {"MissingFile",
     [](UpdateDevice& device) {
         std::filesystem::remove(device.Host("\\Hard Disk\\Upgrade\\Help\\Page.html"));
     },
     "the update lacks a listed file: Upgrade\\Help\\Page.html"},
    {"OversizedFile",
     [](UpdateDevice& device) {
         // Appending turns the listed 15 bytes into 19.
         std::ofstream(device.Host("\\Hard Disk\\Upgrade\\DeviceHost"), std::ios::app) << "more";
     },
     "Upgrade\\DeviceHost does not have the listed size"},
    {"ChangedFile",
     [](UpdateDevice& device) { device.WriteFile("\\Hard Disk\\Upgrade\\DeviceHost", "NEW device host"); },
     "Upgrade\\DeviceHost does not match the manifest"},
    {"ManifestChanged",
     [](UpdateDevice& device) {
         // One added line end lists no other file but breaks the signature, which covers the
         // manifest's exact bytes.
         std::ofstream(device.Host("\\Hard Disk\\MANIFEST.TXT"), std::ios::app) << "\n";
     },
     "the manifest signature does not match the update key"},
    {"NoManifest",
     [](UpdateDevice& device) { std::filesystem::remove(device.Host("\\Hard Disk\\MANIFEST.TXT")); },
     "the manifest cannot be read"},
    {"NoKeyInstalled",
     [](UpdateDevice& device) {
         // Without the key no signature can be checked, so even a properly signed stick is
         // refused.
         std::filesystem::remove(device.Host("\\NAND_Flash\\QXCTOC\\UpdateKey.pub"));
     },
     "no update key is installed"},
    {"SignedWithAnotherKey", [](UpdateDevice& device) { device.SignWithStrangerKey("Hard Disk"); },
     "the manifest signature does not match the update key"},
};

INSTANTIATE_TEST_SUITE_P(Update, FirstBootRefusalTest, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// The expected folder is the old one with two entries changed, so a settings file touched or a
// file added by the update would fail the comparison. The INSTALL_Q750.EXE beside the Upgrade
// folder must not be installed either.
TEST(FirstBootUpdate, ReplacesExactlyTheListedFiles) {
    UpdateDevice device;
    device.MakeSignedUpdate();
    Snapshot expected = device.Application();
    expected["DeviceHost"] = "new device host";
    expected["Help/Page.html"] = "<p>new</p>";
    std::string reason;
    ASSERT_TRUE(first_boot::ApplyUpdate(reason)) << reason;
    EXPECT_EQ(device.Application(), expected);
    EXPECT_FALSE(std::filesystem::exists(device.Host("\\NAND_Flash\\QXCTOC.journal")));
}

TEST(FirstBootUpdate, AFailureMidwayPutsEveryFileBack) {
    UpdateDevice device;
    // Listed last, and installed as a folder: the replacement fails after
    // the files before it were replaced.
    device.WriteFile("\\Hard Disk\\Upgrade\\zz_last", "last");
    // The file inside makes zz_last a folder on the device, while the update brings a file of that
    // name.
    device.WriteFile("\\NAND_Flash\\QXCTOC\\zz_last\\keep", "a folder's file");
    // Signed after zz_last was written, so that the manifest lists it and the update gets past the
    // checks to the install.
    device.MakeSignedUpdate();
    const Snapshot before = device.Application();
    std::string reason;
    EXPECT_FALSE(first_boot::ApplyUpdate(reason));
    EXPECT_EQ(reason, "zz_last is installed as something other than a file");
    // DeviceHost and the help page were already replaced when zz_last failed, so equality here
    // proves that they were put back.
    EXPECT_EQ(device.Application(), before);
    // The rollback is complete within the call, and nothing remains for the next Launchpad run to
    // restore.
    EXPECT_FALSE(std::filesystem::exists(device.Host("\\NAND_Flash\\QXCTOC.journal")));
}

// The update's version is installed with its files. A stick signed with an
// older version is then refused whole, and so is one signed without a
// version, unless the signed manifest allows the downgrade.
TEST(FirstBootUpdate, RecordsTheVersionAndRefusesAnOlderStickUnlessItAllowsIt) {
    constexpr const char* kVersionFile = "\\NAND_Flash\\QXCTOC\\UpdateVersion.txt";
    UpdateDevice device;
    // The second value is the leave to downgrade; it is off here.
    device.MakeSignedUpdate({"2.0", false});
    std::string reason;
    ASSERT_TRUE(first_boot::ApplyUpdate(reason)) << reason;
    EXPECT_EQ(device.ReadFile(kVersionFile), "2.0\n");

    // This no longer matches the manifest, so each attempt below signs the stick again first.
    device.WriteFile("\\Hard Disk\\Upgrade\\DeviceHost", "older device host");
    // Both sticks are properly signed and fail on the version alone: 1.9.9 is below the installed
    // 2.0, and a stick without a version cannot show that it is newer.
    const std::pair<update_check::UpdateRelease, const char*> refused[] = {
        {{"1.9.9", false}, "the update's version 1.9.9 is older than the installed 2.0"},
        {{}, "the update carries no version; 2.0 is installed"},
    };
    for (const auto& [release, refusal] : refused) {
        device.Sign("Hard Disk", release);
        const Snapshot before = device.Application();
        EXPECT_FALSE(first_boot::ApplyUpdate(reason));
        EXPECT_EQ(reason, refusal);
        EXPECT_EQ(device.Application(), before);
    }

    // The same version as the first refused stick; only the leave in the signed manifest differs.
    device.Sign("Hard Disk", {"1.9.9", true});
    ASSERT_TRUE(first_boot::ApplyUpdate(reason)) << reason;
    EXPECT_EQ(device.ReadFile("\\NAND_Flash\\QXCTOC\\DeviceHost"), "older device host");
    // The recorded version goes down with the files, from 2.0 to 1.9.9.
    EXPECT_EQ(device.ReadFile(kVersionFile), "1.9.9\n");
}

TEST(FirstBootUpdate, EndsThePanelAndTheDeviceHostFirstEvenOneThatIgnoresTheRequest) {
    UpdateDevice device;
    device.MakeSignedUpdate();
    platform::RegistryKey hosting;
    platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine, platform::kHostingSettingsKey,
                                  hosting);
    // Shortens nothing for the panel, but bounds the wait for the DeviceHost stub, which ignores
    // the request to end.
    hosting.SetDword(first_boot::kEndWaitSetting, 2000);
    platform::Process panel = platform::Process::Start("\\NAND_Flash\\QXCTOC\\OperatorPanel.exe", "--stay");
    platform::Process host =
        platform::Process::Start("\\NAND_Flash\\QXCTOC\\DeviceHost.exe", "--stay --ignore-term");
    ASSERT_TRUE(panel.IsValid() && host.IsValid());
    // Both programs must be running before the update starts, or there might be nothing for it to
    // end.
    ASSERT_TRUE(device.WaitForLaunches(2));
    std::string reason;
    ASSERT_TRUE(first_boot::ApplyUpdate(reason)) << reason;
    // A wait of 0 only asks whether the program has ended, so both must be gone by the time
    // ApplyUpdate returns.
    EXPECT_TRUE(panel.Wait(0));
    EXPECT_TRUE(host.Wait(0));
    EXPECT_EQ(device.ReadFile("\\NAND_Flash\\QXCTOC\\DeviceHost"), "new device host");
}

} // namespace
