// A device as it leaves the factory measures the shipped scenarios' vials:
// the flash store laid out by flash_layout alone, the simulated instrument
// with a shipped scenario and DeviceHost as processes, and a PC that stores
// only a method (its standards) and a sequence (its rows), runs it and finds
// every sample within 2 % of what its vial holds, and every replicate of a
// standard or a sample within 5 % of its row's mean area. In wet chemistry:
// NPOC (the organic carbon that is not purged) or TC (all carbon), the
// samples taken with the factory's rotary autosampler or with the XYZ
// autosampler of a configuration that differs only in that. In combustion,
// after the device was switched to it as its Next Boot option does and
// started again: NPOC, TC, and NPOC with nitrogen (TNb), calibrated on
// standards of carbon and of nitrogen. The expected values are read from
// the scenario files here, not from the simulator's model. Each analysis
// runs on a device of its own, from a fresh layout, so that the runs can go
// side by side. A sound device logs no warning or error on the way, and every
// status record read during the run names the state and the method of a
// machine on a replicate.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/os/clock.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/os/tests/whole_run.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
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
constexpr double kReplicateSpread = 0.05;

// The samples of a wet analysis, with inorganic carbon, purgeable organic
// carbon and nitrogen, each measured once.
const char* const kWetSamples[] = {"A", "B", "C"};
// The combustion analyses' samples (the same kinds of carbon and nitrogen),
// each measured twice, so that their replicates show their spread.
const char* const kCombustionSamples[] = {"A", "B"};
constexpr int kCombustionReplicates = 2;
// Sample B as the combustion runs have it, mg/L: half the carbon of the
// lowest standard (5 mg/L) and less nitrogen than the lowest nitrogen
// standard (1 mg/L), so that a result below the calibration's range is
// checked in carbon and nitrogen alike.
const char* const kLowSample =
    R"({"position": 6, "volume": 40, "TIC": 0.3, "TOC": 2.5, "POC": 0.2, "TNb": 0.8})";
// Organic carbon of the rinse water, mg/L: the shipped scenario's ultrapure
// water, and what ordinary laboratory water may hold. Every automatic chase
// carries it into the furnace.
constexpr double kUltrapureRinse = 0.002;
constexpr double kLaboratoryRinse = 0.05;

// One of the factory's analyses: its method, how its rows are named, what
// of a vial's carbon it measures, where its standards of carbon and of
// nitrogen (none: it measures no nitrogen) stand in the calibration's order,
// where its samples start, and how often each standard and sample is
// measured.
struct Analysis {
    const char* method;
    int analysisMode;
    int primary;
    const char* prefix;
    const char* kind;
    std::vector<int> carbonStandards;
    std::vector<int> nitrogenStandards;
    int firstSampleVial;
    int replicates;
};
// Wet chemistry: three standards of organic carbon in the rotary tray's
// first vials (and at the XYZ autosampler's standard positions); the XYZ
// autosampler takes the samples where the scenario holds them a second time.
const Analysis kNpoc{"Factory NPOC", 26, 2, "NPOC ", "TOC", {1, 2, 3}, {}, 4, 1};
const Analysis kTc{"Factory TC", 23, 4, "TC ", "TC", {1, 2, 3}, {}, 4, 1};
constexpr int kNpocXyzSampleVial = 4;
constexpr int kTcXyzSampleVial = 10;
// Combustion: two standards of organic carbon in vials 1 and 2, two of
// nitrogen in vials 3 and 4, the samples from vial 5.
const Analysis kCombustionNpoc{"Combustion NPOC",    26, 2, "NPOC ", "TOC", {1, 2}, {}, 5,
                               kCombustionReplicates};
const Analysis kCombustionTc{"Combustion TC", 23, 4, "TC ", "TC", {1, 2}, {}, 5, kCombustionReplicates};
const Analysis kCombustionNpocTnb{"Combustion NPOC TNb", 14, 2, "NPOC TNb ", "TOC", {1, 2}, {3, 4}, 5,
                                  kCombustionReplicates};

