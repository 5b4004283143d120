/*
 * Exercises the detector signal log of CStateMachineController1: its line format, its limits, its
 * behaviour without a usable file, and its rotation to the storage card. The fixture switches the
 * log on and initializes it before each test, and the tests then write through the controller's
 * static functions and read the resulting files back. Rotated files are moved in the background,
 * so a test has to wait for the movers before it looks into either folder.
 */
#include <regex>

#include "analyzer_engine/tests/engine_test_support.h"

namespace engine_test {
namespace {

class NdirLogTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Settings().EnableNDIRSignalDataLog = true;
        // Needed before the first write, because WriteToNDIRLog does not create a missing log file
        // itself.
        CStateMachineController1::InitializeNDIRLog();
    }

    std::filesystem::path LogFile() const { return Host(std::string(kApplicationFolder) + "/NDIRLOGS"); }
    std::filesystem::path CardFolder() const { return Host("Storage Card/NDIRLOGS"); }

    // The log's text with every time of day replaced by "T".
    std::string LogText() const {
        return std::regex_replace(ReadText(LogFile()), std::regex(R"(\d\d:\d\d:\d\d)"), "T");
    }

    // The first word is the number of signals the detector announces and the rest are the signals;
    // `requested` is the most that may be written.
    static void Buffer(std::initializer_list<WORD> words, int requested) {
        CWordArray registers;
        for (WORD word : words) {
            registers.Add(word);
        }
        CStateMachineController1::WriteNDIRSignalBufferToLog(registers, requested);
    }

    // Names of the rotated files in a folder.
    static std::vector<std::string> RotatedIn(const std::filesystem::path& folder) {
        std::vector<std::string> names;
        if (std::filesystem::is_directory(folder)) {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                if (std::regex_match(entry.path().filename().string(),
                                     std::regex(R"(NDIRLOGS_\d{17}_\d+)"))) {
                    names.push_back(entry.path().filename().string());
                }
            }
        }
        // Directory order is unspecified. The 17 digits have a fixed width, so sorting by name
        // puts files with different stamps in ascending order.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(NdirLogTest, SignalBuffersAreWrittenWithinTheirLimits) {
    // The total adds up the announced counts, even of the refused buffer: 10, then 10+16+5 = 31,
    // then 34. A short buffer is reported and its two signals still written, and a request for 8
    // is cut to the 3 present.
    Buffer({10, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110}, 5);
    Buffer({16, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 16);
    Buffer({5, 201, 202}, 5);
    Buffer({3, 301, 302, 303}, 8);
    const std::string expected =
        "\nT - SignalCount=5,TotalSignalCount=10"
        "\n101\n102\n103\n104\n105\n"
        "\nT -  Detector returned an invalid signal buffer length of [16] .\n"
        "\nT - Mismatch in number of actual points returned. nRegisterArraySize = [3], "
        "nNumberOfSignal = [5]\n"
        "\nT - SignalCount=2,TotalSignalCount=31"
        "\n201\n202\n"
        "\nT - SignalCount=3,TotalSignalCount=34"
        "\n301\n302\n303\n";
    EXPECT_EQ(expected, LogText());
}

TEST_F(NdirLogTest, SwitchedOffOrMissingLogTakesNothing) {
    Settings().EnableNDIRSignalDataLog = false;
    CStateMachineController1::WriteToNDIRLog(_T("off"));
    EXPECT_EQ("", LogText());
    Settings().EnableNDIRSignalDataLog = true;
    std::filesystem::remove(LogFile());
    CStateMachineController1::WriteToNDIRLog(_T("no file"));
    EXPECT_FALSE(std::filesystem::exists(LogFile()));
    // A directory under the log's name cannot be opened as a file, so initializing has to switch
    // the setting off.
    std::filesystem::create_directory(LogFile());
    CStateMachineController1::InitializeNDIRLog();
    EXPECT_FALSE(Settings().EnableNDIRSignalDataLog);
}

TEST_F(NdirLogTest, FullLogIsRotatedAndMovedToTheStorageCard) {
    // A line is a line feed, the time, " - " and the text (100012 bytes) and
    // counts one more: 21 lines pass the 2097152 mark, 20 do not.
    const CString big(_T('n'), 100000);
    const auto fill = [&] {
        for (int i = 0; i < 21; ++i) {
            CStateMachineController1::WriteToNDIRLog(big);
        }
    };
    fill();
    // The 21st line takes the count to 2100273, yet the file is still in place: rotation waits for
    // the next write, which then starts the new file.
    EXPECT_EQ(21u * 100012u, std::filesystem::file_size(LogFile()));

    // The storage card's folder is blocked by a file: the copy fails and the
    // rotated file stays in the flash store for the next rotation.
    std::filesystem::create_directories(CardFolder().parent_path());
    std::ofstream(CardFolder()) << "in the way";
    CStateMachineController1::WriteToNDIRLog(_T("first after rotation"));
    // Without this wait the checks below would race with the thread that copies the rotated file.
    ASSERT_TRUE(CStateMachineController1::WaitForNDIRLogMovers(INFINITE));
    EXPECT_EQ("\nT - first after rotation", LogText());
    const std::vector<std::string> kept = RotatedIn(Host(kApplicationFolder));
    ASSERT_EQ(1u, kept.size());
    EXPECT_EQ("_0", kept[0].substr(kept[0].size() - 2));
    EXPECT_EQ(21u * 100012u, std::filesystem::file_size(Host(kApplicationFolder) / kept[0]));

    // With the blocking file gone, the next rotation can create the folder and also takes along
    // the file left behind earlier.
    std::filesystem::remove(CardFolder());
    fill();
    CStateMachineController1::WriteToNDIRLog(_T("second after rotation"));
    ASSERT_TRUE(CStateMachineController1::WaitForNDIRLogMovers(INFINITE));
    EXPECT_EQ("\nT - second after rotation", LogText());
    EXPECT_TRUE(RotatedIn(Host(kApplicationFolder)).empty());
    const std::vector<std::string> moved = RotatedIn(CardFolder());
    ASSERT_EQ(2u, moved.size());
    EXPECT_EQ(kept[0], moved[0]);
    for (const std::string& name : moved) {
        // The second file also holds the line "first after rotation": 1 + 8 + 3 + 20 = 32 bytes
        // more.
        EXPECT_EQ(21u * 100012u + (name == kept[0] ? 0u : 32u),
                  std::filesystem::file_size(CardFolder() / name));
    }
}

} // namespace
} // namespace engine_test
