// The next-state rules of the detection, end-of-detection and calculation
// states by analysis mode, flow path, row and replicate, and the replicate
// counter the outlier rule moves.
#include "analyzer_engine/tests/states_detection_support.h"

namespace engine_test {
namespace {

class StatesDetectionNextStateTest : public StatesDetectionTest {
protected:
    // The row of the state that `row`'s rules choose (0 for none).
    int Next(int row, int mode, int flowPath, int current, int total) {
        Apply(mode, current, total);
        m_machine->SetFlowPath(flowPath);
        return RowOf(State(row).GetNextState());
    }
};

struct Case {
    int row;
    int mode;
    int flowPath;
    int current;
    int total;
    int next;
};

TEST_F(StatesDetectionNextStateTest, DetectAndEndStatesFollowTheirTables) {
    const Case cases[] = {
        {kRowDetectTOC, 28, 4, 1, 3, kRowEndTOC},
        {kRowDetectTIC, 26, 4, 1, 3, kRowEndTIC},
        {kRowDetectTC, 25, 4, 1, 3, kRowEndTC},
        {kRowDetectTC, 27, 4, 1, 3, 0},
        {kRowDetectPOC, 6, 4, 1, 3, kRowEndPOC},
        {kRowDetectPOC, 28, 4, 1, 3, 0},
        {kRowDetectTNb, 37, 4, 1, 3, kRowEndTNb},
        {kRowEndTOC, 28, 4, 3, 3, kRowCalculateData},
        {kRowEndTOC, 26, 4, 1, 3, 0},
        {kRowEndTOC, 47, 4, 2, 3, kRowCalculateData},
        {kRowEndTOC, 47, 4, 3, 3, kRowCRDSSniff},
        {kRowEndTIC, 26, 4, 1, 3, kRowCalculateData},
        {kRowEndTIC, 28, 4, 1, 3, kRowInjectPersulfate},
        {kRowEndTIC, 47, 4, 1, 3, kRowInjectPersulfate},
        {kRowEndTIC, 33, 4, 1, 3, kRowTCReclaimSample},
        {kRowEndTIC, 27, 4, 1, 3, kRowInjectPersulfate},
        {kRowEndTIC, 25, 4, 1, 3, 0},
        {kRowEndTC, 25, 4, 1, 3, kRowCalculateData},
        {kRowEndTC, 48, 4, 3, 3, kRowCRDSSniff},
        {kRowEndTC, 42, 4, 3, 3, kRowCRDSPulse},
        {kRowEndPOC, 4, 4, 1, 3, kRowInjectAcid},
        {kRowEndPOC, 19, 4, 1, 3, kRowCalculateData},
        {kRowEndPOC, 25, 4, 1, 3, 0},
        {kRowEndTNb, 37, 4, 1, 3, kRowCalculateData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " mode " << c.mode << " rep " << c.current);
        EXPECT_EQ(c.next, Next(c.row, c.mode, c.flowPath, c.current, c.total));
    }
}

TEST_F(StatesDetectionNextStateTest, EndTICWithTheBDDControllerGoesStraightToReactTOCInMode27) {
    Settings().UseBDDController = true;
    EXPECT_EQ(kRowReactTOC, Next(kRowEndTIC, 27, 4, 1, 3));
}

TEST_F(StatesDetectionNextStateTest, CalculationStatesFollowTheirTables) {
    const Case cases[] = {
        // Calculate Rep Data: another replicate, the second pass or the statistics.
        {kRowCalculateData, 28, 4, 1, 3, kRowWaitForCommonResource},
        {kRowCalculateData, 28, 4, 3, 3, kRowCalculateSampleStats},
        {kRowCalculateData, 33, 4, 1, 3, kRowDrainTC},
        {kRowCalculateData, 8, 1, 3, 3, kRowWaitForCommonResource},
        {kRowCalculateData, 8, 0, 3, 3, kRowCalculateSampleStats},
        {kRowCalculateData, 8, 2, 3, 3, 0},
        {kRowCalculateData, 23, 1, 3, 3, kRowDrainTC},
        {kRowCalculateData, 23, 0, 1, 3, kRowWaitForCommonResource},
        {kRowCalculateData, 23, 1, 1, 3, kRowDrainTC},
        {kRowCalculateData, 40, 4, 1, 3, kRowEndReplicate},
        {kRowCalculateData, 5, 4, 1, 3, 0},
        // Calculate Smpl Stats: the next sample's head.
        {kRowCalculateSampleStats, 28, 4, 3, 3, kRowWaitForCommonResource},
        {kRowCalculateSampleStats, 33, 4, 3, 3, kRowDrainTC},
        {kRowCalculateSampleStats, 24, 1, 3, 3, kRowDrainTC},
        {kRowCalculateSampleStats, 24, 0, 3, 3, kRowWaitForCommonResource},
        {kRowCalculateSampleStats, 24, 2, 3, 3, 0},
        {kRowCalculateSampleStats, 12, 4, 3, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " mode " << c.mode << " path " << c.flowPath
                                        << " rep " << c.current);
        EXPECT_EQ(c.next, Next(c.row, c.mode, c.flowPath, c.current, c.total));
    }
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
