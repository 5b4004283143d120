/*
 * Prints the settings and the pass/fail criteria of a TOC method, each in a solids and a
 * non-solids form, and can print the complete set for a method in one go. The settings printers
 * choose a template by oxidation mode and share the helpers for common and detection values. Both
 * criteria reports run through one function, which leaves out the parts that solids methods do not
 * show. PrintMethodPrintout joins these with the calibration report, holding the report lock
 * throughout and stopping at the first nonzero result.
 */
#include "analyzer_engine/reports/report_frame.h"
#include "analyzer_engine/reports/report_printers.h"
#include "report_printer/printer_service.h"

namespace {

using report_text::kDisabled;
using report_text::kEnabled;

// Decides whether PrintMethodReport shows the sparging values or the not-applicable text. The
// listed modes all have NPOC in their names. A new mode falls to the default, so it has to be
// added here if its sparging settings are to be printed.
bool IsSpargingMode(AnalysisMode mode) {
    switch (mode) {
    case AM_NPOC:
    case AM_TIC_AND_NPOC:
    case AM_TIC_POC_NPOC:
    case AM_TOC_POC_NPOC:
    case AM_NPOC_TNB:
    case AM_TIC_NPOC_TNB:
    case AM_TIC_POC_NPOC_TNB:
    case AM_TOC_POC_NPOC_TNB:
    case AM_ALT_TIC_AND_NPOC:
    case AM_ALT_NPOC:
    case AM_NPOC_ONLY_CRDS:
        return true;
    default:
        return false;
    }
}

// What the method settings report and its solids form print alike.
void FillCommonSettings(CReportSection& report, const TOCMethodStruct& method, VolUnits units) {
    report.ReplaceToken(u"$$strName$$", ReportValue(method.strName), -1);
    report.ReplaceToken(u"$$strCreatedBy$$", ReportValue(method.strCreatedBy), -1);
    report.ReplaceToken(u"$$oleDtsCreatedDts$$", ReportDate(method.oleDtsCreatedDts), -1);
    report.ReplaceToken(u"$$strLastModifiedBy$$", ReportValue(method.strLastModifiedBy), -1);
    report.ReplaceToken(u"$$oleDtsLastModifiedDts$$", ReportDate(method.oleDtsLastModifiedDts), -1);
    report.ReplaceToken(u"$$amActive$$", CPrinterService::GetStringFromAnalysisMode(method.amActive), -1);
    report.ReplaceTokenWithVolume(u"$$dSmplVolumePerRepl$$", method.dSmplVolumePerRepl, units, -1);
    report.ReplaceTokenByFlag(u"$$m_bEnableOutlier$$", method.m_bEnableOutlier, kEnabled, kDisabled);
    // The cast limits the printed count to the range of a short, that is up to 32767.
    report.ReplaceTokenWithNumber(u"$$usORCAddlRepl$$", static_cast<short>(method.usORCAddlRepl));
}

// Shared by both settings reports. The solids form writes its additional standard deviation limit
// before calling this, since the non-solids form does not fill that token.
void FillDetectionTail(CReportSection& report, const TOCMethodStruct& method) {
    report.ReplaceTokenWithFloat(u"$$fORCMaxPctRSDVal$$", method.fORCMaxPctRSDVal, u"%0.3f");
    report.ReplaceTokenWithFloat(u"$$m_fSystemPressure$$", method.m_fSystemPressure, u"%0.2f");
    report.ReplaceToken(u"$$ctspDrainTm$$", method.ctspDrainTm.FormatMS(), -1);
}

CString FailureAction(CalibFailure action) {
    return CPrinterService::GetStringFromPassFailAction(action);
}

// Stored thresholds are a thousand times the printed ones: a stored 2500 appears as 2.500. Target
// values are not scaled this way, so they must not be passed through here.
CString Threshold(double stored) {
    return Number(u"%0.3f", stored * 0.001);
}

// Names the four tokens of one criterion with a lower and an upper limit. The members share one
// type and are filled by position, so a swapped low and high would compile and print the limits
// the wrong way round.
struct LimitCriterion {
    const char16_t* flag;
    const char16_t* low;
    const char16_t* high;
    const char16_t* failure;
};

// The limits and the action are written even when the criterion is switched off; the flag text
// alone tells the reader that it is disabled.
void FillFloatCriterion(CReportSection& report, const LimitCriterion& tokens, BOOL on, float low, float high,
                        CalibFailure failure) {
    report.ReplaceTokenByFlag(tokens.flag, on, kEnabled, kDisabled);
    report.ReplaceTokenWithFloat(tokens.low, low, u"%0.4f");
    report.ReplaceTokenWithFloat(tokens.high, high, u"%0.4f");
    report.ReplaceToken(tokens.failure, FailureAction(failure), -1);
}

// Counterpart of FillFloatCriterion for limits held as whole numbers, such as areas and blanks,
// which are printed without decimals.
void FillIntCriterion(CReportSection& report, const LimitCriterion& tokens, BOOL on, int low, int high,
                      CalibFailure failure) {
    report.ReplaceTokenByFlag(tokens.flag, on, kEnabled, kDisabled);
    report.ReplaceTokenWithNumber(tokens.low, low);
    report.ReplaceTokenWithNumber(tokens.high, high);
    report.ReplaceToken(tokens.failure, FailureAction(failure), -1);
}

// Names the tokens of a criterion that is checked against a target, with one action for the first
// failure and another for the second. As in LimitCriterion, the order of the initializers is what
// ties a token to its value.
struct TargetCriterion {
    const char16_t* target;
    const char16_t* threshold;
    const char16_t* first;
    const char16_t* second;
};

// A target is a concentration in the wet report and the stored value in the solids one.
void FillTargetCriterion(CReportSection& report, const TargetCriterion& tokens, double target,
                         double threshold, CalibFailure first, CalibFailure second, bool solids,
                         ConcUnits units) {
    // The solids form ignores the units argument and prints three decimals; the other form leaves
    // conversion and format to the concentration replacement.
    if (solids) {
        report.ReplaceTokenWithDouble(tokens.target, target, u"%.3f");
    } else {
        report.ReplaceTokenWithConcentration(tokens.target, target, units, -1);
    }
    report.ReplaceToken(tokens.threshold, Threshold(threshold), -1);
    report.ReplaceToken(tokens.first, FailureAction(first), -1);
    report.ReplaceToken(tokens.second, FailureAction(second), -1);
}

// Writes all criteria into the one report section, without any loop over template parts. The
// solids form skips the two blanks, the SST target and the unit tokens.
void FillCriteria(CReportSection& report, const TOCMethodStruct& method, bool solids, ConcUnits units) {
    const TOCMthCalibPassFail& c = method.calibPassFail;
    FillFloatCriterion(report, {u"$$bRF$$", u"$$fRFLow$$", u"$$fRFHigh$$", u"$$cfRFFailure$$"}, c.bRF,
                       c.fRFLow, c.fRFHigh, c.cfRFFailure);
    FillFloatCriterion(report, {u"$$bR2$$", u"$$fR2Low$$", u"$$fR2High$$", u"$$cfR2Failure$$"}, c.bR2,
                       c.fR2Low, c.fR2High, c.cfR2Failure);
    FillIntCriterion(
        report,
        {u"$$bOffsetArea$$", u"$$nOffsetAreaLow$$", u"$$nOffsetAreaHigh$$", u"$$cfOffsetAreaFailure$$"},
        c.bOffsetArea, c.nOffsetAreaLow, c.nOffsetAreaHigh, c.cfOffsetAreaFailure);
    FillFloatCriterion(
        report,
        {u"$$bOffsetMass$$", u"$$fOffsetMassLow$$", u"$$fOffsetMassHigh$$", u"$$cfOffsetMassFailure$$"},
        c.bOffsetMass, c.fOffsetMassLow, c.fOffsetMassHigh, c.cfOffsetMassFailure);
    // Reagent and QC blank limits are not filled for solids methods, in line with the calibration
    // reports, which also leave the blanks out of their solids forms.
    if (!solids) {
        FillIntCriterion(
            report,
            {u"$$bRgntBlank$$", u"$$nRgntBlankLow$$", u"$$nRgntBlankHigh$$", u"$$cfRgntBlankFailure$$"},
            c.bRgntBlank, c.nRgntBlankLow, c.nRgntBlankHigh, c.cfRgntBlankFailure);
        FillIntCriterion(report,
                         {u"$$bQCBlank$$", u"$$nQCBlankLow$$", u"$$nQCBlankHigh$$", u"$$cfQCBlankFailure$$"},
                         c.bQCBlank, c.nQCBlankLow, c.nQCBlankHigh, c.cfQCBlankFailure);
    }
    // The check standard has a threshold and two actions but no target here, so it is written out
    // by hand and not through FillTargetCriterion.
    report.ReplaceToken(u"$$dChkStdThreshold$$", Threshold(c.dChkStdThreshold), -1);
    report.ReplaceToken(u"$$cfChkStd1stFailure$$", FailureAction(c.cfChkStd1stFailure), -1);
    report.ReplaceToken(u"$$cfChkStd2ndFailure$$", FailureAction(c.cfChkStd2ndFailure), -1);
    // The four QC targets follow the same pattern. Each call pairs token names with fields by
    // position, so when one is copied for a further target, every number in the names has to be
    // changed on both sides.
    FillTargetCriterion(
        report, {u"$$dQC1Target$$", u"$$dQC1Threshold$$", u"$$cfQC11stFailure$$", u"$$cfQC12ndFailure$$"},
        c.dQC1Target, c.dQC1Threshold, c.cfQC11stFailure, c.cfQC12ndFailure, solids, units);
    FillTargetCriterion(
        report, {u"$$dQC2Target$$", u"$$dQC2Threshold$$", u"$$cfQC21stFailure$$", u"$$cfQC22ndFailure$$"},
        c.dQC2Target, c.dQC2Threshold, c.cfQC21stFailure, c.cfQC22ndFailure, solids, units);
    FillTargetCriterion(
        report, {u"$$dQC3Target$$", u"$$dQC3Threshold$$", u"$$cfQC31stFailure$$", u"$$cfQC32ndFailure$$"},
        c.dQC3Target, c.dQC3Threshold, c.cfQC31stFailure, c.cfQC32ndFailure, solids, units);
    FillTargetCriterion(
        report, {u"$$dQC4Target$$", u"$$dQC4Threshold$$", u"$$cfQC41stFailure$$", u"$$cfQC42ndFailure$$"},
        c.dQC4Target, c.dQC4Threshold, c.cfQC41stFailure, c.cfQC42ndFailure, solids, units);
    if (!solids) {
        // The solids argument is a plain false, because this branch is reached for non-solids
        // methods alone.
        FillTargetCriterion(
            report, {u"$$dSSTTarget$$", u"$$dSSTThreshold$$", u"$$cfSST1stFailure$$", u"$$cfSST2ndFailure$$"},
            c.dSSTTarget, c.dSSTThreshold, c.cfSST1stFailure, c.cfSST2ndFailure, false, units);
        // The same choice of unit texts is made in FillUnits of the calibration reports. A further
        // primary mode with its own units has to be added in both places, or the two reports of
        // one method would disagree.
        const bool nitrogen = method.pamAnaMode == PRIMARY_TNB;
        report.ReplaceToken(u"#unitRF#",
                            ReportText(nitrogen ? report_text::kRFNitrogen : report_text::kRFCarbon), -1);
        report.ReplaceToken(u"#uMass#",
                            ReportText(nitrogen ? report_text::kMassNitrogen : report_text::kMassCarbon), -1);
        report.ReplaceConcUnitToken(u"#$#", units);
    }
}

// Common body of both criteria reports. It opens the template with the header skipped, as the
// method calibration report does, and passes on the result of opening or printing.
int PrintCriteria(TOCOxidationMode mode, const TOCMethodStruct& data, const CString& templateName,
                  bool solids, ConcUnits units, const CString& userId, const CString& instrumentId,
                  CString& error) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    if (const int opened = printout.Open(templateName, kReportMarkers, ReportPrintout::Header::Skip);
        opened != 0) {
        return opened;
    }
    FillCriteria(printout.Report(), data, solids, units);
    return printout.Print();
}

} // namespace

