/*
 * Prints a saved instrument configuration by filling one template from a single TOCConfigStruct.
 * Enumerated values are turned into words by CPrinterService, flags into text pairs from the
 * string table, and limits into figures in the units the caller asks for. The analog output lines
 * and the expansion relays repeat the same group of tokens under different numbers, so small token
 * structs and two helper functions fill them. Filling happens between a successful Open and the
 * final Print, with the report lock held throughout by the printout.
 */
#include "analyzer_engine/reports/report_frame.h"
#include "analyzer_engine/reports/report_printers.h"
#include "report_printer/printer_service.h"

namespace {

using report_text::kDisabled;
using report_text::kEnabled;
using report_text::kNo;
using report_text::kYes;

// Holds the template tokens of one expansion relay, not its values. The five pointers have the
// same type, so the compiler cannot notice two swapped entries in a braced list; the order has to
// be the one declared here.
struct ExpansionRelay {
    const char16_t* used;
    const char16_t* purpose;
    const char16_t* low;
    const char16_t* high;
    const char16_t* action;
};

// Holds the tokens of one analog output line. The pointers refer to string literals, which live as
// long as the program, so nothing needs to be copied or freed.
struct AnalogLine {
    const char16_t* used;
    const char16_t* data;
    const char16_t* minimum;
    const char16_t* maximum;
};

// Replaces the four tokens of one line, with the value parameters in the same order as the members
// of AnalogLine. Minimum and maximum are both plain doubles, so swapping them at a call would
// still compile.
void FillAnalogLine(CReportSection& report, const AnalogLine& tokens, BOOL used, OutputDataFormat data,
                    double minimum, double maximum, VolUnits units) {
    // The flag decides just this Yes or No. The format and the range are written for an unused
    // line as well.
    report.ReplaceTokenByFlag(tokens.used, used, kYes, kNo);
    report.ReplaceToken(tokens.data, CPrinterService::GetStringFromOutputDataFormat(data), -1);
    report.ReplaceTokenWithVolume(tokens.minimum, minimum, units, -1);
    report.ReplaceTokenWithVolume(tokens.maximum, maximum, units, -1);
}

// The limits of an expansion relay are concentrations: they print in the
// request's concentration unit.
void FillExpansionRelay(CReportSection& report, const ExpansionRelay& tokens, BOOL used, RelayPurpose purpose,
                        double low, double high, RelayAction action, ConcUnits units) {
    // As with the analog lines, an unused relay prints No here and still shows its purpose, limits
    // and action.
    report.ReplaceTokenByFlag(tokens.used, used, kYes, kNo);
    report.ReplaceToken(tokens.purpose, CPrinterService::GetStringFromRelayPurpose(purpose), -1);
    // Both limits take the same units value, so the printed low and high can be compared directly.
    report.ReplaceTokenWithConcentration(tokens.low, low, units, -1);
    report.ReplaceTokenWithConcentration(tokens.high, high, units, -1);
    report.ReplaceToken(tokens.action, CPrinterService::GetStringFromRelayAction(action), -1);
}

} // namespace

