// Solids sequences on the simulated instrument, in process and through the
// real states: the solids module burns a weighed cup per sample into its
// bag, and each replicate's share of the bag's CO2 reaches the NDIR cell;
// with the CRDS analyser the first sample's detection sniffs (the split a
// multiple of 5 chosen from the concentration the analyser reports) and
// every sample pulses, and with "Use first Sniff for all CRDS Samples" the
// later samples go straight to the pulse's response. The sample results
// carry the sniff and pulse records. Short on purpose: a few rows of one or
// two replicates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "analyzer_engine/testing/analysis_harness.h"
#include "analyzer_engine/tests/board_test_support.h"
#include "platform/os/tests/whole_run.h"
#include "shared_types/util/analysis_mode.h"
#include "sim/instrument/boards/solids_gas_board.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace {

using engine_harness::AnalysisHarness;
using engine_harness::HarnessSetup;
using engine_harness::QueuedPacket;

constexpr DWORD kSequenceLimitMs = 3u * 3600u * 1000u;

HarnessSetup SolidsSequence(int mode, std::size_t samples, unsigned short replicates, bool firstSniffForAll) {
    HarnessSetup setup;
    setup.timeScale = engine_harness::SequenceTimeScale();
    setup.solidsMode = mode;
    setup.replicates = replicates;
    setup.useFirstSniffForAll = firstSniffForAll;
    setup.standardsMgPerL.clear();
    setup.samples.resize(samples);
    return setup;
}

// Runs the sequence to its end; false (with a failure) when it does not end.
bool RunToEnd(AnalysisHarness& harness) {
    std::string error;
    EXPECT_EQ(0, harness.Start(error)) << error;
    if (!error.empty()) {
        return false;
    }
    EXPECT_EQ(0, harness.StartRun(error)) << error << "\n" << harness.Diagnosis();
    if (!error.empty()) {
        return false;
    }
    const bool ended = harness.WaitForRunEnd(kSequenceLimitMs);
    EXPECT_TRUE(ended) << harness.Diagnosis();
    return ended;
}

std::size_t CountOf(const std::string& trace, const std::string& state) {
    std::size_t count = 0;
    for (std::size_t at = trace.find(state); at != std::string::npos; at = trace.find(state, at + 1)) {
        ++count;
    }
    return count;
}

// The split set points written to the Solids-EFC, in hundredths of a percent.
std::vector<int> SplitWrites(AnalysisHarness& harness) {
    std::vector<int> splits;
    for (const engine_test::Request& request : engine_test::DecodeRequests(harness.Instrument().Transcript())) {
        if (request.slave == sim::SolidsGasBoard::kAddress && request.function == 6 &&
            request.reg == sim::SolidsGasBoard::kSplitSetpoint) {
            splits.push_back(request.value);
        }
    }
    return splits;
}

// The CRDS data logs (one a sniff or pulse response) the run wrote.
std::size_t DataLogsNamed(const AnalysisHarness& harness, const std::string& prefix) {
    const std::filesystem::path folder =
        std::filesystem::path(harness.Root()) / "NAND_FLASH/qxctoc/Database/W/Ringdown";
    std::size_t count = 0;
    if (std::filesystem::is_directory(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            count += entry.path().filename().string().rfind(prefix, 0) == 0 ? 1 : 0;
        }
    }
    return count;
}

void ExpectRunEndedClean(AnalysisHarness& harness) {
    EXPECT_FALSE(harness.RunStartedMarkerExists());
    EXPECT_TRUE(harness.BothIdle()) << harness.Diagnosis();
    EXPECT_EQ(0, harness.StateThreadsAlive());
}

class AnalysisEndToEndSolids : public ::testing::Test {
protected:
    void SetUp() override {
        QXCTOC_SKIP_UNLESS_WHOLE_RUN();
    }
};

