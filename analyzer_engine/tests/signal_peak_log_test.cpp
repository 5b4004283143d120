// The CO2 and N2 peak logs: their start at core start (off, a folder or a
// read-only file in the way), the detail lines of a detection and the summary
// blocks.
#include <filesystem>
#include <fstream>

#include "analyzer_engine/signal/toc_raw_tnb_signal_data_handler.h"
#include "analyzer_engine/tests/signal_peak_test_support.h"

namespace engine_test {
namespace {

namespace fs = std::filesystem;

// Drives the log start of both raw-signal handlers and real CO2 detections against files in the
// simulated application folder, then compares the files' text. The UsePeakDetectionLogs flag ties
// the steps together: a test sets it, the log start reads it and clears it on failure, and the
// detection writes only while it is set. A logging test therefore sets the flag, starts the logs,
// runs Start, Feed and Finish, and reads the files last.
class PeakLogTest : public PeakDetectionTest {
protected:
    void TearDown() override {
        // The base ends the wait thread and releases only the CO2 handler; the TNb singleton some
        // tests here create has to be released separately, or it would outlive the test.
        PeakDetectionTest::TearDown();
        CTOCRawTNbSignalDataHandler::Release();
    }

    fs::path Log(const char* name) const { return Host(std::string(kApplicationFolder) + "/" + name); }

