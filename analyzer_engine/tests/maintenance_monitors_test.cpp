// The EPC diagnostics and the solid-state NDIR condition monitor with its
// parameter log, on the simulated instrument.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/maintenance/skate_okapi_monitor.h"
#include "analyzer_engine/tests/maintenance_test_support.h"
#include "platform/os/host_path.h"
#include "sim/instrument/boards/detector_board.h"

namespace engine_test {
namespace {

// Checks two monitors that turn readings into system error bits, and the log that one of them
// keeps. The EPC diagnostics collect pressure readings in a ring and judge their mean against the
// set point, so the tests feed readings directly and need no waiting. The condition monitor reads
// four detector registers, which the tests write on the simulated board before each check. Error
// bits, ring, abort flag and log limit are shared static state, so the tests reset them between
// cases.
constexpr DWORD kEPCVarianceBit = CEPCInternalDiagnosticsHandler::kEPCVarianceBit;

class EPCDiagnosticsTest : public MaintenanceTest {
protected:
    void SetPoint(float psi) {
        CString error;
        ASSERT_EQ(0, CHardware::GetInstance()->SetEPCSetpoint(psi, error)) << error.ToUtf8();
    }
    static void Add(int count, float reading) {
        for (int i = 0; i < count; ++i) {
            CEPCInternalDiagnosticsHandler::AddEPCReading(reading);
        }
    }
};

TEST_F(EPCDiagnosticsTest, MeanIsJudgedOnWholePsiAgainstTwentyPercent) {
    SetPoint(20.0F);
    // 25 psi is 25 % off the set point, so only the number of readings holds the verdict back.
    Add(14, 25.0F);
    EXPECT_FALSE(CSystemErrorHandler::IsSystemErrorSet(kEPCVarianceBit)) << "fewer than 15 readings";
    // 24.5 truncates to 4 psi off: 20 %, not above the limit.
    CEPCInternalDiagnosticsHandler::Reset();
    Add(15, 24.5F);
    EXPECT_FALSE(CSystemErrorHandler::IsSystemErrorSet(kEPCVarianceBit));
    CEPCInternalDiagnosticsHandler::Reset();
    // 5 psi off 20 is 25 %, above the limit. The reset before it matters: with the fifteen
    // readings of 24.5 still in the ring, the mean would be 24.75, which truncates to 4 psi off,
    // or 20 %, and no error.
    Add(15, 25.0F);
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(kEPCVarianceBit));
    // Back within the limit, the bit is cleared again.
    CEPCInternalDiagnosticsHandler::Reset();
    Add(15, 20.0F);
    EXPECT_FALSE(CSystemErrorHandler::IsSystemErrorSet(kEPCVarianceBit));
}

TEST_F(EPCDiagnosticsTest, RingRestartsOnAWholePsiChangeAndHoldsThirty) {
    SetPoint(20.0F);
    Add(5, 20.0F);
    SetPoint(20.5F);
    Add(1, 20.0F);
    // 20.0 and 20.5 share the whole part 20, so the new reading joins the five already held.
    EXPECT_EQ(6, CEPCInternalDiagnosticsHandler::GetReadingCount()) << "half a psi keeps the ring";
    SetPoint(21.0F);
    Add(1, 21.0F);
    EXPECT_EQ(1, CEPCInternalDiagnosticsHandler::GetReadingCount()) << "a whole psi restarts it";
    Add(30, 21.0F);
    // 31 readings were added since the restart; the ring keeps 30.
    EXPECT_EQ(30, CEPCInternalDiagnosticsHandler::GetReadingCount());
}

TEST_F(EPCDiagnosticsTest, NotJudgedWhileOthersSetThePressureNorAtZeroPsi) {
    SetPoint(20.0F);
    CString error;
    ASSERT_EQ(0, CCoreInterface::SetActivityToController(41, error)) << error.ToUtf8();
    // 30 psi against 20 is 50 % off and would set the bit with 15 readings. The count of 0 below
    // shows that the readings are not even stored while the activity is on.
    Add(20, 30.0F);
    EXPECT_EQ(0, CEPCInternalDiagnosticsHandler::GetReadingCount());
    EXPECT_FALSE(CSystemErrorHandler::IsSystemErrorSet(kEPCVarianceBit));
    // The activity has to end here, or the 0 psi readings would be dropped for the same reason and
    // the second half would test nothing new.
    CCoreInterface::ResetActivityToController(41, error);
    SetPoint(0.0F);
    Add(20, 1.0F);
    EXPECT_FALSE(CSystemErrorHandler::IsSystemErrorSet(kEPCVarianceBit)) << "no percentage of 0 psi";
}

class SkateOkapiMonitorTest : public MaintenanceTest {
protected:
    // Raw condition registers: humidity x0.1, gas temperature x0.01, cell
    // pressure x0.1, detector temperature x0.01.
    void Conditions(int humidity, int gas, int cell, int detector) {
        // A solid-state module (status bits 0x0C) holds its detector
        // temperature in register 8.
        m_sim->SetRegister(sim::DetectorBoard::kCO2Address, 0, 0x04);
        // The values go in as raw counts: humidity 401 is 40.1 %, gas 2500 is 25.00 degrees and
        // cell pressure 100 is 10.0 psi.
        for (const auto& [reg, value] : {std::pair{5, humidity}, {6, gas}, {7, cell}, {8, detector}}) {
            m_sim->SetRegister(sim::DetectorBoard::kCO2Address, static_cast<std::uint16_t>(reg),
                               static_cast<std::uint16_t>(value));
        }
    }
    static bool Set(DWORD bit) { return CSystemErrorHandler::IsExtendedSystemErrorSet(bit); }
};

TEST_F(SkateOkapiMonitorTest, LimitsAreStrictAndAReturnClearsTheBit) {
    struct Case {
        int humidity;
        int detector;
        bool humidityBit;
        bool detectorBit;
        const char* errorHas;
    };
    // Humidity 40.0 is a warning (the alarm needs more), 40.1 an alarm; a
    // detector temperature of 4.9 is below the low alarm, 7.0 is inside.
    const Case cases[] = {
        {400, 2500, true, false, ""},
        {401, 2500, true, false, "Relative Humidity is in Abort Range"},
        {150, 490, false, true, "Temperature is in Abort Range"},
        {150, 700, false, false, ""},
    };
    for (const Case& c : cases) {
        // A bit left by the row before would otherwise be taken for this row's result.
        CSystemErrorHandler::ClearAllSystemErrors();
        // Gas temperature and cell pressure stay at 25.00 and 10.0, inside their limits, so only
        // the two values under test can raise a bit.
        Conditions(c.humidity, 2500, 100, c.detector);
        CString error;
        // A breach is no failure of the check: it returns 0 and reports through the bits and the
        // text. -1 is kept for a register that could not be read.
        EXPECT_EQ(0, CSkateOkapiMonitor::CheckDetectorConditions(error));
        EXPECT_EQ(c.humidityBit, Set(CSkateOkapiMonitor::kRelativeHumidityBit)) << c.humidity;
        EXPECT_EQ(c.detectorBit, Set(CSkateOkapiMonitor::kDetectorTemperatureBit)) << c.detector;
        EXPECT_NE(std::string::npos, error.ToUtf8().find(c.errorHas)) << error.ToUtf8();
    }
    // A value back inside clears its bit, so the next breach is reported.
    Conditions(401, 2500, 100, 2500);
    CString error;
    CSkateOkapiMonitor::CheckDetectorConditions(error);
    ASSERT_TRUE(Set(CSkateOkapiMonitor::kRelativeHumidityBit));
    Conditions(150, 2500, 100, 2500);
    CSkateOkapiMonitor::CheckDetectorConditions(error);
    EXPECT_FALSE(Set(CSkateOkapiMonitor::kRelativeHumidityBit));
}

TEST_F(SkateOkapiMonitorTest, AnAbortStopsTheCheckAfterHumidityAndAFailedGasReadFails) {
    // A gas temperature of 60.00 is out of range, so its bit tells whether the check got as far as
    // reading it.
    Conditions(150, 6000, 100, 2500);
    RunFlags::systemAbort.store(true);
    CString error;
    EXPECT_EQ(0, CSkateOkapiMonitor::CheckDetectorConditions(error));
    EXPECT_FALSE(Set(CSkateOkapiMonitor::kGasTemperatureBit)) << "gas temperature not read";
    // The flag is global and would stop later checks as well. The expectations above it do not end
    // the test, so this line is reached even when they fail.
    RunFlags::systemAbort.store(false);
    EXPECT_EQ(0, CSkateOkapiMonitor::CheckDetectorConditions(error));
    EXPECT_TRUE(Set(CSkateOkapiMonitor::kGasTemperatureBit));
    // The bit was set by the check before. With the board silent there is no new value, so the bit
    // may be neither cleared nor judged again.
    m_sim->Silence(sim::DetectorBoard::kCO2Address);
    EXPECT_EQ(-1, CSkateOkapiMonitor::CheckDetectorConditions(error));
    EXPECT_TRUE(Set(CSkateOkapiMonitor::kGasTemperatureBit)) << "a failed read leaves the bit";
}

class ParameterLogTest : public MaintenanceTest {
protected:
    std::filesystem::path LogFile() const {
        // The monitor gives the path as the engine names it; the tests need the matching file on
        // the host to read, remove or replace it.
        return *platform::HostPath::Resolve(CSkateOkapiMonitor::GetParameterLogPath().ToUtf8());
    }
    // A log that does not exist reads as an empty string, not as an error.
    std::string LogText() const {
        std::ifstream in(LogFile());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void TearDown() override {
        // The limit is static in the monitor, so the 200 of the rotation test would otherwise cut
        // the logs of later tests.
        CSkateOkapiMonitor::SetParameterLogSizeLimit(0);
        MaintenanceTest::TearDown();
    }
};

TEST_F(ParameterLogTest, HeaderIsWrittenAsDataAndRowsOnlyDuringDetection) {
    Settings().EnableSkateOkapiDataLogging = true;
    ASSERT_EQ(0, CSkateOkapiMonitor::LogReplicateHeader(3, 2, 22));
    const std::string text = LogText();
    // Mode 22 has no text, so the line ends right after the equals sign.
    EXPECT_NE(std::string::npos, text.find("Sample# = 3, Replicate# = 2, Mode = \n")) << text;
    // The percent sign in the heading must come through unchanged, which it would not if the
    // header were used as a format string.
    EXPECT_NE(std::string::npos, text.find("Time\tRelative Humidity(%)\tCell Pressure(PSI)")) << text;
    // A row that is skipped still returns 0, so only the unchanged file shows that nothing was
    // written.
    EXPECT_EQ(0, CSkateOkapiMonitor::LogDetectorParameters(15.0F, 10.0F, 25.0F, 25.0F));
    EXPECT_EQ(text, LogText()) << "no detection runs";
    EXPECT_EQ("TOC/POC/NPOC/TNb", CSkateOkapiMonitor::GetAnalysisModeText(18).ToUtf8());
    EXPECT_EQ("", CSkateOkapiMonitor::GetAnalysisModeText(34).ToUtf8());
}

TEST_F(ParameterLogTest, AFolderAtThePathRefusesAndALongLogIsRotated) {
    Settings().EnableSkateOkapiDataLogging = true;
    CSkateOkapiMonitor::SetParameterLogSizeLimit(200);
    ASSERT_EQ(0, CSkateOkapiMonitor::LogReplicateHeader(1, 1, 0));
    // The first header already takes the log past the limit of 200, so this one moves the file to
    // the .old name and starts a new log.
    ASSERT_EQ(0, CSkateOkapiMonitor::LogReplicateHeader(1, 2, 0));
    std::filesystem::path older = LogFile();
    older += ".old";
    EXPECT_TRUE(std::filesystem::exists(older));
    EXPECT_NE(std::string::npos, LogText().find("Replicate# = 2")) << "the new header starts the log";
    // The file must go first, because create_directories fails where a regular file holds the
    // name. With a folder there the log cannot be opened: the open itself gives -2, and the header
    // that depends on it -3.
    std::filesystem::remove(LogFile());
    std::filesystem::create_directories(LogFile());
    EXPECT_EQ(-2, CSkateOkapiMonitor::OpenParameterLog());
    EXPECT_EQ(-3, CSkateOkapiMonitor::LogReplicateHeader(1, 3, 0));
}

} // namespace
} // namespace engine_test
