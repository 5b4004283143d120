// Outlier removal over a sample's replicates: the window of neighbouring
// areas that agrees best is kept in every kind, more replicates are asked
// for while the limit is not met, and degenerate lists change nothing.
#include <gmock/gmock.h>

#include <limits>
#include <vector>

#include "analyzer_engine/tests/results_test_support.h"

namespace {

using engine_test::ResultsTest;

class OutlierTest : public ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        m_method.pamAnaMode = PRIMARY_TOC;
        m_method.m_bEnableOutlier = 1;
        // Up to two extra replicates may be requested. The relative limit of 2 % is the one that
        // decides, as the standard deviation limit is set far above anything these areas can
        // reach.
        m_method.usORCAddlRepl = 2;
        m_method.bUsePctRSDCriterion = 1;
        m_method.fORCMaxPctRSDVal = 2.0f;
        m_method.fORCMaxStdDevVal = 1000000.0f;
        Run(3);
    }

    // One replicate of each area in the TOC and TC lists, numbered on.
    static void Add(std::initializer_list<double> areas) {
        // Both lists get the same areas, so a test can see that a replicate excluded in TOC, the
        // method's primary kind, is excluded in TC too. Numbers go on from the list's length:
        // after three areas, a further Add({1005.0}) creates number 4.
        for (OwnedList<CTOCSmplReplResults>* list : {&Details().lstTOC, &Details().lstTC}) {
            for (double area : areas) {
                auto* result = new CTOCSmplReplResults();
                result->nReplNum = static_cast<int>(list->GetCount()) + 1;
                result->dArea = area;
                list->AddTail(result);
            }
        }
    }

    // Collects replicate numbers in list order, which is the order of measurement and not of area.
    static std::vector<int> Excluded(const OwnedList<CTOCSmplReplResults>& list) {
        std::vector<int> numbers;
        for (POSITION at = list.GetHeadPosition(); at != nullptr;) {
            const CTOCSmplReplResults* result = list.GetNext(at);
            if (result->bOutlier != 0) {
                numbers.push_back(result->nReplNum);
            }
        }
        return numbers;
    }

    int Process() { return CTOCStateUtil::ProcessOutlierRemovalCriteria(&m_method, m_machine.get(), &m_row); }
};

TEST_F(OutlierTest, AFourthReplicateReplacesTheOneThatDisagrees) {
    // The mean is 1103.3 and the SD about 170, hence the 15 %. One more replicate is requested,
    // which raises the total from 3 to 4.
    Add({1000.0, 1010.0, 1300.0});
    EXPECT_EQ(0, Process());
    EXPECT_EQ(0, CTOCStateUtil::ms_bOutlierProcessingDone.load()) << "RSD about 15 % is over 2 %";
    EXPECT_EQ(1, CTOCStateUtil::ms_nAdditionalReplCount);
    EXPECT_EQ(4, Params().GetTotalReplById(SM_FIRST));

    Add({1005.0});
    // Moves the machine on to the new replicate by hand before the second evaluation. Sorted by
    // area, the windows are then 1000, 1005, 1010 and 1005, 1010, 1300; the first agrees best,
    // which leaves out number 3 with its 1300.
    Params().SetCurrReplById(SM_FIRST, 4);
    EXPECT_EQ(0, Process());
    // 1000, 1005, 1010: SD 5, RSD 0.5 %.
    EXPECT_EQ(std::vector<int>{3}, Excluded(Details().lstTOC));
    EXPECT_EQ(std::vector<int>{3}, Excluded(Details().lstTC));
    EXPECT_EQ(1, CTOCStateUtil::ms_bOutlierProcessingDone.load());
    EXPECT_EQ(0, CTOCStateUtil::ms_nAdditionalReplCount);
}

TEST_F(OutlierTest, WithoutAdditionalReplicatesNothingIsProcessed) {
    Add({1000.0, 1010.0, 1300.0});
    const CTOCActiveSequenceRow sample = m_row;
    const struct {
        const char* name;
        int additional;
        SmplType type;
    } cases[] = {{"no additional replicates", 0, SMPL_TYPE_SAMPLE},
                 {"RW row", 2, SMPL_TYPE_SST_RW},
                 {"benzoquinone row", 2, SMPL_TYPE_SST_BENZOQUINONE},
                 {"sucrose row", 2, SMPL_TYPE_SST_SUCROSE}};
    for (const auto& c : cases) {
        m_method.usORCAddlRepl = static_cast<unsigned short>(c.additional);
        // Restores the row before the type is changed, so each case differs from the plain sample
        // in a single setting.
        m_row = sample;
        m_row.smplType = c.type;
        EXPECT_EQ(0, Process()) << c.name;
        EXPECT_TRUE(Excluded(Details().lstTOC).empty()) << c.name;
        EXPECT_EQ(0, CTOCStateUtil::ms_nAdditionalReplCount) << c.name;
        EXPECT_EQ(1, CTOCStateUtil::ms_bOutlierProcessingDone.load()) << c.name;
    }
}

