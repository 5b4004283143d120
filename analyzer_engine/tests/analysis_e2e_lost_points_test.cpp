// A whole wet run in process whose CO2 reader falls behind the plant in the
// middle of a sample's detection: the detector module takes 20 points while
// its buffer keeps 15, as it would for a reader held off the processor that
// long. The run must end with the reader's error, and whatever it publishes
// must hold only the replicates whose peaks were whole: the interrupted
// replicate gives no result, never a smaller area.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/testing/analysis_harness.h"
#include "analyzer_engine/testing/condition_wait.h"
#include "platform/os/tests/whole_run.h"
#include "shared_types/status/status_struct.h"
#include "shared_types/util/toc_gen_util.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace {

using engine_harness::AnalysisHarness;
using engine_harness::HarnessSetup;
using engine_harness::QueuedPacket;

constexpr DWORD kSequenceLimitMs = 4u * 3600u * 1000u;
// "[E.01.0443] The system poller failed to retrieve NDIR Signal."
constexpr UINT kNDIRReadFailedText = 2222;
// Into the detection, so that the lost stretch falls on the peak.
constexpr DWORD kIntoDetectionMs = 15000;
// More plant seconds than the module keeps.
constexpr double kOutrunSeconds = 20.0;

TEST(AnalysisEndToEndLostPoints, AReaderOutrunByThePlantAbortsTheReplicateInsteadOfShorteningItsPeak) {
    QXCTOC_SKIP_UNLESS_WHOLE_RUN();
    HarnessSetup setup;
    setup.timeScale = engine_harness::SequenceTimeScale();
    setup.standardsMgPerL = {10.0};
    setup.replicates = 2;
    sim::Composition sample;
    sample.tic = 5.0;
    sample.toc = 7.5;
    setup.samples = {sample};
    setup.exportReplicates = true;
    AnalysisHarness harness(setup);
    std::string error;
    ASSERT_EQ(0, harness.Start(error)) << error;
    ASSERT_EQ(0, harness.StartRun(error)) << error << "\n" << harness.Diagnosis();

    // The second replicate of the sample, detecting, whichever machine runs it.
    const int detect = CStateCatalogue::RowOf(state_id::kDetectTOC);
    bool detecting = false;
    engine_harness::WaitFor(
        [&] {
            for (const StateMachineID id : {SM_FIRST, SM_SECOND}) {
                detecting =
                    detecting ||
                    (harness.CurrentRow(id) == detect &&
                     CTOCHardwareResource::GetStatusStruct()->GetActvSmplType(id) == SMPL_TYPE_SAMPLE &&
                     CTOCActiveRunParamsHandler::GetInstance()->GetCurrReplById(id) == 2);
            }
            return detecting || harness.BothIdle();
        },
        kSequenceLimitMs);
    ASSERT_TRUE(detecting) << harness.Diagnosis();
    platform::Clock::Sleep(kIntoDetectionMs);
    harness.Instrument().Step(kOutrunSeconds);
    ASSERT_TRUE(harness.WaitForRunEnd(kSequenceLimitMs)) << harness.Diagnosis();

    const std::vector<std::string> log = harness.RunLogTexts();
    const std::string readFailed = TOCGenUtil::LoadStringW(kNDIRReadFailedText).ToUtf8();
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), readFailed)) << harness.Diagnosis();
    const std::vector<QueuedPacket> packets = harness.QueuedPackets();
    const std::vector<double> areas = engine_harness::ExportedTocAreas(packets, "Sample");
    EXPECT_EQ(1u, areas.size()) << "only the whole replicate\n" << harness.Diagnosis();
    for (const QueuedPacket& packet : packets) {
        if (packet.extension == ".smp" && packet.sampleName == "Sample 1" && !areas.empty()) {
            EXPECT_NEAR(areas.front(), packet.tocMeanArea, 0.01) << harness.Diagnosis();
        }
    }
    EXPECT_TRUE(harness.BothIdle()) << harness.Diagnosis();
    EXPECT_EQ(0, harness.StateThreadsAlive());
}

} // namespace
