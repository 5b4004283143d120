// The states that ready a new sample against the simulated instrument:
// Prepare Sample brings the XYZ autosampler's needle into the row's vial
// and primes the sample line, marking the row as prepared; Prime Sample
// primes the line and leads to the aspiration only in the solids modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/tests/macros_dilution_test_support.h"
#include "analyzer_engine/tests/state_test_support.h"
#include "shared_types/records/active_sequence.h"

namespace engine_test {
namespace {

class StatesPreparePrimeTest : public StateTestOn<SamplerMacroTest> {
protected:
    void SetUp() override {
        StateTestOn<SamplerMacroTest>::SetUp();
        // The test fixture's own configuration replaced the one the macros
        // were set up with: the XYZ autosampler and its syringe again.
        m_config.syringeSizeActive = static_cast<SyringeSize>(25000);
        m_config.siActvIntroDevice = SI_XYZ_AS;
        ApplyConfig();
        m_row.nSeqRowID = 3;
        m_row.nVialNum = 5;
        m_row.smplType = SMPL_TYPE_SAMPLE;
        m_row.usReps = 2;
        CTOCActiveRunParamsHandler::GetInstance()->SetActiveSeqRowForStateMc(&m_row, SM_FIRST, CString());
        UseMethod();
        RunFlags::lastSamplePrepared.store(-1);
        Clear();
    }

    void TearDown() override {
        RunFlags::lastSamplePrepared.store(-1);
        RunFlags::stageLocks[RunFlags::kCommonResource].store(0);
        StateTestOn<SamplerMacroTest>::TearDown();
    }

    // Syringe commands that draw or push liquid, without the queries.
    std::vector<std::string> PumpStrokes() const {
        std::vector<std::string> strokes;
        for (const std::string& command : SyringeCommands()) {
            if (command.find('P') != std::string::npos || command.find('A') != std::string::npos) {
                strokes.push_back(command);
            }
        }
        return strokes;
    }

    CTOCActiveSequenceRow m_row;
};

TEST_F(StatesPreparePrimeTest, PrepareSampleBringsTheNeedleIntoTheRowsVialAndMarksTheRowPrepared) {
    CStateMachine1 machine(SM_FIRST);
    CState1* prepare = machine.GetStateByRow(kRowPrepareSample);
    machine.SetCurrentState(prepare);
    ASSERT_EQ(0, prepare->Prepare());
    // An autosampler adds its 15 s to the estimate.
    EXPECT_EQ(15000, prepare->GetExtraTime());
    EXPECT_EQ("Prep Spl*", prepare->GetStateMessage().ToUtf8());
    ASSERT_EQ(0, prepare->Run());
    EXPECT_EQ("Prep Spl", prepare->GetStateMessage().ToUtf8());
    EXPECT_EQ(5, SimSampler().VialUnderNeedle());
    EXPECT_FALSE(PumpStrokes().empty()) << "the sample line primed";
    EXPECT_EQ(0, Pump().Position());
    EXPECT_EQ(3, RunFlags::lastSamplePrepared.load());
    EXPECT_EQ(machine.GetStateByRow(kRowWaitToPrepRep), prepare->GetNextState());
}

TEST_F(StatesPreparePrimeTest, PrimeSamplePrimesTheLineAndLeadsToTheAspirationInTheSolidsModesOnly) {
    for (const bool solids : {false, true}) {
        SCOPED_TRACE(solids);
        Settings().SolidsModulePresent = solids;
        CStateMachine1 machine(SM_FIRST);
        // A solids NPOC code, which leads on to the aspiration only when
        // the module is there.
        machine.SetAnalysisMode(40);
        CState1* prime = machine.GetStateByRow(kRowPrimeSample);
        machine.SetCurrentState(prime);
        Clear();
        ASSERT_EQ(0, prime->Prepare());
        EXPECT_EQ("Prime Sample*", prime->GetStateMessage().ToUtf8());
        ASSERT_EQ(0, prime->Run());
        EXPECT_EQ("Prime Sample", prime->GetStateMessage().ToUtf8());
        EXPECT_FALSE(PumpStrokes().empty()) << "the sample line primed";
        EXPECT_EQ(0, Pump().Position());
        if (solids) {
            EXPECT_EQ(machine.GetStateByRow(kRowAspirateSampleAndReagents), prime->GetNextState());
        } else {
            EXPECT_EQ(nullptr, prime->GetNextState());
            EXPECT_EQ(-1, prime->GoToNextState()) << "no state to go to";
        }
    }
}

// Without the row's method there is nothing to prepare or prime: the visit
// fails and nothing moves.
TEST_F(StatesPreparePrimeTest, WithoutTheRowsMethodBothStatesFailTheirVisit) {
    CTOCActiveRunParamsHandler::GetInstance()->CleanupActiveMethodForStateMC(SM_FIRST);
    CStateMachine1 machine(SM_FIRST);
    for (const int row : {kRowPrepareSample, kRowPrimeSample}) {
        SCOPED_TRACE(row);
        CState1* state = machine.GetStateByRow(row);
        machine.SetCurrentState(state);
        ASSERT_EQ(0, state->Prepare());
        EXPECT_EQ(-1, state->Run());
    }
    EXPECT_TRUE(SyringeCommands().empty());
    EXPECT_EQ(-1, RunFlags::lastSamplePrepared.load());
}

} // namespace
} // namespace engine_test
