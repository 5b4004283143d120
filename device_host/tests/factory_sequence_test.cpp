// A device as it leaves the factory measures the shipped scenario's vials:
// the flash store laid out by flash_layout alone, the simulated instrument
// with its shipped scenario and DeviceHost as processes, and a PC that
// stores only a method (its standards) and a sequence (its rows), runs it
// and finds every sample within 2 % of what its vial holds, in NPOC (the
// organic carbon that is not purged) or in TC (all carbon). The expected
// values are read from the scenario file here, not from the simulator's
// model. The factory's configuration takes the samples with the rotary
// autosampler; a configuration that differs from it only in taking them with
// the XYZ autosampler runs the same. Each analysis runs on a device of its
// own, from a fresh layout, so that the runs can go side by side. A sound
// device logs no warning or error on the way, and every status record read
// during the run names the state and the method of a machine on a replicate.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/os/clock.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "shared_types/records/active_sequence.h"
#include "sim/pc_client/device_run.h"
#include "sim/pc_client/pc_session.h"
#include "sim/pc_client/record_files.h"
#include "sim/pc_client/sequence_run.h"

namespace {

using nlohmann::json;

constexpr const char* kPassword = "Factory-Pass-1";
// As the analysis over the service protocol: between processes a bus
// request's platform time must still cover the host's scheduling latency.
constexpr double kDefaultTimeScale = 10.0;
constexpr int kShutdownSeconds = 60;
constexpr double kTolerance = 0.02;

// The samples with inorganic carbon, purgeable organic carbon and nitrogen.
const char* const kSamples[] = {"A", "B", "C"};
// The rotary autosampler takes the calibration's three standards from the
// first vials and the samples from the vials after them.
constexpr int kFirstRotarySampleVial = 4;

// One of the factory's analyses: its method, how its rows are named, what
// of a vial's carbon it measures, and where the XYZ autosampler takes its
// samples (the scenario holds them twice: once for each analysis).
struct Analysis {
    const char* method;
    int analysisMode;
    int primary;
    const char* prefix;
    const char* kind;
    int firstXyzVial;
};
constexpr Analysis kNpoc{"Factory NPOC", 26, 2, "NPOC ", "TOC", 4};
constexpr Analysis kTc{"Factory TC", 23, 4, "TC ", "TC", 10};

// The analysis's method, calibrated on its primary mode with three standards
// of organic carbon (5, 10 and 20 mg/L, which the scenario keeps in the
// rotary tray's first vials and at the XYZ autosampler's standard
// positions); everything else, the reagent blanks that head the calibration
// included, as the device's defaults have it.
std::string Method(const Analysis& analysis) {
    json standards = json::array();
    for (const int number : {1, 2, 3}) {
        standards.push_back({{"nStdNo", number}, {"dConc", 5000 << (number - 1)}});
    }
    const json calibration = {{"amaMode", analysis.primary}, {"lstStandards", standards}};
    return json{{"record", "TOCMethodStruct"}, {"strName", analysis.method},
                {"amActive", analysis.analysisMode}, {"pamAnaMode", analysis.primary},
                {"sNumberOfStd", 3},               {"lstCalibAna", json::array({calibration})}}
        .dump();
}

json CalibrationRow(const std::string& method) {
    return {{"smplType", 1}, {"calibStdType", 17}, {"strSmplID", "Calibration"}, {"strPrimaryMthNm", method}};
}

json SampleRow(const std::string& name, const std::string& method) {
    return {{"strSmplID", name}, {"usReps", 1}, {"strPrimaryMthNm", method}};
}

// What the scenario's vial holds, by kind ("TOC": the organic carbon that
// stays in the sample after sparging, "TC": all carbon), in ppb.
double ExpectedPpb(const json& scenario, int vial, const std::string& kind) {
    for (const json& entry : scenario.at("vials")) {
        if (entry.at("position").get<int>() != vial) {
            continue;
        }
        const json& content = entry.contains("standard")
                                  ? scenario.at("standards").at(entry.at("standard").get<std::string>())
                                  : entry;
        const auto part = [&](const char* key) { return content.value(key, 0.0); };
        const double mgPerL = kind == "TC" ? part("TIC") + part("TOC") + part("POC") : part("TOC");
        return mgPerL * 1000.0;
    }
    return -1.0;
}

// What a status record read during the run shows that a sound device's
// would not: a machine on a replicate without its state's texts or the name
// of its method. Empty when nothing.
std::string Unsound(const CTOCStatusStruct& status) {
    for (const StateMachineID sm : {SM_FIRST, SM_SECOND}) {
        if (status.GetCurRepl(sm) <= 0) {
            continue;
        }
        const std::string state = status.GetStateMsg(sm).ToUtf8();
        const std::string detail = status.GetDtldStateMessage(sm).ToUtf8();
        const std::string method = status.GetMethodName(sm).ToUtf8();
        if (state.empty() || detail.empty() || method.empty()) {
            return "machine " + std::to_string(static_cast<int>(sm)) + " on replicate " +
                   std::to_string(status.GetCurRepl(sm)) + " in state " +
                   std::to_string(static_cast<int>(status.GetCurrentState(sm))) + " shows state text \"" +
                   state + "\", detail \"" + detail + "\", method \"" + method + "\"";
        }
    }
    return {};
}

double TimeScale() {
    const char* scale = std::getenv("QXCTOC_TIME_SCALE");
    return scale != nullptr && std::atof(scale) > 0.0 ? std::atof(scale) : kDefaultTimeScale;
}

class FactorySequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A whole sequence takes many minutes of host time; it runs on request,
        // as the other whole sequences do.
        if (std::getenv("QXCTOC_ANALYSIS_E2E") == nullptr) {
            GTEST_SKIP() << "set QXCTOC_ANALYSIS_E2E=1 to run whole sequences";
        }
        ASSERT_TRUE(m_root.Ok());
        std::ifstream file(QXCTOC_SHIPPED_SCENARIO);
        m_scenario = json::parse(file);
        m_run.SetScenario(QXCTOC_SHIPPED_SCENARIO);
        m_run.SetTimeScale(TimeScale());
        ASSERT_TRUE(m_run.Prepare(kPassword)) << "the layout or the simulated instrument failed";
        ASSERT_GT(m_run.StartHost(), 0);
        ASSERT_TRUE(pc_client::LogInWhenReady(m_session, pc_client::OwnAddress(), m_run.CommandPort(),
                                              _T("admin"), kPassword,
                                              pc_client::SequenceRun::kServingSeconds));
    }

    void TearDown() override {
        if (m_run.HostPid() > 0) {
            CTOCResponsePacket answer;
            m_session.Core(_T("ShutDown"), {}, answer);
            EXPECT_EQ(0, m_run.WaitHost(kShutdownSeconds));
        }
    }

    // Stores the record the JSON text describes; its stored name.
    std::string Store(const std::string& text) {
        std::string error;
        pc_client::RecordFile record = pc_client::ParseRecord(text, m_session.Mode(), error);
        EXPECT_TRUE(record.record) << error;
        if (!record.record) {
            return {};
        }
        std::string report;
        EXPECT_EQ(0, pc_client::StoreRecord(m_session, record, report)) << report;
        const std::size_t quote = report.find('"');
        return quote == std::string::npos ? std::string()
                                          : report.substr(quote + 1, report.rfind('"') - quote - 1);
    }

    // The device's run log, for a failure's message.
    std::string RunLog() {
        std::string text = "run log:\n";
        for (const std::string& entry : pc_client::RunLogTexts(m_session)) {
            text += "  " + entry + "\n";
        }
        return text;
    }

    // Waits until Power Up has ended.
    void WaitIdle() {
        pc_client::SequenceRun run(m_session, pc_client::OwnAddress(), m_run.LifeLinePort());
        std::string report;
        ASSERT_TRUE(run.WaitIdle(pc_client::SequenceRun::kPowerUpSeconds, report)) << report << "\n"
                                                                                   << RunLog();
    }

    std::string StoreSequence(const std::string& name, const json& rows) {
        return Store(json{{"record", "CTOCSequence"}, {"strSeqNm", name}, {"lstRows", rows}}.dump());
    }

    // Samples added to the loaded sequence at consecutive vials from
    // `firstVial`, as the run monitor adds them.
    void AddSamples(const std::string& method, const std::string& prefix, int firstVial) {
        CTOCActiveSequence rows;
        for (const char* sample : kSamples) {
            auto* row = new CTOCActiveSequenceRow;
            row->strSmplID = CString((prefix + sample).c_str());
            row->usReps = 1;
            row->strPrimaryMthNm = CString(method.c_str());
            row->smplType = SMPL_TYPE_SAMPLE;
            row->nSmplPriority = PRIORITY_NORMAL;
            row->nVialNum = firstVial;
            rows.lstRows.AddTail(row);
        }
        CTOCResponsePacket answer;
        ASSERT_TRUE(
            m_session.Core(_T("UpdateActiveSequence"), {_T("1")}, answer, &rows, TOC_DT_ACTIVE_SEQUENCE));
        ASSERT_EQ(0, answer.m_nResultCode) << answer.m_strErrorText.ToUtf8();
    }

    // Loads the sequence, lets `prepare` change the loaded one, runs it to
    // its end and checks each of the analysis's samples against its vial,
    // the first at `firstVial`.
    template <class Prepare>
    void RunAndCheck(const Analysis& analysis, int firstVial, const std::string& sequence, Prepare prepare) {
        WaitIdle();
        ASSERT_FALSE(HasFailure());
        pc_client::SequenceRun run(m_session, pc_client::OwnAddress(), m_run.LifeLinePort());
        std::string report;
        ASSERT_EQ(0, run.Load(CString(sequence.c_str()), report)) << report;
        prepare();
        std::string unsound;
        run.WatchStatus([&unsound](const CTOCStatusStruct& status) {
            if (unsound.empty()) {
                unsound = Unsound(status);
            }
        });
        ASSERT_EQ(0, run.Start(pc_client::SequenceRun::kWarmUpSeconds, report)) << report << "\n" << RunLog();
        std::vector<pc_client::SampleResult> results;
        const bool ended = run.Follow(
            pc_client::SequenceRun::kSequenceSeconds,
            [&](const pc_client::SampleResult& result) { results.push_back(result); }, report);
        std::string seen = "results:\n";
        for (const pc_client::SampleResult& result : results) {
            seen += "  " + pc_client::Describe(result) + "\n";
        }
        std::printf("%s", seen.c_str());
        seen += RunLog();
        ASSERT_TRUE(ended) << report << "\n" << seen;
        EXPECT_EQ("", unsound) << "a status record read during the run";
        // A sound device with the shipped defaults warns of nothing and
        // reports no error from its start to the run's end.
        for (const std::string& complaint : pc_client::RunLogComplaints(m_session)) {
            ADD_FAILURE() << "the run log holds \"" << complaint << '"';
        }
        const std::string kind = analysis.kind;
        for (std::size_t i = 0; i < std::size(kSamples); ++i) {
            const std::string name = analysis.prefix + std::string(kSamples[i]);
            const int vial = firstVial + static_cast<int>(i);
            const double expected = ExpectedPpb(m_scenario, vial, kind);
            const pc_client::SampleResult* found = nullptr;
            for (const pc_client::SampleResult& result : results) {
                found = result.name == name ? &result : found;
            }
            ASSERT_NE(nullptr, found) << name << " has no result\n" << seen;
            EXPECT_EQ(vial, found->vial) << name;
            RecordProperty(name, std::to_string(found->MeanPpb(kind)) + " ppb");
            EXPECT_NEAR(found->MeanPpb(kind) / expected, 1.0, kTolerance)
                << name << " (vial " << vial << "): " << found->MeanPpb(kind) << " ppb " << kind
                << ", the vial holds " << expected << " ppb\n"
                << seen;
        }
    }

    // The factory's configuration: the rotary autosampler takes the standards
    // and samples from the tray in the order of the sequence's rows.
    void MeasureOnRotary(const Analysis& analysis) {
        const std::string method = Store(Method(analysis));
        json rows = json::array({CalibrationRow(method)});
        for (const char* sample : kSamples) {
            rows.push_back(SampleRow(analysis.prefix + std::string(sample), method));
        }
        ASSERT_FALSE(HasFailure());
        RunAndCheck(analysis, kFirstRotarySampleVial, StoreSequence("Rotary", rows), [] {});
    }

    // The XYZ autosampler takes the standards from its standard positions;
    // the samples are added to the loaded sequence at their tray positions.
    void MeasureOnXyz(const Analysis& analysis) {
        WaitIdle();
        Store(R"({"record": "TOCConfigStruct", "strName": "XYZ", "siActvIntroDevice": 2})");
        CTOCResponsePacket activated;
        ASSERT_TRUE(m_session.Core(_T("SetActiveConfig"), {_T("XYZ")}, activated));
        ASSERT_EQ(0, activated.m_nResultCode) << activated.m_strErrorText.ToUtf8();
        const std::string method = Store(Method(analysis));
        const std::string sequence = StoreSequence("XYZ", json::array({CalibrationRow(method)}));
        ASSERT_FALSE(HasFailure());
        RunAndCheck(analysis, analysis.firstXyzVial, sequence,
                    [&] { AddSamples(method, analysis.prefix, analysis.firstXyzVial); });
    }

    platform::testing::ScopedTempRoot m_root{"qxctoc-factory-sequence"};
    pc_client::DeviceRun m_run{platform::testing::BuildBin(), m_root.Path().string(), QXCTOC_INI_FILE};
    pc_client::Session m_session;
    json m_scenario;
};

TEST_F(FactorySequenceTest, TheFactoryRotaryConfigurationMeasuresEachVialInNpoc) {
    MeasureOnRotary(kNpoc);
}

TEST_F(FactorySequenceTest, TheFactoryRotaryConfigurationMeasuresEachVialInTc) {
    MeasureOnRotary(kTc);
}

TEST_F(FactorySequenceTest, AnXyzConfigurationMeasuresEachVialInNpoc) {
    MeasureOnXyz(kNpoc);
}

TEST_F(FactorySequenceTest, AnXyzConfigurationMeasuresEachVialInTc) {
    MeasureOnXyz(kTc);
}

} // namespace
