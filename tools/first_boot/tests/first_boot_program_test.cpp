// FirstBoot as the device runs it: from a stick through Launchpad, its
// dialogs on an off-screen display, ended at random points.
#include "platform/os/clock.h"
#include "platform/os/device_hooks.h"
#include "platform/os/hosting_settings.h"
#include "platform/os/power.h"
#include "platform/os/process.h"
#include "platform/os/registry.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/test_wait.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing/gui_program.h"
#include "tools/first_boot/tests/first_boot_test_support.h"
#include "tools/first_boot/update_install.h"
#include "tools/first_boot/update_message_dlg.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

extern "C" const DialogTemplate* QxctocDialogTable(std::size_t* count);

namespace {

namespace fs = std::filesystem;
using first_boot_testing::Snapshot;
using first_boot_testing::UpdateDevice;

void SetEndWait(DWORD ms) {
    platform::RegistryKey hosting;
    platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine, platform::kHostingSettingsKey,
                                  hosting);
    hosting.SetDword(first_boot::kEndWaitSetting, ms);
}

// The dialog as it opened: its caption, its text and its keys tried.
class WatchedDialog : public CUpdateMessageDlg {
public:
    BOOL OnInitDialog() override {
        CUpdateMessageDlg::OnInitDialog();
        GetWindowText(m_shownCaption);
        GetDlgItemText(1007, m_shownText);
        m_okVisible = GetDlgItem(IDOK)->IsWindowVisible();
        // Enter and Escape do nothing without buttons.
        PostMessage(WM_KEYDOWN, VK_RETURN, 1);
        PostMessage(WM_KEYDOWN, VK_ESCAPE, 1);
        m_opened = platform::Clock::GetTickCount();
        return TRUE;
    }
    CString m_shownCaption;
    CString m_shownText;
    BOOL m_okVisible = TRUE;
    std::atomic<DWORD> m_opened{0};
};

