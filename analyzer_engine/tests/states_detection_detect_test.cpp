// The detection states against the simulated detector: a real peak read and
// integrated while the state waits, an abort after the peak end that still
// publishes the replicate, and the bad inputs a detection must survive (no
// peak at all, a silent detector through an abort, a tick counter about to
// wrap), each ending by the state's time-outs with its worker threads gone.
#include <atomic>
#include <thread>

#include "analyzer_engine/tests/states_machine_support.h"
#include "shared_types/records/replicate.h"

namespace engine_test {
namespace {

class StatesDetectionDetectTest : public StatesDetectionTest {
protected:
    const OwnedList<CTOCSmplReplResults>* Results(PrimaryAnalysisMode kind) {
        return CTOCStateUtil::GetCurSmplReplDetail()->GetSampleReplicateResultList(kind);
    }

    // No detection thread of the state is left: signal processing has left
    // its detection and nothing waits for a peak.
    static void ExpectDetectionOver() {
        EXPECT_EQ(0, CTOCRawSignalDataHandler::GetInstance()->IsInDetectionState());
        EXPECT_EQ(0, CTOCRawSignalDataHandler::GetInstance()->IsProcessingPeak());
    }

    // Both chambers in use, and detections only timed (no signal processing).
    void TimedWithBothChambers() {
        m_config.m_bEnableChamber1 = TRUE;
        m_config.m_bEnableChamber2 = TRUE;
        ApplyConfig();
        Settings().UseOnTheFlyPeakDetection = false;
    }
};

TEST_F(StatesDetectionDetectTest, AnAbortAfterThePeakEndStillPublishesTheReplicateThroughEndTOC) {
    HangGuard guard(120000);
    StartPeak(60000.0);
    std::atomic<bool> stop{false};
    std::thread aborter([&] {
        while (!stop.load() && !CTOCRawSignalDataHandler::GetInstance()->IsPeakStopFound()) {
            platform::Clock::Sleep(50);
        }
        RunFlags::systemAbort.store(true);
    });
    const int run = PrepareAndRun(kRowDetectTOC);
    stop.store(true);
    aborter.join();
    ASSERT_TRUE(RunFlags::systemAbort.load());
    EXPECT_EQ(0, run) << "the peak end was found before the abort";
    ExpectDetectionOver();
    ASSERT_EQ(0, State(kRowDetectTOC).GoToNextState());
    EXPECT_EQ(kRowEndTOC, RowOf(m_machine->GetCurrentState()));
    EXPECT_TRUE(RunFlags::publicationPending.load());
    EXPECT_EQ(1, RunFlags::lastPublisher.load());

    m_machine->SetLastStateID(State(kRowDetectTOC).GetStateID());
    RunFlags::stageLocks[RunFlags::kDetector].store(1);
    EXPECT_GE(PrepareAndRun(kRowEndTOC), 0);
    ASSERT_EQ(1, Results(PRIMARY_TOC)->GetCount());
    EXPECT_GT(Results(PRIMARY_TOC)->GetHead()->dArea, 0.0) << "the peak's area";
    EXPECT_EQ(0, RunFlags::stageLocks[RunFlags::kDetector].load()) << "End TOC right after Detect TOC";
    EXPECT_EQ(kRowCalculateData, RowOf(State(kRowEndTOC).GetNextState()));
}

TEST_F(StatesDetectionDetectTest, AnAbortBeforeAnyPeakEndFailsTheDetection) {
    HangGuard guard(120000);
    // The readers run, but the detector never shows a peak.
    m_sim->RunPlant(true);
    m_sim->Detector(kCO2).ScriptPoints([](std::uint64_t) { return static_cast<std::uint16_t>(1000); });
    ASSERT_EQ(0, CBufferedSignalHandler::GetInstance()->StartNDIRPolling());
    std::thread aborter([] {
        while (CTOCRawSignalDataHandler::GetInstance()->IsProcessingPeak() == 0) {
            platform::Clock::Sleep(50);
        }
        platform::Clock::Sleep(5000);
        RunFlags::systemAbort.store(true);
    });
    EXPECT_EQ(-1, PrepareAndRun(kRowDetectTOC));
    aborter.join();
    ExpectDetectionOver();
}

struct SilentCase {
    int row;
    int mode;
    const char* ended;
};

// A detector that sends nothing: signal processing gives up after the
// detection time, the state's wait (bounded by the detection time plus
// 10 s, Detect TC's too) ends with it, the run goes on and no thread of the
// state is left.
TEST_F(StatesDetectionDetectTest, ASilentDetectorEndsEachDetectionByItsTimeOut) {
    HangGuard guard(240000);
    m_method.ctspMaxTOCTCDetectTm = CTimeSpanExt(0, 0, 20);
    m_method.ctspMaxTICDetectTm = CTimeSpanExt(0, 0, 20);
    const SilentCase cases[] = {
        {kRowDetectTOC, 28, "[INFORMATION] Detect TOC ProcessPeakData signalled end of Operation"},
        {kRowDetectTIC, 26, "[INFORMATION] Detect TIC ProcessPeakData signalled end of Operation"},
        {kRowDetectTC, 25, "[INFORMATION] Detect TC ProcessPeakData signalled end of Operation"},
    };
    for (const SilentCase& c : cases) {
        SCOPED_TRACE(c.row);
        Apply(c.mode, 1, 3);
        EXPECT_EQ(0, PrepareAndRun(c.row));
        EXPECT_TRUE(DebugHas(c.ended));
        EXPECT_FALSE(CTOCRawSignalDataHandler::GetInstance()->IsPeakStopFound());
        ExpectDetectionOver();
        EXPECT_EQ(0, m_machine->GetCO2DetectorMode());
    }
}

// Without on-the-fly processing the state only times the detection; a tick
// counter about to wrap in the middle of it changes nothing.
TEST_F(StatesDetectionDetectTest, ATimedDetectionAcrossTheTickWrapEndsAfterTheDetectionTime) {
    HangGuard guard(120000);
    Settings().UseOnTheFlyPeakDetection = false;
    m_method.ctspMaxTOCTCDetectTm = CTimeSpanExt(0, 0, 6);
    m_method.ctspMaxTCDetectTm = CTimeSpanExt(0, 0, 6);
    for (const int row : {kRowDetectTOC, kRowDetectTC}) {
        SCOPED_TRACE(row);
        Apply(row == kRowDetectTOC ? 28 : 25, 1, 3);
        platform::Clock::SetTickForTesting(0xFFFFFFFFu - 2000u);
        const DWORD start = platform::Clock::GetTickCount();
        EXPECT_EQ(0, PrepareAndRun(row));
        EXPECT_GE(platform::Clock::GetTickCount() - start, 6000u);
        EXPECT_LT(platform::Clock::GetTickCount(), 0x80000000u) << "the tick wrapped during the detection";
        EXPECT_EQ(0, m_machine->GetCO2DetectorMode());
    }
}

// A state waits only for a monitor it started: at the last replicate of
// mode 47 in dual-chamber mode none is started and none is waited for, yet
// the replicate-processing lock goes to the other chamber.
TEST_F(StatesDetectionDetectTest, NoMonitorStartedMeansNoMonitorWaitedFor) {
    HangGuard guard(120000);
    TimedWithBothChambers();
    m_method.ctspMaxTOCTCDetectTm = CTimeSpanExt(0, 0, 5);
    for (const int current : {2, 3}) {
        SCOPED_TRACE(current);
        Apply(47, current, 3);
        RunFlags::stageLocks[RunFlags::kReplicateProcessing].store(1);
        EXPECT_EQ(0, PrepareAndRun(kRowDetectTOC));
        EXPECT_EQ(0, RunFlags::stageLocks[RunFlags::kReplicateProcessing].load());
    }
    const std::string log = DebugLog();
    EXPECT_EQ(1u, [&] {
        std::size_t count = 0;
        for (std::size_t at = log.find("Verifying the status of the TOC Detect Progress Monitor");
             at != std::string::npos;
             at = log.find("Verifying the status of the TOC Detect Progress Monitor", at + 1)) {
            ++count;
        }
        return count;
    }()) << "only the replicate with a monitor joined one";
}

// In mode 27 with both chambers the TIC monitor draws the NPOC's persulfate,
// for which it waits for the syringe. With the other machine holding the
// syringe past the state's 100 s bound, the state goes on at its bound
// instead of waiting with the detector held; the monitor gives up its wait
// and Inject Persulfate draws the persulfate once the syringe is free.
TEST_F(StatesDetectionDetectTest, AMonitorHeldPastItsBoundLeavesThePersulfateToInjectPersulfate) {
    HangGuard guard(180000);
    TimedWithBothChambers();
    m_method.ctspMaxTICDetectTm = CTimeSpanExt(0, 0, 4);
    Apply(27, 1, 3);
    RunFlags::stageLocks[RunFlags::kCommonResource].store(2);
    std::atomic<bool> done{false};
    int result = -2;
    std::thread visit([&] {
        result = PrepareAndRun(kRowDetectTIC);
        done.store(true);
    });
    const DWORD start = platform::Clock::GetTickCount();
    while (!done.load() && platform::Clock::GetTickCount() - start < 300000) {
        platform::Clock::Sleep(200);
    }
    const bool ended = done.load();
    // The other machine lets go: a monitor still waiting takes the syringe now.
    RunFlags::stageLocks[RunFlags::kCommonResource].store(0);
    visit.join();
    ASSERT_TRUE(ended) << "the state outwaited its bound";
    EXPECT_EQ(0, result);
    EXPECT_TRUE(DebugHas("ThreadDetectionProgressMonitor TIMEDOUT"));
    EXPECT_EQ(0, RunFlags::stageLocks[RunFlags::kCommonResource].load())
        << "the stopped monitor took nothing";
    ASSERT_TRUE(Machine().IsPersulfateOwed());

    EXPECT_EQ(0, PrepareAndRun(kRowInjectPersulfate));
    EXPECT_TRUE(DebugHas("Drawing the persulfate Detect TIC left"));
    EXPECT_FALSE(Machine().IsPersulfateOwed());
    EXPECT_EQ(1, RunFlags::stageLocks[RunFlags::kCommonResource].load()) << "kept for the NPOC reaction";
}

} // namespace
} // namespace engine_test
