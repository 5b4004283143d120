// A whole analysis over the service protocol: the simulated instrument and
// DeviceHost as processes on a fresh flash store at a high time scale, and a
// PC that logs in, stores the configuration, the method and a sequence of a
// calibration and samples, loads and starts it, follows the run on the life
// line, reads each sample's replicates as they end, and finds the organic
// carbon within 2 % of what its vial holds; then "ShutDown" ends DeviceHost
// with exit code 0. The records and the vials are those of the in-process
// analysis harness.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "analyzer_engine/testing/device_root.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/os/tests/whole_run.h"
#include "shared_types/records/replicate.h"
#include "shared_types/util/toc_gen_util.h"
#include "sim/pc_client/device_run.h"
#include "sim/pc_client/pc_session.h"
#include "sim/rsx_pc/rsx_pc_simulator.h"

namespace {

using Clock = std::chrono::steady_clock;
using engine_harness::HarnessSetup;

constexpr const char* kPassword = "E2e-Pass-1";
// Lower than the in-process harness's: between processes a bus request's
// 500 ms of platform time must still cover the host's scheduling latency
// (at 25 a loaded machine let the status poll time out mid-run), and a
// DeviceHost slowed by the load must still read the detector's points
// before the module drops them (at 13 two samples read low).
constexpr double kTimeScale = 10.0;
constexpr int kReadySeconds = 180;
constexpr int kShutdownSeconds = 60;
// Platform time for Power Up, the warm-up before the pre-run checks pass,
// and the whole sequence.
constexpr double kPowerUpSeconds = 600.0;
constexpr double kWarmUpSeconds = 3600.0;
constexpr double kRetrySeconds = 10.0;
constexpr double kSequenceSeconds = 8.0 * 3600.0;
constexpr double kTolerance = 0.02;
// "Following Pre Run Sanity Checks Failed:", which heads the checks' texts.
constexpr UINT kPreRunChecksFailedText = 244;
constexpr int kRunActivity = 0;
constexpr int kPowerUpActivity = 55;
// Relay inputs 1 and 2 of the main board read 1 at rest; 0 would be a trigger.
constexpr int kRelayInputsAtRest = 0x0C;

// Organic carbon (mg/L) of the samples; each also holds 5 mg/L inorganic.
constexpr double kSampleToc[] = {3.0, 7.5, 12.0, 16.0};
constexpr double kSampleTic = 5.0;

HarnessSetup WetNpocSequence() {
    HarnessSetup setup;
    setup.timeScale = kTimeScale;
    for (const double toc : kSampleToc) {
        sim::Composition content;
        content.tic = kSampleTic;
        content.toc = toc;
        setup.samples.push_back(content);
    }
    return setup;
}

// The simulated instrument's scenario file with the harness's vials.
std::string ScenarioFile(const HarnessSetup& setup) {
    const sim::Scenario scenario = engine_harness::MakeScenario(setup);
    nlohmann::json vials = nlohmann::json::array();
    for (const auto& [position, vial] : scenario.vials) {
        vials.push_back({{"position", position},
                         {"volume", vial.volumeUl / 1000.0},
                         {"TIC", vial.content.tic},
                         {"TOC", vial.content.toc},
                         {"POC", vial.content.poc},
                         {"TNb", vial.content.tnb}});
    }
    const nlohmann::json file = {
        {"oxidation", scenario.oxidation == sim::OxidationMode::Combustion ? "combustion" : "wet"},
        {"syringeSize", scenario.syringeSizeUl},
        {"registers", {{"0x05", {{"0", kRelayInputsAtRest}}}}},
        {"vials", vials}};
    return file.dump(2);
}

// Host time for a span of platform time.
Clock::duration HostTime(double platformSeconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(platformSeconds / kTimeScale));
}

void Pause(double platformSeconds) {
    std::this_thread::sleep_for(HostTime(platformSeconds));
}

