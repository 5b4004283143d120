// Sample scheduling across the two machines: the real Wait Spl hands out the
// replicates of one sequence cursor while scripted states stand in for the
// replicate's body (taking and giving back the locks as a replicate does),
// and exactly one machine ends the sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/states/state_factories.h"
#include "analyzer_engine/tests/controller_test_support.h"
#include "analyzer_engine/tests/run_context_test_support.h"
#include "analyzer_engine/tests/states_run_support.h"

namespace engine_test {
namespace {

using scripted::Script;

class StatesScheduleTest : public ControllerFixture<RunContextTest> {
protected:
    void SetUp() override {
        ControllerFixture<RunContextTest>::SetUp();
        // Both chambers, so that the first machine starts the second.
        SetOxidationMode(1);
        EnableChambers(true, true);
        StoreMethod(NpocMethod());
        // Faults of the missing gas controllers must not end these runs.
        CTOCQ750IniConfig::GetInstance()->AbortOnEPCEFCVlvBError = false;
        CTOCQ750IniConfig::GetInstance()->AbortOnSystemError = false;
        CStateCatalogue::Register(kRowWaitToPrepSample, [] { return CreateAnalysisState(kRowWaitToPrepSample); });
        States().Chain(1, {kRowStartUp, kRowWaitToPrepSample});
        for (int id = 1; id <= 2; ++id) {
            Script prepare;
            prepare.nextRow = kRowWaitToPrepRep;
            States().Set(id, kRowPrepareSample, prepare);
            States().Set(id, kRowWaitToPrepRep, ReplicateBody(id));
        }
    }

    // The body of a replicate: it gives back the stages Wait Spl took, as
    // the later states of a replicate do, and returns to Wait Spl.
    Script ReplicateBody(int id) {
        Script body;
        body.runMs = 200;
        body.nextRow = kRowWaitToPrepSample;
        body.onRun = [this, id](CState1&) {
            std::lock_guard lock(m_replicatesLock);
            m_replicates.push_back(
                {id, CTOCActiveRunParamsHandler::GetInstance()->GetActiveSeqRowForStateMC(static_cast<StateMachineID>(id))
                         ->nSeqRowID,
                 CTOCActiveRunParamsHandler::GetInstance()->GetCurrReplById(static_cast<StateMachineID>(id))});
            // The end of the sample settles the evaluations it was marked for.
            GiveBackReplicateStages(id);
        };
        return body;
    }

    // Starts a run and waits until a machine has ended its sequence and
    // both threads are gone.
    void RunOnce(int endSequencesBefore) {
        CString error;
        ASSERT_EQ(0, Controller().StartStateMachine(_T("alice"), error, CString(), false)) << error.ToUtf8();
        ASSERT_TRUE(WaitFor([&] { return EndSequences() > endSequencesBefore; }, kRunLimitMs));
        ASSERT_TRUE(WaitFor(
            [] { return !RunFlags::machineThreadActive[1].load() && !RunFlags::machineThreadActive[2].load(); },
            kRunLimitMs));
        // The scripted Standby stands in for the real one, which frees the
        // run activity.
        CActivityController::GetInstance()->ResetAllFlag();
    }

    // Platform time: the gas checks without a gas controller retry.
    static constexpr DWORD kRunLimitMs = 600000;

    int EndSequences() { return States().Visits(1, kRowEndOfSequence) + States().Visits(2, kRowEndOfSequence); }

    struct Replicate {
        int machine;
        int row;
        int replicate;
    };
    std::mutex m_replicatesLock;
    std::vector<Replicate> m_replicates;
};

TEST_F(StatesScheduleTest, BothMachinesShareOneCursorAndOneOfThemEndsTheSequence) {
    HangGuard guard(120000);
    guard.Watch({&Machine(1), &Machine(2)});
    LoadNpocRows(3, 2);
    RunOnce(0);
    ASSERT_EQ(6u, m_replicates.size());
    int perRow[4] = {};
    for (const Replicate& replicate : m_replicates) {
        ASSERT_GE(replicate.row, 1);
        ASSERT_LE(replicate.row, 3);
        ++perRow[replicate.row];
    }
    EXPECT_EQ(2, perRow[1]);
    EXPECT_EQ(2, perRow[2]);
    EXPECT_EQ(2, perRow[3]);
    EXPECT_EQ(3, States().Visits(1, kRowPrepareSample) + States().Visits(2, kRowPrepareSample))
        << "only the first replicate of a new row is prepared";
    EXPECT_TRUE(std::any_of(m_replicates.begin(), m_replicates.end(),
                            [](const Replicate& replicate) { return replicate.machine == 2; }))
        << "the first machine started the second";
    EXPECT_EQ(1, EndSequences());
    for (int id = 1; id <= 2; ++id) {
        EXPECT_EQ(SM_IDLE, Machine(id).GetRunStatus());
    }
    for (const auto& lock : RunFlags::stageLocks) {
        EXPECT_EQ(0, lock.load());
    }
}

// Both machines run out of rows at nearly the same moment: whichever finds
// the cursor empty last ends the sequence, and never both or neither. The
// full soak (1000 runs) is asked for with QXCTOC_STATES_SOAK_RUNS.
TEST_F(StatesScheduleTest, MachinesExhaustingTheCursorTogetherEndTheSequenceOnce) {
    const char* asked = std::getenv("QXCTOC_STATES_SOAK_RUNS");
    const int runs = asked != nullptr ? std::max(1, std::atoi(asked)) : 10;
    HangGuard guard(static_cast<DWORD>(60000 + runs * 3000));
    guard.Watch({&Machine(1), &Machine(2)});
    for (int id = 1; id <= 2; ++id) {
        Script body = ReplicateBody(id);
        body.runMs = 0;
        States().Set(id, kRowWaitToPrepRep, body);
    }
    for (int run = 1; run <= runs; ++run) {
        SCOPED_TRACE(run);
        LoadNpocRows(2, 1);
        RunOnce(run - 1);
        ASSERT_EQ(run, EndSequences());
    }
}

} // namespace
} // namespace engine_test
