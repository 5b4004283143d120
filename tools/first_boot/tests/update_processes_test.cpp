// The update program's process, window, command-line, registry and
// local-user operations, each called directly.
#include "platform/os/registry.h"
#include "platform/os/win_error.h"
#include "platform/ui/styles.h"
#include "tools/first_boot/tests/first_boot_test_support.h"
#include "tools/first_boot/update_message_dlg.h"
#include "tools/first_boot/update_processes.h"
#include "tools/first_boot/update_registry.h"

#include <gtest/gtest.h>

#include <climits>

extern "C" const DialogTemplate* QxctocDialogTable(std::size_t* count);

namespace {

using first_boot_testing::UpdateDevice;

constexpr const char* kPanel = "\\NAND_Flash\\QXCTOC\\OperatorPanel.exe";
constexpr const char* kHost = "\\NAND_Flash\\QXCTOC\\DeviceHost.exe";
// Process ids above the kernel's largest are never given.
constexpr platform::ProcessId kNoProcess = INT_MAX;

TEST(UpdateProcesses, StartFindWaitAndEnd) {
    UpdateDevice device;
    // An id of 0 stands for "no such process", both here and when a start fails.
    EXPECT_EQ(FindProcessByName(kPanel), 0);
    EXPECT_EQ(StartProcessGetId("\\NAND_Flash\\QXCTOC\\Missing.exe", ""), 0);
    platform::Process failed;
    EXPECT_FALSE(StartProcess("\\NAND_Flash\\QXCTOC\\Missing.exe", "", failed));
    // Each of the three ways to start a program reports failure differently: id 0, false, or an
    // invalid handle.
    EXPECT_FALSE(StartProcessGetHandle("\\NAND_Flash\\QXCTOC\\Missing.exe", "").IsValid());

    const platform::ProcessId panel = StartProcessGetId(kPanel, "--stay");
    ASSERT_GT(panel, 0);
    platform::Process host;
    // This process ignores a polite request to end, which prepares the forced ending checked
    // further down.
    ASSERT_TRUE(StartProcess(kHost, "--stay --ignore-term", host));
    // A start returns without waiting for the program to get going, so the lookups and
    // terminations wait until both launches have been seen.
    ASSERT_TRUE(device.WaitForLaunches(2));
    EXPECT_EQ(FindProcessByName(kPanel), panel);
    // The whole path is compared without regard to case.
    EXPECT_EQ(FindProcessByName("\\NAND_FLASH\\qxctoc\\operatorpanel.EXE"), panel);

    const platform::ProcessHandle opened = OpenProcessById(panel);
    ASSERT_TRUE(opened.IsValid());
    EXPECT_EQ(opened.Id(), panel);
    // A wait of 0 only polls, so false means the process is still running.
    EXPECT_FALSE(opened.Wait(0));
    EXPECT_FALSE(WaitForProcessEnd(panel, 50));
    EXPECT_TRUE(TerminateProcessByName(kPanel));
    // No waiting time is allowed, so the process must already be over when TerminateProcessByName
    // returns. The handle opened earlier still answers for it.
    EXPECT_TRUE(opened.Wait(0));
    EXPECT_TRUE(WaitForProcessEnd(panel, 0));
    EXPECT_EQ(FindProcessByName(kPanel), 0);
    // With nothing left to end, a second call reports failure.
    EXPECT_FALSE(TerminateProcessByName(kPanel));

    // One that ignores the request is ended all the same.
    EXPECT_TRUE(TerminateProcessById(host.Id()));
    EXPECT_TRUE(host.Wait(0));
    platform::Process again = StartProcessGetHandle(kHost, "--stay");
    ASSERT_TRUE(again.IsValid());
    EXPECT_TRUE(TerminateProcessById(again.Id()));
    EXPECT_TRUE(again.Wait(0));

    // Id 0 must be refused because on Linux a signal to 0 reaches the caller's whole process
    // group; the caller's own id is refused as well.
    EXPECT_FALSE(TerminateProcessById(0));
    EXPECT_FALSE(TerminateProcessById(platform::Process::CurrentId()));
    EXPECT_FALSE(OpenProcessById(kNoProcess).IsValid());
    // A process that does not exist counts as ended.
    EXPECT_TRUE(WaitForProcessEnd(kNoProcess, 1000));
}

TEST(UpdateProcesses, TheCommandLineHoldsTheArgumentsAfterTheProgram) {
    const std::vector<std::string> arguments = testing::internal::GetArgvs();
    std::string expected;
    // Starts at 1 to leave out the program itself and joins with single spaces: a program given
    // "a" and "b" yields "a b".
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        expected += (i > 1 ? " " : "") + arguments[i];
    }
    std::string text = "old";
    GetCommandLineText(text);
    EXPECT_EQ(text, expected);
}

