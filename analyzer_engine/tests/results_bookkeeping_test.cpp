// The module bookkeeping of the result calculation (reset, detector
// snapshots, the QC-blank method entries, the reagent-blank sum) and the TC
// detection's entry point with its TNb result in combustion.
#include <gmock/gmock.h>

#include <bit>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/tests/results_test_support.h"

namespace {

using engine_test::AddCalibration;
using engine_test::ResultsTest;

using BookkeepingTest = ResultsTest;

// Every checked field is first moved off its idle value, so a reset that skipped one would fail.
// The replicate lists are outside the reset: the TOC entry added here must still be counted
// afterwards.
TEST_F(BookkeepingTest, ResetRunStateKeepsTheReplicateRecord) {
    Details().lstTOC.AddTail(new CTOCSmplReplResults());
    CTOCStateUtil::ms_adQCBlankArea[2] = 12.0;
    CTOCStateUtil::ms_nPassFailCount = 2;
    CTOCStateUtil::ms_bOutlierProcessingDone.store(0);
    CTOCStateUtil::nAltMethodState.store(3);
    EXPECT_EQ(0, CTOCStateUtil::ResetRunState());
    EXPECT_EQ(1, Details().lstTOC.GetCount());
    EXPECT_EQ(0.0, CTOCStateUtil::ms_adQCBlankArea[2]);
    // Idle is not zero for these two. The failure count rests at -1, and the outlier flag rests at
    // 1, the value the reagent-blank test below also sees once no further replicate is wanted.
    EXPECT_EQ(-1, CTOCStateUtil::ms_nPassFailCount);
    EXPECT_EQ(1, RunFlags::outlierProcessingFlag.load()) << "the controller reads the same word";
    EXPECT_EQ(0, CTOCStateUtil::nAltMethodState.load());
}

TEST_F(BookkeepingTest, DetectorSnapshotsGoIntoTheNewestCarbonReplicates) {
    CString error;
    // The nines prove that the capture writes: without a solid-state detector it still succeeds,
    // and it overwrites the old snapshot instead of leaving it standing.
    CTOCStateUtil::ms_DetectStartStatus = {9.0f, 9.0f, 9.0f, 9.0f};
    EXPECT_EQ(0, CTOCStateUtil::CaptureDetectorStatusAtDetectStart(error));
    EXPECT_EQ((std::array<float, 4>{}), CTOCStateUtil::ms_DetectStartStatus) << "no solid-state detector: zeros";

    // Two entries in each list let the checks tell the tail from the head and the TOC list from
    // the TNb list.
    for (OwnedList<CTOCSmplReplResults>* list : {&Details().lstTOC, &Details().lstTNb}) {
        list->AddTail(new CTOCSmplReplResults());
        list->AddTail(new CTOCSmplReplResults());
    }
    // Humidity, pressure, detector and gas temperature.
    CTOCStateUtil::ms_DetectStartStatus = {40.0f, 14.5f, 45.0f, 30.0f};
    CTOCStateUtil::ms_DetectEndStatus = {41.0f, 14.6f, 46.0f, 31.0f};
    CTOCStateUtil::StoreDetectorStatusInReplicate();
    const DWORD* words = Details().lstTOC.GetTail()->dwReplWords;
    // The record's order is not the snapshot's. Words 0 to 3 take snapshot values 0, 3, 1 and 2 of
    // the start, and words 4 to 7 take the same of the end, so the gas temperature of 30 moves
    // from index 3 to word 1.
    const float stored[8] = {40.0f, 30.0f, 14.5f, 45.0f, 41.0f, 31.0f, 14.6f, 46.0f};
    for (int i = 0; i < 8; ++i) {
        // The words hold the bit pattern of a float, not a converted number, so 40.0 is stored as
        // 0x42200000. A plain numeric conversion on either side would break the round trip.
        EXPECT_EQ(stored[i], std::bit_cast<float>(words[i])) << i;
    }
    EXPECT_EQ(0u, Details().lstTOC.GetHead()->dwReplWords[0]) << "only the newest replicate";
    EXPECT_EQ(0u, Details().lstTNb.GetTail()->dwReplWords[0]) << "never the TNb list";
}

TEST_F(BookkeepingTest, TheAveragedTCQCBlankGoesIntoTheTCCalibrations) {
    AddCalibration(m_method, PRIMARY_TC);
    // The 7 is a marker: the TC average must not spill into the calibration of another kind.
    AddCalibration(m_method, PRIMARY_TOC)->nQCBlank = 7;
    m_method.bUseForAllModes = 0;
    Run(1);
    CTOCStateUtil::ms_adQCBlankArea[2] = 1234.9;
    // The sample type decides the return code: an ordinary sample gives 1, the QC blank gives 0.
    EXPECT_EQ(1, CTOCStateUtil::UpdateMethodCalibEntries(SM_FIRST, 12, SMPL_TYPE_SAMPLE));
    EXPECT_EQ(0, CTOCStateUtil::UpdateMethodCalibEntries(SM_FIRST, 12, SMPL_TYPE_QC_BLANK));
    const TOCMethodStruct* method = Params().GetActiveMethodForStateMC(SM_FIRST);
    // The area is cut to whole counts, not rounded, so 1234.9 becomes 1234. The check reads the
    // method that is active for the state machine, not the test's own m_method.
    EXPECT_EQ(1234, method->GetMthCalibAnaStruct(PRIMARY_TC)->nQCBlank);
    EXPECT_EQ(7, method->GetMthCalibAnaStruct(PRIMARY_TOC)->nQCBlank);
}

// One call has to produce both results: the carbon peak and the nitrogen peak are recorded
// separately, and each is calculated with the calibration of its own kind.
TEST_F(BookkeepingTest, CombustionTCDetectionGivesATCAndATNbReplicate) {
    UseMode(OXIDATION_MODE_COMBUSTION);
    MakeRawSignalFolders(OXIDATION_MODE_COMBUSTION);
    TOCMthCalibAnaStruct* tc = AddCalibration(m_method, PRIMARY_TC);
    tc->dRF = 0.001;
    // With no offset area the mass is simply the area times dRF, which lets the results below be
    // compared exactly.
    tc->nOffsetArea = 0;
    TOCMthCalibAnaStruct* tnb = AddCalibration(m_method, PRIMARY_TNB);
    tnb->dRF = 0.002;
    tnb->nOffsetArea = 0;
    m_method.bUseForAllModes = 0;
    m_method.dSmplVolumePerRepl = 500.0;
    m_row.anaMode = static_cast<AnalysisMode>(15);
    Run(1);
    // The first argument of Peak selects the signal, 0 for carbon and 1 for nitrogen, and the last
    // one is the area in counts.
    Peak(0, 2, 30, 1000.0);
    Peak(1, 4, 20, 250.0);
    EXPECT_EQ(0, CTOCStateUtil::CalculateSmplInfoPerReplicateForTC(m_machine.get()));
    const CTOCSmplReplResults* carbon = Newest(PRIMARY_TC);
    const CTOCSmplReplResults* nitrogen = Newest(PRIMARY_TNB);
    // These two stop the test on null because the pointers are dereferenced right after.
    ASSERT_NE(nullptr, carbon);
    ASSERT_NE(nullptr, nitrogen);
    // 1000 counts x 0.001 = 1 ug in 500 uL: 2000 ppb; 250 x 0.002 = 0.5 ug: 1000 ppb.
    EXPECT_EQ(2000.0, carbon->dConc);
    EXPECT_EQ(1000.0, nitrogen->dConc);
    EXPECT_THAT(carbon->strRawFileName.ToUtf8(), ::testing::EndsWith(".CO2"));
    EXPECT_THAT(nitrogen->strRawFileName.ToUtf8(), ::testing::EndsWith(".N2"));
    // Points left behind would still be in the buffers when the next replicate is recorded.
    EXPECT_EQ(0, CTOCRawTNbSignalDataHandler::GetInstance()->GetSignalBuffer()->m_wCount) << "both blocks emptied";
    EXPECT_EQ(0, CTOCRawSignalDataHandler::GetInstance()->GetSignalDataCount());
    // A null machine is refused with -1. The call comes last, after the results of the good call
    // have been checked.
    EXPECT_EQ(-1, CTOCStateUtil::CalculateSmplInfoPerReplicateForTC(nullptr));
}

// The nitrogen of a sample reclaimed from chamber 1, where the acid made up
// a fifth of the liquid: the nitrogen found is the share's, its
// concentration and its mass are those of the sample's own volume.
TEST_F(BookkeepingTest, AReclaimedSamplesNitrogenCountsItsOwnVolume) {
    UseMode(OXIDATION_MODE_COMBUSTION);
    MakeRawSignalFolders(OXIDATION_MODE_COMBUSTION);
    AddCalibration(m_method, PRIMARY_TOC)->dRF = 0.001;
    AddCalibration(m_method, PRIMARY_TNB)->dRF = 0.002;
    m_method.bUseForAllModes = 0;
    // The setup differs from the plain combustion test above in the internal sparge, the row mode
    // 14, the machine's analysis mode 34 and the sample share of 0.8.
    m_method.spgType = SPARGE_INTERNAL;
    m_method.dSmplVolumePerRepl = 500.0;
    m_row.anaMode = static_cast<AnalysisMode>(14);
    m_machine->SetAnalysisMode(34);
    // The share is a static that outlives the test, so exchange keeps the old value. It is put
    // back before the first ASSERT, since a failing ASSERT returns at once and would leave 0.8 to
    // later tests.
    const double share = CTOCHardwareResource::ms_dChamber1SampleShare.exchange(0.8);
    Run(1);
    Peak(0, 2, 30, 1000.0);
    Peak(1, 4, 20, 250.0);
    EXPECT_EQ(0, CTOCStateUtil::CalculateSmplInfoPerReplicateForTC(m_machine.get()));
    CTOCHardwareResource::ms_dChamber1SampleShare.store(share);
    const CTOCSmplReplResults* carbon = Newest(PRIMARY_TOC);
    const CTOCSmplReplResults* nitrogen = Newest(PRIMARY_TNB);
    ASSERT_NE(nullptr, carbon);
    ASSERT_NE(nullptr, nitrogen);
    // Carbon: 1 ug in 500 uL. Nitrogen: 250 x 0.002 = 0.5 ug in 400 uL of
    // sample, 1250 ppb, so 0.625 ug in the 500 uL.
    EXPECT_EQ(2000.0, carbon->dConc);
    EXPECT_NEAR(1.0, carbon->dMass, 1e-6);
    // Dividing by the full 500 uL would give 1000 ppb, as in the test above. The carbon stays at
    // 2000 ppb, so the share is applied to the nitrogen alone.
    EXPECT_EQ(1250.0, nitrogen->dConc);
    EXPECT_NEAR(0.625, nitrogen->dMass, 1e-6);
}

// The TC detection's results by oxidation mode, the row's mode and the
// machine's analysis mode.
TEST_F(BookkeepingTest, TCDetectionChoosesItsResultKinds) {
    // The cases are judged by list counts, so a result of the wrong kind shows as one too many in
    // one list and one too few in another. Row modes 15 and 22 add nitrogen in combustion, and
    // machine mode 32 drops the TOC result that row mode 26 otherwise gives.
    const struct {
        const char* name;
        TOCOxidationMode oxidation;
        int rowMode;
        int machineMode;
        int tc, toc, tnb; // results in each list
    } cases[] = {
        {"wet chemistry", OXIDATION_MODE_WET_CHEMISTRY, 10, 0, 1, 0, 0},
        {"wet chemistry never measures TNb here", OXIDATION_MODE_WET_CHEMISTRY, 15, 0, 1, 0, 0},
        {"combustion TC mode with TNb", OXIDATION_MODE_COMBUSTION, 15, 0, 1, 0, 1},
        {"combustion NPOC mode", OXIDATION_MODE_COMBUSTION, 26, 0, 0, 1, 0},
        {"combustion NPOC with TNb", OXIDATION_MODE_COMBUSTION, 22, 0, 0, 1, 1},
        {"analysis mode 32 keeps no TOC result", OXIDATION_MODE_COMBUSTION, 26, 32, 0, 0, 0},
    };
    // All three kinds get a calibration, so a missing result can only come from the choice of
    // modes and not from a missing factor.
    for (PrimaryAnalysisMode kind : {PRIMARY_TC, PRIMARY_TOC, PRIMARY_TNB}) {
        AddCalibration(m_method, kind)->dRF = 0.001;
    }
    m_method.bUseForAllModes = 0;
    for (const auto& c : cases) {
        UseMode(c.oxidation);
        MakeRawSignalFolders(c.oxidation);
        // The expected counts are absolute, so the results of the previous case have to go first.
        Details().Cleanup();
        m_row.anaMode = static_cast<AnalysisMode>(c.rowMode);
        m_machine->SetAnalysisMode(c.machineMode);
        Run(1);
        Peak(0, 2, 30, 1000.0);
        // The nitrogen peak is recorded in each case, also where no TNb result is expected; a
        // count of 0 then means that the peak was ignored.
        Peak(1, 4, 20, 250.0);
        ASSERT_EQ(0, CTOCStateUtil::CalculateSmplInfoPerReplicateForTC(m_machine.get())) << c.name;
        EXPECT_EQ(c.tc, Details().lstTC.GetCount()) << c.name;
        EXPECT_EQ(c.toc, Details().lstTOC.GetCount()) << c.name;
        EXPECT_EQ(c.tnb, Details().lstTNb.GetCount()) << c.name;
    }
}

TEST_F(BookkeepingTest, CombustionReagentBlankSumsItsIncludedCarbonAreasOnly) {
    UseMode(OXIDATION_MODE_COMBUSTION);
    MakeRawSignalFolders(OXIDATION_MODE_COMBUSTION);
    AddCalibration(m_method, PRIMARY_TC)->dRF = 0.001;
    AddCalibration(m_method, PRIMARY_TNB)->dRF = 0.002;
    m_method.bUseForAllModes = 0;
    // One additional replicate on top of three makes the four measured below, judged against an
    // RSD limit of 2 %.
    m_method.usORCAddlRepl = 1;
    m_method.bUsePctRSDCriterion = 1;
    m_method.fORCMaxPctRSDVal = 2.0f;
    m_row.smplType = SMPL_TYPE_REAGENT_BLANK;
    m_row.anaMode = static_cast<AnalysisMode>(15);
    Params().SetCurrMthNm(m_method.strName);
    Params().SetPrevMthNm(m_method.strName);
    // The order matters: the result must be in the list before the outlier criteria look at it. An
    // ASSERT that fails in here leaves only the lambda, not the test.
    const auto replicate = [&](int number, double carbon) {
        Run(number);
        Peak(0, 2, 30, carbon);
        // The nitrogen area is constant, so a leak into the sum would be plain: 552 instead of 402
        // after three replicates.
        Peak(1, 4, 20, 50.0);
        ASSERT_EQ(0, CTOCStateUtil::CalculateSmplInfoPerReplicateForTC(m_machine.get()));
        ASSERT_EQ(0, CTOCStateUtil::ProcessOutlierRemovalCriteria(&m_method, m_machine.get(), &m_row));
    };
    replicate(1, 100.0);
    replicate(2, 102.0);
    replicate(3, 200.0);
    EXPECT_EQ(402.0, CTOCStateUtil::ms_dReagentBlankArea) << "the nitrogen areas of the same pass stay out";
    EXPECT_EQ(3, CTOCStateUtil::ms_nReagentBlankCount);
    EXPECT_EQ(0, CTOCStateUtil::ms_bOutlierProcessingDone.load())
        << "RSD about 40 % asks for a fourth replicate";

    // With 101 the set 100, 101, 102 has a mean of 101 and a standard deviation of 1, about 1 %
    // RSD. That is within the limit of 2 %, so 200 can be dropped and no further replicate is
    // needed.
    replicate(4, 101.0);
    for (POSITION at = Details().lstTC.GetHeadPosition(); at != nullptr;) {
        const CTOCSmplReplResults* result = Details().lstTC.GetNext(at);
        EXPECT_EQ(result->dArea == 200.0 ? 1 : 0, result->bOutlier) << result->nReplNum;
    }
    // The sum follows the included replicates and does not just grow: 402 + 101 - 200 = 303. The
    // count is 3 as before, but for a different set.
    EXPECT_EQ(303.0, CTOCStateUtil::ms_dReagentBlankArea) << "100, 101 and 102 are kept, 200 is excluded";
    EXPECT_EQ(3, CTOCStateUtil::ms_nReagentBlankCount);
    EXPECT_EQ(1, CTOCStateUtil::ms_bOutlierProcessingDone.load());
}

} // namespace
