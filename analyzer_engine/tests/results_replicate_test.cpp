// One replicate through the per-replicate calculation: the area of a known
// peak becomes mass and concentration (or percent carbon and SOM) by the
// sample type's subtract and dilution rules, the blanks and standards keep
// their sums, and the signal block is stored under a unique name.
#include <gmock/gmock.h>

#include <functional>
#include <limits>
#include <regex>

#include "analyzer_engine/bus/ext_io_module.h"
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/tests/results_test_support.h"
#include "uplink/dts_configuration.h"
#include "shared_types/records/sample_intro_settings.h"

namespace {

using engine_test::AddCalibration;
using engine_test::AddStandard;
using engine_test::ResultsTest;
using ::testing::HasSubstr;

// The calibration's RF as the calculation takes it: a float.
constexpr double kRF = static_cast<double>(0.001f);

// A test prepares m_method, m_row and m_calib, then calls Replicate(), which starts the run with
// them, supplies a peak and lets the calculation file a result. Expected values come from the
// numbers set here: RF 0.001, offset area 500, QC blank 300 and reagent blank 100, all different
// so that a wrong subtraction shows.
class ReplicateTest : public ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        m_method.pamAnaMode = PRIMARY_TOC;
        // Each kind uses its own calibration unless a test turns this on.
        m_method.bUseForAllModes = 0;
        m_calib = AddCalibration(m_method, PRIMARY_TOC);
        m_calib->dRF = 0.001;
        m_calib->nOffsetArea = 500;
        m_calib->nQCBlank = 300;
        m_calib->nRgntBlank = 100;
    }

    // Replicate `replicate` of the row with a peak of the area; the result.
    const CTOCSmplReplResults* Replicate(int replicate, double area) {
        // The run takes over the method and the row, so changes to them have to be made before
        // this call.
        Run(replicate);
        Peak(0, 3, 40, area);
        EXPECT_EQ(0, CTOCStateUtil::CalculateSmplInfoPerReplicateForTOC(m_machine.get()));
        // Newest in the list of TOC results, which keeps the object; a later replicate 1 may empty
        // that list and end the pointer's life.
        return Newest(PRIMARY_TOC);
    }

    // Searches the whole log, not just what the last call added, and accepts a code or any other
    // part of an entry.
    bool Logged(const char* code) {
        for (const auto& [text, type] : RunLog()) {
            if (text.find(code) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Points into the fixture's m_method, not into the machine's copy, so writing through it takes
    // effect with the next run.
    TOCMthCalibAnaStruct* m_calib = nullptr;
};

TEST_F(ReplicateTest, SampleReplicateBecomesMassAndPpbWithItsRawSignalFile) {
    const CTOCSmplReplResults* first = Replicate(1, 1500.0);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1, first->nReplNum);
    EXPECT_EQ(PRIMARY_TOC, first->pamMode);
    EXPECT_EQ(1500.0, first->dArea);
    EXPECT_EQ(3, first->nPeakStart);
    EXPECT_EQ(40, first->nPeakEnd);
    EXPECT_DOUBLE_EQ(1000.0 * kRF, first->dMass) << "(1500 - 500) x 1 x RF ug";
    // The float RF is slightly above 0.001, so the plain product would be about 1000.00005; the
    // exact comparison holds only because the concentration is rounded.
    EXPECT_EQ(1000.0, first->dConc) << "1 ug in 1000 uL";
    EXPECT_EQ("River", Details().strSmplNm.ToUtf8());

    const std::string name = first->strRawFileName.ToUtf8();
    const std::string instrument = CTOCDeviceIniConfigs::GetInstance()->GetInstrumentId().ToUtf8();
    // regex_match has to cover the whole name: the instrument id, eight digits, a semicolon, six
    // digits, an optional numbered suffix and the extension of the CO2 signal.
    EXPECT_TRUE(std::regex_match(name, std::regex(instrument + R"(-\d{8};\d{6}(_\d+)?\.CO2)"))) << name;
    EXPECT_TRUE(std::filesystem::exists(RawSignalFolder("CO2Data") / name));
    EXPECT_EQ(0, CTOCRawSignalDataHandler::GetInstance()->GetSignalDataCount()) << "the block is emptied";

    // The object behind first is still alive after this call, since a second replicate is
    // appended; it must not be read after the next replicate 1, which empties the list.
    Replicate(2, 1600.0);
    EXPECT_EQ(2, Details().lstTOC.GetCount()) << "a later replicate appends";
    EXPECT_NE(first->strRawFileName, Newest(PRIMARY_TOC)->strRawFileName) << "two blocks, two files";
    Replicate(1, 1500.0);
    EXPECT_EQ(1, Details().lstTOC.GetCount()) << "the next sample starts afresh";
}

TEST_F(ReplicateTest, SampleTypesSubtractAndDiluteByTheirRules) {
    CTOCCnfgSolids solids;
    CString error;
    // Starts from the settings in force and changes two of them, so the rest of the solids
    // configuration stays as it was.
    solids = *dynamic_cast<const CTOCCnfgSolids*>(Snapshot().GetUnnamedConfigStruct(UCT_CnfgSolids, error));
    // With 50 % carbon in the organic matter, the SOM is the carbon divided by 0.5, that is twice
    // the carbon.
    solids.dSOMCarbonContent = 50.0;
    solids.bShowSOMEverywhere = 1;
    ASSERT_EQ(0, Snapshot().UpdateUnnamedConfigStruct(&solids, UCT_CnfgSolids, error));

    struct Case {
        const char* name;
        // Runs on a fresh copy of the row and the method, before the replicate starts.
        std::function<void(CTOCActiveSequenceRow&, TOCMethodStruct&, TOCMthCalibAnaStruct&)> setUp;
        double netArea, conc, carbon, som; // net area x dilution; the mass is that x RF
    };
    const auto none = [](CTOCActiveSequenceRow&, TOCMethodStruct&, TOCMthCalibAnaStruct&) {};
    // Area 1500 each time; RF 0.001; offset 500, QC blank 300, reagent blank
    // 100; 1000 uL.
    const std::vector<Case> cases = {
        {"sample subtracts the offset", none, 1000.0, 1000.0, 0.0, 0.0},
        {"sample subtracts the reagent blank",
         [](auto&, auto&, auto& calib) { calib.strSampleType = 0; }, 1400.0, 1400.0, 0.0, 0.0},
        {"method dilution x5",
         [](auto&, auto& method, auto&) {
             // (1500 - 500) x 5 = 5000: the dilution multiplies the area that is left after the
             // subtraction.
             method.bPreProcSmplDilution = 1;
             method.usPreProcDF = 5;
         },
         5000.0, 5000.0, 0.0, 0.0},
        {"row ADIL=2 before the method's x5",
         [](auto& row, auto& method, auto&) {
             method.bPreProcSmplDilution = 1;
             method.usPreProcDF = 5;
             // The factor in the row replaces the method's and does not multiply it: 1000 x 2 =
             // 2000, not 10000.
             row.strComments = _T("ADIL=2");
         },
         2000.0, 2000.0, 0.0, 0.0},
        {"row MDIL=3 before the method's x5",
         [](auto& row, auto& method, auto&) {
             method.bPreProcSmplDilution = 1;
             method.usPreProcDF = 5;
             // MDIL takes precedence in the same way: 1000 x 3 = 3000.
             row.strComments = _T("MDIL=3");
         },
         3000.0, 3000.0, 0.0, 0.0},
        {"row volume: its own 500 uL, no dilution",
         [](auto& row, auto& method, auto&) {
             method.bPreProcSmplDilution = 1;
             method.usPreProcDF = 5;
             // 0.5 mL is 500 uL, so the same 1 ug gives 2000 ppb, twice the usual result. The
             // method's x5 is dropped as well, or the net area would be 5000.
             row.strComments = _T("IRMSVol=0.5");
         },
         1000.0, 2000.0, 0.0, 0.0},
        {"row volume no syringe draws: the method's, as the states drew",
         [](auto& row, auto&, auto&) { row.strComments = _T("IRMSVol=100"); }, 1000.0, 1000.0, 0.0, 0.0},
        {"QC standard: QC blank, no dilution",
         [](auto& row, auto& method, auto&) {
             // 1500 - 300 = 1200: the QC blank takes the place of the offset, and the x5 set below
             // is ignored.
             row.smplType = SMPL_TYPE_QC1;
             method.bPreProcSmplDilution = 1;
             method.usPreProcDF = 5;
         },
         1200.0, 1200.0, 0.0, 0.0},
        {"check standard subtracting RW without an RW standard",
         [](auto& row, auto&, auto& calib) {
             row.smplType = SMPL_TYPE_CHKSTD1;
             // This option asks for the area of standard 0, which the calibration lacks here, so
             // nothing is subtracted and all 1500 remain.
             calib.strSubtractionOption = 0;
         },
         1500.0, 1500.0, 0.0, 0.0},
        {"check standard subtracting the RW standard's mean",
         [](auto& row, auto&, auto& calib) {
             row.smplType = SMPL_TYPE_CHKSTD1;
             calib.strSubtractionOption = 0;
             // The mean of 200.7 is truncated to 200 before the subtraction, hence 1300 and not
             // 1299.3.
             AddStandard(calib, 0, 0.0, {})->dAvgArea = 200.7;
         },
         1300.0, 1300.0, 0.0, 0.0},
        {"solid sample: percent carbon and SOM",
         [](auto& row, auto&, auto&) {
             row.anaMode = static_cast<AnalysisMode>(28);
             // The mass of 1 ug in a sample of 50 gives 1 / 50 x 0.1 = 0.002 % carbon and 0.004 %
             // SOM; a solid has no concentration, so that stays 0.
             row.dSampleMass = 50.0;
         },
         1000.0, 0.0, 1000.0 * kRF / 50.0 * 0.1, 1000.0 * kRF / 50.0 * 0.1 / 0.5},
        {"solid sample without a mass",
         [](auto& row, auto&, auto&) {
             row.anaMode = static_cast<AnalysisMode>(28);
             // A zero mass must not be divided by: carbon and SOM remain 0, while the mass from
             // the peak is still reported.
             row.dSampleMass = 0.0;
         },
         1000.0, 0.0, 0.0, 0.0},
        {"solid check standard",
         [](auto& row, auto&, auto&) {
             row.anaMode = static_cast<AnalysisMode>(28);
             // For a check standard both percentages are -1 and not 0, although a sample mass is
             // given; the mass from the peak is calculated as usual.
             row.smplType = SMPL_TYPE_CHKSTD1;
             row.dSampleMass = 50.0;
         },
         1000.0, 0.0, -1.0, -1.0},
        {"clean up", [](auto& row, auto&, auto&) { row.smplType = SMPL_TYPE_CLEAN_UP; }, 0.0, 0.0, 0.0, 0.0},
    };
    // The cases alter the row and the method, so both are kept here and put back before each one.
    const CTOCActiveSequenceRow row = m_row;
    const TOCMethodStruct method = m_method;
    for (const Case& c : cases) {
        m_row = row;
        m_method = method;
        // The calibration is looked up again because the assignment above may have replaced the
        // object that m_calib points to.
        c.setUp(m_row, m_method, *m_method.GetMthCalibAnaStruct(PRIMARY_TOC));
        const CTOCSmplReplResults* result = Replicate(1, 1500.0);
        ASSERT_NE(nullptr, result) << c.name;
        EXPECT_NEAR(c.netArea * kRF, result->dMass, 1e-12) << c.name;
        EXPECT_EQ(c.conc, result->dConc) << c.name;
        EXPECT_NEAR(c.carbon, result->dCarbon, 1e-12) << c.name;
        EXPECT_NEAR(c.som, result->dPercentSOM, 1e-12) << c.name;
        // The raw area is stored as measured, whatever was subtracted or multiplied to reach the
        // mass.
        EXPECT_EQ(1500.0, result->dArea) << c.name;
    }
}

// A first replicate starts the sample afresh (empties the replicate
// details) by its entry point's table of row modes; a sample restarted under
// an alternate method keeps them.
TEST_F(ReplicateTest, FirstReplicatesStartTheSampleByTheEntryPointsModes) {
    using Entry = int (*)(CStateMachine1*);
    const struct {
        const char* name;
        Entry entry;
        // 0 is the detector for the CO2 kinds and 1 the one for nitrogen; it decides which signal
        // receives the peak.
        int detector;
        int mode;
        bool switched;
        bool emptied;
    } cases[] = {
        {"TOC, mode 5", &CTOCStateUtil::CalculateSmplInfoPerReplicateForTOC, 0, 5, false, true},
        {"TOC, mode 12", &CTOCStateUtil::CalculateSmplInfoPerReplicateForTOC, 0, 12, false, false},
        {"TOC restarted under an alternate", &CTOCStateUtil::CalculateSmplInfoPerReplicateForTOC, 0, 5, true,
         false},
        {"TIC, mode 5", &CTOCStateUtil::CalculateSmplInfoPerReplicateForTIC, 0, 5, false, true},
        {"TIC, mode 12", &CTOCStateUtil::CalculateSmplInfoPerReplicateForTIC, 0, 12, false, false},
        {"POC, mode 2", &CTOCStateUtil::CalculateSmplInfoPerReplicateForPOC, 0, 2, false, true},
        {"POC, mode 5", &CTOCStateUtil::CalculateSmplInfoPerReplicateForPOC, 0, 5, false, false},
        {"TNb, mode 13", &CTOCStateUtil::CalculateSmplInfoPerReplicateForTNb, 1, 13, false, true},
        {"TNb, mode 22", &CTOCStateUtil::CalculateSmplInfoPerReplicateForTNb, 1, 22, false, false},
    };
    for (const auto& c : cases) {
        Details().Cleanup();
        // A result of a kind the entry point never adds to.
        OwnedList<CTOCSmplReplResults>& earlier = c.detector == 1 ? Details().lstTOC : Details().lstTNb;
        // A marker that the calculation itself does not add to: if it is gone afterwards, the
        // details were emptied. The list owns it and frees it.
        earlier.AddTail(new CTOCSmplReplResults());
        // The flag is set in each case, for otherwise the one "restarted" row would also protect
        // the results of the rows after it.
        CTOCStateUtil::bAltMethodSwitchPending.store(c.switched ? 1 : 0);
        m_row.anaMode = static_cast<AnalysisMode>(c.mode);
        Run(1);
        Peak(c.detector, 3, 40, 1500.0);
        ASSERT_EQ(0, c.entry(m_machine.get())) << c.name;
        EXPECT_EQ(c.emptied, earlier.IsEmpty()) << c.name;
    }
    // The flag is static and would outlive this test.
    CTOCStateUtil::bAltMethodSwitchPending.store(0);
}

TEST_F(ReplicateTest, CalculationParamsComeFromTheKindsCalibration) {
    // Three different RFs, 0.001, 0.5 and 0.002, tell from the result alone which calibration was
    // used.
    AddCalibration(m_method, PRIMARY_TIC)->dRF = 0.5;
    AddCalibration(m_method, PRIMARY_TNB)->dRF = 0.002;
    m_method.bUseForAllModes = 1;
    float rf = 0.0f;
    short dilution = 0;
    int offset = 0;
    // TIC has its own calibration with 0.5, yet bUseForAllModes makes it take the 0.001 and the
    // offset 500 of TOC.
    ASSERT_EQ(0, CTOCStateUtil::SetCalculationParams(&m_method, &m_row, PRIMARY_TIC, rf, dilution, offset));
    EXPECT_EQ(0.001f, rf) << "every CO2 kind takes the primary analysis' calibration";
    EXPECT_EQ(500, offset);
    EXPECT_EQ(1, dilution);
    ASSERT_EQ(0, CTOCStateUtil::SetCalculationParams(&m_method, &m_row, PRIMARY_TNB, rf, dilution, offset));
    EXPECT_EQ(0.002f, rf) << "TNb keeps its own";

    // The value 7 marks the three outputs, so any write to them in the calls below would be
    // noticed.
    rf = 7.0f;
    dilution = 7;
    offset = 7;
    EXPECT_EQ(-1, CTOCStateUtil::SetCalculationParams(nullptr, &m_row, PRIMARY_TOC, rf, dilution, offset));
    EXPECT_EQ(-2, CTOCStateUtil::SetCalculationParams(&m_method, nullptr, PRIMARY_TOC, rf, dilution, offset));
    m_method.bUseForAllModes = 0;
    // A kind without a calibration is no error, but the outputs are left as they were; a caller
    // has to give them usable values beforehand.
    EXPECT_EQ(0, CTOCStateUtil::SetCalculationParams(&m_method, &m_row, PRIMARY_POC, rf, dilution, offset))
        << "no POC calibration";
    EXPECT_EQ(7.0f, rf);
    EXPECT_EQ(7, dilution);
    EXPECT_EQ(7, offset);
}

TEST_F(ReplicateTest, BlanksKeepTheirSumsAndIncludedCounts) {
    m_row.smplType = SMPL_TYPE_QC_BLANK;
    m_row.usReps = 2;
    // The two areas add up to 1001.4, and their mean has a fraction above one half, which tells
    // truncating from rounding.
    Replicate(1, 500.4);
    const CTOCSmplReplResults* second = Replicate(2, 501.0);
    // A blank is not a measured sample: its area goes into the sums, and mass and concentration
    // stay 0.
    EXPECT_EQ(0.0, second->dMass);
    EXPECT_EQ(0.0, second->dConc);
    EXPECT_DOUBLE_EQ(1001.4, CTOCStateUtil::ms_adQCBlankArea[1]);
    EXPECT_EQ(2, CTOCStateUtil::ms_anQCBlankCount[1]);
    // The mean is written to the machine's copy of the method, from which later calculations can
    // take it; m_calib still holds 300.
    EXPECT_EQ(500, Params().GetActiveMethodForStateMC(SM_FIRST)->GetMthCalibAnaStruct(PRIMARY_TOC)->nQCBlank)
        << "the mean 500.7, truncated";

    m_row.smplType = SMPL_TYPE_REAGENT_BLANK;
    const CTOCSmplReplResults* blank = Replicate(1, 250.0);
    EXPECT_EQ(0.0, blank->dConc);
    // The reagent blank keeps its sum and count in work arrays of its own, apart from those of the
    // QC blank.
    EXPECT_EQ(250.0, CTOCStateUtil::ms_adReagentBlankWork[2]);
    EXPECT_EQ(1, CTOCStateUtil::ms_anReagentBlankWorkCount[2]);
    EXPECT_FALSE(blank->strRawFileName.IsEmpty()) << "a reagent blank's block is stored";
}

TEST_F(ReplicateTest, StandardStatisticsUseTheIncludedReplicatesAndRefitTheCurve) {
    // Standards are calculated into the method of the current calibration, so it has to receive
    // the fixture's settings before standard 1 is added.
    TOCMethodStruct* calibration = Params().GetCurrCalibActiveMethod();
    *calibration = m_method;
    TOCMthCalibAnaStruct* calib = calibration->GetMthCalibAnaStruct(PRIMARY_TOC);
    AddStandard(*calib, 1, 1000.0, {});
    m_row.smplType = SMPL_TYPE_STANDARD;
    m_row.nStdNo = 1;
    m_row.usReps = 3;
    Replicate(1, 1000.0);
    const CTOCSmplReplResults* second = Replicate(2, 1100.0);
    // A standard's mass is not taken from the peak but from its known concentration and the
    // volume; the peak serves to fit the curve.
    EXPECT_DOUBLE_EQ(1.0, second->dMass) << "1000 uL x 1000 ppb x 1e-6";
    EXPECT_EQ(1000.0, second->dConc);
    const TOCMthCalibAnaStd* standard = calib->lstStandards.GetHead();
    EXPECT_EQ(2, standard->lstReplicates.GetCount());
    EXPECT_DOUBLE_EQ(1050.0, standard->dAvgArea);
    // The two areas are 50 either side of the mean, and dividing by n - 1 gives sqrt((2500 + 2500)
    // / 1) = 70.71.
    EXPECT_NEAR(70.71, standard->dStdDev, 0.005);
    // In percent of the mean: 70.71 / 1050 x 100 = 6.73.
    EXPECT_NEAR(6.73, standard->RelStdDev, 0.005);
    // 1 ug over the mean area of 1050; a single point cannot give both a slope and an offset.
    EXPECT_NEAR(1.0 / 1050.0, calib->dRF, 1e-9) << "one standard: through zero";

    // The mark is set on the first replicate in the run's list of the current standard, and the
    // next replicate has to take account of it.
    Params().GetCalibStdInfo()->lstReplicates.GetHead()->bOutlierExcluded = 1;
    Replicate(3, 1200.0);
    // (1100 + 1200) / 2 = 1150; with the excluded 1000 it would be 1100.
    EXPECT_DOUBLE_EQ(1150.0, standard->dAvgArea) << "the excluded 1000 is out of the running mean";
    EXPECT_NEAR(70.71, standard->dStdDev, 0.005);
}

TEST_F(ReplicateTest, AnAreaThatIsNoNumberCountsAsNoPeak) {
    // Both values would spoil a sum for good: adding any later area to them gives NaN or infinity
    // again.
    for (double area : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        m_row.smplType = SMPL_TYPE_QC_BLANK;
        const CTOCSmplReplResults* result = Replicate(1, area);
        EXPECT_EQ(0.0, result->dArea);
        // The peak was supplied as 3 to 40, so a 0 here shows that its limits are dropped together
        // with the area.
        EXPECT_EQ(0, result->nPeakEnd);
        // The replicate adds 0, so the sum stays usable for the replicates that follow.
        EXPECT_EQ(0.0, CTOCStateUtil::ms_adQCBlankArea[1]);
        EXPECT_TRUE(Logged("[E.01.1301]"));
    }
}

TEST_F(ReplicateTest, AResultOnTheHighestStandardStaysAndOneBeyondSwitchesToItsAlternate) {
    AddStandard(*m_calib, 0, 0.0, {10.0});
    AddStandard(*m_calib, 1, 500.0, {500.0});
    // This is the top of the range, 1000 ppb; the standards have to be in place before the first
    // replicate.
    AddStandard(*m_calib, 2, 1000.0, {1000.0});
    // Without an offset, an area equals its concentration in ppb here: area x 0.001 ug in 1000 uL.
    m_calib->nOffsetArea = 0;
    m_row.strAltMthNm1 = _T("Wide");
    const CTOCSmplReplResults* onTop = Replicate(1, 1000.0);
    // The float RF alone would put the result at about 1000.00005, just beyond the top standard;
    // rounded to 1000 it lies on it.
    EXPECT_EQ(1000.0, onTop->dConc);
    EXPECT_EQ(0, CTOCStateUtil::nAltMethodState.load()) << "the highest standard is in range";

    TOCMethodStruct wide = m_method;
    wide.strName = _T("Wide");
    // The alternate reaches up to 5000, so a result of 1001 fits into its range.
    AddStandard(*wide.GetMthCalibAnaStruct(PRIMARY_TOC), 3, 5000.0, {5000.0});
    // The switch goes by name, so the method has to be stored under "Wide" before the replicate
    // that needs it.
    StoreMethod(wide);
    // 1001 is one above the highest standard of 1000, enough to leave the range.
    Replicate(1, 1001.0);
    EXPECT_EQ(1, CTOCStateUtil::nAltMethodState.load());
    EXPECT_EQ(1, CTOCStateUtil::bAltMethodSwitchPending.load());
    EXPECT_EQ("Wide", Params().GetCurrMthNm().ToUtf8());
    // The replicate counter goes back to 0, so the replicates are run again under the new method.
    EXPECT_EQ(0, Params().GetCurrReplById(SM_FIRST)) << "the sample starts again";
    EXPECT_TRUE(Logged("[W.01.0100] Sample River out of range...switching to Method Wide"));

    // Clears the switch made above; the next replicate has to start with no alternate in use.
    CTOCStateUtil::ResetRunState();
    m_row.strAltMthNm1.Empty();
    Replicate(1, 1001.0);
    // State 3 is kept apart from the 1 of a switch: the result is out of range, but the row names
    // no other method.
    EXPECT_EQ(3, CTOCStateUtil::nAltMethodState.load()) << "no alternate to switch to";
}

TEST_F(ReplicateTest, RawSignalFilesGetUniqueNamesAndAFailedStoreLeavesNone) {
    Peak(0, 1, 3, 10.0);
    CString first, second, nitrogen;
    ASSERT_EQ(0, CTOCStateUtil::StoreRawSignalDataFile(0, first));
    // Stored straight after the first: without distinct names, one file would have to stand for
    // both blocks.
    ASSERT_EQ(0, CTOCStateUtil::StoreRawSignalDataFile(0, second));
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::filesystem::exists(RawSignalFolder("CO2Data") / first.ToUtf8()));
    EXPECT_TRUE(std::filesystem::exists(RawSignalFolder("CO2Data") / second.ToUtf8()));
    // Detector 1 has its own extension and its own folder.
    Peak(1, 1, 3, 10.0);
    ASSERT_EQ(0, CTOCStateUtil::StoreRawSignalDataFile(1, nitrogen));
    EXPECT_THAT(nitrogen.ToUtf8(), ::testing::EndsWith(".N2"));
    EXPECT_TRUE(std::filesystem::exists(RawSignalFolder("N2Data") / nitrogen.ToUtf8()));

    // With its folder gone the file cannot be written, which forces the failure.
    std::filesystem::remove_all(RawSignalFolder("CO2Data"));
    // A leftover name shows that a failed store clears the output, so that no result can point to
    // a file that does not exist.
    CString failed = _T("stale");
    EXPECT_LT(CTOCStateUtil::StoreRawSignalDataFile(0, failed), 0);
    EXPECT_TRUE(failed.IsEmpty());
    EXPECT_TRUE(Logged("[E.01.0386] Unable to save Raw Signal Data."));
    EXPECT_EQ(RUNLOG_ERROR, RunLog().back().second);
    EXPECT_EQ(-1, CTOCStateUtil::SendRawSignalDataFileToRSX(0, failed, &m_row)) << "nothing to queue";
    // Losing the file does not lose the result: the calculation still returns 0 and adds it, with
    // an empty file name.
    EXPECT_TRUE(Replicate(1, 1500.0)->strRawFileName.IsEmpty()) << "the result names no file";
}