// A range test on the enumeration: it holds as long as the solids modes stand together between
// these two enumerators. A solids mode added outside the range would be printed with the
// non-solids reports.
bool IsSolidsAnalysisMode(AnalysisMode mode) {
    return mode >= AM_SOLIDS_TC && mode <= AM_SOLIDS_NPOC_CRDS;
}

// The concentration unit is unnamed because no concentration is shown; the parameter stays so that
// the function fits the printer table in PrintMethodPrintout. The same holds for the solids form.
int PrintMethodReport(TOCOxidationMode mode, const TOCMethodStruct& data, VolUnits volUnits, ConcUnits,
                      const CString& userId, const CString& instrumentId, CString& error) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    // Every oxidation mode other than combustion uses the second template.
    const CString name =
        mode == OXIDATION_MODE_COMBUSTION ? u"EditorMethodFormatC.srt" : u"EditorMethodFormatW.srt";
    if (const int opened = printout.Open(name, kReportMarkers); opened != 0) {
        return opened;
    }
    CReportSection& report = printout.Report();
    const CString na = ReportText(report_text::kNotApplicable);
    // One answer governs the sparging type, the acid volume before sparging and the sparging time,
    // so the three are shown or marked not applicable together.
    const bool sparging = IsSpargingMode(data.amActive);
    FillCommonSettings(report, data, volUnits);
    report.ReplaceToken(
        u"$$spgType$$",
        sparging ? ReportText(data.spgType == 0 ? report_text::kInternal : report_text::kExternal) : na, -1);
    report.ReplaceVolumeUnitToken(u"$#$", volUnits);
    if (sparging) {
        report.ReplaceTokenWithVolume(u"$$dSmplPreAcidVolume$$", data.dSmplPreAcidVolume, volUnits, -1);
        report.ReplaceToken(u"$$ctspSmplSpgTm$$", data.ctspSmplSpgTm.FormatMS(), -1);
    } else {
        report.ReplaceToken(u"$$dSmplPreAcidVolume$$", na, -1);
        report.ReplaceToken(u"$$ctspSmplSpgTm$$", na, -1);
    }
    FillDetectionTail(report, data);
    report.ReplaceTokenWithVolume(u"$$dRgntAcidVolume$$", data.dRgntAcidVolume, volUnits, -1);
    report.ReplaceTokenWithVolume(u"$$dRgntPersulphateVolume$$", data.dRgntPersulphateVolume, volUnits, -1);
    report.ReplaceTokenByFlag(u"$$bPreProcSmplDilution$$", data.bPreProcSmplDilution, kEnabled, kDisabled);
    // The not-applicable text stands unless dilution is enabled. Then type 0 reads as automatic
    // and any other value as manual.
    CString dilution = na;
    if (data.bPreProcSmplDilution) {
        dilution = ReportText(data.preProcDilutionType == 0 ? report_text::kAutomatic : report_text::kManual);
    }
    report.ReplaceToken(u"$$sampleDilutionPreProc$$", dilution, -1);
    // The ratio is printed whether or not dilution is enabled: a factor of 10 reads 10:1.
    report.ReplaceToken(u"$$usPreProcDF$$", Number(u"%d:1", static_cast<short>(data.usPreProcDF)), -1);
    report.ReplaceTokenWithVolume(u"$$dRinseVolume$$", data.dRinseVolume, volUnits, -1);
    report.ReplaceTokenWithNumber(u"$$usRinsesPerSmpl$$", static_cast<short>(data.usRinsesPerSmpl));
    report.ReplaceTokenWithNumber(u"$$usRinsesPerRepl$$", static_cast<short>(data.usRinsesPerRepl));
    report.ReplaceTokenWithVolume(u"$$m_dChaseVolume$$", data.m_dChaseVolume, volUnits, -1);
    // The temperatures and times from here on are written for every analysis mode. They do not
    // fall back to the not-applicable text as the sparging values do.
    report.ReplaceTokenWithNumber(u"$$wTICReactTemp$$", data.wTICReactTemp);
    report.ReplaceTokenWithNumber(u"$$wTICDetectTemp$$", data.wTICDetectTemp);
    report.ReplaceTokenWithNumber(u"$$wTOCTCReactTemp$$", data.wTOCTCReactTemp);
    report.ReplaceTokenWithNumber(u"$$wTOCTCDetectTemp$$", data.wTOCTCDetectTemp);
    report.ReplaceTokenWithNumber(u"$$wPOCReactTemp$$", data.wPOCReactTemp);
    report.ReplaceTokenWithNumber(u"$$wPOCDetectTemp$$", data.wPOCDetectTemp);
    report.ReplaceToken(u"$$ctspTICReactTm$$", data.ctspTICReactTm.FormatMS(), -1);
    report.ReplaceToken(u"$$ctspMaxTICDetectTm$$", data.ctspMaxTICDetectTm.FormatMS(), -1);
    report.ReplaceToken(u"$$ctspTOCTCReactTm$$", data.ctspTOCTCReactTm.FormatMS(), -1);
    report.ReplaceToken(u"$$ctspMaxTOCTCDetectTm$$", data.ctspMaxTOCTCDetectTm.FormatMS(), -1);
    report.ReplaceToken(u"$$ctspMaxTCDetectTm$$", data.ctspMaxTCDetectTm.FormatMS(), -1);
    report.ReplaceToken(u"$$ctspMaxTNbDetectTm$$", data.ctspMaxTNbDetectTm.FormatMS(), -1);
    report.ReplaceToken(u"$$ctspMaxPOCDetectTm$$", data.ctspMaxPOCDetectTm.FormatMS(), -1);
    return printout.Print();
}

