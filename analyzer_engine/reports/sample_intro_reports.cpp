/*
 * Prints the configuration page of each way of introducing a sample: at-line, XYZ and rotary
 * samplers, sipper, solids and manual syringe. The printers share one course: open the template,
 * return at once if that fails, replace the tokens from the read-only record, print. Small helpers
 * fill the groups of tokens that several templates have in common, so these look the same on the
 * pages that use them. A setting that depends on a switched-off option still has its token
 * replaced, by a dash, a blank or the not-applicable text.
 */
#include "analyzer_engine/reports/report_frame.h"
#include "analyzer_engine/reports/report_printers.h"
#include "report_printer/printer_service.h"

namespace {

using report_text::kNo;
using report_text::kYes;

// The minutes within the hour and the seconds within the minute of a span.
int MinutesPart(const CTimeSpanExt& span) {
    // Integer division does the cutting: 3725 seconds are 62 whole minutes and 1 whole hour, so 62
    // - 60 = 2 is returned. The hours themselves are not part of the result.
    const LONGLONG total = span.GetTotalSeconds();
    return static_cast<int>(total / 60 - (total / 3600) * 60);
}

int SecondsPart(const CTimeSpanExt& span) {
    // For 3725 seconds this gives 3725 - 62 * 60 = 5, the partner of the 2 from MinutesPart.
    const LONGLONG total = span.GetTotalSeconds();
    return static_cast<int>(total - (total / 60) * 60);
}

void FillVialType(CReportSection& report, VialType type) {
    // Every type other than VIAL_OPEN prints the same text, so a vial type added later would fall
    // under it too.
    report.ReplaceToken(u"$$vtVialType$$", ReportText(type != VIAL_OPEN ? 506 : 505), -1);
}

void FillInletVolume(CReportSection& report, double volume, VolUnits units) {
    // Unit and number must come from the same units value, because the record's volume is
    // converted only while it is being printed.
    report.ReplaceVolumeUnitToken(u"$#$", units);
    report.ReplaceTokenWithVolume(u"$$dSmplInletVol$$", volume, units, -1);
}

void FillNeedleDepths(CReportSection& report, short sample, short wash, short waste) {
    // The depths are whole numbers and print without a sign or unit of their own; anything of that
    // sort has to stand in the template.
    report.ReplaceTokenWithNumber(u"$$sSmplNeedleDpthpct$$", sample);
    report.ReplaceTokenWithNumber(u"$$sWshNeedleDpthpct$$", wash);
    report.ReplaceTokenWithNumber(u"$$sWasteNeedleDpthpct$$", waste);
}

} // namespace

// Of the print request's units only the volume units matter on this page, so the concentration
// units stay unnamed, as in the other printers here.
int PrintAtLineSamplerReport(TOCOxidationMode mode, const CTOCCnfgAtLineAS& data, VolUnits volUnits,
                             ConcUnits, const CString& userId, const CString& instrumentId, CString& error) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    // Open can fail, and its result is then returned as it is. Nothing may be filled before it has
    // succeeded.
    if (const int opened = printout.Open(u"CnfgSIAtlineFormatWC.srt", kReportMarkers); opened != 0) {
        return opened;
    }
    CReportSection& report = printout.Report();
    report.ReplaceToken(u"$$ctspDelayPriorSampling$$", data.ctspDelayPriorSampling.FormatMS(), -1);
    FillInletVolume(report, data.dSmplInletVol, volUnits);
    return printout.Print();
}

