/*
 * These tests check the calibration records, from pass/fail criteria and replicates up to
 * standards, analyses, summaries and the named calibration that holds analyses. The fill functions
 * give the archive order to the shared checks, which compare images, copies and older versions.
 * The remaining tests cover what those checks leave out: nested lists and settings, values that
 * live in memory only, and the initialising and clearing functions. Standards own replicates and
 * analyses own standards, so copies have to be deep at both levels.
 */
#include "shared_types/records/calibration.h"

#include "records_method_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace record_test;
using method_test::DefaultImage;
using method_test::EmptyList;
using Zero = method_test::Int32Constant<0>;

void FillPassFail(TOCMthCalibPassFail& r, Filler& f) {
    // These hold the places where the image carries a zero instead of a target selector. The
    // selectors are not filled, since storing resets them.
    Zero z0, z1, z2, z3, z4, z5;
    f(r.bRF, r.fRFLow, r.fRFHigh, r.cfRFFailure, r.bR2, r.fR2Low, r.fR2High, r.cfR2Failure, r.bOffsetArea,
      r.nOffsetAreaLow, r.nOffsetAreaHigh, r.cfOffsetAreaFailure, r.bOffsetMass, r.fOffsetMassLow,
      r.fOffsetMassHigh, r.cfOffsetMassFailure, r.bRgntBlank, r.nRgntBlankLow, r.nRgntBlankHigh,
      r.cfRgntBlankFailure, r.bQCBlank, r.nQCBlankLow, r.nQCBlankHigh, r.cfQCBlankFailure);
    // Splitting the fields over several calls does not affect the image, because the filler keeps
    // appending to the same one.
    f(z0, r.dChkStdThreshold, r.cfChkStd1stFailure, r.cfChkStd2ndFailure);
    f(r.dQC1Target, z1, r.dQC1Threshold, r.cfQC11stFailure, r.cfQC12ndFailure);
    f(r.dQC2Target, z2, r.dQC2Threshold, r.cfQC21stFailure, r.cfQC22ndFailure);
    f(r.dQC3Target, z3, r.dQC3Threshold, r.cfQC31stFailure, r.cfQC32ndFailure);
    f(r.dQC4Target, z4, r.dQC4Threshold, r.cfQC41stFailure, r.cfQC42ndFailure);
    f(r.dSSTTarget, z5, r.dSSTThreshold, r.cfSST1stFailure, r.cfSST2ndFailure);
}

void FillRepl(TOCMthCalibAnaStdRepl& r, Filler& f) {
    // nRunMark is left out on purpose: it is not archived, and a test of its own covers it.
    f(r.nReplNo, r.dArea, r.oleDtsRepl, r.dReplValue1, r.dReplValue2, r.bExcluded, r.nReplInt1, r.nReplInt2,
      r.nReplInt3, r.strRawFileName, r.bOutlierExcluded);
}

void FillStd(TOCMthCalibAnaStd& r, Filler& f) {
    // Stands for the replicate list in the expected image, as the record's own list stays empty
    // here.
    EmptyList replicates;
    f(r.nStdNo, r.dConc, r.dMass1, r.nNoOfRepls, r.dAvgArea, r.dStdDev, r.RelStdDev, r.dStdVolume,
      r.oleDtsStd, replicates);
}

void FillAna(TOCMthCalibAnaStruct& r, Filler& f) {
    EmptyList standards;
    f(r.amaMode, r.nCalibVersion, r.strCalibLabel, r.dRF, r.dR2, r.nOffsetArea, r.dOffsetMass, r.nRgntBlank,
      r.nQCBlank, r.dStockConcDilution, r.bEnableCalibPassFail, r.bEnableReagentWater, r.sNoOfRgntBlank,
      r.nCalibCode, r.strCalibFlag, r.nAddlFlowRateMultiplier, r.dTotalFlowrate, r.bUseEFC,
      r.strSubtractionOption, r.strRegressionType, standards, r.strSampleType);
}

