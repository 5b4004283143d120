/*
 * Drives the command log through the static functions of CStateMachineController1 and checks their
 * result codes, the text in the file and the last message kept in memory. InitializeDebugFile
 * comes first in most tests: it writes a five-line banner and installs the writer behind
 * TOCGenUtil::WriteToDebugFile, which until then holds the trace collector of the base fixture.
 * Settings, ini values and the registry cap are therefore put in place before that call. A result
 * of 0 means the line was taken, 1 that the log is switched off, and a negative value that it was
 * refused. The last test covers the separate file written for a thread exception.
 */
#include <atomic>
#include <regex>
#include <set>
#include <thread>

#include "analyzer_engine/tests/engine_test_support.h"
#include "platform/os/directory.h"
#include "platform/os/hosting_settings.h"
#include "platform/os/registry.h"
#include "platform/os/thread.h"

namespace engine_test {
namespace {

// Anchored at the line start, so the same pattern inside a message is not cut off. "12:34:56 -
// Thread Id[0000a1b2] - text" leaves "text".
const std::regex kPrefix(R"(^\d\d:\d\d:\d\d - Thread Id\[[0-9a-f]{8}\] - )");

class DebugLogTest : public EngineTest {
protected:
    // The lines of the file without their time and thread prefix; a line
    // without a prefix is kept whole so that a test sees it.
    std::vector<std::string> Bodies() const {
        std::vector<std::string> bodies;
        for (const std::string& line : Lines(ReadText(CommandsFile()))) {
            std::smatch prefix;
            bodies.push_back(std::regex_search(line, prefix, kPrefix) ? prefix.suffix().str() : line);
        }
        return bodies;
    }
};

TEST_F(DebugLogTest, SwitchedOffLogTakesNothing) {
    // The last message is static and outlives a test, so the check is that it does not change, not
    // that it is empty.
    Settings().UseCommandsLog = false;
    // Earlier tests of the same program may have logged already.
    const std::string before = CStateMachineController1::GetLastDebugMessage().ToUtf8();
    EXPECT_EQ(1, CStateMachineController1::InitializeDebugFile());
    EXPECT_EQ(1, CStateMachineController1::WriteToDebugFile(_T("a line\n")));
    EXPECT_EQ(before, CStateMachineController1::GetLastDebugMessage().ToUtf8());
    EXPECT_FALSE(std::filesystem::exists(CommandsFile()));
}

TEST_F(DebugLogTest, StartWritesBannerAndInstallsTheWriter) {
    // Mode and instrument id are set before the start because the banner prints both.
    CTOCDeviceIniConfigs::GetInstance()->SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    CTOCDeviceIniConfigs::GetInstance()->SetInstrumentId(_T("QX-0042"));
    ASSERT_EQ(0, CStateMachineController1::InitializeDebugFile());
    // Lines of every library now reach the file through the shared hook.
    EXPECT_EQ(0, TOCGenUtil::WriteToDebugFile(_T("from elsewhere\n")));
    const std::vector<std::string> expected = {
        "=======================================================",
        "DEVICE STARTED",
        "\tInstrumentID:\t\tQX-0042",
        "\tOxidation Mode:\t\tCombustion",
        "=======================================================",
        "from elsewhere",
    };
    EXPECT_EQ(expected, Bodies());
    // The kept message has its newline and no prefix, unlike the line in the file.
    EXPECT_EQ("from elsewhere\n", CStateMachineController1::GetLastDebugMessage().ToUtf8());
}

TEST_F(DebugLogTest, UnusablePathSwitchesTheLogOff) {
    struct Case {
        const char* name;
        bool folder;
        int expected;
    };
    // The two rounds tell the refusals apart: a folder at the path gives -2, a read-only file -3.
    for (const Case& c : {Case{"folder", true, -2}, Case{"read-only file", false, -3}}) {
        SCOPED_TRACE(c.name);
        // Needed in each round, because the failed start of the round before has switched the
        // setting off.
        Settings().UseCommandsLog = true;
        // remove_all also takes away the folder that the first round leaves at this path.
        std::filesystem::remove_all(CommandsFile());
        // The device's name for the file that CommandsFile() gives as a host path; the platform
        // attribute call takes this form.
        const std::string device = "\\NAND_FLASH\\qxctoc\\Commands";
        if (c.folder) {
            std::filesystem::create_directory(CommandsFile());
        } else {
            std::ofstream(CommandsFile()) << "old\n";
            ASSERT_TRUE(platform::SetFileAttributes(device, platform::FILE_ATTRIBUTE_READONLY));
        }
        EXPECT_EQ(c.expected, CStateMachineController1::InitializeDebugFile());
        EXPECT_FALSE(Settings().UseCommandsLog);
        // Once switched off, the writer answers 1 and no longer the -2 or -3 of the path.
        EXPECT_EQ(1, CStateMachineController1::WriteToDebugFile(_T("dropped\n")));
        if (!c.folder) {
            EXPECT_EQ("old\n", ReadText(CommandsFile()));
            platform::SetFileAttributes(device, 0);
        }
    }
}

TEST_F(DebugLogTest, WriteResultsFollowWhatIsAtThePath) {
    // Without a start the writer finds no file; a folder or read-only file is
    // refused line by line.
    EXPECT_EQ(-1, CStateMachineController1::WriteToDebugFile(_T("no file\n")));
    std::filesystem::create_directory(CommandsFile());
    EXPECT_EQ(-2, CStateMachineController1::WriteToDebugFile(_T("folder\n")));
    std::filesystem::remove(CommandsFile());
    std::ofstream(CommandsFile()) << "";
    ASSERT_TRUE(
        platform::SetFileAttributes("\\NAND_FLASH\\qxctoc\\Commands", platform::FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(-3, CStateMachineController1::WriteToDebugFile(_T("read-only\n")));
    // With output sent to the debug port the same read-only file no longer matters: the write
    // gives 0 and the file stays empty.
    Settings().SendCommandsOutputToDebugPort = true;
    EXPECT_EQ(0, CStateMachineController1::WriteToDebugFile(_T("elsewhere\n")));
    EXPECT_EQ("", ReadText(CommandsFile()));
}

TEST_F(DebugLogTest, TextsAreWrittenVerbatim) {
    // Both ways of holding the file must give the same content. The second round starts the log
    // again on the same path.
    for (bool keepOpen : {false, true}) {
        SCOPED_TRACE(keepOpen ? "kept open" : "opened per line");
        Settings().KeepCommandLogOpen = keepOpen;
        ASSERT_EQ(0, CStateMachineController1::InitializeDebugFile());
        // The percent signs must come back untouched, which shows that the text is never used as a
        // format string.
        EXPECT_EQ(0, CStateMachineController1::WriteToDebugFile(_T("100 %d %s %n %% done\n")));
        EXPECT_EQ(0, CStateMachineController1::WriteToDebugFile(_T("Grüße\tand no newline")));
        // Closed before reading, so that in the kept-open round nothing is still waiting in a
        // buffer.
        CStateMachineController1::CloseDebugFile();
        const std::vector<std::string> bodies = Bodies();
        // Five banner lines plus two texts. The count is 7 in the second round too, so a start
        // begins the file anew and does not append. It is asserted because the indexes below rely
        // on it.
        ASSERT_EQ(7u, bodies.size());
        EXPECT_EQ("100 %d %s %n %% done", bodies[5]);
        EXPECT_EQ("Grüße\tand no newline", bodies[6]);
    }
}

TEST_F(DebugLogTest, LinesOfManyThreadsNeverInterleave) {
    Settings().KeepCommandLogOpen = true;
    ASSERT_EQ(0, CStateMachineController1::InitializeDebugFile());
    constexpr int kThreads = 8;
    constexpr int kLines = 1000;
    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, since the loop goes on changing it; the counter
        // is shared and outlives the threads, which are joined below.
        writers.emplace_back([t, &failures] {
            for (int i = 0; i < kLines; ++i) {
                CString line;
                line.Format(_T("writer %d line %d %s\n"), t, i, CString(_T('x'), 40 + (i % 50)));
                if (TOCGenUtil::WriteToDebugFile(line) != 0) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(0, failures.load());
    CStateMachineController1::CloseDebugFile();
    const std::regex whole(R"(^\d\d:\d\d:\d\d - Thread Id\[[0-9a-f]{8}\] - writer (\d) line (\d+) x+$)");
    std::set<std::pair<int, int>> seen;
    const std::vector<std::string> lines = Lines(ReadText(CommandsFile()));
    // 5 banner lines and 8 x 1000 written ones make 8005.
    ASSERT_EQ(5u + kThreads * kLines, lines.size());
    for (std::size_t i = 5; i < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, whole)) << lines[i];
        const int t = std::stoi(match[1]);
        const int n = std::stoi(match[2]);
        // Neither the prefix nor the words before the run contain an x, so the first one found is
        // where the run starts.
        EXPECT_EQ(lines[i].size(), lines[i].find('x') + 40 + (n % 50));
        seen.emplace(t, n);
    }
    // The set drops repeats, so 8000 distinct pairs in 8000 lines mean that no line was lost or
    // written twice.
    EXPECT_EQ(static_cast<std::size_t>(kThreads * kLines), seen.size());
}

TEST_F(DebugLogTest, LogStopsAtItsCapWithOneClosingLine) {
    platform::RegistryKey hosting;
    ASSERT_EQ(platform::ERROR_SUCCESS, platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine,
                                                           platform::kHostingSettingsKey, hosting));
    // A cap this small is reached quickly: prefix, 99 letters and newline make 133 bytes, so at
    // most 30 such lines fit, even before the banner is counted.
    ASSERT_EQ(platform::ERROR_SUCCESS, hosting.SetDword("DebugLogCapBytes", 4096));
    ASSERT_EQ(0, CStateMachineController1::InitializeDebugFile());
    int written = 0;
    // Ends at the first result other than 0; that line is not counted and must not be in the file.
    while (CStateMachineController1::WriteToDebugFile(CString(_T('y'), 99) + _T("\n")) == 0) {
        ++written;
    }
    // A further line is refused as well and must not add a second closing line, which the count
    // below would show.
    EXPECT_EQ(-4, CStateMachineController1::WriteToDebugFile(_T("later\n")));
    const std::string text = ReadText(CommandsFile());
    const std::vector<std::string> bodies = Bodies();
    EXPECT_EQ("Debug log size cap reached; further lines are not written.", bodies.back());
    EXPECT_EQ(static_cast<std::size_t>(5 + written + 1), bodies.size());
    // The closing line may go past the cap, so it is taken off first, with 1 for its newline.
    EXPECT_LE(text.size() - (Lines(text).back().size() + 1), 4096u);
}

TEST_F(DebugLogTest, ThreadExceptionFileNamesThreadAndTime) {
    CTOCDeviceIniConfigs::GetInstance()->SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
    const std::filesystem::path folder = Host("NAND_FLASH/qxctoc/Database/W");
    // The folder is made before the call and starts empty, so the one file found in it must be the
    // new one.
    std::filesystem::create_directories(folder);
    CStateMachineController1::WriteThreadExceptionFile(
        _T("CAnalyzerEngineStarter::StateTimeUpdaterThreadProc"), _T("StateTimeUpdaterThreadException"),
        _T("50% %s details\n"));
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    ASSERT_EQ(1u, files.size());
    EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                                 std::regex(R"(StateTimeUpdaterThreadException-\d{14}\.txt)")));
    // The details must appear as passed, with "50% %s" not treated as a format.
    const std::regex content(
        R"(CAnalyzerEngineStarter::StateTimeUpdaterThreadProc \n\t\{ThreadID - \[[0-9a-f]{8}\]\} : Encountered Exception at around [A-Za-z]+ \d\d, \d{4}; \d\d:\d\d:\d\d [AP]M\n\n50% %s details\n)");
    EXPECT_TRUE(std::regex_match(ReadText(files[0]), content)) << ReadText(files[0]);
}

} // namespace
} // namespace engine_test
