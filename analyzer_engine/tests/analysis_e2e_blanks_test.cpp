// Whole wet runs in process on the simulated instrument, short enough for
// CI. A calibration headed by a reagent-blank row: the blank's two passes
// (fixed volume of persulfate; fixed volume of acid with the method's
// persulfate) give the blank, which must equal what the replicate areas the
// run exported and the volumes give, and must reach the method's TOC and TC
// analyses and the major calibration version stored at the end of the
// calibration. An NPOC sample through the CRDS analyser: output 6 of the
// solids module leads each replicate's gas to the analyser and is shut
// again, the last replicate alone goes through the CRDS states, and the
// stage locks are free afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/testing/analysis_harness.h"
#include "analyzer_engine/tests/board_test_support.h"
#include "platform/os/tests/whole_run.h"
#include "shared_types/util/analysis_mode.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace {

using engine_harness::AnalysisHarness;
using engine_harness::HarnessSetup;
using engine_harness::QueuedPacket;

constexpr DWORD kSequenceLimitMs = 4u * 3600u * 1000u;
constexpr unsigned short kBlankReplicates = 3;
// The harness's method and reagent-blank page (uL).
constexpr double kFixedVolume = 2000.0;
constexpr double kPersulfate = 1000.0;
constexpr double kAcid = 100.0;

// The TOC areas of the exported reagent-blank replicates, one list per
// pass: a pass starts again at replicate 1.
std::vector<std::vector<double>> BlankPasses(const std::vector<QueuedPacket>& packets) {
    std::vector<std::vector<double>> passes;
    int lastReplicate = 0;
    for (const engine_harness::ExportedReplicate& exported :
         engine_harness::ExportedTocReplicates(packets, "Reagent Blank")) {
        if (passes.empty() || exported.replicate <= lastReplicate) {
            passes.emplace_back();
        }
        lastReplicate = exported.replicate;
        passes.back().push_back(exported.tocArea);
    }
    return passes;
}

// The mean of the areas a pass keeps: all of them when it took only its
// replicates; after additional replicates, the `keep` neighbours in order of
// size with the least relative standard deviation (the first on a tie).
double KeptMean(std::vector<double> areas, std::size_t keep) {
    std::sort(areas.begin(), areas.end());
    double best = 0.0;
    double bestRsd = std::numeric_limits<double>::infinity();
    for (std::size_t first = 0; first + keep <= areas.size(); ++first) {
        const double mean = std::accumulate(areas.begin() + first, areas.begin() + first + keep, 0.0) / keep;
        double squares = 0.0;
        for (std::size_t i = first; i < first + keep; ++i) {
            squares += (areas[i] - mean) * (areas[i] - mean);
        }
        const double rsd = std::sqrt(squares / (keep - 1)) / mean;
        if (rsd < bestRsd) {
            bestRsd = rsd;
            best = mean;
        }
    }
    return best;
}

// The exported lines of one sample type, to show which replicates a failed
// comparison was made of.
std::string ExportedLines(const std::vector<QueuedPacket>& packets, const std::string& sampleType) {
    std::string text = "exported:\n";
    for (const QueuedPacket& packet : packets) {
        std::stringstream lines(packet.exportText);
        for (std::string line; std::getline(lines, line);) {
            if (packet.extension == ".csv" && line.find("\"" + sampleType + "\"") != std::string::npos) {
                text += "  " + packet.fileName + ": " + line + "\n";
            }
        }
    }
    return text;
}

TEST(AnalysisEndToEndBlanks, AWetReagentBlankRowReachesTheMethodAndTheMajorVersion) {
    QXCTOC_SKIP_UNLESS_WHOLE_RUN();
    HarnessSetup setup;
    setup.timeScale = engine_harness::SequenceTimeScale();
    setup.standardsMgPerL = {5.0, 10.0};
    // One replicate each: the other machine takes the last standard while
    // this one still ends the first.
    setup.replicates = 1;
    setup.reagentBlankReplicates = kBlankReplicates;
    // Organic carbon in the reagents, so that both passes have a peak.
    setup.persulfateBlank.toc = 1.0;
    setup.acidBlank.toc = 2.0;
    setup.exportReplicates = true;
    AnalysisHarness harness(setup);
    std::string error;
    ASSERT_EQ(0, harness.Start(error)) << error;
    ASSERT_EQ(0, harness.MajorCalibrationVersions());
    ASSERT_EQ(0, harness.StartRun(error)) << error << "\n" << harness.Diagnosis();
    ASSERT_TRUE(harness.WaitForRunEnd(kSequenceLimitMs)) << harness.Diagnosis();

    // First pass, then second pass, each with the blank's replicates and
    // any additional ones its scatter called for.
    const std::vector<std::vector<double>> passes = BlankPasses(harness.QueuedPackets());
    ASSERT_EQ(2u, passes.size()) << ExportedLines(harness.QueuedPackets(), "Reagent Blank")
                                 << harness.Diagnosis();
    ASSERT_GE(passes[0].size(), kBlankReplicates);
    ASSERT_GE(passes[1].size(), kBlankReplicates);
    const double first = KeptMean(passes[0], kBlankReplicates);
    const double second = KeptMean(passes[1], kBlankReplicates);
    EXPECT_GT(first, 0.0);
    EXPECT_GT(second, first) << "the second pass adds the acid's carbon";
    const double persulfatePart = first * kPersulfate / kFixedVolume;
    const double blank = std::trunc((second - persulfatePart) * kAcid / kFixedVolume + persulfatePart);
    // The exported areas have three decimals: the truncation may fall on
    // either side of a whole number.
    for (const bool latestVersion : {false, true}) {
        SCOPED_TRACE(latestVersion ? "latest calibration version" : "method");
        EXPECT_NEAR(blank, harness.ReagentBlankOf(PRIMARY_TOC, latestVersion), 1.0)
            << ExportedLines(harness.QueuedPackets(), "Reagent Blank") << harness.Diagnosis();
        EXPECT_NEAR(blank, harness.ReagentBlankOf(PRIMARY_TC, latestVersion), 1.0);
    }
    EXPECT_EQ(1, harness.MajorCalibrationVersions()) << harness.Diagnosis();
    EXPECT_TRUE(harness.BothIdle()) << harness.Diagnosis();
    EXPECT_EQ(0, harness.StateThreadsAlive());
}