TEST(FirstBootDialog, WaitsForTheStickToBePulledAndEndsAtTheNextTick) {
    platform::ui::AddDialogTemplates(&QxctocDialogTable);
    UpdateDevice device;
    WatchedDialog dialog;
    dialog.m_mode = 2;
    dialog.m_caption = _T("Software update");
    dialog.m_message = _T("Update done.\nPlease remove USB stick ... and system will automatically reboot.");
    std::atomic<DWORD> pulled{0};
    std::thread user([&] {
        platform::testing::WaitUntil([&] { return dialog.m_opened != 0; }, 30000);
        // Several ticks with the stick in, then out.
        platform::Clock::Sleep(3 * CUpdateMessageDlg::kPollMs);
        pulled = platform::Clock::GetTickCount();
        device.SetStickMounted(false);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    const DWORD ended = platform::Clock::GetTickCount();
    user.join();
    ASSERT_NE(pulled, 0u);
    // The next tick after the pull ends it; the slack is the host's.
    EXPECT_LE(ended - pulled, CUpdateMessageDlg::kPollMs + 300);
    EXPECT_EQ(dialog.m_shownCaption.ToUtf8(), "Software update");
    EXPECT_EQ(dialog.m_shownText.ToUtf8(),
              "Update done.\nPlease remove USB stick ... and system will automatically reboot.");
    EXPECT_FALSE(dialog.m_okVisible);
}

// Power-up with FirstBoot on the stick: Launchpad checks and starts it, it
// moves into the RAM area, ends both programs, installs, waits for the
// stick to be pulled and asks once for the reboot.
TEST(FirstBootProgram, UpdatesFromTheStickAndRebootsOnceTheStickIsOut) {
    UpdateDevice device;
    SetEndWait(1000);
    device.WriteFile("\\Hard Disk\\Upgrade\\DeviceHost", "new device host");
    device.WriteFile("\\Hard Disk\\Upgrade\\Help\\Page.html", "<p>new</p>");
    fs::create_directories(device.Host("\\Hard Disk"));
    fs::copy_file(fs::path(platform::testing::BuildBin()) / "first_boot",
                  device.Host("\\Hard Disk\\INSTALL_Q750.EXE"));
    device.Sign("Hard Disk");
    Snapshot expected = device.Application();
    expected["DeviceHost"] = "new device host";
    expected["Help/Page.html"] = "<p>new</p>";
    platform::Process panel = platform::Process::Start("\\NAND_Flash\\QXCTOC\\OperatorPanel.exe", "--stay");
    platform::Process host =
        platform::Process::Start("\\NAND_Flash\\QXCTOC\\DeviceHost.exe", "--stay --ignore-term");
    ASSERT_TRUE(device.WaitForLaunches(2));

    const fs::path trace = device.Path() / "power_up.trace";
    ASSERT_EQ(device.RunProgram("launchpad", "",
                                "QT_QPA_PLATFORM=offscreen QXCTOC_REMOVABLE_STORES_FILE='" +
                                    device.StoresFile() + "'",
                                trace),
              0);
    ASSERT_TRUE(platform::testing::WaitUntil([&] { return device.Application() == expected; }, 60000, 20))
        << device.ReadFile("\\power_up.trace");
    EXPECT_TRUE(panel.Wait(0));
    EXPECT_TRUE(host.Wait(0));
    // Waiting for the stick: no reboot yet.
    platform::Clock::Sleep(300);
    EXPECT_FALSE(fs::exists(device.Path() / "power_request"));
    device.SetStickMounted(false);
    ASSERT_TRUE(
        platform::testing::WaitUntil([&] { return fs::exists(device.Path() / "power_request"); }, 30000, 10));
    // The program has ended: the update's lock is free again.
    platform::NamedMutex lock("Software update ToC");
    ASSERT_TRUE(platform::testing::WaitUntil([&] { return lock.TryAcquire(); }, 10000, 10));
    EXPECT_EQ(device.ReadFile("\\power_request"), "reboot\n");
    EXPECT_EQ(device.Application(), expected);
}

// True when a process holds FirstBoot's single-instance lock, as the
// kernel's table of file locks shows it (trying the lock would take it).
bool UpdateLockHeld(const UpdateDevice& device) {
    struct stat info {};
    if (::stat((device.Path() / "locks" / "Software update ToC.lock").c_str(), &info) != 0) {
        return false;
    }
    std::ifstream locks("/proc/locks");
    const std::string inode = ":" + std::to_string(info.st_ino) + " ";
    for (std::string line; std::getline(locks, line);) {
        if (line.find("FLOCK") != std::string::npos && line.find(inode) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A refused update changes nothing, waits for the stick like a finished one
// and then reboots into the old installation; a second FirstBoot started
// meanwhile ends at once.
TEST(FirstBootProgram, ARefusedUpdateRebootsIntoTheOldInstallationOnceTheStickIsOut) {
    UpdateDevice device;
    device.MakeSignedUpdate();
    device.WriteFile("\\Hard Disk\\Upgrade\\Extra.dll", "not signed");
    const Snapshot before = device.Application();
    fs::copy_file(fs::path(platform::testing::BuildBin()) / "first_boot", device.Host("\\INSTALL_Q750.EXE"));
    fs::permissions(device.Host("\\INSTALL_Q750.EXE"), static_cast<fs::perms>(0755));
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    platform::Process update =
        platform::Process::Start("\\INSTALL_Q750.EXE", "\"FromRAM -\\Hard Disk\\INSTALL_Q750.EXE\"");
    ASSERT_TRUE(update.IsValid());
    ASSERT_TRUE(platform::testing::WaitUntil([&] { return UpdateLockHeld(device); }, 30000, 5));
    platform::Process second =
        platform::Process::Start("\\INSTALL_Q750.EXE", "\"FromRAM -\\Hard Disk\\INSTALL_Q750.EXE\"");
    ASSERT_TRUE(second.IsValid());
    EXPECT_TRUE(second.Wait(30000));
    EXPECT_FALSE(update.Wait(300));
    EXPECT_FALSE(fs::exists(device.Path() / "power_request"));
    device.SetStickMounted(false);
    EXPECT_TRUE(update.Wait(30000));
    EXPECT_EQ(device.ReadFile("\\power_request"), "reboot\n");
    EXPECT_EQ(first_boot_testing::Differences(device.Application(), before), "");
}

// A device whose update replaces 20 files of 128 KiB and adds 4, each of
// 256 KiB, in a folder and under names with blanks inside, and records its
// version, and FirstBoot in the RAM area ready to install it.
struct KillRound {
    explicit KillRound(int round) : chunk(128 * 1024, static_cast<char>('a' + round)) {
        for (int n = 0; n < 24; ++n) {
            const std::string name = "Lib\\with blanks\\part " + std::to_string(n) + " of  24.dll";
            if (n < 20) {
                device.WriteFile("\\NAND_Flash\\QXCTOC\\" + name, "old " + chunk);
            }
            device.WriteFile("\\Hard Disk\\Upgrade\\" + name, "new " + chunk + chunk);
            updated["Lib/with blanks/part " + std::to_string(n) + " of  24.dll"] = "new " + chunk + chunk;
        }
        device.MakeSignedUpdate({"2.0", false});
        device.WriteFile("\\Nand_Flash\\SKIP_LAUNCH.TXT", "");
        old = device.Application();
        updated.insert(old.begin(), old.end());
        updated["DeviceHost"] = "new device host";
        updated["Help/Page.html"] = "<p>new</p>";
        updated["UpdateVersion.txt"] = "2.0\n";
        fs::copy_file(fs::path(platform::testing::BuildBin()) / "first_boot",
                      device.Host("\\INSTALL_Q750.EXE"));
        fs::permissions(device.Host("\\INSTALL_Q750.EXE"), static_cast<fs::perms>(0755));
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    platform::Process Start() const {
        return platform::Process::Start("\\INSTALL_Q750.EXE", "\"FromRAM -\\Hard Disk\\INSTALL_Q750.EXE\"");
    }

    UpdateDevice device;
    std::string chunk;
    Snapshot old;
    Snapshot updated;
};

// Killed anywhere, FirstBoot leaves the old installation or, once it has
// finished, the new one; the next Launchpad run puts back the old one whole
// from the journal. The kill points spread over a whole run's time, as
// this host takes it.
TEST(FirstBootProgram, KilledAtRandomPointsTheNextLaunchpadRestoresTheOldInstallation) {
    DWORD wholeRunMs = 0;
    {
        KillRound calibration(0);
        const DWORD start = platform::Clock::GetTickCount();
        platform::Process update = calibration.Start();
        ASSERT_TRUE(update.IsValid());
        ASSERT_TRUE(platform::testing::WaitUntil(
            [&] { return calibration.device.Application() == calibration.updated; }, 60000, 2));
        wholeRunMs = platform::Clock::GetTickCount() - start;
        ::kill(update.Id(), SIGKILL);
        update.Wait(INFINITE);
    }
    std::mt19937 random(67);
    int restored = 0;
    constexpr int kRounds = 10;
    for (int round = 1; round <= kRounds; ++round) {
        KillRound kill(round);
        platform::Process update = kill.Start();
        ASSERT_TRUE(update.IsValid());
        platform::Clock::Sleep(std::uniform_int_distribution<DWORD>(0, wholeRunMs)(random));
        ::kill(update.Id(), SIGKILL);
        update.Wait(INFINITE);
        // A journal without its closing line is an install cut short.
        const bool unfinished =
            fs::exists(kill.device.Host("\\NAND_Flash\\QXCTOC.journal\\journal")) &&
            kill.device.ReadFile("\\NAND_Flash\\QXCTOC.journal\\journal").find("COMMIT") == std::string::npos;
        kill.device.RunLaunchpad();
        const Snapshot after = kill.device.Application();
        if (unfinished) {
            ++restored;
            EXPECT_EQ(first_boot_testing::Differences(after, kill.old), "") << "round " << round;
        } else {
            EXPECT_TRUE(after == kill.old || after == kill.updated)
                << "round " << round << ":\n"
                << first_boot_testing::Differences(after, kill.updated);
        }
        EXPECT_FALSE(fs::exists(kill.device.Host("\\NAND_Flash\\QXCTOC.journal")));
    }
    std::printf("whole run %u ms; rounds killed during the install and rolled back: %d of %d\n",
                static_cast<unsigned>(wholeRunMs), restored, kRounds);
}

} // namespace