int PrintXYZSamplerReport(TOCOxidationMode mode, const CTOCCnfgXyzAS& data, VolUnits volUnits, ConcUnits,
                          const CString& userId, const CString& instrumentId, CString& error) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    if (const int opened = printout.Open(u"CnfgSIXYZFormatWC.srt", kReportMarkers); opened != 0) {
        return opened;
    }
    CReportSection& report = printout.Report();
    // Loaded once, because both wash times below fall back to it.
    const CString na = ReportText(report_text::kNotApplicable);
    report.ReplaceToken(u"$$sttxTrayType$$",
                        CPrinterService::GetStringFromSmplTrayTypeXYZAS(data.sttxTrayType), -1);
    report.ReplaceToken(u"$$stdxTrayType$$",
                        CPrinterService::GetStringFromStdTrayTypeXYZAS(data.stdxTrayType), -1);
    FillInletVolume(report, data.dSmplInletVol, volUnits);
    report.ReplaceToken(u"$$ctspNeedleWashTm$$", data.ctspTimeOfNeedleWashStartSample.FormatMS(), -1);
    FillNeedleDepths(report, data.sSmplNeedleDpthpct, data.sWshNeedleDpthpct, data.sWasteNeedleDpthpct);
    FillVialType(report, data.vtVialType);
    report.ReplaceTokenByFlag(u"$$bWashNeedleAtStartSample$$", data.bWashNeedleAtStartSample, kYes, kNo);
    // The time counts only while its flag is set. With the flag clear the record may still hold a
    // time, but the page shows the not-applicable text instead.
    report.ReplaceToken(u"$$ctspTimeOfNeedleWashStartSample$$",
                        data.bWashNeedleAtStartSample ? data.ctspTimeOfNeedleWashStartSample.FormatMS() : na,
                        -1);
    report.ReplaceTokenByFlag(u"$$bWashNeedleAtEndSequence$$", data.bWashNeedleAtEndSequence, kYes, kNo);
    // The wash at the end of the sequence has its own flag and time, so either wash can be shown
    // while the other is not applicable.
    report.ReplaceToken(u"$$ctspTimeOfNeedleWashEndSequence$$",
                        data.bWashNeedleAtEndSequence ? data.ctspTimeOfNeedleWashEndSequence.FormatMS() : na,
                        -1);
    return printout.Print();
}

// This sampler describes its needle washes by a number of washes, where the XYZ sampler gives a
// duration. The stirring speed and stirring flag are also printed here.
int PrintRotarySamplerReport(TOCOxidationMode mode, const CTOCCnfgRotaryAS& data, VolUnits volUnits,
                             ConcUnits, const CString& userId, const CString& instrumentId, CString& error) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    if (const int opened = printout.Open(u"CnfgSIRotaryFormatWC.srt", kReportMarkers); opened != 0) {
        return opened;
    }
    CReportSection& report = printout.Report();
    report.ReplaceToken(u"$$sttrTrayType$$",
                        CPrinterService::GetStringFromSmplTrayTypeRotaryAS(data.sttrTrayType), -1);
    FillInletVolume(report, data.dSmplInletVol, volUnits);
    FillNeedleDepths(report, data.sSmplNeedleDpthpct, data.sWshNeedleDpthpct, data.sWasteNeedleDpthpct);
    report.ReplaceTokenWithNumber(u"$$wSmplStirringSpeed$$", data.wSmplStirringSpeed);
    FillVialType(report, data.vtVialType);
    report.ReplaceTokenByFlag(u"$$bWashNeedleAtStartSample$$", data.bWashNeedleAtStartSample, kYes, kNo);
    if (data.bWashNeedleAtStartSample) {
        report.ReplaceTokenWithNumber(u"$$sNumberOfNeedleWashStartSample$$",
                                      data.sNumberOfNeedleWashStartSample);
    } else {
        // With the wash switched off a single blank takes the token's place. Leaving the token
        // alone would print its name, as unreplaced tokens go to the printer like any other text.
        report.ReplaceToken(u"$$sNumberOfNeedleWashStartSample$$", u" ", -1);
    }
    report.ReplaceTokenByFlag(u"$$bWashNeedleAtEndSequence$$", data.bWashNeedleAtEndSequence, kYes, kNo);
    // Handled like the wash at the start of a sample, but under its own flag, so one count can be
    // blank while the other is printed.
    if (data.bWashNeedleAtEndSequence) {
        report.ReplaceTokenWithNumber(u"$$sNumberOfNeedleWashEndSequence$$",
                                      data.sNumberOfNeedleWashEndSequence);
    } else {
        report.ReplaceToken(u"$$sNumberOfNeedleWashEndSequence$$", u" ", -1);
    }
    report.ReplaceTokenByFlag(u"$$SampleStirringInAS$$", data.SampleStirringInAS, kYes, kNo);
    return printout.Print();
}

