// The next-state rules of the detection, end-of-detection and calculation
// states by analysis mode, flow path, row and replicate, and the replicate
// counter the outlier rule moves.
#include <initializer_list>

#include "analyzer_engine/tests/states_machine_support.h"

namespace engine_test {
namespace {

constexpr int kNone = 0;

// A state's next state in a mode, at a replicate of three on a flow path.
struct Case {
    int row;
    int mode;
    int next; // a row or kNone
    int current = 1;
    int flowPath = 4;
};

class StatesDetectionNextStateTest : public StatesDetectionTest {
protected:
    // The row of the state that `row`'s rules choose (kNone for none).
    int Next(int row, int mode, int flowPath, int current, int total) {
        Apply(mode, current, total);
        m_machine->SetFlowPath(flowPath);
        return RowOf(State(row).GetNextState());
    }

    void ExpectNextStates(std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "row " << c.row << " mode " << c.mode << " path " << c.flowPath
                                            << " rep " << c.current);
            EXPECT_EQ(c.next, Next(c.row, c.mode, c.flowPath, c.current, 3));
        }
    }
};

TEST_F(StatesDetectionNextStateTest, DetectAndEndStatesFollowTheirTables) {
    ExpectNextStates({
        {kRowDetectTOC, 28, kRowEndTOC},
        {kRowDetectTIC, 26, kRowEndTIC},
        {kRowDetectTC, 25, kRowEndTC},
        {kRowDetectTC, 27, kNone},
        {kRowDetectPOC, 6, kRowEndPOC},
        {kRowDetectPOC, 28, kNone},
        {kRowDetectTNb, 37, kRowEndTNb},
        {kRowEndTOC, 28, kRowCalculateData, 3},
        {kRowEndTOC, 26, kNone},
        {kRowEndTOC, 47, kRowCalculateData, 2},
        {kRowEndTOC, 47, kRowCRDSSniff, 3},
        {kRowEndTIC, 26, kRowCalculateData},
        {kRowEndTIC, 28, kRowInjectPersulfate},
        {kRowEndTIC, 47, kRowInjectPersulfate},
        {kRowEndTIC, 33, kRowTCReclaimSample},
        {kRowEndTIC, 27, kRowInjectPersulfate},
        {kRowEndTIC, 25, kNone},
        {kRowEndTC, 25, kRowCalculateData},
        {kRowEndTC, 48, kRowCRDSSniff, 3},
        {kRowEndTC, 42, kRowCRDSPulse, 3},
        {kRowEndPOC, 4, kRowInjectAcid},
        {kRowEndPOC, 19, kRowCalculateData},
        {kRowEndPOC, 25, kNone},
        {kRowEndTNb, 37, kRowCalculateData},
    });
}

TEST_F(StatesDetectionNextStateTest, EndTICWithTheBDDControllerGoesStraightToReactTOCInMode27) {
    Settings().UseBDDController = true;
    EXPECT_EQ(kRowReactTOC, Next(kRowEndTIC, 27, 4, 1, 3));
}

TEST_F(StatesDetectionNextStateTest, CalculationStatesFollowTheirTables) {
    ExpectNextStates({
        // Calculate Rep Data: another replicate, the second pass or the statistics.
        {kRowCalculateData, 28, kRowWaitForCommonResource},
        {kRowCalculateData, 28, kRowCalculateSampleStats, 3},
        {kRowCalculateData, 33, kRowDrainTC},
        {kRowCalculateData, 8, kRowWaitForCommonResource, 3, 1},
        {kRowCalculateData, 8, kRowCalculateSampleStats, 3, 0},
        {kRowCalculateData, 8, kNone, 3, 2},
        {kRowCalculateData, 23, kRowDrainTC, 3, 1},
        {kRowCalculateData, 23, kRowWaitForCommonResource, 1, 0},
        {kRowCalculateData, 23, kRowDrainTC, 1, 1},
        {kRowCalculateData, 40, kRowEndReplicate},
        {kRowCalculateData, 5, kNone},
        // Calculate Smpl Stats: the next sample's head.
        {kRowCalculateSampleStats, 28, kRowWaitForCommonResource, 3},
        {kRowCalculateSampleStats, 33, kRowDrainTC, 3},
        {kRowCalculateSampleStats, 24, kRowDrainTC, 3, 1},
        {kRowCalculateSampleStats, 24, kRowWaitForCommonResource, 3, 0},
        {kRowCalculateSampleStats, 24, kNone, 3, 2},
        {kRowCalculateSampleStats, 12, kNone, 3},
    });
}

TEST_F(StatesDetectionNextStateTest, ReagentBlankRowsRunBothPassesBeforeTheirStatistics) {
    m_row.smplType = SMPL_TYPE_REAGENT_BLANK;
    EXPECT_EQ(kRowWaitForCommonResource, Next(kRowCalculateData, 28, 3, 3, 3)) << "end of the first pass";
    EXPECT_EQ(kRowCalculateSampleStats, Next(kRowCalculateData, 28, 2, 3, 3)) << "end of the second pass";
    EXPECT_EQ(kRowWaitForCommonResource, Next(kRowCalculateData, 28, 3, 1, 3));
    EXPECT_EQ(kRowCalculateSampleStats, Next(kRowCalculateData, 29, 4, 3, 3));
    EXPECT_EQ(kRowDrainTC, Next(kRowCalculateData, 29, 4, 1, 3));
    EXPECT_EQ(0, Next(kRowCalculateData, 26, 4, 3, 3));
}

TEST_F(StatesDetectionNextStateTest, AReplicateTheOutlierRuleAddsRunsBeforeTheStatistics) {
    // The rule raised the total to 4 after the third replicate.
    RunFlags::outlierProcessingFlag.store(0);
    EXPECT_EQ(kRowWaitForCommonResource, Next(kRowCalculateData, 28, 4, 3, 4));
    EXPECT_EQ(4, CTOCActiveRunParamsHandler::GetInstance()->GetCurrReplById(SM_FIRST));
    RunFlags::outlierProcessingFlag.store(1);
    EXPECT_EQ(kRowCalculateSampleStats, Next(kRowCalculateData, 28, 4, 4, 4));
}

// A first replicate makes its row's method the current one when the method
// changed, except in the middle of a pass/fail re-run (phases 1 and 2).
TEST_F(StatesDetectionNextStateTest, AFirstReplicateActivatesItsMethodOutsideAPassFailRerun) {
    StoreMethod(m_method);
    const struct {
        int phase;
        bool activated;
    } cases[] = {{0, true}, {1, false}, {2, false}, {3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        CTOCActiveRunParamsHandler::Release();
        Apply(28, 1, 3);
        CTOCActiveRunParamsHandler* params = CTOCActiveRunParamsHandler::GetInstance();
        params->SetPrevMthNm(_T("Old"));
        params->SetCurrMthNm(_T("Npoc"));
        CTOCStateUtil::ms_nPassFailRerunState = c.phase;
        ASSERT_EQ(0, State(kRowDetectTOC).Prepare());
        const TOCMethodStruct* current = params->GetCurrActiveMethod();
        EXPECT_EQ(c.activated, current != nullptr && current->strName == CString(_T("Npoc")));
    }
    CTOCStateUtil::ms_nPassFailRerunState = 0;
}

} // namespace
} // namespace engine_test