bool Running(const CTOCStatusStruct& status, int activity) {
    return (status.GetOngoingActivityMask() & (1ULL << activity)) != 0;
}

// A sample's organic-carbon replicates (ppb) as read from the device.
struct SampleReading {
    std::vector<double> ppb;
    double MeanPpb() const {
        return ppb.empty() ? -1.0
                           : std::accumulate(ppb.begin(), ppb.end(), 0.0) / static_cast<double>(ppb.size());
    }
};

class AnalysisOverProtocolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A whole sequence takes many minutes of host time; it runs on request,
        // as the in-process sequences do.
        QXCTOC_SKIP_UNLESS_WHOLE_RUN();
        ASSERT_TRUE(m_root.Ok());
        ASSERT_EQ(0, TOCGenUtil::SetResourceModule("device_host_text"));
        ASSERT_TRUE(m_rsx.Start());
        const std::string scenario = (m_root.Path() / "scenario.json").string();
        std::ofstream(scenario) << ScenarioFile(m_setup);
        m_run.SetScenario(scenario);
        m_run.SetTimeScale(kTimeScale);
        m_run.ShareClock();
        ASSERT_TRUE(m_run.Prepare(kPassword)) << "the simulated instrument did not start";
        ASSERT_GT(m_run.StartHost(), 0);
    }

    void TearDown() override { m_rsx.Stop(); }

    // One request that must succeed, with its answer.
    void Must(LPCTSTR service, LPCTSTR command, std::initializer_list<CString> keys, CTOCResponsePacket& answer,
              CObject* payload = nullptr, TOCDataType type = TOC_DT_NONE) {
        const bool answered = m_session.Request(service, command, keys, answer, payload, type);
        EXPECT_TRUE(answered) << CString(command).ToUtf8() << ": no answer";
        EXPECT_EQ(0, answer.m_nResultCode) << CString(command).ToUtf8() << ": " << answer.m_strErrorText.ToUtf8();
    }
    void Must(LPCTSTR service, LPCTSTR command, std::initializer_list<CString> keys, CObject* payload = nullptr,
              TOCDataType type = TOC_DT_NONE) {
        CTOCResponsePacket answer;
        Must(service, command, keys, answer, payload, type);
    }

    CTOCStatusStruct Status() {
        CTOCStatusStruct status;
        EXPECT_TRUE(m_lifeLine.Poll(status));
        m_last = status;
        const CString state = status.GetStateMsg(SM_FIRST) + _T(" | ") + status.GetStateMsg(SM_SECOND);
        if (state != m_lastState) {
            m_lastState = state;
            m_trace += std::to_string(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - m_start).count()) +
                       " s: " + state.ToUtf8() + "\n";
        }
        return status;
    }

    // Follows the life line until `done` holds; false after `platformSeconds`.
    template <class Done> bool Follow(Done done, double platformSeconds) {
        const Clock::time_point end = Clock::now() + HostTime(platformSeconds);
        while (Clock::now() < end) {
            if (done(Status())) {
                return true;
            }
            Pause(1.0);
        }
        return false;
    }

    // At every end of a replicate the replicates of the sample in progress,
    // by the sample's name.
    void ReadReplicates(const CTOCStatusStruct& status) {
        if (status.GetEOReplChangeCnt() == m_endsOfReplicates) {
            return;
        }
        m_endsOfReplicates = status.GetEOReplChangeCnt();
        CTOCResponsePacket answer;
        const bool answered = m_session.Core(_T("GetSampleRepl"), {}, answer);
        const auto* details = dynamic_cast<const CTOCSmplReplDetails*>(answer.GetData());
        if (!answered || answer.m_nResultCode != 0 || details == nullptr || details->lstTOC.IsEmpty()) {
            return;
        }
        SampleReading reading;
        for (POSITION at = details->lstTOC.GetHeadPosition(); at != nullptr;) {
            reading.ppb.push_back(details->lstTOC.GetNext(at)->dConc);
        }
        m_readings[details->strSmplNm.ToUtf8()] = reading;
    }

    // Logs in once the device serves, and follows the life line until Power
    // Up has ended.
    bool LogIn() {
        if (!pc_client::LogInWhenReady(m_session, pc_client::OwnAddress(), m_run.CommandPort(), _T("admin"),
                                       kPassword, kReadySeconds)) {
            ADD_FAILURE() << "no login";
            return false;
        }
        m_lifeLine.Close();
        if (!m_lifeLine.Connect(pc_client::OwnAddress(), m_run.LifeLinePort())) {
            ADD_FAILURE() << "no life line";
            return false;
        }
        const bool poweredUp = Follow(
            [](const CTOCStatusStruct& status) {
                return status.GetOperationalMode() == 0 && !Running(status, kPowerUpActivity);
            },
            kPowerUpSeconds);
        EXPECT_TRUE(poweredUp) << "Power Up did not end\n" << Diagnosis();
        return poweredUp;
    }

    // "ShutDown" ends DeviceHost with exit code 0.
    void ShutDown() {
        Must(_T("CORE"), _T("ShutDown"), {});
        EXPECT_EQ(0, m_run.WaitHost(kShutdownSeconds));
        m_session.Close();
        m_lifeLine.Close();
    }

    // Every sample's replicates, for a failure's message.
    std::string Readings() const {
        std::string text = "replicates read (ppb):\n";
        for (const auto& [name, reading] : m_readings) {
            text += "  " + name + ":";
            for (const double ppb : reading.ppb) {
                text += " " + std::to_string(ppb);
            }
            text += "\n";
        }
        return text;
    }

    // The states followed and the device's run log, for a failure's message.
    std::string Diagnosis() {
        std::string text = "states seen (host time):\n" + m_trace + "status: " +
                           m_last.GetStatusMsg().ToUtf8() + "\n" + m_last.GetDtldStatusMsg().ToUtf8() +
                           "\nrun log:\n";
        for (const std::string& entry : pc_client::RunLogTexts(m_session)) {
            text += "  " + entry + "\n";
        }
        return text;
    }

    // Run pressed again every 10 s while the pre-run checks still find the
    // instrument warming up, as an operator does.
    void StartRun(CTOCResponsePacket& answer) {
        const CString checksFailed = TOCGenUtil::LoadStringW(kPreRunChecksFailedText);
        const Clock::time_point end = Clock::now() + HostTime(kWarmUpSeconds);
        while (m_session.Core(_T("StartRun"), {_T("1")}, answer) && answer.m_nResultCode != 0 &&
               answer.m_strErrorText.Find(checksFailed.GetString()) == 0 && Clock::now() < end) {
            Status();
            Pause(kRetrySeconds);
        }
    }

    const HarnessSetup m_setup = WetNpocSequence();
    platform::testing::ScopedTempRoot m_root{"qxctoc-analysis-e2e", true}; // a whole run's: in memory
    rsx_pc::RsxPcSimulator m_rsx;
    pc_client::DeviceRun m_run{platform::testing::BuildBin(), m_root.Path().string(), QXCTOC_INI_FILE};
    pc_client::Session m_session;
    pc_client::LifeLine m_lifeLine;
    CTOCStatusStruct m_last;
    int m_endsOfReplicates = 0;
    std::map<std::string, SampleReading> m_readings;
    CString m_lastState;
    std::string m_trace;
    Clock::time_point m_start = Clock::now();
};