    // The inner braces close the stream, so "kept" is on disk before write permission goes.
    static void MakeReadOnly(const fs::path& path) {
        { std::ofstream(path) << "kept"; }
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
};

TEST_F(PeakLogTest, SwitchedOffTheStartTouchesNoFileAndDetectionsWriteNone) {
    { std::ofstream(Log("CO2PeakLog")) << "old"; }
    // 1 means switched off, as the fixture's SetUp leaves the flag false; 0 is a successful start
    // and negative values are failures.
    EXPECT_EQ(1, Handler().InitializeCO2PeakLog());
    EXPECT_EQ(1, CTOCRawTNbSignalDataHandler::GetInstance()->InitializeN2PeakLog());
    EXPECT_FALSE(fs::exists(Log("CO2PeakDetectionSummaryLog")));
    EXPECT_FALSE(fs::exists(Log("N2PeakLog")));

    Settings().UsePeakDetectionLogs = false;
    Start(300);
    // 100 points go past the first processing step at 93 (window end 90 + 3), so the detection
    // really has steps it could have logged.
    Feed(TrianglePeak(20, 30, 10.0), 0, 100);
    Finish();
    EXPECT_EQ("old", ReadText(Log("CO2PeakLog")));
}

TEST_F(PeakLogTest, AFolderOrAReadOnlyFileInTheWaySwitchesTheLogsOff) {
    struct Case {
        const char* name;
        bool folder;
        int expected;
    };
    const Case cases[] = {
        {"CO2PeakLog", true, -2},
        {"CO2PeakLog", false, -3},
        {"CO2PeakDetectionSummaryLog", true, -2},
        {"CO2PeakDetectionSummaryLog", false, -3},
        {"N2PeakLog", true, -2},
        {"N2PeakDetectionSummaryLog", false, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears only this case's own name. The loop leaves the N2PeakLog folder in place for the
        // last case, which must still give -3 for its read-only summary file.
        fs::remove_all(Log(c.name));
        if (c.folder) {
            fs::create_directory(Log(c.name));
        } else {
            MakeReadOnly(Log(c.name));
        }
        // Set again for each case, because the failed start before it has cleared the flag.
        Settings().UsePeakDetectionLogs = true;
        const bool n2 = std::string(c.name).starts_with("N2");
        EXPECT_EQ(c.expected, n2 ? CTOCRawTNbSignalDataHandler::GetInstance()->InitializeN2PeakLog()
                                 : Handler().InitializeCO2PeakLog());
        EXPECT_FALSE(Settings().UsePeakDetectionLogs);
        if (!c.folder) {
            EXPECT_EQ("kept", ReadText(Log(c.name)));
        }
        // Without this, a CO2PeakLog left read-only would still be in the way when the next case
        // starts the same handler and expects -2.
        fs::permissions(Log(c.name), fs::perms::owner_all);
    }
}

TEST_F(PeakLogTest, TheStartEmptiesBothLogs) {
    { std::ofstream(Log("CO2PeakLog")) << "old detail"; }
    { std::ofstream(Log("CO2PeakDetectionSummaryLog")) << "old summary"; }
    Settings().UsePeakDetectionLogs = true;
    EXPECT_EQ(0, Handler().InitializeCO2PeakLog());
    EXPECT_EQ("", ReadText(Log("CO2PeakLog")));
    EXPECT_EQ("", ReadText(Log("CO2PeakDetectionSummaryLog")));
    EXPECT_TRUE(Settings().UsePeakDetectionLogs);
}

TEST_F(PeakLogTest, ADetectionWithoutAPeakStartWritesTheNotFoundBlock) {
    Settings().UsePeakDetectionLogs = true;
    ASSERT_EQ(0, Handler().InitializeCO2PeakLog());
    Start(300);
    Feed(TrianglePeak(20, 30, 10.0), 0, 40); // ends before the first step
    // Finish joins the wait thread, so nothing that thread writes can arrive after the file is
    // read.
    Finish();
    EXPECT_EQ("//////////////////////////////////////////////////////\n"
              "                   Peak Details                \n\n"
              "**********     Peak start not found.  ********** \n"
              "//////////////////////////////////////////////////////\n",
              ReadText(Log("CO2PeakDetectionSummaryLog")));
}

TEST_F(PeakLogTest, ADetectionTracesItsStepsAndSummarisesItsEnd) {
    CTOCCnfgPeakSettings settings = QuietPeakSettings();
    // The quiet settings have every end test off; without this one the trace would hold no Return
    // to Noise line.
    settings.bUseReturnToNoise = TRUE;
    InstallPeakSettings(settings);
    Settings().UsePeakDetectionLogs = true;
    ASSERT_EQ(0, Handler().InitializeCO2PeakLog());
    // The peak of 1000 above 100 at 30 falls to the noise level at 127 (see
    // the trace tests); the end is found with point 132.
    const Signal signal = TrianglePeak(20, 30, 10.0);
    Start(300);
    // Feed excludes its upper bound, so this hands over points 0..131, 132 in all. The last step
    // examines points 126 and 127, just enough to reach the end at 127.
    Feed(signal, 0, 132);
    Finish();

    const std::string detail = ReadText(Log("CO2PeakLog"));
    // Position 0 is required here, so the start must leave the file empty; the later checks accept
    // their text anywhere.
    EXPECT_EQ(0U, detail.find("\n\n///////////////////////////STARTING  -- IN DETECT STATE  "));
    EXPECT_NE(std::string::npos, detail.find("\n Name of the Method = Peak trace,  \n"));
    EXPECT_NE(std::string::npos,
              detail.find("\n sn_ratio = 5.000; pk_width_min = 20, peak_start = 0, peak_stop = "
                          "300, ret2base_val = 0.99 \n"));
    // The offset is the baseline of 100 plus half the noise of 2 counts, 100 + 0.5 x 2 = 101.
    EXPECT_NE(std::string::npos,
              detail.find("t_peak_maximum = 30, peak_minimum = 100.000000, t_start_integration = "
                          "20, peak_start_baseline = 100.000000, t_stop_integration = 0, "
                          "baseline_offset = 101.000000 \n\n"));
    EXPECT_NE(std::string::npos, detail.find("Peak End found via Return to Noise Method\n"));
    // The point table: the first point integrated, then the area lines.
    const double area = ReferenceArea(signal, 20, 127, 101.0F);
    CString areaLines;
    // 100 - 101 = -1; the identity linearisation keeps it, and it is the first term of the sum.
    areaLines.Format(_T(" 100, 101.000000, -1, -1.000000, -1.000000\n")); // point 20
    EXPECT_NE(std::string::npos, detail.find(areaLines.ToUtf8()));
    // Both areas are the same number because the fixture sets the nominal scaling factor to 1.
    areaLines.Format(
        _T("Peak Area before scaling = %lf \nPeak Area after scaling = %lf, nominal_scaling_factor = "
           "1.000000 \n"),
        area, area);
    EXPECT_NE(std::string::npos, detail.find(areaLines.ToUtf8()));

    const std::string summary = ReadText(Log("CO2PeakDetectionSummaryLog"));
    EXPECT_NE(std::string::npos, summary.find("****** NO legitimate peak present. \n"));
    EXPECT_NE(std::string::npos,
              summary.find("Peak Found via integration to end:  132   endpoint,  final Y-value 0 "
                           "  (counts), \n   0.00            area  count-sec \n\n"));
}

} // namespace
} // namespace engine_test