void FillSummary(TOCMthCalibSummary& r, Filler& f) {
    // The nested settings stay at their defaults in the record, and these locals add the matching
    // parts to the expected image. Changed nested values are therefore tested separately, in the
    // summary test below.
    DefaultImage<CTOCCnfgCO2Detector> detector;
    DefaultImage<CTOCCnfgTNbModule> tnb;
    DefaultImage<CTOCCnfgPeakSettings> peak;
    DefaultImage<CTOCCnfgRWRBSettings> rwrb;
    DefaultImage<CTOCLinearizationInfo> linearization;
    f(r.oleDtsCalib, r.nTICCalibCnt, r.nTOCCalibCnt, r.nPOCCalibCnt, r.nTCCalibCnt, r.nTNbCalibCnt,
      r.dSummaryValue, r.nMajorVersion, r.strReleaseType, r.strSummaryFlag, detector, tnb, r.fBaseFlowrate,
      peak, rwrb, linearization);
}

void FillCalibStruct(CTOCCalibStruct& r, Filler& f) {
    EmptyList analyses;
    f(r.strCalibName, analyses);
}

void FillVerDate(CTOCCalibVerDateUpdate& r, Filler& f) {
    f(r.strResultRef, r.nFirstRowID, r.nLastRowID, r.strMethodName, r.oleDtsCalib);
}

TEST(CalibrationRecords, StoreLoadAndCopyEveryField) {
    ExpectRecordBasics<TOCMthCalibPassFail>(FillPassFail);
    ExpectRecordBasics<TOCMthCalibAnaStdRepl>(FillRepl);
    ExpectRecordBasics<TOCMthCalibAnaStd>(FillStd);
    ExpectRecordBasics<TOCMthCalibAnaStruct>(FillAna);
    ExpectRecordBasics<TOCMthCalibSummary>(FillSummary);
    ExpectRecordBasics<CTOCCalibStruct>(FillCalibStruct);
    ExpectRecordBasics<CTOCCalibVerDateUpdate>(FillVerDate);
}

TEST(CalibrationRecords, OlderPassFailCriteriaTakeTheDefaults) {
    using R = TOCMthCalibPassFail;
    // The groups arrived at different versions: the QC blank at 4, QC3 and QC4 at 5, SST at 9. An
    // image of version 8 thus reads the stored QC3 values but sets dSSTThreshold to 15. The
    // fallbacks are not all zero, so a record that merely cleared missing fields would fail.
    ExpectVersionRules<R>(FillPassFail, {
                                            FALLBACK_RULE(R, 4, bQCBlank, 0),
                                            FALLBACK_RULE(R, 4, nQCBlankLow, 0),
                                            FALLBACK_RULE(R, 4, nQCBlankHigh, 500),
                                            FALLBACK_RULE(R, 4, cfQCBlankFailure, 0),
                                            FALLBACK_RULE(R, 5, dQC3Target, 0.0),
                                            FALLBACK_RULE(R, 5, dQC3Threshold, 10.0),
                                            FALLBACK_RULE(R, 5, cfQC31stFailure, 3),
                                            FALLBACK_RULE(R, 5, cfQC42ndFailure, 0),
                                            FALLBACK_RULE(R, 5, dQC4Threshold, 10.0),
                                            FALLBACK_RULE(R, 9, dSSTThreshold, 15.0),
                                            FALLBACK_RULE(R, 9, cfSST1stFailure, 2),
                                            FALLBACK_RULE(R, 9, cfSST2ndFailure, 2),
                                            FALLBACK_RULE(R, 9, dSSTTarget, 0.0),
                                        });
}

