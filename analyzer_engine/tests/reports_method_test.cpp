// The method printout (settings, calibration, criteria) and the calibration
// results on the simulated printer, wet and solids, calibrated and not, each
// compared with its golden printout; the printout's failures by missing
// printer and template.
#include "analyzer_engine/tests/reports_test_support.h"

namespace reports_test {
namespace {

// Builds one standard on the heap with its replicates numbered from 1. The second replicate is
// always marked excluded, so each detail block with replicates has a "Yes" row among "No" rows.
// Area, deviation and RSD are taken as given and never worked out from the replicates: {300, 320,
// 311.9} goes with an average of 310.4, which is neither the mean of all three nor that of the two
// kept. An empty list gives a replicate count of 0.
TOCMthCalibAnaStd* Standard(int number, double conc, double mass, double area, double rsd,
                            std::initializer_list<double> replicates) {
    auto* standard = new TOCMthCalibAnaStd();
    standard->nStdNo = number;
    standard->dConc = conc;
    standard->dMass1 = mass;
    standard->nNoOfRepls = static_cast<int>(replicates.size());
    standard->dAvgArea = area;
    standard->dStdDev = 12.5;
    standard->RelStdDev = rsd;
    int replicateNo = 0;
    for (const double replicateArea : replicates) {
        auto* replicate = new TOCMthCalibAnaStdRepl();
        replicate->nReplNo = ++replicateNo;
        replicate->dArea = replicateArea;
        replicate->bExcluded = replicateNo == 2 ? 1 : 0;
        standard->lstReplicates.AddTail(replicate);
    }
    return standard;
}

// Fills every analysis with the same fixed values except mode and response factor, so differences
// between the TOC and TIC blocks come from those two and from the standards added later.
TOCMthCalibAnaStruct* Analysis(PrimaryAnalysisMode mode, double rf) {
    auto* analysis = new TOCMthCalibAnaStruct();
    analysis->amaMode = mode;
    analysis->dRF = rf;
    analysis->dR2 = 0.99987;
    analysis->nOffsetArea = 120;
    analysis->dOffsetMass = 0.0123;
    analysis->nRgntBlank = 40;
    analysis->nQCBlank = 30;
    analysis->dStockConcDilution = 1000000;
    analysis->bEnableCalibPassFail = 1;
    analysis->bUseEFC = 1;
    analysis->dTotalFlowrate = 199.9F;
    // Shows up on the solids form as "Flow multiplier: 2X".
    analysis->nAddlFlowRateMultiplier = 2;
    analysis->strSubtractionOption = 1;
    analysis->sNoOfRgntBlank = 2;
    return analysis;
}

// A TOC method with a reagent-water standard and two more, three replicates
// each, and a TIC analysis with one standard.
void Calibrate(TOCMethodStruct& method, bool calibrated) {
    // The stored response factor prints a thousandfold, per thousand counts: 0.0123 becomes
    // 12.3000.
    TOCMthCalibAnaStruct* toc = Analysis(PRIMARY_TOC, 0.0123);
    // Standard 0 is the reagent water: the wet forms print "RW" in place of its number, while the
    // solids form prints 0 and its mass, 0.050.
    toc->lstStandards.AddTail(Standard(0, 0, 0.05, 310.4, 1.25, {300, 320, 311.9}));
    toc->lstStandards.AddTail(Standard(1, 500, 0.1, 12345.9, 0.5, {12300, 12400, 12337.7}));
    toc->lstStandards.AddTail(Standard(2, 1000, 0.2, 24600, 0.25, {24500, 24700, 24600}));
    TOCMthCalibAnaStruct* tic = Analysis(PRIMARY_TIC, 0.02);
    // The only standard without replicates, which exercises an empty replicate list. It also
    // brings the number of standards in the method to four.
    tic->lstStandards.AddTail(Standard(1, 250, 0.15, 6000, 2, {}));
    method.lstCalibAna.AddTail(toc);
    method.lstCalibAna.AddTail(tic);
    // The summary entry is the only difference between the two kinds of method. The standards and
    // their areas are filled in either way, so the dashes of an uncalibrated printout must come
    // from the missing summary and not from missing data.
    if (calibrated) {
        method.lstCalibSummary.AddTail(new TOCMthCalibSummary());
    }
}

TOCMethodStruct WetMethod(AnalysisMode mode, bool calibrated) {
    TOCMethodStruct method;
    method.Initialize(OXIDATION_MODE_WET_CHEMISTRY);
    method.strName = u"NPOC-Low";
    method.strCreatedBy = u"admin";
    method.oleDtsCreatedDts = COleDateTime(2026, 1, 5, 9, 0, 0);
    method.strLastModifiedBy = u"analyst";
    method.oleDtsLastModifiedDts = COleDateTime(2026, 1, 6, 9, 0, 0);
    method.amActive = mode;
    method.spgType = static_cast<SpargeType>(1);
    method.dSmplPreAcidVolume = 250;
    method.ctspSmplSpgTm = CTimeSpanExt(0, 2, 30);
    method.dSmplVolumePerRepl = 1000;
    // With dilution off the mode prints as N/A, while the factor of 1 still prints as 1:1.
    method.bPreProcSmplDilution = 0;
    method.usPreProcDF = 1;
    method.pamAnaMode = PRIMARY_TOC;
    method.calibPassFail.dQC1Target = 500;
    method.calibPassFail.dQC1Threshold = 20000;
    // A value the printout has no name for: it must leave the place before the slash blank, giving
    // " 1st/2nd:  / Continue", and must not fail the report.
    method.calibPassFail.cfQC11stFailure = static_cast<CalibFailure>(7);
    method.calibPassFail.cfQC12ndFailure = CALIB_FAILURE_CONTINUE;
    // Criteria switched off here print as DISABLED instead of a number.
    method.calibPassFail.bRF = 0;
    method.calibPassFail.bOffsetMass = 0;
    Calibrate(method, calibrated);
    return method;
}

class MethodReportsTest : public ReportsTest {
protected:
    // Runs the whole method printout and returns the bytes the printer received. It checks nothing
    // itself, since some tests expect a failure; callers look at m_result and m_error afterwards.
    std::string Chain(TOCOxidationMode mode, const TOCMethodStruct& method, VolUnits volUnits,
                      ConcUnits concUnits) {
        return Bytes([&] {
            return PrintMethodPrintout(mode, method, volUnits, concUnits, kUser, kInstrument, m_error);
        });
    }
};

TEST_F(MethodReportsTest, CalibratedWetMethodPrintsSettingsCalibrationAndCriteria) {
    const TOCMethodStruct method = WetMethod(AM_NPOC, true);
    const std::string bytes = Chain(OXIDATION_MODE_WET_CHEMISTRY, method, VOL_UNIT_ML, CONC_UNIT_PPM);
    EXPECT_EQ(m_result, 0) << m_error;
    ExpectGolden("method_wet_calibrated.bin", bytes);
    const std::string paper = Paper(bytes);
    // Areas are cut, not rounded: 12345.9 prints as 12345 and 12337.7 as 12337. Concentrations are
    // divided by 1000 for PPM, so 500 prints as 0.500 and the threshold of 20000 as 20.000.
    for (const char* line :
         {"METHOD SETTINGS\n", "Volumes in ml\n", "Sparge type:       External\n",
          "Pre-acid volume:   0.250\n", "Sparge time:       02:30\n", "Sample volume:     1.000\n",
          "Dilution:          DISABLED\n", "Dilution mode:     N/A\n", "Dilution factor:   1:1\n",
          // Calibration: three standard lines and three detail blocks in the TOC block.
          "RW 0.000 3\n", "    310 1.250000\n", "1 0.500 3\n", "    12345 0.500000\n",
          "RF ugC/k-cts:   12.3000\n", "Standard 0: 0.000 PPM\n", " 2 12400 Yes\n", " 3 12337 No\n",
          "QC1 target PPM: 0.500\n", " Threshold: 20.000\n", " 1st/2nd:  / Continue\n"}) {
        EXPECT_NE(paper.find(line), std::string::npos) << line << paper;
    }
    // One detail block for each standard: three from TOC and one from TIC. The trailing space in
    // the search text belongs to the block title, "Standard 0:".
    EXPECT_EQ(CountOf(paper, "Standard "), 4U);
    EXPECT_LT(paper.find("METHOD SETTINGS"), paper.find("CALIBRATION SETTINGS"));
    EXPECT_LT(paper.find("CALIBRATION SETTINGS"), paper.find("CALIBRATION PASS/FAIL"));
    // The header prints once, before the method.
    EXPECT_EQ(CountOf(paper, "Printed by:"), 1U);
}

TEST_F(MethodReportsTest, UncalibratedCombustionMethodPrintsDashesAndNoDetails) {
    TOCMethodStruct method = WetMethod(AM_TC, false);
    // Nitrogen as primary analysis switches the mass unit in the criteria labels from ugC to ugN.
    method.pamAnaMode = PRIMARY_TNB;
    method.bPreProcSmplDilution = 1;
    method.preProcDilutionType = PREPROC_DILUTION_MANUAL;
    const std::string bytes = Chain(OXIDATION_MODE_COMBUSTION, method, VOL_UNIT_UL, CONC_UNIT_PPB);
    EXPECT_EQ(m_result, 0) << m_error;
    ExpectGolden("method_combustion_uncalibrated.bin", bytes);
    const std::string paper = Paper(bytes);
    // The standards stay listed with concentration and replicate count, "RW 0 3", but area and RSD
    // become dashes. PPB prints without decimals.
    for (const char* line :
         {"METHOD SETTINGS (COMBUSTION)\n", "Sparge type:       N/A\n", "Pre-acid volume:   N/A\n",
          "Sparge time:       N/A\n", "Dilution mode:     Manual\n", "RW 0 3\n", "    -- --\n",
          "Resp. factor ugN/k-cts: DISABLED\n", "Offset mass ugN: DISABLED\n", "Pass/fail:        N/A\n"}) {
        EXPECT_NE(paper.find(line), std::string::npos) << line << paper;
    }
    // Both detail blocks and response factors depend on a calibration. The criteria label reads
    // "Resp. factor", so it does not match "RF ".
    EXPECT_EQ(paper.find("Standard "), std::string::npos);
    EXPECT_EQ(paper.find("RF "), std::string::npos);
}

TEST_F(MethodReportsTest, SolidsMethodsUseTheirFormsAndCrdsModesStopAfterTheHeader) {
    TOCMethodStruct method = WetMethod(AM_SOLIDS_NPOC, true);
    method.fORCMaxStdDevVal = 2.5F;
    method.wSolidsReactTemp = 680;
    const std::string bytes = Chain(OXIDATION_MODE_SOLIDS, method, VOL_UNIT_UL, CONC_UNIT_PPM);
    EXPECT_EQ(m_result, 0) << m_error;
    ExpectGolden("method_solids_calibrated.bin", bytes);
    const std::string paper = Paper(bytes);
    // The solids forms work with masses: standard 1 prints 0.100 from its mass of 0.1, and the QC1
    // target stays 500.000 although PPM is passed, where the wet form prints 0.500.
    for (const char* line :
         {"SOLIDS METHOD SETTINGS\n", "Max std dev:       2.500\n", "0 0.050 3\n", "Flow multiplier: 2X\n",
          "Standard 1: 0.100\n", " %RSD:     0.500000\n", "QC1 target: 500.000\n"}) {
        EXPECT_NE(paper.find(line), std::string::npos) << line << paper;
    }

    // In a combustion instrument the solids settings have a form of their own.
    method.amActive = AM_SOLIDS_TC;
    // Calls the solids report directly, not through the chain, because it is the pairing of a
    // solids mode with the combustion oxidation mode that selects this form.
    const std::string combustion = Bytes([&] {
        return PrintSolidsMethodReport(OXIDATION_MODE_COMBUSTION, method, VOL_UNIT_UL, CONC_UNIT_PPM, kUser,
                                       kInstrument, m_error);
    });
    EXPECT_EQ(m_result, 0) << m_error;
    ExpectGolden("method_solids_combustion.bin", combustion);
    EXPECT_NE(Paper(combustion).find("SOLIDS METHOD (COMBUSTION)\n"), std::string::npos) << Paper(combustion);
    EXPECT_NE(Paper(combustion).find("Analysis: Solids TC\n"), std::string::npos) << Paper(combustion);

    // The header goes out before the mode is refused, so a failed call still leaves paper behind:
    // the user line is there, but no solids form follows.
    method.amActive = AM_SOLIDS_NPOC_CRDS;
    const std::string crds = Paper(Chain(OXIDATION_MODE_SOLIDS, method, VOL_UNIT_UL, CONC_UNIT_PPM));
    EXPECT_EQ(m_result, -1);
    EXPECT_EQ(m_error, CString(u"[E.01.0606] Non-supported data type for printing"));
    EXPECT_NE(crds.find("Printed by: analyst\n"), std::string::npos);
    EXPECT_EQ(crds.find("SOLIDS"), std::string::npos) << crds;
}

TEST_F(MethodReportsTest, CalibrationResultsWetAndSolids) {
    const TOCMethodStruct method = WetMethod(AM_NPOC, true);
    const std::string wet = Bytes([&] {
        return PrintCalibrationResultsReport(OXIDATION_MODE_WET_CHEMISTRY, method, VOL_UNIT_UL, CONC_UNIT_PPB,
                                             kUser, kInstrument, m_error);
    });
    EXPECT_EQ(m_result, 0) << m_error;
    ExpectGolden("calibration_results_wet.bin", wet);
    // The area of 310.4 is cut to 310, and the RSD has two decimals here against six in the method
    // printout.
    EXPECT_NE(Paper(wet).find("Std 0: 0 PPB\n Reps 3 Area 310\n %RSD 1.25\n"), std::string::npos)
        << Paper(wet);
    // One heading each for the TOC and the TIC analysis.
    EXPECT_EQ(CountOf(Paper(wet), "Analysis:"), 2U);

    const TOCMethodStruct uncalibrated = WetMethod(AM_SOLIDS_TC, false);
    const std::string solids = Bytes([&] {
        return PrintSolidsCalibrationResultsReport(OXIDATION_MODE_SOLIDS, uncalibrated, VOL_UNIT_UL,
                                                   CONC_UNIT_PPB, kUser, kInstrument, m_error);
    });
    EXPECT_EQ(m_result, 0) << m_error;
    ExpectGolden("calibration_results_solids.bin", solids);
    // This can only be the second TOC standard: the TIC standard is also number 1, but has mass
    // 0.15 and no replicates. Its statistics are dashes because the method has no calibration
    // summary.
    EXPECT_NE(Paper(solids).find("1 0.100 3\n    - -\n"), std::string::npos) << Paper(solids);
}

TEST_F(MethodReportsTest, MissingTemplateStopsTheChainAfterTheHeader) {
    // Only the settings form is taken away. The header has a template of its own and still prints,
    // then the chain stops at the first failure and never reaches the calibration pages.
    RemoveTemplate("EditorMethodFormatW.srt");
    const std::string paper =
        Paper(Chain(OXIDATION_MODE_WET_CHEMISTRY, WetMethod(AM_NPOC, true), VOL_UNIT_UL, CONC_UNIT_PPB));
    EXPECT_EQ(m_result, -1);
    EXPECT_EQ(m_error, CString(u"[E.01.0850] Could not find report format file or report file is corrupted"));
    EXPECT_NE(paper.find("Printed by: analyst\n"), std::string::npos);
    EXPECT_EQ(paper.find("CALIBRATION"), std::string::npos) << paper;

    // The settings form is still missing from the first half. Without the header template too, the
    // chain fails at its first step and the paper stays empty.
    RemoveTemplate("ReportHeaderFormatWC.srt");
    EXPECT_EQ(
        Paper(Chain(OXIDATION_MODE_WET_CHEMISTRY, WetMethod(AM_NPOC, true), VOL_UNIT_UL, CONC_UNIT_PPB)), "");
    EXPECT_EQ(m_result, -1);
    EXPECT_EQ(m_error, CString(u"[E.01.0850] Could not find report format file or report file is corrupted"));
}

TEST_F(MethodReportsTest, BadTemplatesAreRefusedAsMissing) {
    // Three kinds of damage: an empty file, a NUL byte inside a line, and a last line without an
    // end. The explicit length of 5 is needed because a string built from the literal alone would
    // stop at the NUL and hold just "A".
    for (const std::string& bad : {std::string(), std::string("A\0B\r\n", 5), std::string("no line end")}) {
        WriteTemplate("EditorMethodFormatW.srt", bad);
        // Cleared in each round so that the message left by the previous template cannot satisfy
        // the check below.
        m_error.Empty();
        Chain(OXIDATION_MODE_WET_CHEMISTRY, WetMethod(AM_NPOC, true), VOL_UNIT_UL, CONC_UNIT_PPB);
        EXPECT_EQ(m_result, -1);
        EXPECT_EQ(m_error,
                  CString(u"[E.01.0850] Could not find report format file or report file is corrupted"));
    }
}

TEST_F(MethodReportsTest, NoPrinterPrintsNothing) {
    // The printout must fail to open the printer on this port, and fail before anything is sent.
    CPrinterService::SetPrinterPort(7);
    m_printer->Clear();
    // Called directly because the return value and the raw transmissions are what matter here, not
    // the collected bytes.
    const int result = PrintMethodPrintout(OXIDATION_MODE_WET_CHEMISTRY, WetMethod(AM_NPOC, true),
                                           VOL_UNIT_UL, CONC_UNIT_PPB, kUser, kInstrument, m_error);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(m_error, CString(u"[E.01.0849] Could not open Serial Printer."));
    EXPECT_TRUE(m_printer->Transmissions().empty());
}

} // namespace
} // namespace reports_test
