// Both chambers after a calibration: the machine that runs the last standard
// keeps the other machine out of the shared steps until the calibration is
// finished, and finishing it must let the other machine, and so the other
// chamber, take the sample replicates again. The real Wait Spl hands out the
// replicates; scripted states stand in for the replicate's body, which gives
// back the stages it took and ends its row as the sample calculation does
// (the owner slots are left to the engine).
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "analyzer_engine/states/standards_storage.h"
#include "analyzer_engine/tests/hang_guard.h"
#include "analyzer_engine/tests/states_schedule_support.h"

namespace engine_test {
namespace {

class StatesChamberTest : public StatesScheduleFixture {
protected:
    void SetUp() override {
        StatesScheduleFixture::SetUp();
        for (int id = 1; id <= 2; ++id) {
            States().Set(id, kRowWaitToPrepRep, RowEndingBody(id));
        }
    }

    Script RowEndingBody(int id) {
        Script body;
        // Longer than Wait Spl's poll of the other machine's owner slots.
        body.runMs = 1000;
        body.nextRow = kRowWaitToPrepSample;
        body.onRun = [this, id](CState1&) {
            auto* params = CTOCActiveRunParamsHandler::GetInstance();
            const auto sm = static_cast<StateMachineID>(id);
            const CTOCActiveSequenceRow row = *params->GetActiveSeqRowForStateMC(sm);
            const int replicate = params->GetCurrReplById(sm);
            {
                std::lock_guard lock(m_runsLock);
                m_runs.push_back({row.nSeqRowID, Machine(id).GetChamberID()});
            }
            CStateMachineController1::ReleaseLockForPreProcessing(id);
            CStateMachineController1::ReleaseLockForCommonResource(id);
            CStateMachineController1::ReleaseLockForReplicatePreparation(id);
            CStateMachineController1::ReleaseLockForReplicateProcessing(id);
            CStateMachineController1::ReleaseMultiplexingLock(id);
            if (replicate == row.usReps) {
                standards::FinishCalibrationRow(Machine(id), params->GetActiveMethodForStateMC(sm), row, true);
            }
        };
        return body;
    }

    struct Run {
        int row;
        int chamber;
    };
    std::mutex m_runsLock;
    std::vector<Run> m_runs;
};

TEST_F(StatesChamberTest, SamplesAfterTheLastStandardRunInBothChambers) {
    HangGuard guard(180000);
    guard.Watch({&Machine(1), &Machine(2)});
    LoadNpocRows(2, 4);
    CTOCActiveSequenceRow* standard = CActiveSeqHandler::GetInstance()->GetActiveSequence()->lstRows.GetHead();
    standard->smplType = SMPL_TYPE_STANDARD;
    standard->nStdNo = 1;
    standard->bLastRowOfCalib = 1;
    standard->usReps = 2;
    std::string why;
    ASSERT_TRUE(RunOnce(0, why)) << why;

    int standards = 0;
    int samplesIn[3] = {};
    for (const Run& run : m_runs) {
        ASSERT_TRUE(run.chamber == 1 || run.chamber == 2) << run.chamber;
        if (run.row == 1) {
            ++standards;
        } else {
            ++samplesIn[run.chamber];
        }
    }
    EXPECT_EQ(2, standards);
    EXPECT_EQ(4, samplesIn[1] + samplesIn[2]);
    EXPECT_GT(samplesIn[1], 0) << "no sample replicate ran in chamber 1";
    EXPECT_GT(samplesIn[2], 0) << "no sample replicate ran in chamber 2";
    for (const auto& owner : RunFlags::sharedStepOwners) {
        EXPECT_EQ(0, owner.load());
    }
}

} // namespace
} // namespace engine_test