std::vector<QueuedPacket> SampleResults(const AnalysisHarness& harness) {
    std::vector<QueuedPacket> results;
    for (const QueuedPacket& packet : harness.QueuedPackets()) {
        if (packet.extension == ".smp") {
            results.push_back(packet);
        }
    }
    return results;
}

TEST_F(AnalysisEndToEndSolids, SolidsTcBurnsEachCupAndReportsItsArea) {
    AnalysisHarness harness(SolidsSequence(AM_SOLIDS_TC, 1, 2, false));
    ASSERT_TRUE(RunToEnd(harness));
    const std::string trace = harness.StateTrace();
    EXPECT_EQ(2u, CountOf(trace, "CStateDetectTC")) << harness.Diagnosis();
    EXPECT_EQ(0u, CountOf(trace, "CStateCRDS")) << "no CRDS without the analyser";
    const std::vector<QueuedPacket> results = SampleResults(harness);
    ASSERT_EQ(1u, results.size()) << harness.Diagnosis();
    EXPECT_EQ("Sample 1", results[0].sampleName);
    EXPECT_GT(results[0].tcMeanArea, 0.0) << "the burnt cups give a peak\n" << harness.Diagnosis();
    EXPECT_FALSE(results[0].sniffRecord);
    ExpectRunEndedClean(harness);
}

// The split a sniff chooses from a 12CO2 concentration: the target (5000
// ppmv) over the concentration times the initial split (5 %), rounded up to
// a multiple of 5 within 5..100 (the CRDS page's defaults, which the
// harness keeps).
double SplitFor(double ppm) {
    const double split = 5000.0 / ppm * 5.0;
    return std::clamp(5.0 * std::ceil(split / 5.0), 5.0, 100.0);
}

TEST_F(AnalysisEndToEndSolids, SolidsNpocWithCrdsSniffsOnceAndPulsesEachSample) {
    AnalysisHarness harness(SolidsSequence(AM_SOLIDS_NPOC_CRDS, 2, 1, true));
    ASSERT_TRUE(RunToEnd(harness));
    const std::string trace = harness.StateTrace();
    // The first sample's detection sniffs; its End TOC goes on to the CRDS
    // Pulse, the second sample's straight to the pulse's response, with the
    // first sample's split.
    EXPECT_EQ(1u, DataLogsNamed(harness, "SniffDataLog")) << harness.Diagnosis();
    EXPECT_EQ(1u, CountOf(trace, "CStateCRDSPulse\n")) << harness.Diagnosis();
    EXPECT_EQ(2u, CountOf(trace, "CStateCRDSPulseResponse")) << harness.Diagnosis();
    EXPECT_EQ(2u, DataLogsNamed(harness, "PulseDataLog"));
    const std::vector<QueuedPacket> results = SampleResults(harness);
    ASSERT_EQ(2u, results.size()) << harness.Diagnosis();
    for (const QueuedPacket& packet : results) {
        SCOPED_TRACE(packet.sampleName);
        EXPECT_TRUE(packet.sniffRecord);
        EXPECT_TRUE(packet.pulseRecord);
        EXPECT_EQ(3u, packet.pulseTokens) << "12CO2, its delta and water, as the analyser reports them";
    }
    const QueuedPacket& first = results[0];
    ASSERT_GT(first.sniffConcentrationPpm, 0.0) << harness.Diagnosis();
    const double split = SplitFor(first.sniffConcentrationPpm);
    EXPECT_EQ(split, first.sniffSplitPercent) << first.sniffConcentrationPpm << " ppmv";
    EXPECT_EQ(split, results[1].sniffSplitPercent) << "the first sniff serves every sample";
    // The Solids-EFC was given that split (hundredths of a percent).
    const std::vector<int> splits = SplitWrites(harness);
    EXPECT_NE(splits.end(), std::find(splits.begin(), splits.end(), static_cast<int>(split * 100.0)))
        << harness.Diagnosis();
    ExpectRunEndedClean(harness);
}

} // namespace