TEST(CalibrationRecords, OlderAnalysesStandardsAndReplicates) {
    using A = TOCMthCalibAnaStruct;
    // nAddlFlowRateMultiplier is the one field here that is kept instead of reset: a version 7
    // image leaves the loading record's 1116 (seed 2), and version 8 reads the stored 616 (seed
    // 1).
    ExpectVersionRules<A>(FillAna, {
                                       FALLBACK_RULE(A, 5, bEnableReagentWater, 1),
                                       FALLBACK_RULE(A, 6, nQCBlank, 0),
                                       KEEP_RULE(A, 8, nAddlFlowRateMultiplier),
                                       FALLBACK_RULE(A, 21, dTotalFlowrate, 0.0f),
                                       FALLBACK_RULE(A, 32, bUseEFC, 0),
                                       FALLBACK_RULE(A, 48, strSubtractionOption, 1),
                                       FALLBACK_RULE(A, 51, strRegressionType, 1),
                                       FALLBACK_RULE(A, 70, strSampleType, 1),
                                   });
    using S = TOCMthCalibAnaStd;
    ExpectVersionRules<S>(FillStd, {KEEP_RULE(S, 62, dMass1)});
    using P = TOCMthCalibAnaStdRepl;
    ExpectVersionRules<P>(FillRepl, {FALLBACK_RULE(P, 26, bOutlierExcluded, 0)});
}