int PrintSolidsMethodReport(TOCOxidationMode mode, const TOCMethodStruct& data, VolUnits volUnits, ConcUnits,
                            const CString& userId, const CString& instrumentId, CString& error) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    // The CRDS forms of the solids modes have no report of their own.
    if (data.amActive == AM_SOLIDS_TC_CRDS || data.amActive == AM_SOLIDS_NPOC_CRDS) {
        const int header = PrintReportHeader(mode, userId, instrumentId, error);
        if (header != 0) {
            return header;
        }
        error = ReportText(report_text::kUnsupported);
        return -1;
    }
    const CString name =
        mode == OXIDATION_MODE_COMBUSTION ? u"EditorMethodFormatSC.srt" : u"EditorMethodFormatSW.srt";
    if (const int opened = printout.Open(name, kReportMarkers); opened != 0) {
        return opened;
    }
    CReportSection& report = printout.Report();
    FillCommonSettings(report, data, volUnits);
    // This limit is filled for solids alone; the relative limit in the shared tail is filled for
    // both forms.
    report.ReplaceTokenWithFloat(u"$$fORCMaxStdDevVal$$", data.fORCMaxStdDevVal, u"%0.3f");
    FillDetectionTail(report, data);
    report.ReplaceTokenWithNumber(u"$$wSolidsReactTemp$$", data.wSolidsReactTemp);
    report.ReplaceToken(u"$$ctspSolidsReactTm$$", data.ctspSolidsReactTm.FormatMS(), -1);
    report.ReplaceToken(u"$$ctspMaxSolidsDetectTm$$", data.ctspMaxSolidsDetectTm.FormatMS(), -1);
    return printout.Print();
}