TEST_F(OutlierTest, OfEqualWindowsTheEarlierInAreaOrderWins) {
    m_method.bUsePctRSDCriterion = 0;
    // EvaluateOutlierCombinations takes no method argument, so the changed criterion has to be
    // handed to the machine's active method first.
    Params().SetActiveMethodForStateMc(m_method, SM_FIRST);
    m_row.usReps = 2;
    // By area: #2 1000, #3 1010, #1 1020; both windows have an SD of
    // sqrt(50) exactly.
    Add({1020.0, 1000.0, 1010.0});
    EXPECT_EQ(0,
              CTOCStateUtil::EvaluateOutlierCombinations(m_machine.get(), &m_row, &Details(), PRIMARY_TOC));
    EXPECT_EQ(std::vector<int>{1}, Excluded(Details().lstTOC));
}

TEST_F(OutlierTest, AWindowOfZeroAreasNeverWinsOverOneWithAreas) {
    m_method.bUsePctRSDCriterion = 0;
    Params().SetActiveMethodForStateMc(m_method, SM_FIRST);
    // The three zeros have an SD of 0 and would win on agreement alone, against about 520 for 0,
    // 0, 900. A window without any area must not count as the best one, so one of the zeros is
    // dropped instead.
    Add({0.0, 0.0, 0.0, 900.0});
    EXPECT_EQ(0, CTOCStateUtil::EvaluateOutlierCombinations(m_machine.get(), &m_row, &Details(), PRIMARY_TOC));
    EXPECT_EQ(std::vector<int>{1}, Excluded(Details().lstTOC)) << "the window 0, 0, 900 is kept";
}

TEST_F(OutlierTest, DegenerateListsExcludeNothingWrongly) {
    // An empty list has its own return value of 1, distinct from the 0 of a completed evaluation
    // and the -1 for a null method.
    EXPECT_EQ(1, CTOCStateUtil::EvaluateOutlierCombinations(m_machine.get(), &m_row, &Details(), PRIMARY_TOC))
        << "an empty list";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN compares false with every number, so it can upset both the sorting and the search for
    // the smallest spread. The window 1000, 1010 has to be found all the same.
    Add({1000.0, nan, 1010.0});
    m_row.usReps = 2;
    EXPECT_EQ(0, CTOCStateUtil::EvaluateOutlierCombinations(m_machine.get(), &m_row, &Details(), PRIMARY_TOC));
    EXPECT_EQ(std::vector<int>{2}, Excluded(Details().lstTOC)) << "a window with a NaN area never wins";

    m_row.usReps = 0;
    // Clears the mark that the NaN case left on number 2, so that any mark found afterwards comes
    // from the evaluation with a replicate count of 0.
    for (OwnedList<CTOCSmplReplResults>* list : {&Details().lstTOC, &Details().lstTC}) {
        for (POSITION at = list->GetHeadPosition(); at != nullptr;) {
            list->GetNext(at)->bOutlier = 0;
        }
    }
    EXPECT_EQ(0, CTOCStateUtil::EvaluateOutlierCombinations(m_machine.get(), &m_row, &Details(), PRIMARY_TOC));
    EXPECT_TRUE(Excluded(Details().lstTOC).empty()) << "replicate count 0 keeps every replicate";
    EXPECT_EQ(-1, CTOCStateUtil::ProcessOutlierRemovalCriteria(nullptr, m_machine.get(), &m_row));
}

TEST_F(OutlierTest, AnalysisModesFortyTwoToFortyEightAcceptTheFirstEvaluation) {
    // The areas are the ones that led to a fourth replicate in the first test. In mode 44 the same
    // 15 % spread ends the processing at once and no replicate is requested.
    m_machine->SetAnalysisMode(44);
    Add({1000.0, 1010.0, 1300.0});
    EXPECT_EQ(0, Process());
    EXPECT_EQ(1, CTOCStateUtil::ms_bOutlierProcessingDone.load());
    EXPECT_EQ(0, CTOCStateUtil::ms_nAdditionalReplCount);
}

} // namespace
