// The detect states start the solid-state detector's parameter log with a
// header for their replicate: the sample and replicate of the status record
// and the text of the row's analysis mode. With a classic detector they
// write nothing.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "analyzer_engine/maintenance/skate_okapi_monitor.h"
#include "analyzer_engine/tests/states_machine_support.h"
#include "platform/os/host_path.h"

namespace engine_test {
namespace {

class DetectStateLogHeaderTest : public StatesDetectionTest {
protected:
    void SetUp() override {
        StatesDetectionTest::SetUp();
        Settings().EnableSkateOkapiDataLogging = true;
        // Timed detections of a few seconds.
        Settings().UseOnTheFlyPeakDetection = false;
        for (CTimeSpanExt* time : {&m_method.ctspMaxTOCTCDetectTm, &m_method.ctspMaxTICDetectTm,
                                   &m_method.ctspMaxTCDetectTm, &m_method.ctspMaxPOCDetectTm}) {
            *time = CTimeSpanExt(0, 0, 3);
        }
    }

    // The CO2 detector's status word, as the status poll caches it.
    void UseDetector(std::uint16_t status) {
        m_sim->SetRegister(kCO2, 0, status);
        CString error;
        ASSERT_EQ(0, CSignalDataHandler::GetInstance()->ReadStatusRegister(0, error)) << error.ToUtf8();
    }

    // Runs one visit of `row` in analysis mode `mode` as sample `sample`,
    // replicate `replicate` of the status record.
    void Visit(int row, int mode, int sample, int replicate) {
        m_row.anaMode = static_cast<AnalysisMode>(mode);
        Apply(mode, replicate, 3);
        Status().SetCurSmpl(sample, SM_FIRST);
        Status().SetCurRepl(replicate, SM_FIRST);
        EXPECT_EQ(0, PrepareAndRun(row));
    }

    static std::filesystem::path LogFile() {
        return *platform::HostPath::Resolve(CSkateOkapiMonitor::GetParameterLogPath().ToUtf8());
    }
    static std::string LogText() {
        std::ifstream in(LogFile());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(DetectStateLogHeaderTest, EachDetectStateWritesTheHeaderOfItsReplicate) {
    HangGuard guard(180000);
    UseDetector(0x04);
    struct Case {
        int row;
        int mode;
        const char* modeText;
    };
    const Case cases[] = {{kRowDetectTOC, 28, "Solids NPOC"},
                          {kRowDetectTIC, 26, "NPOC"},
                          {kRowDetectTC, 25, "TIC & NPOC"},
                          {kRowDetectPOC, 2, "POC"}};
    int replicate = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ++replicate;
        Visit(c.row, c.mode, 4, replicate);
        const std::string header =
            "Sample# = 4, Replicate# = " + std::to_string(replicate) + ", Mode = " + c.modeText + "\n";
        EXPECT_NE(std::string::npos, LogText().find(header)) << LogText();
    }
    const std::string text = LogText();
    std::size_t titles = 0;
    for (std::size_t at = text.find("Time\tRelative Humidity(%)"); at != std::string::npos;
         at = text.find("Time\tRelative Humidity(%)", at + 1)) {
        ++titles;
    }
    EXPECT_EQ(std::size(cases), titles) << "one header a visit";
}

TEST_F(DetectStateLogHeaderTest, AClassicDetectorGetsNoHeader) {
    HangGuard guard(120000);
    UseDetector(0x00);
    Visit(kRowDetectTOC, 28, 1, 1);
    EXPECT_FALSE(std::filesystem::exists(LogFile()));
}

} // namespace
} // namespace engine_test
