// The replicate and sample calculation states: a sample's statistics from
// its replicates, published once with the pending publication cleared, and
// the end of a calibration, stored as a new major version under the active
// method's name, or written to the run log when the store fails while the
// run goes on.
#include <algorithm>

#include "analyzer_engine/run_context/sample_results_handler.h"
#include "analyzer_engine/tests/states_machine_support.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/record_file_frame.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/result.h"

namespace engine_test {
namespace {

class StatesDetectionCalcTest : public StatesDetectionTest {
protected:
    // Published results live in a shared handler, so it is released here; otherwise the next
    // test's count of sample results would include them.
    void TearDown() override {
        CSampleResultsHandler::Release();
        StatesDetectionTest::TearDown();
    }

    // Replicate results of `kind` with these concentrations.
    static void AddReplicates(PrimaryAnalysisMode kind, std::initializer_list<double> concentrations) {
        // The results go into the list of the current sample replicate, where the calculation
        // states look for them. The list owns its entries, so the objects created below are not
        // deleted here.
        OwnedList<CTOCSmplReplResults>* list =
            CTOCStateUtil::GetCurSmplReplDetail()->GetSampleReplicateResultList(kind);
        int number = 0;
        for (const double concentration : concentrations) {
            auto* result = new CTOCSmplReplResults();
            // Numbers start at 1 on each call, and the area is fixed at 100 times the
            // concentration: 110 gives 11000.
            result->nReplNum = ++number;
            result->dArea = concentration * 100.0;
            result->dConc = concentration;
            list->AddTail(result);
        }
    }

    static CTOCResultHeader Results() {
        CTOCResultHeader result;
        CString error;
        CSampleResultsHandler::GetInstance()->GetResultHeader(&result, error);
        return result;
    }

    // The last replicate's calculation and the sample statistics, as a run
    // reaches them.
    void CalculateLastReplicate() {
        // Replicate 3 of 3 makes this the last one, which is why the replicate calculation must
        // lead on to the sample statistics instead of another replicate.
        Apply(28, 3, 3);
        // The flag is raised by hand, as a detection would have left it, so that finding it false
        // later shows that the calculations cleared it.
        RunFlags::publicationPending.store(true);
        ASSERT_EQ(0, PrepareAndRun(kRowCalculateData));
        ASSERT_EQ(kRowCalculateSampleStats, RowOf(State(kRowCalculateData).GetNextState()));
        ASSERT_EQ(0, PrepareAndRun(kRowCalculateSampleStats));
    }

    bool RunLogHas(const std::string& text) {
        const std::vector<std::string> log = RunLog();
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    // Reads the method back from disk, for "Npoc" from Methods\Npoc.mth under the database path. A
    // failed load is recorded without stopping, since a fatal assertion is not possible in a
    // function that returns a value.
    static TOCMethodStruct LoadMethod(const CString& name) {
        TOCMethodStruct method;
        CString error;
        const CString path =
            CTOCDeviceIniConfigs::GetInstance()->GetDBPath() + _T("\\Methods\\") + name + _T(".mth");
        EXPECT_EQ(0, record_file::Load(path, nullptr, method, error)) << error.ToUtf8();
        return method;
    }

    // The last standard of a one-analysis TOC calibration of "Npoc", in a
    // row that names another primary method.
    void UseCalibrationRow() {
        auto* calib = new TOCMthCalibAnaStruct();
        calib->amaMode = PRIMARY_TOC;
        calib->bEnableCalibPassFail = 1;
        m_method.pamAnaMode = PRIMARY_TOC;
        m_method.lstCalibAna.AddTail(calib);
        m_row.smplType = SMPL_TYPE_STANDARD;
        // The row is both the last standard of its curve and the last row of the calibration, so
        // the sample statistics also finish the calibration.
        m_row.bLastStdOfCurve = 1;
        m_row.bLastRowOfCalib = 1;
        m_row.strPrimaryMthNm = _T("Other");
    }
};

// The mean is (100 + 110 + 120) / 3 = 110. The counts are asserted before each GetHead, so an
// empty list ends the test instead of being read.
TEST_F(StatesDetectionCalcTest, TheSampleIsPublishedOnceWithTheMeanOfItsReplicates) {
    AddReplicates(PRIMARY_TOC, {100.0, 110.0, 120.0});
    CalculateLastReplicate();
    const CTOCResultHeader result = Results();
    ASSERT_EQ(1, result.lstSmplResults.GetCount());
    const CTOCSmplResultsHeader* sample = result.lstSmplResults.GetHead();
    EXPECT_EQ(3, sample->nNoOfRepl);
    ASSERT_EQ(1, sample->lstDetails.GetCount());
    EXPECT_EQ(PRIMARY_TOC, sample->lstDetails.GetHead()->pamMode);
    EXPECT_NEAR(110.0, sample->lstDetails.GetHead()->dAvgConc, 1e-6);
    EXPECT_FALSE(RunFlags::publicationPending.load());
    EXPECT_EQ(1, RunFlags::lastPublisher.load());
    EXPECT_EQ(kRowWaitForCommonResource, RowOf(State(kRowCalculateSampleStats).GetNextState()));
}

TEST_F(StatesDetectionCalcTest, TheEndOfACalibrationStoresAMajorVersionUnderTheActiveMethodsName) {
    UseCalibrationRow();
    // The method is put on disk before the calculation. The test further down leaves this step out
    // and gets the store error that must be absent here.
    StoreMethod(m_method);
    AddReplicates(PRIMARY_TOC, {100.0, 100.0, 100.0});
    CalculateLastReplicate();
    EXPECT_FALSE(RunLogHas("[E.01.1352]")) << "stored under \"Npoc\", not the row's \"Other\"";
    const TOCMethodStruct stored = LoadMethod(_T("Npoc"));
    ASSERT_FALSE(stored.lstCalibSummary.IsEmpty());
    // The first calibration stored for this method gets major version 1.
    EXPECT_EQ(1, stored.lstCalibSummary.GetHead()->nMajorVersion);
    const CTOCResultHeader result = Results();
    bool passFailResult = false;
    for (POSITION position = result.lstSmplResults.GetHeadPosition(); position != nullptr;) {
        const CTOCSmplResultsHeader* sample = result.lstSmplResults.GetNext(position);
        // The pass/fail result belongs to no real vial and carries -1 as both run order and vial
        // number. The whole list is searched, as it need not be the first entry.
        passFailResult = passFailResult || (sample->nRunOrder == -1 && sample->nVialNum == -1);
    }
    EXPECT_TRUE(passFailResult) << "the calibration's pass/fail result";
}

// StoreMethod is not called here, and the store fails. CalculateLastReplicate still requires 0
// from both calculation states, which is what shows that the run goes on.
TEST_F(StatesDetectionCalcTest, ACalibrationThatCannotBeStoredIsLoggedAndTheRunGoesOn) {
    UseCalibrationRow();
    Apply(28, 3, 3);
    AddReplicates(PRIMARY_TOC, {100.0, 100.0, 100.0});
    CalculateLastReplicate();
    EXPECT_TRUE(RunLogHas("[E.01.1352]"));
    // The failed store must not leave the publication pending either.
    EXPECT_FALSE(RunFlags::publicationPending.load());
}

} // namespace
} // namespace engine_test
