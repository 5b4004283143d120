/*
 * Builds sample results and calibration methods in memory, prints them through CPrinterService and
 * checks what reached the paper. The free helpers fill the lists, PaperOf runs the print calls and
 * returns the printed text, and that text is compared with a golden file or searched for single
 * lines. One fixture covers sample reports and their replicate tables, the other calibration
 * reports. Lists hold pointers made with new, and their order matters, since the completion time
 * comes from the last replicate.
 */
#include "report_test_support.h"

#include <string>

namespace {

using printer_test::ReportTest;

// One row of a replicate table as a test writes it. Carbon and som come last with a default of -1,
// so that rows for water samples can leave them out; the solids rows give both.
struct Replicate {
    int number;
    double area, mass, conc;
    bool excluded;
    COleDateTime time;
    double carbon = -1.0, som = -1.0;
};

// Appends one new result for each row, in the order given. The excluded flag becomes bOutlier 1,
// which keeps the replicate in the list but out of the average.
void AddReplicates(OwnedList<CTOCSmplReplResults>& list, std::initializer_list<Replicate> replicates) {
    for (const Replicate& r : replicates) {
        auto* result = new CTOCSmplReplResults();
        result->nReplNum = r.number;
        result->dArea = r.area;
        result->dMass = r.mass;
        result->dConc = r.conc;
        result->bOutlier = r.excluded ? 1 : 0;
        result->oleDtsRepl = r.time;
        result->dCarbon = r.carbon;
        result->dPercentSOM = r.som;
        list.AddTail(result);
    }
}

// Adds the statistics entry for one analysis mode. A replicate table needs an entry of its own
// mode to print, even if the values are zero. The averages come last with a default of 0, since
// several tests set only the deviations.
void AddStatistics(OwnedList<CTOCSmplResultsDetail>& list, PrimaryAnalysisMode mode, double stdDev,
                   double rsd, double avgConc = 0.0, double avgArea = 0.0) {
    auto* detail = new CTOCSmplResultsDetail();
    detail->pamMode = mode;
    detail->dStdDev = stdDev;
    detail->dRelStdDev = rsd;
    detail->dAvgConc = avgConc;
    detail->dAvgArea = avgArea;
    list.AddTail(detail);
}

// Fixes the day so that the tests differ in time only, which is what the completion line is
// searched for.
COleDateTime At(int hour, int minute, int second) {
    return COleDateTime(2025, 1, 9, hour, minute, second);
}

// Fills just the identifying fields. Tests that print a single table skip it, because those calls
// take the lists and not the identity.
void Identify(CTOCSmplResultsHeader& header, int row, int vial, const char* id, const char* method,
              AnalysisMode mode, double volume, double dilution, SampleIntro intro) {
    header.nRunOrder = row;
    header.nVialNum = vial;
    header.strSmplNm = id;
    header.strMethodName = method;
    header.anaMode = mode;
    header.dSmplVolume = volume;
    header.dDilutionFactor = dilution;
    header.siSampleIntro = intro;
}

class ResultReportTest : public ReportTest {
protected:
    void TearDown() override {
        // The entries made by AddStatistics are deleted here, before the base class takes its own
        // set-up down.
        owned_list::DeleteAll(m_header.lstDetails);
        ReportTest::TearDown();
    }
    // Prints one full sample report and returns its text. The return value of 0 is checked inside,
    // so this helper suits only reports that should succeed; failing calls use PaperOf directly.
    // The error string belongs to the caller, who can look at it afterwards.
    std::string SampleReport(SmplType type, VolUnits volUnits, ConcUnits concUnits, CString& error) {
        return PaperOf([&] {
            EXPECT_EQ(
                m_service->PrintTheSampleResultHeader(m_header, m_details, type, volUnits, concUnits, error),
                0);
        });
    }
    CTOCSmplResultsHeader m_header;
    CTOCSmplReplDetails m_details;
};

TEST_F(ResultReportTest, SampleInDifferenceModeWithItsAverageToc) {
    Identify(m_header, 3, 5, "Tap water", "TOC drinking water", AM_TOC_TC_MINUS_TIC, 1500, 1.0, SI_ROTARY_AS);
    // The numbers fit together: without the excluded replicate 2, TC averages (5000 + 5200) / 2 =
    // 5100 and TIC (1000 + 1100) / 2 = 1050, and the difference is the 4050 stored for TOC. If
    // replicate 2 counted, TC would average 5400 and the table would no longer match that result.
    AddStatistics(m_header.lstDetails, PRIMARY_TC, 12.9, 0.456);
    AddStatistics(m_header.lstDetails, PRIMARY_TIC, 141.4, 6.73);
    AddStatistics(m_header.lstDetails, PRIMARY_TOC, 0, 0, 4050);
    AddReplicates(m_details.lstTC, {{1, 10000, 5.0, 5000, false, At(13, 0, 0)},
                                    {2, 12000, 6.0, 6000, true, At(13, 5, 0)},
                                    {3, 10001, 5.2, 5200, false, At(13, 10, 5)}});
    AddReplicates(m_details.lstTIC,
                  {{1, 2000, 1.0, 1000, false, At(13, 15, 0)}, {2, 2200, 1.1, 1100, false, At(13, 20, 0)}});
    CString error;
    EXPECT_EQ(SampleReport(SMPL_TYPE_SAMPLE, VOL_UNIT_ML, CONC_UNIT_PPM, error),
              Golden("sample_mode12_ppm.txt"));
    EXPECT_TRUE(error.IsEmpty());

    // A check standard prints no average result.
    const std::string checkStandard =
        SampleReport(static_cast<SmplType>(6), VOL_UNIT_ML, CONC_UNIT_PPM, error);
    EXPECT_EQ(checkStandard.find("[TC-TIC]"), std::string::npos);
}

TEST_F(ResultReportTest, StandardWithLongIdentifiers) {
    // The id has 30 characters and the method name 42, more than the 38 columns of a printed rule,
    // and the vial number has four digits, so the golden text covers long values in each of these
    // fields.
    Identify(m_header, 1, 2001, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123",
             "Calibration curve for TC in drinking water", AM_TC, 500, 1.0, SI_ROTARY_AS);
    // The areas 30000 and 30010 give a standard deviation of 7.07, which is about 0.02 percent of
    // their mean 30005.
    AddStatistics(m_header.lstDetails, PRIMARY_TC, 7.07, 0.02);
    AddReplicates(m_details.lstTC,
                  {{1, 30000, 2.0, 1000, false, At(13, 55, 0)}, {2, 30010, 2.0, 1002, false, At(14, 0, 0)}});
    CString error;
    EXPECT_EQ(SampleReport(SMPL_TYPE_STANDARD, VOL_UNIT_UL, CONC_UNIT_PPB, error),
              Golden("standard_tc_ppb.txt"));
}

TEST_F(ResultReportTest, SolidSamplePrintsItsSolidsTablesOnly) {
    Identify(m_header, 7, 12, "Soil A", "Soil TC", AM_SOLIDS_TC, 0, 2.0, SI_SOLIDS);
    AddStatistics(m_header.lstDetails, PRIMARY_TC, 25.3, 1.23);
    // Solids rows carry a mass, carbon and som, while the concentration stays 0.
    AddReplicates(m_details.lstTC, {{1, 1500, 0.120, 0, false, At(10, 0, 0), 1.20, 2.10},
                                    {2, 1550, 0.130, 0, false, At(10, 5, 0), 1.30, 2.20}});
    // This TIC replicate has no TIC statistics beside it. The mode is a TC one, so the report must
    // still return 0 and show no trace of the 99 and 9 values.
    AddReplicates(m_details.lstTIC, {{1, 99, 9, 9, false, At(10, 0, 0)}});
    CString error;
    EXPECT_EQ(SampleReport(SMPL_TYPE_SAMPLE, VOL_UNIT_ML, CONC_UNIT_PPM, error), Golden("solids_sample.txt"));
}

// With both replicates excluded there is nothing to average, and the Avg row shows dashes instead
// of a division by a count of zero. The water and the solids table are separate methods with their
// own column widths, so each is checked.
TEST_F(ResultReportTest, TablesWithEveryReplicateLeftOutShowNoAverage) {
    AddStatistics(m_header.lstDetails, PRIMARY_TC, 0, 0);
    AddReplicates(m_details.lstTC, {{1, 100, 1, 1, true, At(9, 0, 0)}, {2, 110, 1, 1, true, At(9, 1, 0)}});
    CString error;
    const std::string water = PaperOf([&] {
        EXPECT_EQ(m_service->PrintTheReplDetails(AM_TC, PRIMARY_TC, SMPL_TYPE_SAMPLE, CONC_UNIT_PPB,
                                                 m_details.lstTC, m_header.lstDetails, error),
                  0);
    });
    // The newlines on both sides pin the whole row, including its spacing, and not just a part of
    // it.
    EXPECT_NE(water.find("\nAvg            -          -          -\n"), std::string::npos) << water;
    const std::string solids = PaperOf([&] {
        EXPECT_EQ(m_service->PrintTheReplDetailsForSolids(AM_SOLIDS_TC, PRIMARY_TC, SMPL_TYPE_SAMPLE,
                                                          CONC_UNIT_MGC, m_details.lstTC, m_header.lstDetails,
                                                          error),
                  0);
    });
    EXPECT_NE(solids.find("\nAvg         -        -       -       -\n"), std::string::npos) << solids;
}

// A replicate alone is not enough: with no statistics entry for the mode, both methods return -1,
// set the error and send nothing. The two calls share one PaperOf, so the empty text covers them
// both.
TEST_F(ResultReportTest, TableWithoutStatisticsPrintsNothing) {
    AddReplicates(m_details.lstTNb, {{1, 100, 1, 1, false, At(9, 0, 0)}});
    CString error;
    EXPECT_EQ(PaperOf([&] {
                  EXPECT_EQ(m_service->PrintTheReplDetails(AM_TNB, PRIMARY_TNB, SMPL_TYPE_SAMPLE,
                                                           CONC_UNIT_PPB, m_details.lstTNb,
                                                           m_header.lstDetails, error),
                            -1);
                  EXPECT_EQ(m_service->PrintTheSmplAvgResult(At(9, 0, 0), PRIMARY_TOC, SMPL_TYPE_SAMPLE,
                                                             CONC_UNIT_PPB, m_header, error),
                            -1);
              }),
              "");
    EXPECT_EQ(error.ToUtf8(), "Error in Printing");
}

TEST_F(ResultReportTest, CompletionLineFollowsTheLastReplicate) {
    // The mode also includes NPOC, which gets neither replicates nor statistics here; the report
    // must pass over it and still return 0.
    Identify(m_header, 1, 1, "s", "m", AM_TIC_NPOC_TNB, 1000, 1.0, SI_ROTARY_AS);
    AddStatistics(m_header.lstDetails, PRIMARY_TIC, 1, 1);
    AddStatistics(m_header.lstDetails, PRIMARY_TNB, 1, 1);
    // Numbered 1, 2 and 4: the last one still closes the table.
    AddReplicates(m_details.lstTIC, {{1, 1, 1, 1, false, At(8, 0, 0)},
                                     {2, 1, 1, 1, false, At(8, 1, 0)},
                                     {4, 1, 1, 1, false, At(8, 3, 0)}});
    AddReplicates(m_details.lstTNb, {{1, 1, 1, 1, false, At(8, 4, 0)}});
    CString error;
    const std::string ordinary = SampleReport(SMPL_TYPE_SAMPLE, VOL_UNIT_UL, CONC_UNIT_PPB, error);
    // For an ordinary sample the line belongs after the last table, so the TIC end at 08:03 must
    // not close it and the TNb end at 08:04 must.
    EXPECT_EQ(ordinary.find("Sample Completed: 08:03:00 AM"), std::string::npos) << ordinary;
    EXPECT_NE(ordinary.find("Sample Completed: 08:04:00 AM"), std::string::npos) << ordinary;
    // A QC sample does get a completion line after its TIC table, with the time of replicate 4,
    // the last in the list although its number is above the count of three.
    const std::string qc = SampleReport(SMPL_TYPE_QC1, VOL_UNIT_UL, CONC_UNIT_PPB, error);
    EXPECT_NE(qc.find("Sample Completed: 08:03:00 AM"), std::string::npos) << qc;
    // Hour 0 prints as 12:00:00 AM, and no replicate ran at midnight, so this text would mean a
    // time that was never filled in.
    EXPECT_EQ(qc.find("12:00:00 AM"), std::string::npos) << qc;
}

// ---- Calibration reports ----

void AddStandard(TOCMthCalibAnaStruct& ana, int number, double conc, double mass, int replicates, double area,
                 double stdDev, double rsd) {
    // Tests for water give the concentration and leave the mass 0; the solids test does the
    // reverse.
    auto* standard = new TOCMthCalibAnaStd();
    standard->nStdNo = number;
    standard->dConc = conc;
    standard->dMass1 = mass;
    standard->nNoOfRepls = replicates;
    standard->dAvgArea = area;
    standard->dStdDev = stdDev;
    standard->RelStdDev = rsd;
    ana.lstStandards.AddTail(standard);
}

// Returns the new calibration after adding it to the method, so that the caller can append
// standards to it. The method's list already holds the pointer, and the caller must not delete it.
TOCMthCalibAnaStruct* AddCalibration(TOCMethodStruct& method, PrimaryAnalysisMode mode, double rf, double r2,
                                     int offsetArea, double offsetMass, int blank) {
    auto* ana = new TOCMthCalibAnaStruct();
    ana->amaMode = mode;
    ana->dRF = rf;
    ana->dR2 = r2;
    ana->nOffsetArea = offsetArea;
    ana->dOffsetMass = offsetMass;
    ana->nRgntBlank = blank;
    method.lstCalibAna.AddTail(ana);
    return ana;
}

// Sets the date alone; the calibration counters keep their initial values.
void AddSummary(TOCMethodStruct& method, const COleDateTime& date) {
    auto* summary = new TOCMthCalibSummary();
    summary->oleDtsCalib = date;
    method.lstCalibSummary.AddTail(summary);
}

// Returns the sample, already in the run's list, so that the caller can add statistics to it.
CTOCSmplResultsHeader* AddSample(CTOCResultHeader& run, const char* id, int replicates) {
    auto* sample = new CTOCSmplResultsHeader();
    sample->strSmplNm = id;
    sample->nNoOfRepl = replicates;
    run.lstSmplResults.AddTail(sample);
    return sample;
}

// Holds an empty run and an empty method for each test, which then fills what its report needs.
// NpocMethod changes only the method and ReagentBlanks only the run, so a test can print the same
// method with and without blanks.
class CalibrationReportTest : public ReportTest {
protected:
    void NpocMethod() {
        m_method.strName = u"NPOC cal";
        m_method.amActive = AM_NPOC;
        m_method.spgType = SPARGE_INTERNAL;
        m_method.bSmplPreAcidified = 0;
        m_method.dSmplPreAcidVolume = 100;
        m_method.ctspSmplSpgTm = CTimeSpanExt(0, 2, 0);
        m_method.dRgntAcidVolume = 500;
        m_method.dRgntPersulphateVolume = 1000;
        m_method.usORCAddlRepl = 1;
        m_method.fORCMaxPctRSDVal = 2.5f;
        m_method.usRinsesPerSmpl = 2;
        m_method.usRinsesPerRepl = 1;
        m_method.dRinseVolume = 5000;
        // TOC gets two standards and TNb one, so the report has two calibrations of different
        // length. Standard 0 is the zero point, and its area of 150 is also the offset area. The
        // last two figures belong together: 5.6 / 150 is 3.73 percent.
        TOCMthCalibAnaStruct* toc = AddCalibration(m_method, PRIMARY_TOC, 0.0012345, 0.99876, 150, 0.25, 200);
        AddStandard(*toc, 0, 0, 0, 3, 150, 5.6, 3.73);
        AddStandard(*toc, 1, 500000, 0, 3, 45000, 120.9, 0.27);
        TOCMthCalibAnaStruct* tnb = AddCalibration(m_method, PRIMARY_TNB, 0.0021, 0.999, 80, 0.5, 90);
        AddStandard(*tnb, 1, 10000, 0, 3, 9000, 45.2, 0.5);
        AddSummary(m_method, COleDateTime(2024, 12, 1, 8, 0, 0));
        // The newest date stands in the middle, so a report that simply took the first or last
        // entry would show a different day.
        AddSummary(m_method, COleDateTime(2025, 1, 9, 8, 0, 0));
        AddSummary(m_method, COleDateTime(2024, 12, 20, 8, 0, 0));
    }
    void ReagentBlanks() {
        // The names differ in letter case or run number, and the values are far apart: 99 and 999,
        // then 4.9 and 120, then 88 and 888. The golden text therefore shows which sample the
        // report took. The middle one is also the only one with a TNb entry.
        CTOCSmplResultsHeader* other = AddSample(m_run, "Run 1 reagent blank", 9);
        AddStatistics(other->lstDetails, PRIMARY_TOC, 99, 99, 999, 999);
        CTOCSmplResultsHeader* blank = AddSample(m_run, "Run 1 Reagent Blank", 3);
        AddStatistics(blank->lstDetails, PRIMARY_TOC, 4.9, 2.33, 120, 210.4);
        AddStatistics(blank->lstDetails, PRIMARY_TNB, 1.2, 1.26, 50, 95);
        CTOCSmplResultsHeader* second = AddSample(m_run, "Run 2 Reagent Blank", 8);
        AddStatistics(second->lstDetails, PRIMARY_TOC, 88, 88, 888, 888);
    }
    CTOCResultHeader m_run;
    TOCMethodStruct m_method;
};

TEST_F(CalibrationReportTest, NpocCalibrationWithAndWithoutReagentBlank) {
    NpocMethod();
    CString error(u"old");
    EXPECT_EQ(PaperOf([&] {
                  // This print has to come before ReagentBlanks, which adds to m_run for good. The
                  // old error text must be gone after a successful report.
                  EXPECT_EQ(m_service->PrintTheCalResult(m_run, m_method, VOL_UNIT_ML, CONC_UNIT_PPM, error),
                            0);
              }),
              Golden("calibration_npoc_no_rb.txt"));
    EXPECT_TRUE(error.IsEmpty());
    ReagentBlanks();
    EXPECT_EQ(PaperOf([&] {
                  EXPECT_EQ(m_service->PrintTheCalResult(m_run, m_method, VOL_UNIT_ML, CONC_UNIT_PPM, error),
                            0);
              }),
              Golden("calibration_npoc_rb.txt"));
}

TEST_F(CalibrationReportTest, SettingsLinesFollowModeAndUnits) {
    NpocMethod();
    // The sparge type is still set by NpocMethod, yet the TIC report has to leave its line out.
    m_method.amActive = AM_TIC;
    CString error;
    const std::string tic =
        PaperOf([&] { m_service->PrintTheCalResult(m_run, m_method, VOL_UNIT_UL, CONC_UNIT_PPB, error); });
    EXPECT_NE(tic.find("\nPre-acid   : Off\n"), std::string::npos) << tic;
    EXPECT_EQ(tic.find("Sparge Type"), std::string::npos) << tic;
    EXPECT_NE(tic.find("\nAcid       : 500ul\n"), std::string::npos) << tic;
    EXPECT_NE(tic.find("\nRinses     : S=2, R=1, V=5000ul\n"), std::string::npos) << tic;
    // The standard deviation of 120.9 is printed as 120, cut and not rounded, while the relative
    // one keeps two decimals.
    EXPECT_NE(tic.find("\n 1   3     500000   45000   120   0.27\n"), std::string::npos) << tic;

    // The label takes 13 columns, leaving 25 of 38 for the name. Its 55 characters come out as 25,
    // then 5 padded with 20 spaces, then 25, with the later lines indented by 13 to stand under
    // the name.
    m_method.strName = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz012";
    const std::string named =
        PaperOf([&] { m_service->PrintTheCalResult(m_run, m_method, VOL_UNIT_UL, CONC_UNIT_PPB, error); });
    const std::string indent(13, ' ');
    EXPECT_NE(named.find("\nCalibration: ABCDEFGHIJKLMNOPQRSTUVWXY\n" + indent + "Zabcd" +
                         std::string(20, ' ') + "\n" + indent + "efghijklmnopqrstuvwxyz012\n"),
              std::string::npos)
        << named;
}

TEST_F(CalibrationReportTest, SolidsCalibrationInMilligramsOfCarbon) {
    m_method.strName = u"Soil cal TC";
    m_method.amActive = AM_SOLIDS_TC;
    m_method.usORCAddlRepl = 0;
    m_method.fORCMaxPctRSDVal = 5.0f;
    TOCMthCalibAnaStruct* tc = AddCalibration(m_method, PRIMARY_TC, 0.0045, 0.9995, 10, 0.012, 0);
    // The amounts 1.234 and 2.5 are passed as masses with a concentration of 0. The run stays
    // empty, so there is no reagent blank to draw on.
    AddStandard(*tc, 1, 0, 1.234, 2, 5000, 10.5, 0.21);
    AddStandard(*tc, 2, 0, 2.5, 2, 9800, 20.2, 0.2);
    CString error;
    EXPECT_EQ(PaperOf([&] {
                  EXPECT_EQ(
                      m_service->PrintTheSolidsCalResult(m_run, m_method, VOL_UNIT_UL, CONC_UNIT_MGC, error),
                      0);
              }),
              Golden("calibration_solids_mgc.txt"));
}

// An unsuitable method is turned down with -1 before anything is printed, and the error text is
// left alone. A caller therefore has to look at the return value, since the text gives no sign.
TEST_F(CalibrationReportTest, WaterMethodIsNoSolidsCalibration) {
    NpocMethod();
    CString error(u"kept");
    EXPECT_EQ(PaperOf([&] {
                  EXPECT_EQ(
                      m_service->PrintTheSolidsCalResult(m_run, m_method, VOL_UNIT_UL, CONC_UNIT_MGC, error),
                      -1);
              }),
              "");
    EXPECT_EQ(error.ToUtf8(), "kept");
}

} // namespace