int PrintSipperReport(TOCOxidationMode mode, const CTOCCnfgSipper& data, VolUnits volUnits, ConcUnits,
                      const CString& userId, const CString& instrumentId, CString& error) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    if (const int opened = printout.Open(u"CnfgSISipperFormatWC.srt", kReportMarkers); opened != 0) {
        return opened;
    }
    CReportSection& report = printout.Report();
    FillInletVolume(report, data.dSmplInletVol, volUnits);
    // The prompt and the two flushes are independent flags; each one prints its own yes or no, and
    // any combination can occur.
    report.ReplaceTokenByFlag(u"$$bPromptStartOfSmpl$$", data.bPromptStartOfSmpl, kYes, kNo);
    report.ReplaceTokenByFlag(u"$$bFlushWithAcid$$", data.bFlushWithAcid, kYes, kNo);
    report.ReplaceTokenByFlag(u"$$bFlushWithWtr$$", data.bFlushWithWtr, kYes, kNo);
    return printout.Print();
}

int PrintSolidsSampleIntroReport(TOCOxidationMode mode, const CTOCCnfgSolids& data, VolUnits volUnits,
                                 ConcUnits, const CString& userId, const CString& instrumentId,
                                 CString& error) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    if (const int opened = printout.Open(u"CnfgSISolidsFormatWC.srt", kReportMarkers); opened != 0) {
        return opened;
    }
    CReportSection& report = printout.Report();
    report.ReplaceTokenByFlag(u"$$bShowSOMEverywhere$$", data.bShowSOMEverywhere, kYes, kNo);
    // The carbon content means something only when SOM is shown. It is then printed as a whole
    // number, without decimals; otherwise a dash fills the token.
    if (data.bShowSOMEverywhere) {
        report.ReplaceTokenWithNumber(u"$$dSOMCarbonContent$$",
                                      static_cast<int>(Truncated(data.dSOMCarbonContent)));
    } else {
        report.ReplaceToken(u"$$dSOMCarbonContent$$", u"-", -1);
    }
    report.ReplaceTokenWithNumber(u"$$nStandbyTemp$$", data.nStandbyTemp);
    report.ReplaceTokenWithNumber(u"$$nThermoCoupleOffset$$", data.nThermoCoupleOffset);
    // The template has separate tokens for minutes and seconds, so each span is split in two: 90
    // seconds fill them with 1 and 30. A span of an hour or more shows only what is left after its
    // whole hours.
    report.ReplaceTokenWithNumber(u"$$ctsCupConditioningTimeMinute$$",
                                  MinutesPart(data.ctsCupConditioningTime));
    report.ReplaceTokenWithNumber(u"$$ctsCupConditioningTimeSecond$$",
                                  SecondsPart(data.ctsCupConditioningTime));
    FillInletVolume(report, data.dSmplInletVol, volUnits);
    // This uses the same volume units as the inlet volume above, so the two volumes on the page
    // can be compared directly.
    report.ReplaceTokenWithVolume(u"$$dSmplChaseVol$$", data.dSmplChaseVol, volUnits, -1);
    report.ReplaceTokenWithNumber(u"$$ctsFlushFillTimeMinute$$", MinutesPart(data.ctsFlushFillTime));
    report.ReplaceTokenWithNumber(u"$$ctsFlushFillTimeSecond$$", SecondsPart(data.ctsFlushFillTime));
    report.ReplaceTokenWithNumber(u"$$ctsFlushSqueezeTimeMinute$$", MinutesPart(data.ctsFlushSqueezeTime));
    report.ReplaceTokenWithNumber(u"$$ctsFlushSqueezeTimeSecond$$", SecondsPart(data.ctsFlushSqueezeTime));
    report.ReplaceTokenWithNumber(u"$$nFlushCycles$$", data.nFlushCycles);
    return printout.Print();
}

// The page has a single setting and no volumes, so neither kind of units is used.
int PrintManualSyringeReport(TOCOxidationMode mode, const CTOCCnfgMnlSyringe& data, VolUnits, ConcUnits,
                             const CString& userId, const CString& instrumentId, CString& error) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    // This template is opened with the short set of markers, unlike the other pages here, so the
    // markers passed must fit the template file.
    if (const int opened = printout.Open(u"CnfgSIManualSyringeFormatWC.srt", kShortReportMarkers);
        opened != 0) {
        return opened;
    }
    printout.Report().ReplaceTokenByFlag(u"$$bPromptStartSmpl$$", data.bPromptStartSmpl, kYes, kNo);
    return printout.Print();
}
