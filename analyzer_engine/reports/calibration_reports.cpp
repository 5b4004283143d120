/*
 * Fills and prints four reports on the calibration of a TOC method: the method calibration report
 * and the calibration results, each in a solids and a non-solids form. The public functions at the
 * end choose a template and hand over to one of two shared printers, which open it, write one
 * block per calibration analysis and print. Inside a block the standards become lines, and the
 * method calibration report adds a calibrated part with details of standards and replicates.
 * Tokens are replaced by name, so the order of filling matters wherever one section is put into
 * another. A nonzero result from opening the template ends the report early.
 */
#include "analyzer_engine/reports/report_frame.h"
#include "analyzer_engine/reports/report_printers.h"
#include "report_printer/printer_service.h"

namespace {

using report_text::kDisabled;
using report_text::kEnabled;
using report_text::kNo;
using report_text::kYes;

// These pairs mark the repeating and optional parts of the templates, and must match the template
// text exactly. In the method calibration report they nest: a block holds the summary lines and
// the calibrated part, the calibrated part holds the details of each standard, and those hold the
// replicate lines. The calibration results use just the block and summary line pairs.
constexpr const char16_t* kBlockStart = u"#START-CALIB-MODE-LOOP#";
constexpr const char16_t* kBlockEnd = u"#END-CALIB-MODE-LOOP#";
constexpr const char16_t* kLineStart = u"#START-CALIB-SUMMARY-LOOP#";
constexpr const char16_t* kLineEnd = u"#END-CALIB-SUMMARY-LOOP#";
constexpr const char16_t* kCalibratedStart = u"#IF_CALIBRATED#";
constexpr const char16_t* kCalibratedEnd = u"#ENDIF_CALIBRATED#";
constexpr const char16_t* kDetailsStart = u"#START-CALIB-EXPANDED-LOOP#";
constexpr const char16_t* kDetailsEnd = u"#END-CALIB-EXPANDED-LOOP#";
constexpr const char16_t* kReplicateStart = u"#START-CALIB-EXPANDED-REPS-LOOP#";
constexpr const char16_t* kReplicateEnd = u"#END-CALIB-EXPANDED-REPS-LOOP#";

// Which of the four reports is being filled.
struct Form {
    // Solids standards are shown by mass, the others by concentration with its unit.
    bool solids;
    // Besides the layout, this decides the placeholder for missing values, the precision of the
    // deviation and the name of the solids mass token.
    bool methodReport; // the method calibration report, else the calibration results
};

// The format %ld has to agree with the integer type that Truncated returns; change the two
// together.
CString Area(double area) {
    return Number(u"%ld", Truncated(area));
}

// One entry in the summary list is enough. The answer belongs to the whole method and not to a
// single analysis, so all blocks of a report are treated alike.
bool IsCalibrated(const TOCMethodStruct& method) {
    return !method.lstCalibSummary.IsEmpty();
}

// The unit texts follow the method's own primary mode, not the mode of the analysis whose block is
// being filled. PRIMARY_TNB gives the nitrogen texts and any other mode the carbon ones.
void FillUnits(CReportSection& section, const TOCMethodStruct& method) {
    const bool nitrogen = method.pamAnaMode == PRIMARY_TNB;
    section.ReplaceToken(u"#unitRF#",
                         ReportText(nitrogen ? report_text::kRFNitrogen : report_text::kRFCarbon), -1);
    section.ReplaceToken(u"#uMass#",
                         ReportText(nitrogen ? report_text::kMassNitrogen : report_text::kMassCarbon), -1);
}

// The calibration values of an analysis: the calibrated part of the method
// calibration report, the block of the calibration results.
void FillCalibrationValues(CReportSection& section, const TOCMthCalibAnaStruct& analysis,
                           const TOCMethodStruct& method, bool solids) {
    // Unit and blank tokens are filled for the non-solids forms alone; a solids template that
    // gained them would need this condition changed.
    if (!solids) {
        FillUnits(section, method);
    }
    // The factor is printed a thousand times larger than it is stored: 0.0123 appears as 12.3000.
    // The other values here are printed in their stored scale.
    section.ReplaceTokenWithDouble(u"$$dRF$$", analysis.dRF * 1000, u"%.04lf");
    section.ReplaceTokenWithDouble(u"$$dR2$$", analysis.dR2, u"%.04lf");
    if (!solids) {
        section.ReplaceTokenWithNumber(u"$$nQCBlank$$", analysis.nQCBlank);
        section.ReplaceTokenWithNumber(u"$$nRgntBlank$$", analysis.nRgntBlank);
    }
    section.ReplaceTokenWithNumber(u"$$nOffsetArea$$", analysis.nOffsetArea);
    section.ReplaceTokenWithDouble(u"$$dOffsetMass$$", analysis.dOffsetMass, u"%.04lf");
}

// Serves both reports, so every difference in wording or precision between them hangs on the form.
// It fills one summary line and leaves the details of the standard to FillStandardDetails.
void FillStandardLine(CReportSection& line, const TOCMthCalibAnaStd& standard, const Form& form,
                      bool calibrated, ConcUnits units) {
    // Standard number 0 is shown as RW in the non-solids method calibration report. In the other
    // three reports a 0 is printed as the number 0.
    if (form.methodReport && !form.solids && standard.nStdNo == 0) {
        line.ReplaceToken(u"$$nStdNo$$", u"RW", -1);
    } else {
        line.ReplaceTokenWithNumber(u"$$nStdNo$$", standard.nStdNo);
    }
    line.ReplaceTokenWithNumber(u"$$nNoOfRepls$$", standard.nNoOfRepls);
    // The unit token and the value take the same units argument, so that the label on the line
    // agrees with the converted number.
    if (!form.solids) {
        line.ReplaceConcUnitToken(u"#$#", units);
        line.ReplaceTokenWithConcentration(u"$$dConc$$", standard.dConc, units, -1);
    } else {
        // The two solids templates name this token differently, yet both receive dMass1.
        line.ReplaceTokenWithDouble(form.methodReport ? u"$$dMass1$$" : u"$$m_dSolidsMass$$", standard.dMass1,
                                    u"%.3f");
    }
    // Without a calibration the area and the deviation are replaced by dashes, whatever numbers
    // the standard still holds. The number of dashes depends on the report.
    const CString none = form.methodReport ? u"--" : u"-";
    line.ReplaceToken(u"$$dArea$$", calibrated ? Area(standard.dAvgArea) : none, -1);
    line.ReplaceToken(u"$$RelStdDev$$",
                      calibrated ? Number(form.methodReport ? u"%f" : u"%.02lf", standard.RelStdDev) : none,
                      -1);
}

// Fills the expanded view of one standard: first its replicate lines, then the values of the
// standard itself. It does not test for a calibration; FillMethodBlock drops the whole calibrated
// part when there is none.
void FillStandardDetails(CReportSection& details, const CReportSection& report,
                         const TOCMthCalibAnaStd& standard, bool solids, ConcUnits units) {
    // The replicate line is fetched from the untouched report, so each standard starts from a
    // fresh template line and not from one filled for the standard before it.
    FillSection(details, report.GetSection(kReplicateStart, kReplicateEnd), standard.lstReplicates,
                [](CReportSection& line, const TOCMthCalibAnaStdRepl& replicate) {
                    // In a replicate line this token carries the number of the replicate, whereas
                    // in a summary line the same token carries the count of replicates.
                    line.ReplaceTokenWithNumber(u"$$nNoOfRepls$$", replicate.nReplNo);
                    line.ReplaceToken(u"$$dArea$$", Area(replicate.dArea), -1);
                    // A replicate that does not count is the excluded one.
                    line.ReplaceTokenByFlag(u"$$bExcluded$$", replicate.bExcluded, kYes, kNo);
                    return true;
                });
    details.ReplaceTokenWithNumber(u"$$nStdNo$$", standard.nStdNo);
    if (solids) {
        details.ReplaceTokenWithDouble(u"$$dMass2$$", standard.dMass1, u"%.3f");
        details.ReplaceTokenWithDouble(u"$$dRelStdDev$$", standard.RelStdDev, u"%f");
    } else {
        details.ReplaceConcUnitToken(u"#$#", units);
        details.ReplaceTokenWithConcentration(u"$$dConc$$", standard.dConc, units, -1);
    }
    details.ReplaceToken(u"$$dAvgArea$$", Area(standard.dAvgArea), -1);
    details.ReplaceTokenWithDouble(u"$$dStdDev$$", standard.dStdDev, u"%f");
}

// Builds one analysis block of the method calibration report. The calibrated part is prepared
// separately and put into the block as the last step. The report argument must be the unfilled
// copy, because the nested template sections are read from it again for each analysis.
void FillMethodBlock(CReportSection& block, const CReportSection& report,
                     const TOCMthCalibAnaStruct& analysis, const TOCMethodStruct& method, bool solids,
                     VolUnits volUnits, ConcUnits concUnits) {
    const bool calibrated = IsCalibrated(method);
    const Form form{solids, true};
    CReportSection calibratedPart = report.GetSection(kCalibratedStart, kCalibratedEnd);
    // The details go into the separate calibrated part, so that part has to exist before this loop
    // and must not be placed in the block until its own values are filled too.
    FillSection(calibratedPart, report.GetSection(kDetailsStart, kDetailsEnd), analysis.lstStandards,
                [&](CReportSection& details, const TOCMthCalibAnaStd& standard) {
                    FillStandardDetails(details, report, standard, solids, concUnits);
                    return calibrated;
                });
    // The summary lines are written with or without a calibration; FillStandardLine puts dashes
    // where measured values would stand.
    FillSection(block, kLineStart, kLineEnd, analysis.lstStandards,
                [&](CReportSection& line, const TOCMthCalibAnaStd& standard) {
                    FillStandardLine(line, standard, form, calibrated, concUnits);
                    return true;
                });
    // From here on the tokens of the block itself are replaced. The calibrated part is not yet
    // inserted, so none of these replacements reach it: a token wanted there has to be filled by
    // FillStandardDetails or FillCalibrationValues.
    block.ReplaceToken(u"$$amaMode$$", CPrinterService::GetStringFromPrimaryAnalysisMode(analysis.amaMode),
                       -1);
    block.ReplaceTokenByFlag(u"$$bUseEFC$$", analysis.bUseEFC, kYes, kNo);
    block.ReplaceVolumeUnitToken(u"$#$", volUnits);
    block.ReplaceTokenWithNumber(u"$$dTotalFlowrate$$", static_cast<int>(Truncated(analysis.dTotalFlowrate)));
    // This setting and the next choose between two numbered texts: zero takes the second number
    // given, any other value the first.
    block.ReplaceToken(u"$$strSubtractionOption$$",
                       ReportText(analysis.strSubtractionOption != 0 ? 4026 : 4025), -1);
    block.ReplaceToken(u"$$strRegressionType$$", ReportText(analysis.strRegressionType != 0 ? 4028 : 4027),
                       -1);
    if (solids) {
        // A multiplier of 2 is shown as 2X.
        block.ReplaceToken(u"$$nAddlFlowRateMultiplier$$", Number(u"%dX", analysis.nAddlFlowRateMultiplier),
                           -1);
    } else {
        block.ReplaceToken(u"$$strSampleType$$", ReportText(analysis.strSampleType != 0 ? 4144 : 4145), -1);
        block.ReplaceTokenWithNumber(u"$$sNoOfRgntBlank$$", analysis.sNoOfRgntBlank);
        block.ReplaceConcUnitToken(u"#$#", concUnits);
        block.ReplaceTokenWithConcentration(u"$$dStockConcDilution$$", analysis.dStockConcDilution, concUnits,
                                            -1);
        block.ReplaceTokenByFlag(u"$$bEnableReagentWater$$", analysis.bEnableReagentWater, kYes, kNo);
    }
    if (calibrated) {
        FillCalibrationValues(calibratedPart, analysis, method, solids);
    } else {
        // An empty section with the same markers takes the place of the filled one, so the block
        // shows no calibration values for an uncalibrated method.
        calibratedPart = CReportSection(CString(), kCalibratedStart, kCalibratedEnd);
    }
    block.ReplaceSection(calibratedPart);
}

// Common body of both method calibration reports. Blocks are filled before the method's own
// tokens, and printing comes last. The result is that of opening the template if it is not 0,
// otherwise that of printing.
int PrintMethodCalibration(TOCOxidationMode mode, const TOCMethodStruct& data, const CString& templateName,
                           bool solids, VolUnits volUnits, ConcUnits concUnits, const CString& userId,
                           const CString& instrumentId, CString& error) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    if (const int opened = printout.Open(templateName, kReportMarkers, ReportPrintout::Header::Skip);
        opened != 0) {
        return opened;
    }
    CReportSection& report = printout.Report();
    // The copy has to be made before the loop below. FillSection works on the report itself, while
    // FillMethodBlock still needs the nested sections in their unfilled state for every further
    // analysis.
    const CReportSection unfilled = report;
    FillSection(report, kBlockStart, kBlockEnd, data.lstCalibAna,
                [&](CReportSection& block, const TOCMthCalibAnaStruct& analysis) {
                    FillMethodBlock(block, unfilled, analysis, data, solids, volUnits, concUnits);
                    return true;
                });
    report.ReplaceToken(u"$$pamAnaMode$$", CPrinterService::GetStringFromPrimaryAnalysisMode(data.pamAnaMode),
                        -1);
    report.ReplaceTokenByFlag(u"$$bUseForAllModes$$", data.bUseForAllModes, kYes, kNo);
    // The setting is stored per analysis, so the one that matches the method's primary mode speaks
    // for the whole method. The lookup may give null.
    const TOCMthCalibAnaStruct* calibratedFor = data.GetMthCalibAnaStruct(data.pamAnaMode);
    // Without an analysis of the method's own kind there is no pass/fail setting to show.
    if (calibratedFor != nullptr) {
        report.ReplaceTokenByFlag(u"$$bEnableCalibPassFail$$", calibratedFor->bEnableCalibPassFail, kEnabled,
                                  kDisabled);
    } else {
        report.ReplaceToken(u"$$bEnableCalibPassFail$$", ReportText(report_text::kNotApplicable), -1);
    }
    report.ReplaceTokenWithNumber(u"$$sNumberOfStd$$", data.sNumberOfStd);
    if (!solids) {
        report.ReplaceTokenByFlag(u"$$bIsAutoGenerated$$", data.bIsAutoGenerated, kYes, kNo);
        report.ReplaceTokenWithNumber(u"$$sDilutionFactor$$", data.sDilutionFactor);
        report.ReplaceTokenWithVolume(u"$$dDilutionVol$$", data.dDilutionVol, volUnits, -1);
        report.ReplaceVolumeUnitToken(u"$#$", volUnits);
    }
    return printout.Print();
}