// The volume unit goes unused in both criteria reports, whose targets are concentrations or stored
// values; it is accepted for the sake of the common printer signature.
int PrintMethodPassFailCriteriaReport(TOCOxidationMode mode, const TOCMethodStruct& data, VolUnits,
                                      ConcUnits concUnits, const CString& userId, const CString& instrumentId,
                                      CString& error) {
    return PrintCriteria(mode, data, u"EdMthPassFailCriteriaFormatWC.srt", false, concUnits, userId,
                         instrumentId, error);
}

int PrintSolidsMethodPassFailCriteriaReport(TOCOxidationMode mode, const TOCMethodStruct& data, VolUnits,
                                            ConcUnits concUnits, const CString& userId,
                                            const CString& instrumentId, CString& error) {
    return PrintCriteria(mode, data, u"EdMthPassFailCriteriaFormatSWC.srt", true, concUnits, userId,
                         instrumentId, error);
}

// Prints settings, calibration and criteria of one method, in that order. The analysis mode
// chooses between the solids and the non-solids set, so callers need not tell them apart.
int PrintMethodPrintout(TOCOxidationMode mode, const TOCMethodStruct& data, VolUnits volUnits,
                        ConcUnits concUnits, const CString& userId, const CString& instrumentId,
                        CString& error) {
    using Printer = int (*)(TOCOxidationMode, const TOCMethodStruct&, VolUnits, ConcUnits, const CString&,
                            const CString&, CString&);
    // All entries need exactly the signature of Printer, which is why some of the printers take
    // units they do not use. The position in the table is the order of printing.
    static constexpr Printer kWater[] = {PrintMethodReport, PrintMethodCalibrationReport,
                                         PrintMethodPassFailCriteriaReport};
    static constexpr Printer kSolids[] = {PrintSolidsMethodReport, PrintSolidsMethodCalibrationReport,
                                          PrintSolidsMethodPassFailCriteriaReport};
    // The lock is taken here and held until the function returns, early returns included, so
    // another thread that takes the same lock cannot place its report between these three.
    CSingleLock printout(&CPrinterService::ReportLock(), TRUE);
    // Both tables must have the same length. With different lengths the conditional would yield a
    // pointer and not an array, and the loop would no longer compile.
    for (const Printer printer : IsSolidsAnalysisMode(data.amActive) ? kSolids : kWater) {
        const int result = printer(mode, data, volUnits, concUnits, userId, instrumentId, error);
        // The first failure ends the printout. Reports already printed stay printed, and the
        // remaining ones are not attempted.
        if (result != 0) {
            return result;
        }
    }
    return 0;
}