TEST(CalibrationRecords, OlderSummariesResetTheSettingsTheyLack) {
    TOCMthCalibSummary stored;
    // One telling value per nested record is enough to see whether that record was read or reset.
    stored.cnfgCO2Detector.m_dLinearBreakpoint = 7.0;
    stored.cnfgTNbModule.m_wNOxTempValue = 333;
    stored.fBaseFlowrate = 150.0f;
    stored.cnfgPeakSettings.nMinPeakWidth = 77;
    stored.cnfgRWRBSettings.dReagentBlankFixedVolume = 88.0;
    stored.linearizationInfo.nLinearizationKind = 9;
    const TOCMthCalibSummary defaults;
    // Each row names the parts its version holds; the detector flag also covers the TNb module.
    // Version 48, for example, must deliver the flow rate 150 and the peak width 77 but reset the
    // RWRB and linearization settings.
    const struct {
        INT version;
        bool detector, flow, peak, rwrb, linearization;
    } cases[] = {
        {12, false, false, false, false, false}, {13, true, false, false, false, false},
        {41, true, true, false, false, false},   {48, true, true, true, false, false},
        {68, true, true, true, true, false},     {69, true, true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        TOCMthCalibSummary loaded;
        // These start values are neither stored values nor defaults, so a part that was wrongly
        // kept on loading would be noticed.
        loaded.cnfgTNbModule.m_wNOxTempValue = 1;
        loaded.fBaseFlowrate = 1.0f;
        Load(loaded, Store(stored, c.version));
        EXPECT_EQ(loaded.cnfgCO2Detector.m_dLinearBreakpoint, c.detector ? 7.0 : 0.0);
        EXPECT_EQ(loaded.cnfgTNbModule.m_wNOxTempValue,
                  c.detector ? 333 : defaults.cnfgTNbModule.m_wNOxTempValue);
        EXPECT_EQ(loaded.fBaseFlowrate, c.flow ? 150.0f : 0.0f);
        EXPECT_EQ(loaded.cnfgPeakSettings.nMinPeakWidth,
                  c.peak ? 77 : defaults.cnfgPeakSettings.nMinPeakWidth);
        EXPECT_EQ(loaded.cnfgRWRBSettings.dReagentBlankFixedVolume,
                  c.rwrb ? 88.0 : defaults.cnfgRWRBSettings.dReagentBlankFixedVolume);
        EXPECT_EQ(loaded.linearizationInfo.nLinearizationKind, c.linearization ? 9 : 0);
    }
    // The shared copy check runs with default settings only and could not notice a nested record
    // that copying forgets; here the nested values differ.
    TOCMthCalibSummary copy(stored);
    EXPECT_EQ(Store(copy), Store(stored)) << "the copy lacks a nested settings record";
}

TEST(CalibrationRecords, SelectorsAreHeldForTheRunOnly) {
    TOCMthCalibPassFail criteria;
    criteria.nQC2TargetSel = 1;
    criteria.nSSTTargetSel = 1;
    criteria.nChkStdTargetSel = 1;
    // Storing changes the record itself: the selectors are set back to 0, and the image equals
    // that of a fresh record.
    const Bytes image = Store(criteria);
    EXPECT_EQ(criteria.nQC2TargetSel, 0);
    EXPECT_EQ(criteria.nChkStdTargetSel, 0);
    EXPECT_EQ(image, Store(*std::make_unique<TOCMthCalibPassFail>()));

    TOCMthCalibPassFail loaded;
    // Loading clears a selector as well, so a record that is reused does not carry its old choice
    // over.
    loaded.nQC1TargetSel = 1;
    Load(loaded, image);
    EXPECT_EQ(loaded.nQC1TargetSel, 0);
}

// For solids the first failure of the check standard, QC1 and QC2 prompts, while QC3 and QC4 still
// rerun. Initialising the same record again for combustion must bring QC1 back to a rerun, with
// nothing left from the solids mode.
TEST(CalibrationRecords, SolidsPromptOnFirstFailures) {
    TOCMthCalibPassFail criteria;
    criteria.Initialize(OXIDATION_MODE_SOLIDS);
    EXPECT_EQ(criteria.cfChkStd1stFailure, CALIB_FAILURE_PROMPT);
    EXPECT_EQ(criteria.cfQC11stFailure, CALIB_FAILURE_PROMPT);
    EXPECT_EQ(criteria.cfQC21stFailure, CALIB_FAILURE_PROMPT);
    EXPECT_EQ(criteria.cfQC31stFailure, CALIB_FAILURE_RERUN);
    EXPECT_EQ(criteria.cfQC41stFailure, CALIB_FAILURE_RERUN);
    criteria.Initialize(OXIDATION_MODE_COMBUSTION);
    EXPECT_EQ(criteria.cfQC11stFailure, CALIB_FAILURE_RERUN);
}

// Builds a standard whose replicate list matches nNoOfRepls, with areas 10, 20, 30 and so on. The
// average is a fixed 5.0, not the mean of those areas; it only has to differ from zero so that
// clearing it can be seen.
TOCMthCalibAnaStd* MakeStandard(int number, int replicates) {
    auto* standard = new TOCMthCalibAnaStd;
    standard->nStdNo = number;
    standard->dConc = 100.0 * number;
    standard->nNoOfRepls = replicates;
    standard->dAvgArea = 5.0;
    for (int i = 1; i <= replicates; ++i) {
        auto* replicate = new TOCMthCalibAnaStdRepl;
        replicate->nReplNo = i;
        replicate->dArea = 10.0 * i;
        standard->lstReplicates.AddTail(replicate);
    }
    return standard;
}

TEST(CalibrationRecords, AnalysesOwnDeepCopiesOfStandardsAndReplicates) {
    TOCMthCalibAnaStruct analysis;
    analysis.lstStandards.AddTail(MakeStandard(1, 3));
    analysis.lstStandards.AddTail(nullptr);
    analysis.lstStandards.AddTail(MakeStandard(2, 2));
    // The same data gives 0 with the null standard in the list and 1 in the copy, where it has
    // been dropped.
    EXPECT_EQ(analysis.ValidateData(), 0);

    TOCMthCalibAnaStruct copy(analysis);
    EXPECT_EQ(copy.lstStandards.GetCount(), 2) << "a null standard is not copied";
    EXPECT_EQ(copy.ValidateData(), 1);
    // Changes a replicate two levels down; the source still reads 10, so the standards and their
    // replicates were both duplicated.
    copy.lstStandards.GetHead()->lstReplicates.GetHead()->dArea = -1.0;
    EXPECT_EQ(analysis.lstStandards.GetHead()->lstReplicates.GetHead()->dArea, 10.0);

    TOCMthCalibAnaStruct& self = copy;
    copy = self;
    EXPECT_EQ(copy.lstStandards.GetCount(), 2);

    // A stored null standard fails the load once the list is read.
    EXPECT_THROW(Load(*std::make_unique<TOCMthCalibAnaStruct>(), Store(analysis)), CArchiveException);

    // Loading appends to the standards already held.
    TOCMthCalibAnaStruct loaded(copy);
    // The target starts as a copy with two standards and the image holds two more, which makes
    // four.
    Load(loaded, Store(copy));
    EXPECT_EQ(loaded.lstStandards.GetCount(), 4);
}

TEST(CalibrationRecords, ClearingCalibrationDataKeepsTheSettings) {
    TOCMthCalibAnaStruct analysis;
    analysis.dStockConcDilution = 500.0;
    analysis.sNoOfRgntBlank = 5;
    analysis.dRF = 0.2;
    analysis.nCalibVersion = 4;
    analysis.nCalibCode = 7;
    analysis.lstStandards.AddTail(MakeStandard(1, 3));
    // Results go and settings stay. The standard itself remains with its concentration and planned
    // replicate count, but its replicates are removed, so afterwards nNoOfRepls is 3 while the
    // list is empty.
    analysis.CleanUpCalibData();
    EXPECT_EQ(analysis.dStockConcDilution, 500.0);
    EXPECT_EQ(analysis.sNoOfRgntBlank, 5);
    EXPECT_EQ(analysis.dRF, 0.0);
    EXPECT_EQ(analysis.nCalibVersion, 0);
    // The code goes back to 1, not to zero like the other results.
    EXPECT_EQ(analysis.nCalibCode, 1);
    const TOCMthCalibAnaStd* standard = analysis.lstStandards.GetHead();
    EXPECT_EQ(standard->dConc, 100.0);
    EXPECT_EQ(standard->nNoOfRepls, 3);
    EXPECT_EQ(standard->dAvgArea, 0.0);
    EXPECT_TRUE(standard->lstReplicates.IsEmpty());
}

// The mark belongs to one object: a copy starts at 0, assignment leaves the target's own 3 in
// place instead of taking 5, and storing clears it in the stored record.
TEST(CalibrationRecords, ReplicateRunMarkIsNeverStoredNorCopied) {
    TOCMthCalibAnaStdRepl replicate;
    replicate.nRunMark = 5;
    TOCMthCalibAnaStdRepl copy(replicate);
    EXPECT_EQ(copy.nRunMark, 0);
    TOCMthCalibAnaStdRepl assigned;
    assigned.nRunMark = 3;
    assigned = replicate;
    EXPECT_EQ(assigned.nRunMark, 3);
    Store(replicate);
    EXPECT_EQ(replicate.nRunMark, 0);
}

TEST(CalibrationRecords, CalibStructAssignmentReplacesItsAnalyses) {
    CTOCCalibStruct source;
    source.strCalibName = _T("cal");
    source.lstCalibAna.AddTail(new TOCMthCalibAnaStruct);
    CTOCCalibStruct target(source);
    target.lstCalibAna.AddTail(new TOCMthCalibAnaStruct);
    // The target held two analyses, its copy of the source's and one of its own; assignment leaves
    // just the one from the source.
    target = source;
    EXPECT_EQ(target.lstCalibAna.GetCount(), 1);
    CTOCCalibStruct& self = target;
    target = self;
    EXPECT_EQ(target.lstCalibAna.GetCount(), 1);
    // Unlike self-assignment, which keeps the contents, passing the struct to its own Initialize
    // leaves it with no analyses and no name.
    target.Initialize(target);
    EXPECT_TRUE(target.lstCalibAna.IsEmpty());
    EXPECT_TRUE(target.strCalibName.IsEmpty());
}

} // namespace