// Common body of both calibration results reports. Each block takes its summary lines from its own
// section by markers, so no unfilled copy of the report is needed here.
int PrintCalibrationResults(TOCOxidationMode mode, const TOCMethodStruct& data, const CString& templateName,
                            bool solids, ConcUnits concUnits, const CString& userId,
                            const CString& instrumentId, CString& error) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    if (const int opened = printout.Open(templateName, kReportMarkers); opened != 0) {
        return opened;
    }
    // Just the area and deviation in the standard lines depend on this. The block values below are
    // taken from the analysis in either case.
    const bool calibrated = IsCalibrated(data);
    const Form form{solids, false};
    FillSection(printout.Report(), kBlockStart, kBlockEnd, data.lstCalibAna,
                [&](CReportSection& block, const TOCMthCalibAnaStruct& analysis) {
                    FillSection(block, kLineStart, kLineEnd, analysis.lstStandards,
                                [&](CReportSection& line, const TOCMthCalibAnaStd& standard) {
                                    FillStandardLine(line, standard, form, calibrated, concUnits);
                                    return true;
                                });
                    block.ReplaceToken(u"$$amaMode$$",
                                       CPrinterService::GetStringFromPrimaryAnalysisMode(analysis.amaMode),
                                       -1);
                    FillCalibrationValues(block, analysis, data, solids);
                    return true;
                });
    return printout.Print();
}

} // namespace