// Where each of `names` first appears in the machines' state trace, in
// order; npos for one never seen.
std::vector<std::size_t> FirstSeen(const std::string& trace, std::initializer_list<const char*> names) {
    std::vector<std::size_t> at;
    for (const char* name : names) {
        at.push_back(trace.find(std::string(": ") + name + "\n"));
    }
    return at;
}

std::size_t Occurrences(const std::string& trace, const std::string& name) {
    std::size_t count = 0;
    for (std::size_t at = trace.find(": " + name + "\n"); at != std::string::npos;
         at = trace.find(": " + name + "\n", at + 1)) {
        ++count;
    }
    return count;
}

TEST(AnalysisEndToEndBlanks, AWetCrdsSampleLeadsItsGasToTheAnalyserAndMeasuresAtTheLastReplicate) {
    QXCTOC_SKIP_UNLESS_WHOLE_RUN();
    constexpr int kOutput6 = 0x20;
    constexpr int kWrite = 6;
    HarnessSetup setup;
    setup.timeScale = engine_harness::SequenceTimeScale();
    setup.wetCrdsMode = AM_NPOC_ONLY_CRDS;
    setup.standardsMgPerL = {};
    setup.replicates = 2;
    sim::Composition sample;
    sample.toc = 10.0;
    setup.samples = {sample};
    AnalysisHarness harness(setup);
    std::string error;
    ASSERT_EQ(0, harness.Start(error)) << error;
    harness.Instrument().ClearTranscript();
    ASSERT_EQ(0, harness.StartRun(error)) << error << "\n" << harness.Diagnosis();
    ASSERT_TRUE(harness.WaitForRunEnd(kSequenceLimitMs)) << harness.Diagnosis();

    const std::string trace = harness.StateTrace();
    const std::vector<std::size_t> crds = FirstSeen(
        trace, {"CStateCRDSSniff", "CStateCRDSBaselineReturn", "CStateCRDSPulse", "CStateCRDSPulseResponse"});
    for (std::size_t i = 0; i < crds.size(); ++i) {
        ASSERT_NE(std::string::npos, crds[i]) << "CRDS state " << i << " never seen\n" << harness.Diagnosis();
        if (i > 0) {
            EXPECT_LT(crds[i - 1], crds[i]) << harness.Diagnosis();
        }
    }
    EXPECT_EQ(1u, Occurrences(trace, "CStateCRDSSniff")) << "only the last replicate measures";
    EXPECT_EQ(2u, Occurrences(trace, "CStateDetectTOC"));
    // Each replicate's detection opens output 6 and shuts it again.
    std::vector<int> outputs;
    for (const engine_test::Request& request :
         engine_test::DecodeRequests(harness.Instrument().Transcript())) {
        if (request.slave == CSolidsModule::kSlave && request.function == kWrite &&
            request.reg == CSolidsModule::kOutputRegister) {
            outputs.push_back(request.value);
        }
    }
    std::size_t opened = 0;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if ((outputs[i] & kOutput6) != 0 && (i == 0 || (outputs[i - 1] & kOutput6) == 0)) {
            ++opened;
        }
    }
    EXPECT_EQ(2u, opened) << harness.Diagnosis();
    ASSERT_FALSE(outputs.empty());
    EXPECT_EQ(0, outputs.back() & kOutput6);
    for (const auto& lock : RunFlags::stageLocks) {
        EXPECT_EQ(0, lock.load());
    }
    bool carried = false;
    for (const QueuedPacket& packet : harness.QueuedPackets()) {
        if (packet.extension == ".smp" && packet.sampleName == "Sample 1") {
            carried = packet.sniffRecord && packet.pulseRecord;
        }
    }
    EXPECT_TRUE(carried) << "the sample's result carries the sniff and the pulse";
    EXPECT_TRUE(harness.BothIdle()) << harness.Diagnosis();
    EXPECT_EQ(0, harness.StateThreadsAlive());
}

} // namespace
