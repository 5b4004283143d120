/*
 * Checks starting programs by device path, passing them a command line, and waiting for, finding
 * and ending them. The tests run a small helper installed in the temporary root, whose first
 * argument selects what it does: exit with a code, write its arguments or time scale to a file, or
 * sleep. Results come back through the exit code or through that file, which is read only after
 * Wait has seen the program end.
 */
#include "platform/os/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/os/clock.h"
#include "platform/os/tests/temp_root.h"
#include "platform/os/win_error.h"

namespace platform {
namespace {

constexpr const char* kHelper = "\\NAND_FLASH\\qxctoc\\OsTestHelper.exe";

class ProcessTest : public testing::TempRootTest {
protected:
    void SetUp() override {
        TempRootTest::SetUp();
        InstallHelper("NAND_FLASH/qxctoc", "OsTestHelper");
    }
};

TEST(ProcessCommandLine, SplitsLikeWindowsPrograms) {
    const struct {
        const char* line;
        std::vector<std::string> arguments;
    } cases[] = {
        {"", {}},
        {"  h:Device -S  -PC2011\t-PL2012 ", {"h:Device", "-S", "-PC2011", "-PL2012"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"a\\\\b \\\\\\\"q", {"a\\\\b", "\\\"q"}},
        {"\\\\\"x y\"", {"\\x y"}},
        {"\\NAND_FLASH\\qxctoc\\x.cnf", {"\\NAND_FLASH\\qxctoc\\x.cnf"}},
        {"trailing\\", {"trailing\\"}},
    };
    // Spaces and tabs separate outside quotes, and a doubled quote inside quotes stands for one.
    // Backslashes count only before a quote, where each pair gives one: two and a quote give one
    // backslash and open or close the quotes, three give one backslash and a literal quote.
    // Elsewhere, as in device paths, they stay as they are.
    for (const auto& c : cases) {
        EXPECT_EQ(Process::SplitCommandLine(c.line), c.arguments) << c.line;
    }
}

TEST_F(ProcessTest, StartsAProgramOfTheDeviceAndGivesItsExitCode) {
    // Folder and program are spelled in another case than installed and must still be found.
    Process process = Process::Start("\\nand_flash\\QXCTOC\\ostesthelper.EXE", "exit 7");
    ASSERT_TRUE(process.IsValid()) << GetLastError();
    ASSERT_TRUE(process.Wait(INFINITE));
    DWORD code = 0;
    ASSERT_TRUE(process.GetExitCode(code));
    EXPECT_EQ(code, 7u);
}

TEST_F(ProcessTest, PassesTheArgumentsOfTheCommandLine) {
    const std::string out = Host("args.txt").string();
    // The host path is quoted in case it holds spaces. The helper writes the arguments after it,
    // one per line.
    Process process = Process::Start(kHelper, "args \"" + out + "\" h:Device \"two words\" -PC2011");
    ASSERT_TRUE(process.IsValid());
    ASSERT_TRUE(process.Wait(INFINITE));
    EXPECT_EQ(ReadHost("args.txt"), "h:Device\ntwo words\n-PC2011\n");
}

TEST_F(ProcessTest, MissingProgramsAreReported) {
    EXPECT_FALSE(Process::Start("\\NAND_FLASH\\qxctoc\\Missing.exe", "").IsValid());
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Here the folder is missing, not just the program, which gives a different error.
    EXPECT_FALSE(Process::Start("\\NAND_FLASH\\nowhere\\OsTestHelper.exe", "").IsValid());
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // The file has no .exe ending, yet the device path with one finds it: the error is about
    // running it, not about a missing file.
    WriteHost("NAND_FLASH/qxctoc/NotAProgram", "text");
    EXPECT_FALSE(Process::Start("\\NAND_FLASH\\qxctoc\\NotAProgram.exe", "").IsValid());
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(ProcessTest, TimeScaleIsReadFromTheEnvironment) {
    const char* saved = std::getenv("QXCTOC_TIME_SCALE");
    const std::string previous = saved != nullptr ? saved : "";
    const struct {
        const char* value;
        const char* scale;
    } cases[] = {
        {"100", "100"}, {"0.25", "0.25"}, {"", "1"}, {"fast", "1"}, {"2x", "1"}, {"0", "1"}, {"1e9", "1"},
    };
    // The variable is passed on when a program starts, so each case needs a new one. An empty
    // value, a word, trailing text, zero and 1e9 all fall back to scale 1.
    for (const auto& c : cases) {
        ::setenv("QXCTOC_TIME_SCALE", c.value, 1);
        const std::string out = Host("scale.txt").string();
        Process process = Process::Start(kHelper, "scale \"" + out + "\"");
        ASSERT_TRUE(process.IsValid());
        ASSERT_TRUE(process.Wait(INFINITE));
        EXPECT_EQ(ReadHost("scale.txt"), c.scale) << "QXCTOC_TIME_SCALE=" << c.value;
    }
    if (saved != nullptr) {
        ::setenv("QXCTOC_TIME_SCALE", previous.c_str(), 1);
    } else {
        ::unsetenv("QXCTOC_TIME_SCALE");
    }
}

TEST_F(ProcessTest, AWaitTimesOutAndTerminateSetsTheExitCode) {
    Process process = Process::Start(kHelper, "sleep 60000");
    ASSERT_TRUE(process.IsValid());
    EXPECT_FALSE(process.Wait(20));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    DWORD code = 0;
    ASSERT_TRUE(process.GetExitCode(code));
    EXPECT_EQ(code, STILL_ACTIVE);
    ASSERT_TRUE(process.Terminate(170));
    // No Wait comes in between, so the exit code must be in place when Terminate returns.
    ASSERT_TRUE(process.GetExitCode(code));
    EXPECT_EQ(code, 170u);
}

TEST_F(ProcessTest, FindsAndEndsRunningProgramsByName) {
    Process first = Process::Start(kHelper, "sleep 60000");
    Process second = Process::Start(kHelper, "sleep 60000");
    ASSERT_TRUE(first.IsValid());
    ASSERT_TRUE(second.IsValid());
    // A program of another folder with the same name is not the one.
    InstallHelper("Hard Disk/Upgrade", "OsTestHelper");
    Process elsewhere = Process::Start("\\Hard Disk\\Upgrade\\OsTestHelper.exe", "sleep 60000");
    ASSERT_TRUE(elsewhere.IsValid());

    std::vector<ProcessId> expected = {first.Id(), second.Id()};
    // FindByName is compared as an ordered list, and process ids need not rise in the order of
    // starting.
    std::sort(expected.begin(), expected.end());
    // The started processes may still be on their way through exec.
    std::vector<ProcessId> found;
    const DWORD start = Clock::GetTickCount();
    // Polls for at most 10000 ms; after that the last list found is kept and the check below
    // prints it.
    while ((found = Process::FindByName("\\NAND_FLASH\\QXCTOC\\OsTestHelper.exe")) != expected &&
           Clock::GetTickCount() - start < 10000) {
        Clock::Sleep(5);
    }
    EXPECT_EQ(found, expected);
    for (const ProcessId id : found) {
        EXPECT_TRUE(Process::TerminateById(id, 1000));
    }
    EXPECT_TRUE(first.Wait(1000));
    EXPECT_TRUE(second.Wait(1000));
    EXPECT_TRUE(Process::FindByName(kHelper).empty());
    DWORD code = 0;
    // The program of the other folder must have survived the loop above. It is ended by hand, so
    // that it does not sleep on after the test.
    ASSERT_TRUE(elsewhere.GetExitCode(code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_TRUE(elsewhere.Terminate(170));

    // The caller itself and id 0 are refused; to the host's kill, 0 means the caller's whole
    // process group.
    EXPECT_FALSE(Process::TerminateById(Process::CurrentId(), 100));
    EXPECT_FALSE(Process::TerminateById(0, 100));
}

} // namespace
} // namespace platform