TEST(UpdateProcesses, TheMainWindowIsTheFirstFramedTopLevelWindow) {
    UpdateDevice device;
    platform::ui::AddDialogTemplates(&QxctocDialogTable);
    CUpdateMessageDlg main;
    main.m_poll = false;
    ASSERT_TRUE(main.Create(CUpdateMessageDlg::IDD));
    CUpdateMessageDlg owned;
    owned.m_poll = false;
    // Both boxes come from the same template; this one has `main` as its parent and so must not be
    // taken for the main window.
    ASSERT_TRUE(owned.Create(CUpdateMessageDlg::IDD, &main));
    EXPECT_EQ(FindMainWindowOfProcess(platform::Process::CurrentId()), main.GetSafeHwnd());
    EXPECT_EQ(FindMainWindowOfProcess(kNoProcess), nullptr);
    // Without its caption and border it is not a main window.
    main.ModifyStyle(WS_CAPTION, 0);
    // Null also shows that the owned box, which still has its caption, does not step in for
    // `main`.
    EXPECT_EQ(FindMainWindowOfProcess(platform::Process::CurrentId()), nullptr);
    // The owned box goes first, since destroying its owner would take it along.
    owned.DestroyWindow();
    main.DestroyWindow();
}

constexpr const char* kKey = "Software\\Update Test";
constexpr RegistryRoot kRoot = RegistryRoot::LocalMachine;