// PrintMethodPrintout calls this through a function pointer table, as it does the solids form
// below, so the parameter list must stay the same as that of the other printers there.
int PrintMethodCalibrationReport(TOCOxidationMode mode, const TOCMethodStruct& data, VolUnits volUnits,
                                 ConcUnits concUnits, const CString& userId, const CString& instrumentId,
                                 CString& error) {
    return PrintMethodCalibration(mode, data, u"EdMthCalbFormatWC.srt", false, volUnits, concUnits, userId,
                                  instrumentId, error);
}

int PrintSolidsMethodCalibrationReport(TOCOxidationMode mode, const TOCMethodStruct& data, VolUnits volUnits,
                                       ConcUnits concUnits, const CString& userId,
                                       const CString& instrumentId, CString& error) {
    return PrintMethodCalibration(mode, data, u"EdMthCalbFormatSWC.srt", true, volUnits, concUnits, userId,
                                  instrumentId, error);
}

// The volume unit is unnamed because no volume appears in the results; the parameter keeps the
// list in line with the method calibration reports.
int PrintCalibrationResultsReport(TOCOxidationMode mode, const TOCMethodStruct& data, VolUnits,
                                  ConcUnits concUnits, const CString& userId, const CString& instrumentId,
                                  CString& error) {
    return PrintCalibrationResults(mode, data, u"MonitorCalbFormatWC.srt", false, concUnits, userId,
                                   instrumentId, error);
}

int PrintSolidsCalibrationResultsReport(TOCOxidationMode mode, const TOCMethodStruct& data, VolUnits,
                                        ConcUnits concUnits, const CString& userId,
                                        const CString& instrumentId, CString& error) {
    return PrintCalibrationResults(mode, data, u"MonitorCalbFormatSWC.srt", true, concUnits, userId,
                                   instrumentId, error);
}