// What the scenario's vial holds, by kind ("TOC": the organic carbon that
// stays in the sample after sparging, "TC": all carbon, "TNb": the bound
// nitrogen), in ppb; negative for a vial the scenario does not have.
double ExpectedPpb(const json& scenario, int vial, const std::string& kind) {
    for (const json& entry : scenario.at("vials")) {
        if (entry.at("position").get<int>() != vial) {
            continue;
        }
        const json& content = entry.contains("standard")
                                  ? scenario.at("standards").at(entry.at("standard").get<std::string>())
                                  : entry;
        const auto part = [&](const char* key) { return content.value(key, 0.0); };
        const double mgPerL = kind == "TC" ? part("TIC") + part("TOC") + part("POC") : part(kind.c_str());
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

// The calibration of one analysis on the standards of `vials`, each
// measured `replicates` times, at what the scenario's vials hold.
json Calibration(const json& scenario, int primary, const std::string& kind, const std::vector<int>& vials,
                 int replicates) {
    json standards = json::array();
    for (std::size_t i = 0; i < vials.size(); ++i) {
        standards.push_back({{"nStdNo", static_cast<int>(i) + 1},
                             {"dConc", ExpectedPpb(scenario, vials[i], kind)},
                             {"nNoOfRepls", replicates}});
    }
    return {{"amaMode", primary}, {"lstStandards", standards}};
}

// The analysis's method, calibrated on its primary mode (and on nitrogen)
// with the standards the scenario holds; everything else, the reagent
// blanks that head the calibration included, as the device's defaults have
// it.
std::string Method(const Analysis& analysis, const json& scenario) {
    json calibrations = json::array({Calibration(scenario, analysis.primary, analysis.kind,
                                                 analysis.carbonStandards, analysis.replicates)});
    if (!analysis.nitrogenStandards.empty()) {
        calibrations.push_back(
            Calibration(scenario, 16, "TNb", analysis.nitrogenStandards, analysis.replicates));
    }
    return json{{"record", "TOCMethodStruct"},
                {"strName", analysis.method},
                {"amActive", analysis.analysisMode},
                {"pamAnaMode", analysis.primary},
                {"sNumberOfStd", analysis.carbonStandards.size()},
                {"lstCalibAna", calibrations}}
        .dump();
}

json CalibrationRow(const std::string& method) {
    return {{"smplType", 1}, {"calibStdType", 17}, {"strSmplID", "Calibration"}, {"strPrimaryMthNm", method}};
}

json SampleRow(const std::string& name, const std::string& method, int replicates) {
    return {{"strSmplID", name}, {"usReps", replicates}, {"strPrimaryMthNm", method}};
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
        QXCTOC_SKIP_UNLESS_WHOLE_RUN();
        ASSERT_TRUE(m_root.Ok());
    }

    void TearDown() override {
        if (m_run.HostPid() > 0) {
            CTOCResponsePacket answer;
            m_session.Core(_T("ShutDown"), {}, answer);
            EXPECT_EQ(0, m_run.WaitHost(kShutdownSeconds));
        }
    }

    // The simulated instrument with the scenario, a fresh layout and
    // DeviceHost, logged in.
    void StartDevice(const char* scenario) {
        std::ifstream file(scenario);
        m_scenario = json::parse(file);
        m_run.SetScenario(scenario);
        m_run.SetTimeScale(TimeScale());
        m_run.ShareClock();
        ASSERT_TRUE(m_run.Prepare(kPassword)) << "the layout or the simulated instrument failed";
        StartHost();
    }

    void StartHost() {
        ASSERT_GT(m_run.StartHost(), 0);
        ASSERT_TRUE(pc_client::LogInWhenReady(m_session, pc_client::OwnAddress(), m_run.CommandPort(),
                                              _T("admin"), kPassword,
                                              pc_client::SequenceRun::kServingSeconds));
    }

    // The combustion scenario with its rinse water holding `rinse` mg/L of
    // organic carbon and the low sample B, written to the root.
    std::string CombustionScenario(double rinse) {
        std::ifstream file(QXCTOC_COMBUSTION_SCENARIO);
        json scenario = json::parse(file);
        scenario["blanks"]["rinse"]["TOC"] = rinse;
        const json low = json::parse(kLowSample);
        for (json& vial : scenario.at("vials")) {
            if (vial.at("position") == low.at("position")) {
                vial = low;
            }
        }
        const std::string path = (m_root.Path() / "combustion_scenario.json").string();
        std::ofstream(path) << scenario.dump(2);
        return path;
    }

    // The combustion scenario's instrument (its rinse water holding `rinse`
    // mg/L of organic carbon), its device switched to combustion as the Next
    // Boot option does, and started again.
    void StartCombustionDevice(double rinse) {
        const std::string scenario = CombustionScenario(rinse);
        StartDevice(scenario.c_str());
        ASSERT_FALSE(HasFailure());
        Store(R"({"record": "CTOCCnfgGeneralOption", "wNextBootOxidationMode": "C"})");
        CTOCResponsePacket answer;
        ASSERT_TRUE(m_session.Core(_T("ShutDown"), {}, answer));
        ASSERT_EQ(0, m_run.WaitHost(kShutdownSeconds));
        StartHost();
        ASSERT_EQ(OXIDATION_MODE_COMBUSTION, m_session.Mode());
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
    void AddSamples(const std::string& method, const std::string& prefix,
                    const std::vector<const char*>& samples, int replicates, int firstVial) {
        CTOCActiveSequence rows;
        for (const char* sample : samples) {
            auto* row = new CTOCActiveSequenceRow;
            row->strSmplID = CString((prefix + sample).c_str());
            row->usReps = static_cast<unsigned short>(replicates);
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

    // Each replicate's mass of each sample is its concentration times the
    // volume of sample the method injects per replicate.
    void CheckMasses(const Analysis& analysis, const std::vector<pc_client::SampleResult>& results,
                     const std::string& seen) {
        std::string error;
        const pc_client::RecordFile file =
            pc_client::ParseRecord(Method(analysis, m_scenario), m_session.Mode(), error);
        const auto* method = dynamic_cast<const TOCMethodStruct*>(file.record.get());
        ASSERT_NE(nullptr, method) << error;
        const double microlitres = method->dSmplVolumePerRepl;
        for (const pc_client::SampleResult& result : results) {
            if (result.name.rfind(analysis.prefix, 0) != 0) {
                continue;
            }
            for (const pc_client::SampleResult::Analysis& kind : result.analyses) {
                for (std::size_t i = 0; i < kind.masses.size(); ++i) {
                    // The concentration is rounded to a whole ppb.
                    EXPECT_NEAR(kind.masses[i] / microlitres * 1e6, kind.ppbs[i], 0.5 + 1e-6)
                        << result.name << " replicate " << i + 1 << ", " << kind.kind << ": "
                        << kind.masses[i] << " ug in " << microlitres << " uL\n"
                        << seen;
                }
            }
        }
    }

    // Every replicate area of the standards' and samples' rows (those taken
    // from a vial) within 5 % of its row's mean.
    void CheckReplicateSpread(const std::vector<pc_client::SampleResult>& results, const std::string& seen) {
        for (const pc_client::SampleResult& result : results) {
            if (result.vial == 0) {
                continue;
            }
            for (const pc_client::SampleResult::Analysis& analysis : result.analyses) {
                double mean = 0.0;
                for (const double area : analysis.areas) {
                    mean += area / static_cast<double>(analysis.areas.size());
                }
                for (const double area : analysis.areas) {
                    EXPECT_NEAR(area / mean, 1.0, kReplicateSpread)
                        << result.name << " (vial " << result.vial << "), " << analysis.kind << " area "
                        << area << " of a mean " << mean << "\n"
                        << seen;
                }
            }
        }
    }

    // Loads the sequence, lets `prepare` change the loaded one, runs it to
    // its end and checks each of the samples against its vial, the first at
    // `firstVial`: its carbon of the analysis's kind, and its nitrogen when
    // the analysis measures it.
    template <class Prepare>
    void RunAndCheck(const Analysis& analysis, const std::vector<const char*>& samples, int firstVial,
                     const std::string& sequence, Prepare prepare) {
        WaitIdle();
        ASSERT_FALSE(HasFailure());
        pc_client::SequenceRun run(m_session, pc_client::OwnAddress(), m_run.LifeLinePort());
        std::string report;
        ASSERT_EQ(0, run.Load(CString(sequence.c_str()), report)) << report;
        prepare();
        std::string unsound;
        // The run log names a system error without its detail, which only
        // the status record's system error text holds: the first one shown,
        // as a later sound read clears it.
        std::string systemError;
        run.WatchStatus([&unsound, &systemError](const CTOCStatusStruct& status) {
            if (unsound.empty()) {
                unsound = Unsound(status);
            }
            if (systemError.empty()) {
                systemError = status.GetLastSysErrMsg().ToUtf8();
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
        if (!systemError.empty()) {
            seen += "first system error: " + systemError + "\n";
        }
        ASSERT_TRUE(ended) << report << "\n" << seen;
        EXPECT_EQ("", unsound) << "a status record read during the run";
        // A sound device with the shipped defaults warns of nothing and
        // reports no error from its start to the run's end.
        for (const std::string& complaint : pc_client::RunLogComplaints(m_session)) {
            ADD_FAILURE() << "the run log holds \"" << complaint << "\"; first system error: " << systemError;
        }
        std::vector<std::string> kinds = {analysis.kind};
        if (!analysis.nitrogenStandards.empty()) {
            kinds.emplace_back("TNb");
        }
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const std::string name = analysis.prefix + std::string(samples[i]);
            const int vial = firstVial + static_cast<int>(i);
            const pc_client::SampleResult* found = nullptr;
            for (const pc_client::SampleResult& result : results) {
                found = result.name == name ? &result : found;
            }
            ASSERT_NE(nullptr, found) << name << " has no result\n" << seen;
            EXPECT_EQ(vial, found->vial) << name;
            for (const std::string& kind : kinds) {
                const double expected = ExpectedPpb(m_scenario, vial, kind);
                RecordProperty(name + " " + kind, std::to_string(found->MeanPpb(kind)) + " ppb");
                EXPECT_NEAR(found->MeanPpb(kind) / expected, 1.0, kTolerance)
                    << name << " (vial " << vial << "): " << found->MeanPpb(kind) << " ppb " << kind
                    << ", the vial holds " << expected << " ppb\n"
                    << seen;
            }
        }
        CheckReplicateSpread(results, seen);
        CheckMasses(analysis, results, seen);
    }

    // The factory's configuration: the rotary autosampler takes the standards
    // and samples from the tray in the order of the sequence's rows.
    void MeasureOnRotary(const Analysis& analysis, const std::vector<const char*>& samples) {
        const std::string method = Store(Method(analysis, m_scenario));
        json rows = json::array({CalibrationRow(method)});
        for (const char* sample : samples) {
            rows.push_back(SampleRow(analysis.prefix + std::string(sample), method, analysis.replicates));
        }
        ASSERT_FALSE(HasFailure());
        RunAndCheck(analysis, samples, analysis.firstSampleVial, StoreSequence("Rotary", rows), [] {});
    }

    // The calibration alone in the stored sequence; the samples are added to
    // the loaded one at `firstVial` and after.
    void MeasureAddedSamples(const Analysis& analysis, const std::vector<const char*>& samples,
                             int firstVial) {
        const std::string method = Store(Method(analysis, m_scenario));
        const std::string sequence = StoreSequence("Added", json::array({CalibrationRow(method)}));
        ASSERT_FALSE(HasFailure());
        RunAndCheck(analysis, samples, firstVial, sequence,
                    [&] { AddSamples(method, analysis.prefix, samples, analysis.replicates, firstVial); });
    }

    // A combustion analysis of samples A and B, its instrument's rinse water
    // holding `rinse` mg/L of organic carbon.
    void MeasureCombustionNpoc(double rinse) {
        ASSERT_NO_FATAL_FAILURE(StartCombustionDevice(rinse));
        MeasureAddedSamples(kCombustionNpoc, CombustionSamples(), kCombustionNpoc.firstSampleVial);
    }
    void MeasureCombustionTc(double rinse) {
        ASSERT_NO_FATAL_FAILURE(StartCombustionDevice(rinse));
        MeasureAddedSamples(kCombustionTc, CombustionSamples(), kCombustionTc.firstSampleVial);
    }
    void MeasureCombustionNpocAndTnb(double rinse) {
        ASSERT_NO_FATAL_FAILURE(StartCombustionDevice(rinse));
        MeasureOnRotary(kCombustionNpocTnb, CombustionSamples());
    }
    static std::vector<const char*> CombustionSamples() {
        return {std::begin(kCombustionSamples), std::end(kCombustionSamples)};
    }

    // The XYZ autosampler takes the standards from its standard positions;
    // the samples are added to the loaded sequence at their tray positions.
    void MeasureOnXyz(const Analysis& analysis, int firstVial) {
        WaitIdle();
        Store(R"({"record": "TOCConfigStruct", "strName": "XYZ", "siActvIntroDevice": 2})");
        CTOCResponsePacket activated;
        ASSERT_TRUE(m_session.Core(_T("SetActiveConfig"), {_T("XYZ")}, activated));
        ASSERT_EQ(0, activated.m_nResultCode) << activated.m_strErrorText.ToUtf8();
        MeasureAddedSamples(analysis, {std::begin(kWetSamples), std::end(kWetSamples)}, firstVial);
    }

    platform::testing::ScopedTempRoot m_root{"qxctoc-factory-sequence", true}; // a whole run's: in memory
    pc_client::DeviceRun m_run{platform::testing::BuildBin(), m_root.Path().string(), QXCTOC_INI_FILE};
    pc_client::Session m_session;
    json m_scenario;
};

TEST_F(FactorySequenceTest, TheFactoryRotaryConfigurationMeasuresEachVialInNpoc) {
    StartDevice(QXCTOC_SHIPPED_SCENARIO);
    MeasureOnRotary(kNpoc, {std::begin(kWetSamples), std::end(kWetSamples)});
}

TEST_F(FactorySequenceTest, TheFactoryRotaryConfigurationMeasuresEachVialInTc) {
    StartDevice(QXCTOC_SHIPPED_SCENARIO);
    MeasureOnRotary(kTc, {std::begin(kWetSamples), std::end(kWetSamples)});
}

TEST_F(FactorySequenceTest, AnXyzConfigurationMeasuresEachVialInNpoc) {
    StartDevice(QXCTOC_SHIPPED_SCENARIO);
    MeasureOnXyz(kNpoc, kNpocXyzSampleVial);
}

TEST_F(FactorySequenceTest, AnXyzConfigurationMeasuresEachVialInTc) {
    StartDevice(QXCTOC_SHIPPED_SCENARIO);
    MeasureOnXyz(kTc, kTcXyzSampleVial);
}

// The carbon-only analyses skip the nitrogen standards: their samples are
// added after the calibration at the scenario's first sample vial. Each
// analysis rinses once with the shipped ultrapure water and once with
// laboratory water: the results do not depend on it.
TEST_F(FactorySequenceTest, AFactoryDeviceSwitchedToCombustionMeasuresEachVialInNpoc) {
    MeasureCombustionNpoc(kUltrapureRinse);
}

TEST_F(FactorySequenceTest,
       AFactoryDeviceSwitchedToCombustionMeasuresEachVialInNpocRinsedWithLaboratoryWater) {
    MeasureCombustionNpoc(kLaboratoryRinse);
}

TEST_F(FactorySequenceTest, AFactoryDeviceSwitchedToCombustionMeasuresEachVialInTc) {
    MeasureCombustionTc(kLaboratoryRinse);
}

TEST_F(FactorySequenceTest, AFactoryDeviceSwitchedToCombustionMeasuresEachVialInTcRinsedWithUltrapureWater) {
    MeasureCombustionTc(kUltrapureRinse);
}

TEST_F(FactorySequenceTest, AFactoryDeviceSwitchedToCombustionMeasuresEachVialInNpocAndTnb) {
    MeasureCombustionNpocAndTnb(kLaboratoryRinse);
}

TEST_F(FactorySequenceTest,
       AFactoryDeviceSwitchedToCombustionMeasuresEachVialInNpocAndTnbRinsedWithUltrapureWater) {
    MeasureCombustionNpocAndTnb(kUltrapureRinse);
}

} // namespace