// Replaces the tokens one after another without conditions, so a setting is written even when the
// flag that governs it is off. A new field needs its token in both the C and the W template if it
// is to appear in both kinds of report.
int PrintNamedConfigReport(TOCOxidationMode mode, const TOCConfigStruct& data, VolUnits volUnits,
                           ConcUnits concUnits, const CString& userId, const CString& instrumentId,
                           CString& error) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    // Any mode other than combustion takes the W template. Unlike the heated zones report, both
    // templates are filled by the same calls.
    const CString name =
        mode == OXIDATION_MODE_COMBUSTION ? u"CnfgNamedConfigFormatC.srt" : u"CnfgNamedConfigFormatW.srt";
    // The header choice is spelled out although it is the default, because the error id after it
    // can be given no other way. With kReadError, an unreadable template gives text 2534 in place
    // of the usual 504; a missing header template still gives 504, since PrintReportHeader sets
    // its own text.
    const int opened =
        printout.Open(name, kShortReportMarkers, ReportPrintout::Header::Print, report_text::kReadError);
    if (opened != 0) {
        return opened;
    }
    CReportSection& report = printout.Report();
    // The name and the two user fields pass through ReportValue, as the instrument and user ids do
    // in the header report. The dates are formatted directly.
    report.ReplaceToken(u"$$strName$$", ReportValue(data.strName), -1);
    report.ReplaceToken(u"$$strCreatedBy$$", ReportValue(data.strCreatedBy), -1);
    report.ReplaceToken(u"$$oleDtsCreatedDts$$", data.oleDtsCreatedDts.Format(), -1);
    report.ReplaceToken(u"$$strLastModifiedBy$$", ReportValue(data.strLastModifiedBy), -1);
    report.ReplaceToken(u"$$oleDtsLastModifiedDts$$", data.oleDtsLastModifiedDts.Format(), -1);
    report.ReplaceToken(u"$$syringeSizeActive$$", CTOCCnfgSyringePump::GetSyringeName(data.syringeSizeActive),
                        -1);
    // Flags use one of two word pairs, Enabled and Disabled or Yes and No. The text for a set flag
    // comes first, so reversing the pair would invert the printed meaning.
    report.ReplaceTokenByFlag(u"$$bEnableRinse$$", data.bEnableRinse, kEnabled, kDisabled);
    // In printf formats %lf means the same as %f, so a value of 0.5 is written as 0.500000.
    report.ReplaceTokenWithDouble(u"$$dRinseVolumeAtStart$$", data.dRinseVolumeAtStart, u"%lf");
    report.ReplaceToken(u"$$siActvIntroDevice$$",
                        CPrinterService::GetStringFromSampleIntro(data.siActvIntroDevice), -1);
    report.ReplaceTokenByFlag(u"$$m_bEnableChamber1$$", data.m_bEnableChamber1, kEnabled, kDisabled);
    report.ReplaceTokenByFlag(u"$$m_bEnableChamber2$$", data.m_bEnableChamber2, kEnabled, kDisabled);
    report.ReplaceTokenByFlag(u"$$bUseTNbModule$$", data.bUseTNbModule, kEnabled, kDisabled);
    report.ReplaceTokenByFlag(u"$$bUsePOCModule$$", data.bUsePOCModule, kEnabled, kDisabled);
    report.ReplaceTokenByFlag(u"$$bUseAttachedPrinter$$", data.bUseAttachedPrinter, kYes, kNo);
    report.ReplaceTokenByFlag(u"$$bUseAttachedKeyboard$$", data.bUseAttachedKeyboard, kYes, kNo);
    report.ReplaceTokenByFlag(u"$$bEnableUserNotice$$", data.bEnableUserNotice, kEnabled, kDisabled);
    report.ReplaceTokenByFlag(u"$$bEnableAutoRepeatOfSeq$$", data.bEnableAutoRepeatOfSeq, kEnabled,
                              kDisabled);
    // The repeat time is written whether or not bEnableAutoRepeatOfSeq is set.
    report.ReplaceToken(u"$$ctspAutoRepeatSeq$$", data.ctspAutoRepeatSeq.FormatHM(), -1);
    report.ReplaceTokenWithNumber(u"$$wTOCTCStandbyTemp$$", data.wTOCTCStandbyTemp);
    report.ReplaceTokenWithNumber(u"$$wTICStandbyTemp$$", data.wTICStandbyTemp);
    report.ReplaceTokenByFlag(u"$$bEnablePriming$$", data.bEnablePriming, kYes, kNo);
    // These two are floats written with six decimals, while the standby temperatures above go
    // through the plain number call.
    report.ReplaceTokenWithFloat(u"$$m_fStandbyFlowrate$$", data.m_fStandbyFlowrate, u"%f");
    report.ReplaceTokenWithFloat(u"$$m_fStandBySystemPressure$$", data.m_fStandBySystemPressure, u"%f");

    // The built-in relays come as two inputs and two outputs, each pair numbered 1 and 2, so the
    // words Input and Output in a token matter as much as the digit. An input has a frequency
    // where an output has an action; both take their purpose text from the same function.
    report.ReplaceTokenByFlag(u"$$bBuiltInInputInternalRelay1$$", data.bBuiltInInputInternalRelay1, kYes,
                              kNo);
    report.ReplaceToken(u"$$BuiltInInputInternalRelay1Purpose$$",
                        CPrinterService::GetStringFromRelayPurpose(data.BuiltInInputInternalRelay1Purpose),
                        -1);
    report.ReplaceToken(
        u"$$BuiltInInputInternalRelay1InputFreq$$",
        CPrinterService::GetStringFromRelayInpurFreq(data.BuiltInInputInternalRelay1InputFreq), -1);
    report.ReplaceTokenByFlag(u"$$bBuiltInInputInternalRelay2$$", data.bBuiltInInputInternalRelay2, kYes,
                              kNo);
    report.ReplaceToken(u"$$BuiltInInputInternalRelay2Purpose$$",
                        CPrinterService::GetStringFromRelayPurpose(data.BuiltInInputInternalRelay2Purpose),
                        -1);
    report.ReplaceToken(
        u"$$BuiltInInputInternalRelay2InputFreq$$",
        CPrinterService::GetStringFromRelayInpurFreq(data.BuiltInInputInternalRelay2InputFreq), -1);
    // The output relays on the built-in side have no low and high limits in this report, which is
    // why they do not go through FillExpansionRelay.
    report.ReplaceTokenByFlag(u"$$bBuiltInOutputInternalRelay1$$", data.bBuiltInOutputInternalRelay1, kYes,
                              kNo);
    report.ReplaceToken(u"$$BuiltInOutputInternalRelay1Purpose$$",
                        CPrinterService::GetStringFromRelayPurpose(data.BuiltInOutputInternalRelay1Purpose),
                        -1);
    report.ReplaceToken(u"$$BuiltInOutputInternalRelay1Action$$",
                        CPrinterService::GetStringFromRelayAction(data.BuiltInOutputInternalRelay1Action),
                        -1);
    report.ReplaceTokenByFlag(u"$$bBuiltInOutputInternalRelay2$$", data.bBuiltInOutputInternalRelay2, kYes,
                              kNo);
    report.ReplaceToken(u"$$BuiltInOutputInternalRelay2Purpose$$",
                        CPrinterService::GetStringFromRelayPurpose(data.BuiltInOutputInternalRelay2Purpose),
                        -1);
    report.ReplaceToken(u"$$BuiltInOutputInternalRelay2Action$$",
                        CPrinterService::GetStringFromRelayAction(data.BuiltInOutputInternalRelay2Action),
                        -1);
    // The built-in alarms and the expansion alarms have separate reset settings. Both are worded
    // by GetStringFromResetAlarmsAfter, but this one must not be mixed up with
    // ResetExpansionAlarmsAfter near the end.
    report.ReplaceToken(u"$$ResetBuiltInAlarmsAfter$$",
                        CPrinterService::GetStringFromResetAlarmsAfter(data.ResetBuiltInAlarmsAfter), -1);

    // The line number occurs in four tokens and four fields of each call. A copied call has to
    // change all eight, because a leftover digit compiles and prints another line's value. The
    // spelling Renge is part of the token text.
    FillAnalogLine(
        report,
        {u"$$bAnalogOutputLine1$$", u"$$outputDataFormatLine1$$", u"$$dMinRenge1$$", u"$$dMaxRenge1$$"},
        data.bAnalogOutputLine1, data.outputDataFormatLine1, data.dMinRenge1, data.dMaxRenge1, volUnits);
    FillAnalogLine(
        report,
        {u"$$bAnalogOutputLine2$$", u"$$outputDataFormatLine2$$", u"$$dMinRenge2$$", u"$$dMaxRenge2$$"},
        data.bAnalogOutputLine2, data.outputDataFormatLine2, data.dMinRenge2, data.dMaxRenge2, volUnits);
    FillAnalogLine(
        report,
        {u"$$bAnalogOutputLine3$$", u"$$outputDataFormatLine3$$", u"$$dMinRenge3$$", u"$$dMaxRenge3$$"},
        data.bAnalogOutputLine3, data.outputDataFormatLine3, data.dMinRenge3, data.dMaxRenge3, volUnits);
    FillAnalogLine(
        report,
        {u"$$bAnalogOutputLine4$$", u"$$outputDataFormatLine4$$", u"$$dMinRenge4$$", u"$$dMaxRenge4$$"},
        data.bAnalogOutputLine4, data.outputDataFormatLine4, data.dMinRenge4, data.dMaxRenge4, volUnits);

    // Expansion relays are numbered 3 to 6, following on from the built-in 1 and 2. Each call
    // names five tokens and five fields with the same digit, and passes the concentration unit
    // where the analog lines pass the volume unit.
    FillExpansionRelay(report,
                       {u"$$bExpansionOutputExternalRelay3$$", u"$$ExpansionOutputExternalRelay3Purpose$$",
                        u"$$dExpansionOutputExternalRelay3Low$$", u"$$dExpansionOutputExternalRelay3High$$",
                        u"$$ExpansionOutputExternalRelay3Action$$"},
                       data.bExpansionOutputExternalRelay3, data.ExpansionOutputExternalRelay3Purpose,
                       data.dExpansionOutputExternalRelay3Low, data.dExpansionOutputExternalRelay3High,
                       data.ExpansionOutputExternalRelay3Action, concUnits);
    FillExpansionRelay(report,
                       {u"$$bExpansionOutputExternalRelay4$$", u"$$ExpansionOutputExternalRelay4Purpose$$",
                        u"$$dExpansionOutputExternalRelay4Low$$", u"$$dExpansionOutputExternalRelay4High$$",
                        u"$$ExpansionOutputExternalRelay4Action$$"},
                       data.bExpansionOutputExternalRelay4, data.ExpansionOutputExternalRelay4Purpose,
                       data.dExpansionOutputExternalRelay4Low, data.dExpansionOutputExternalRelay4High,
                       data.ExpansionOutputExternalRelay4Action, concUnits);
    FillExpansionRelay(report,
                       {u"$$bExpansionOutputExternalRelay5$$", u"$$ExpansionOutputExternalRelay5Purpose$$",
                        u"$$dExpansionOutputExternalRelay5Low$$", u"$$dExpansionOutputExternalRelay5High$$",
                        u"$$ExpansionOutputExternalRelay5Action$$"},
                       data.bExpansionOutputExternalRelay5, data.ExpansionOutputExternalRelay5Purpose,
                       data.dExpansionOutputExternalRelay5Low, data.dExpansionOutputExternalRelay5High,
                       data.ExpansionOutputExternalRelay5Action, concUnits);
    FillExpansionRelay(report,
                       {u"$$bExpansionOutputExternalRelay6$$", u"$$ExpansionOutputExternalRelay6Purpose$$",
                        u"$$dExpansionOutputExternalRelay6Low$$", u"$$dExpansionOutputExternalRelay6High$$",
                        u"$$ExpansionOutputExternalRelay6Action$$"},
                       data.bExpansionOutputExternalRelay6, data.ExpansionOutputExternalRelay6Purpose,
                       data.dExpansionOutputExternalRelay6Low, data.dExpansionOutputExternalRelay6High,
                       data.ExpansionOutputExternalRelay6Action, concUnits);
    // The output frequency is a single setting for the whole report, not one per analog line or
    // relay.
    report.ReplaceToken(u"$$outputFrequencyOutput$$",
                        CPrinterService::GetStringFromOutputFrequency(data.outputFrequencyOutput), -1);
    report.ReplaceToken(u"$$ResetExpansionAlarmsAfter$$",
                        CPrinterService::GetStringFromResetAlarmsAfter(data.ResetExpansionAlarmsAfter), -1);
    // Print returns 0, so a failure result of this function comes from Open.
    return printout.Print();
}