// First the device's set-up on the fresh store (its serial number, transfer
// to the RSX PC, the syringe pumps, the peak settings, the XYZ autosampler,
// the reagent blank, the configuration),
// after which DeviceHost is started again, so that Power Up finds a
// configuration; then the run.
TEST_F(AnalysisOverProtocolTest, APcRunsACalibrationAndSamplesAndReadsTheirResults) {
    ASSERT_TRUE(LogIn());
    Must(_T("CORE"), _T("UpdateDeviceWithNewInstrumentID"), {_T("QX-0001")});
    CTOCCnfgDTSSettings transfer = engine_harness::HarnessTransfer(m_rsx.Port());
    Must(_T("CORE"), _T("SetDTSConfiguration"), {}, &transfer, TOC_DT_CNFG_DTS_SETTINGS);
    CTOCCnfgSyringePumpHeader syringes;
    engine_harness::HarnessSyringes(syringes);
    Must(_T("CORE"), _T("UpdateSyringePumps"), {}, &syringes, TOC_DT_SYRINGE_PUMPS);
    CTOCCnfgPeakSettings peak = engine_harness::HarnessPeakSettings();
    Must(_T("LOCALDB"), _T("SetPeakSettings"), {}, &peak, TOC_DT_CNFG_PEAK_SETTINGS);
    CTOCCnfgXyzAS xyz = engine_harness::HarnessXyz();
    Must(_T("CORE"), _T("SetCnfgXyzAS"), {}, &xyz, TOC_DT_CNFG_XYZ_AS);
    CTOCCnfgRWRBSettings blanks = engine_harness::HarnessBlanks();
    Must(_T("LOCALDB"), _T("SetRWRBSettings"), {}, &blanks, TOC_DT_CNFG_RWRB_SETTINGS);
    TOCConfigStruct config = engine_harness::HarnessConfiguration(m_setup);
    Must(_T("CORE"), _T("CreateConfig"), {}, &config, TOC_DT_CONFIG);
    Must(_T("CORE"), _T("SetActiveConfig"), {config.strName});
    ASSERT_FALSE(HasFailure()) << Diagnosis();
    ShutDown();
    ASSERT_GT(m_run.StartHost(), 0);

    ASSERT_TRUE(LogIn());
    TOCMethodStruct method = engine_harness::HarnessMethod(m_setup);
    CTOCResponsePacket created;
    Must(_T("CORE"), _T("CreateMethodAndGet"), {}, created, &method, TOC_DT_METHOD);
    const auto* stored = dynamic_cast<const TOCMethodStruct*>(created.GetData());
    ASSERT_NE(nullptr, stored) << "the stored method is not in the answer";
    CTOCSequence sequence = engine_harness::HarnessSequence(m_setup, stored->strName);
    Must(_T("LOCALDB"), _T("CreateSequence"), {}, &sequence, TOC_DT_SEQUENCE);
    Must(_T("CORE"), _T("CreateActiveSequence"), {sequence.strSeqNm});
    ASSERT_FALSE(HasFailure()) << Diagnosis();

    CTOCResponsePacket started;
    StartRun(started);
    ASSERT_EQ(0, started.m_nResultCode) << started.m_strErrorText.ToUtf8() << "\n" << Diagnosis();
    m_endsOfReplicates = m_last.GetEOReplChangeCnt();
    ASSERT_TRUE(Follow(
        [this](const CTOCStatusStruct& status) {
            ReadReplicates(status);
            return status.GetOperationalMode() == 0 && !Running(status, kRunActivity);
        },
        kSequenceSeconds))
        << "the run did not end\n" << Diagnosis();

    for (std::size_t i = 0; i < m_setup.samples.size(); ++i) {
        const std::string name = "Sample " + std::to_string(i + 1);
        const double expected = m_setup.samples[i].toc * 1000.0;
        ASSERT_TRUE(m_readings.count(name) != 0) << name << " has no results\n" << Diagnosis();
        const SampleReading& reading = m_readings[name];
        RecordProperty(name, std::to_string(reading.MeanPpb()) + " ppb");
        EXPECT_EQ(m_setup.replicates, reading.ppb.size()) << name;
        EXPECT_NEAR(reading.MeanPpb() / expected, 1.0, kTolerance)
            << name << ": " << reading.MeanPpb() << " ppb\n" << Readings() << Diagnosis();
    }
    ShutDown();
}

} // namespace