TEST_F(ReplicateTest, BlocksAreQueuedForTheRSXPCAndAFailedQueueingIsLogged) {
    // These settings are held in a singleton, so the test switches the transfer off again at its
    // end.
    CTOCDTSConfiguration::GetInstance()->SetDTSEnabled(1);
    CTOCDTSConfiguration::GetInstance()->SetDBPath(CTOCDeviceIniConfigs::GetInstance()->GetDBPath());
    const std::filesystem::path queue = Host(ModeFolder(OXIDATION_MODE_WET_CHEMISTRY) + "/DTSBuffer");
    // Counts the .dat files in the folder itself; directory_iterator throws if the folder is
    // missing, so this is called only after it has been created again.
    const auto queued = [&] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(queue)) {
            count += entry.path().extension() == ".dat" ? 1 : 0;
        }
        return count;
    };
    // Without the buffer folder the queueing fails, while the calculation itself must still
    // succeed.
    std::filesystem::remove_all(queue);
    Replicate(1, 1500.0);
    EXPECT_TRUE(Logged("[E.01.1303] Unable to queue the raw signal data"));
    EXPECT_EQ(RUNLOG_ERROR, RunLog().back().second);

    std::filesystem::create_directories(queue);
    Replicate(2, 1500.0);
    EXPECT_EQ(1, queued());
    m_row.smplType = SMPL_TYPE_REAGENT_BLANK;
    Replicate(1, 1500.0);
    EXPECT_EQ(1, queued()) << "a reagent blank's block is not queued";
    // Back to a type that is queued, so that only the restore run can hold the next block back.
    m_row.smplType = SMPL_TYPE_SAMPLE;
    WakeUpRun::bWakeUpRunActive.store(1);
    // The count stays at 1, but the replicate is calculated as usual and its result names a stored
    // file.
    const CTOCSmplReplResults* wakeUp = Replicate(1, 1500.0);
    EXPECT_EQ(1, queued()) << "nothing is queued during the gas-saver restore run";
    ASSERT_NE(nullptr, wakeUp);
    EXPECT_TRUE(std::filesystem::exists(RawSignalFolder("CO2Data") / wakeUp->strRawFileName.ToUtf8()))
        << "the block is still stored on the device";
    WakeUpRun::bWakeUpRunActive.store(0);
    CTOCDTSConfiguration::GetInstance()->SetDTSEnabled(0);
}