TEST(UpdateRegistry, KeysAndValues) {
    UpdateDevice device;
    // The last argument decides whether a missing key is created: false only opens.
    EXPECT_FALSE(OpenOrCreateRegKey(kRoot, kKey, false).IsOpen());
    RegistryKey key = OpenOrCreateRegKey(kRoot, kKey, true);
    ASSERT_TRUE(key.IsOpen());
    EXPECT_TRUE(OpenOrCreateRegKey(kRoot, kKey, false).IsOpen());

    const RegistryKey none;
    // The four bytes all differ, so a mix-up in byte order would show when the value is read back.
    EXPECT_TRUE(WriteRegDword(key, "Count", 0x01020304));
    RegistryKey closed;
    EXPECT_FALSE(WriteRegDword(closed, "Count", 1));
    EXPECT_EQ(ReadRegDword(key, "Count", 7), 0x01020304u);
    EXPECT_EQ(ReadRegDword(key, "Missing", 7), 7u);
    EXPECT_EQ(ReadRegDword(none, "Count", 7), 7u);

    ASSERT_EQ(key.SetBinary("Bytes", {1, 2, 3}), platform::ERROR_SUCCESS);
    BYTE buffer[8] = {};
    EXPECT_EQ(ReadRegBuffer(key, "Bytes", buffer, sizeof buffer), 3u);
    EXPECT_EQ(buffer[2], 3);
    // Three bytes do not fit into two, and the result is 0 instead of a partial count. A caller
    // cannot tell this from a missing value or a closed key.
    EXPECT_EQ(ReadRegBuffer(key, "Bytes", buffer, 2), 0u);
    EXPECT_EQ(ReadRegBuffer(key, "Missing", buffer, sizeof buffer), 0u);
    EXPECT_EQ(ReadRegBuffer(none, "Bytes", buffer, sizeof buffer), 0u);
    EXPECT_EQ(ReadRegBufferAt(kRoot, kKey, "Bytes", buffer, sizeof buffer), 3u);
    EXPECT_EQ(ReadRegBufferAt(kRoot, "Software\\Nowhere", "Bytes", buffer, sizeof buffer), 0u);

    std::string text = "old";
    ReadRegString(none, "Name", text);
    // A failed read empties the text instead of keeping "old"; unlike the DWORD readers, this one
    // takes no fallback.
    EXPECT_EQ(text, "");
    EXPECT_FALSE(WriteRegStringAt(kRoot, "Software\\Update Test\\New", "Name", nullptr));
    // The null text was refused before the key was made, so no empty key is left behind.
    EXPECT_FALSE(OpenOrCreateRegKey(kRoot, "Software\\Update Test\\New", false).IsOpen());
    EXPECT_TRUE(WriteRegStringAt(kRoot, "Software\\Update Test\\New", "Name", "Gerät 7"));
    ReadRegStringAt(kRoot, "Software\\Update Test\\New", "Name", text);
    EXPECT_EQ(text, "Gerät 7");
    DWORD type = 0;
    DWORD size = 0;
    // A null data pointer asks for type and size alone.
    ASSERT_EQ(OpenOrCreateRegKey(kRoot, "Software\\Update Test\\New", false)
                  .QueryValue("Name", &type, nullptr, &size),
              platform::ERROR_SUCCESS);
    EXPECT_EQ(type, platform::REG_SZ);
    // The size counts bytes and the closing zero: in UTF-8 "Gerät 7" takes 8 bytes, as ä needs
    // two, so 9 are stored.
    EXPECT_EQ(size, std::string("Gerät 7").size() + 1);
    ReadRegStringAt(kRoot, "Software\\Nowhere", "Name", text);
    EXPECT_EQ(text, "");
    text = "old";
    ReadRegString(key, "Missing", text);
    EXPECT_EQ(text, "");

    EXPECT_TRUE(WriteRegDwordAt(kRoot, "Software\\Update Test\\Other", "Level", 5));
    EXPECT_EQ(ReadRegDwordAt(kRoot, "Software\\Update Test\\Other", "Level", 0), 5u);
    EXPECT_EQ(ReadRegDwordAt(kRoot, "Software\\Nowhere", "Level", 9), 9u);

    FlushRegKeyAt(kRoot, kKey);
    FlushRegKeyAt(kRoot, "Software\\Nowhere");
    DeleteRegValueAt(kRoot, kKey, "Count");
    DeleteRegValueAt(kRoot, "Software\\Nowhere", "Count");
    EXPECT_EQ(ReadRegDwordAt(kRoot, kKey, "Count", 7), 7u);
    // Reading, flushing and deleting under a missing key must not create it.
    EXPECT_FALSE(OpenOrCreateRegKey(kRoot, "Software\\Nowhere", false).IsOpen());

    // The stored registry holds what was written.
    platform::Registry::ReloadForTesting();
    EXPECT_EQ(ReadRegDwordAt(kRoot, "Software\\Update Test\\Other", "Level", 0), 5u);

    // The subkeys New and Other go with their parent; the second call below fails because nothing
    // is left.
    EXPECT_TRUE(DeleteRegKeyTree(kRoot, kKey));
    EXPECT_FALSE(OpenOrCreateRegKey(kRoot, "Software\\Update Test\\Other", false).IsOpen());
    EXPECT_FALSE(OpenOrCreateRegKey(kRoot, kKey, false).IsOpen());
    EXPECT_FALSE(DeleteRegKeyTree(kRoot, kKey));
}

// This platform has no NTLM security library to hand local users to.
TEST(UpdateRegistry, LocalUsersNeedTheSecurityLibrary) {
    EXPECT_FALSE(SetNtlmUser(_T("service"), _T("Secret-1")));
    EXPECT_FALSE(DeleteNtlmUser(_T("service")));
}

} // namespace
