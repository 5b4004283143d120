// Whole NPOC sequences on the simulated instrument, in process and through
// the real states: a three-point calibration from the XYZ standard
// positions, then four samples that also carry inorganic carbon, each of
// three replicates. The organic-carbon means must come out within 2 % of
// what the scenario put in the vials (the inorganic carbon purged), the
// calibration stored as a new major version, and the packets for the RSX PC
// queued and readable; afterwards nothing of the run is left running.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "analyzer_engine/testing/analysis_harness.h"
#include "platform/os/tests/whole_run.h"

namespace {

using engine_harness::AnalysisHarness;
using engine_harness::HarnessSetup;
using engine_harness::QueuedPacket;

// Platform time a whole sequence may take.
constexpr DWORD kSequenceLimitMs = 8u * 3600u * 1000u;
constexpr double kTolerance = 0.02;

// Organic carbon (mg/L) of the samples; each also holds 5 mg/L inorganic.
constexpr double kSampleToc[] = {3.0, 7.5, 12.0, 16.0};
constexpr double kSampleTic = 5.0;

HarnessSetup NpocSequence(TOCOxidationMode mode, bool bothChambers, double sampleVolumeUl) {
    HarnessSetup setup;
    setup.mode = mode;
    setup.bothChambers = bothChambers;
    setup.timeScale = engine_harness::SequenceTimeScale();
    setup.sampleVolumeUl = sampleVolumeUl;
    for (const double toc : kSampleToc) {
        sim::Composition content;
        content.tic = kSampleTic;
        content.toc = toc;
        setup.samples.push_back(content);
    }
    return setup;
}

void RunAndCheck(HarnessSetup setup) {
    // A whole sequence takes minutes of host time. The build registers each
    // as a test of its own that sets the variable; here, in a run of the
    // whole program (the ThreadSanitizer shards), they skip.
    QXCTOC_SKIP_UNLESS_WHOLE_RUN();
    AnalysisHarness harness(std::move(setup));
    std::string error;
    ASSERT_EQ(0, harness.Start(error)) << error;
    ASSERT_EQ(0, harness.MajorCalibrationVersions()) << "an uncalibrated method to begin with";
    ASSERT_EQ(0, harness.StartRun(error)) << error << "\n" << harness.Diagnosis();
    ASSERT_TRUE(harness.WaitForRunEnd(kSequenceLimitMs)) << harness.Diagnosis();

    const HarnessSetup& done = harness.Setup();
    const std::size_t rows = done.standardsMgPerL.size() + done.samples.size();
    std::map<std::string, int> byKind;
    std::map<std::string, double> tocBySample;
    for (const QueuedPacket& packet : harness.QueuedPackets()) {
        EXPECT_GE(packet.dataType, 0) << packet.fileName << " does not load back";
        ++byKind[packet.extension];
        if (packet.extension == ".smp") {
            tocBySample[packet.sampleName] = packet.tocMeanPpb;
        }
    }
    EXPECT_EQ(rows, static_cast<std::size_t>(byKind[".smp"])) << harness.Diagnosis();
    EXPECT_EQ(1, byKind[".clu"]);
    EXPECT_EQ(1, byKind[".rhu"]);
    for (std::size_t i = 0; i < done.samples.size(); ++i) {
        const std::string name = "Sample " + std::to_string(i + 1);
        const double expected = done.samples[i].toc * 1000.0;
        ASSERT_TRUE(tocBySample.count(name) != 0) << name << " has no results\n" << harness.Diagnosis();
        EXPECT_NEAR(tocBySample[name] / expected, 1.0, kTolerance)
            << name << ": " << tocBySample[name] << " ppb\n" << harness.Diagnosis();
        // In the XML report also when within the tolerance, to follow the margin.
        ::testing::Test::RecordProperty(name + " TOC ppb", std::to_string(tocBySample[name]));
    }
    EXPECT_EQ(1, harness.MajorCalibrationVersions()) << harness.Diagnosis();
    if (done.mode == OXIDATION_MODE_WET_CHEMISTRY) {
        // Both machines take replicates; a disabled chamber 2 is never used.
        EXPECT_TRUE(harness.ChamberUsed(1));
        EXPECT_EQ(done.bothChambers, harness.ChamberUsed(2)) << harness.Diagnosis();
        // The samples too: the calibration's end lets the other machine go on.
        EXPECT_TRUE(harness.ChamberUsedForSamples(1));
        EXPECT_EQ(done.bothChambers, harness.ChamberUsedForSamples(2)) << harness.Diagnosis();
    }
    EXPECT_FALSE(harness.RunStartedMarkerExists());
    EXPECT_TRUE(harness.BothIdle()) << harness.Diagnosis();
    EXPECT_EQ(0, harness.StateThreadsAlive());
}

TEST(AnalysisEndToEnd, WetNpocCalibrationAndSamplesInOneChamber) {
    RunAndCheck(NpocSequence(OXIDATION_MODE_WET_CHEMISTRY, false, 1000.0));
}

TEST(AnalysisEndToEnd, WetNpocWithBothChambersAlternating) {
    RunAndCheck(NpocSequence(OXIDATION_MODE_WET_CHEMISTRY, true, 1000.0));
}

// Internal sparging: the first replicate draws the sample of all three at
// once, so the sample volume stays within one stroke of the syringe.
TEST(AnalysisEndToEnd, CombustionNpocWithInternalSparging) {
    RunAndCheck(NpocSequence(OXIDATION_MODE_COMBUSTION, false, 500.0));
}

} // namespace