// Without a board no relay can switch, so every relay the replicate asks
// for shows as a failed relay write in the run log.
TEST_F(ReplicateTest, EachReplicateDrivesTheRelaysOfItsKind) {
    using Entry = int (*)(CStateMachine1*);
    const struct {
        const char* name;
        Entry entry;
        RelayPurpose purpose;
        OutputFrequency frequency;
        // Whether the entry point should try to write the relay at all; the write cannot succeed
        // here.
        bool asked;
    } cases[] = {
        {"TOC replicate, TOC relay", &CTOCStateUtil::CalculateSmplInfoPerReplicateForTOC, RELAY_CONC_TOC,
         OUTPUT_ONCE_PER_REPLICATE, true},
        {"TOC replicate, TIC relay", &CTOCStateUtil::CalculateSmplInfoPerReplicateForTOC, RELAY_CONC_TIC,
         OUTPUT_ONCE_PER_REPLICATE, false},
        {"TIC replicate, TIC relay", &CTOCStateUtil::CalculateSmplInfoPerReplicateForTIC, RELAY_CONC_TIC,
         OUTPUT_ONCE_PER_REPLICATE, true},
        {"relays once per sample", &CTOCStateUtil::CalculateSmplInfoPerReplicateForTOC, RELAY_CONC_TOC,
         OUTPUT_ONCE_PER_SAMPLE, false},
    };
    // The TIC rows need a calibration of their own, since bUseForAllModes is 0 in this fixture.
    AddCalibration(m_method, PRIMARY_TIC)->dRF = 0.001;
    for (const auto& c : cases) {
        // A copy of the active configuration is changed and set as a whole, before the run starts;
        // relay 1 gets the purpose that the row is about.
        TOCConfigStruct config = *CActiveConfigHandler::GetInstance()->GetActiveConfig();
        config.outputFrequencyOutput = c.frequency;
        config.bBuiltInOutputInternalRelay1 = TRUE;
        config.BuiltInOutputInternalRelay1Purpose = c.purpose;
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
        // Entries of earlier rows stay in the log, so the search below begins here; otherwise one
        // failed write would count for all the rows after it.
        const std::size_t before = RunLog().size();
        Run(1);
        Peak(0, 3, 40, 1500.0);
        ASSERT_EQ(0, c.entry(m_machine.get())) << c.name;
        bool relayWritten = false;
        for (std::size_t i = before; i < RunLog().size(); ++i) {
            // The code of a failed relay write; one such entry among the new ones is enough.
            relayWritten = relayWritten || RunLog()[i].first.find("[E.01.0117]") != std::string::npos;
        }
        EXPECT_EQ(c.asked, relayWritten) << c.name;
    }
    // Releases the shared hardware objects at the end, so that other tests do not go on with what
    // the relay attempts left in them.
    CExtIOModule::Release();
    CHardware::Release();
}

} // namespace
