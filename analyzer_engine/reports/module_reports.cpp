/*
 * Prints five configuration reports by one sequence: build a ReportPrintout, open a template,
 * replace its tokens with values from the record, then print. A non-zero result from Open ends the
 * function at once, with the error text already set in the caller's string. The printout holds the
 * report lock from its construction until the function returns. Tokens are plain text such as
 * $$m_wNOxTempValue$$, so a token written here has to agree letter for letter with the one in the
 * template.
 */
#include "analyzer_engine/reports/report_frame.h"
#include "analyzer_engine/reports/report_printers.h"

#include <initializer_list>

namespace {

// The two parts go to separate tokens and are never combined into one number here.
struct Coefficient {
    double mantissa;
    int exponent;
};

// Writes the pairs into tokens numbered by their place in the list, from 0. The third pair, for
// example, has index 2 and goes to $$m_dMantissaCoeff2$$ and $$m_nExponentCoeff2$$. The caller's
// order therefore decides where a value lands, and a pair left out in the middle would shift the
// later ones down by one.
void FillCoefficients(CReportSection& report, std::initializer_list<Coefficient> coefficients) {
    int index = 0;
    for (const Coefficient& coefficient : coefficients) {
        CString mantissa;
        CString exponent;
        // The closing $$ is part of the token: it keeps number 1 apart from a number such as 10,
        // which begins with the same digit.
        mantissa.Format(u"$$m_dMantissaCoeff%d$$", index);
        exponent.Format(u"$$m_nExponentCoeff%d$$", index);
        // The format gives six decimals, so a mantissa of 1.25 is written as 1.250000.
        report.ReplaceTokenWithDouble(mantissa, coefficient.mantissa, u"%f");
        report.ReplaceTokenWithNumber(exponent, coefficient.exponent);
        ++index;
    }
}

// Fills what both CO2 detector reports share, the type text and six coefficient pairs with indexes
// 0 to 5. The breakpoint is left to the callers.
void FillDetectorCoefficients(CReportSection& report, const CTOCCnfgCO2Detector& data, const char16_t* type) {
    report.ReplaceToken(u"$$m_strDetectorType$$", type, -1);
    FillCoefficients(report, {{data.m_dMantissaCoeff0, data.m_nExponentCoeff0},
                              {data.m_dMantissaCoeff1, data.m_nExponentCoeff1},
                              {data.m_dMantissaCoeff2, data.m_nExponentCoeff2},
                              {data.m_dMantissaCoeff3, data.m_nExponentCoeff3},
                              {data.m_dMantissaCoeff4, data.m_nExponentCoeff4},
                              {data.m_dMantissaCoeff5, data.m_nExponentCoeff5}});
}

// Sizes a combustion instrument takes; a wet instrument takes all but 0.5 mL.
bool PumpFitsMode(SyringeSize size, TOCOxidationMode mode) {
    // The sizes are listed by name, so a size added to SyringeSize later stays out of combustion
    // reports until it is added here, while the test for the other modes lets it in.
    if (mode == OXIDATION_MODE_COMBUSTION) {
        return size == SYRINGE_1ML || size == SYRINGE_2_5ML || size == SYRINGE_5ML || size == SYRINGE_10ML;
    }
    // False just for SYRINGE_500UL on a wet instrument. A mode that is neither wet nor combustion
    // accepts every size, SYRINGE_500UL included.
    return mode != OXIDATION_MODE_WET_CHEMISTRY || size != SYRINGE_500UL;
}

// Fills one copy of the loop section for one pump. The percentages come in four groups of three
// (overfill, aspirate speed, dispense speed) and are written as plain numbers; the four volumes at
// the end depend on the unit.
void FillPumpRow(CReportSection& row, const CTOCCnfgSyringePump& pump, VolUnits units) {
    // The unit label takes the same units value as the volumes below, so label and figures agree
    // within the row.
    row.ReplaceVolumeUnitToken(u"$#$", units);
    row.ReplaceToken(u"$$syringesizePump$$", CTOCCnfgSyringePump::GetSyringeName(pump.syringesizePump), -1);
    row.ReplaceTokenWithNumber(u"$$sSmplOverfillVolpct$$", pump.sSmplOverfillVolpct);
    row.ReplaceTokenWithNumber(u"$$sSmplAspirateSpeedpct$$", pump.sSmplAspirateSpeedpct);
    row.ReplaceTokenWithNumber(u"$$sSmplDispenseSpeedpct$$", pump.sSmplDispenseSpeedpct);
    row.ReplaceTokenWithNumber(u"$$sAcidOverfillVolpct$$", pump.sAcidOverfillVolpct);
    row.ReplaceTokenWithNumber(u"$$sAcidAspirateSpeedpct$$", pump.sAcidAspirateSpeedpct);
    row.ReplaceTokenWithNumber(u"$$sAcidDispenseSpeedpct$$", pump.sAcidDispenseSpeedpct);
    row.ReplaceTokenWithNumber(u"$$sPsulfOverfillVolpct$$", pump.sPsulfOverfillVolpct);
    row.ReplaceTokenWithNumber(u"$$sPsulfAspirateSpeedpct$$", pump.sPsulfAspirateSpeedpct);
    row.ReplaceTokenWithNumber(u"$$sPsulfDispenseSpeedpct$$", pump.sPsulfDispenseSpeedpct);
    row.ReplaceTokenWithNumber(u"$$sRinseOverfillVolpct$$", pump.sRinseOverfillVolpct);
    row.ReplaceTokenWithNumber(u"$$sRinseAspirateSpeedpct$$", pump.sRinseAspirateSpeedpct);
    row.ReplaceTokenWithNumber(u"$$sRinseDispenseSpeedpct$$", pump.sRinseDispenseSpeedpct);
    // The token says Flash where the field says Flush. Renaming the token here alone would leave
    // the template's token unreplaced.
    row.ReplaceTokenWithVolume(u"$$dSyringeFlashVolume$$", pump.dSyringeFlushVol, units, -1);
    row.ReplaceTokenWithVolume(u"$$dVolToAcidBottle$$", pump.dVolToAcidBottle, units, -1);
    row.ReplaceTokenWithVolume(u"$$dVolToPsulfBottle$$", pump.dVolToPsulfBottle, units, -1);
    row.ReplaceTokenWithVolume(u"$$dVolToRinseBottle$$", pump.dVolToRinseBottle, units, -1);
}

} // namespace

// The unit parameters are unnamed because nothing printed here depends on them. They keep the
// parameter order the same as in PrintSyringePumpReport, which does use the volume unit.
int PrintCO2DetectorReport(TOCOxidationMode mode, const CTOCCnfgCO2Detector& data, VolUnits, ConcUnits,
                           const CString& userId, const CString& instrumentId, CString& error) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    // Open prints the header report before it reads this template, so on a template error the
    // header has already gone to the printer.
    if (const int opened = printout.Open(u"CnfgAdvCO2DetectorFormatWC.srt", kShortReportMarkers);
        opened != 0) {
        return opened;
    }
    // This has to be a reference: with a copy, the tokens would be replaced in the copy and Print
    // would still send the unfilled text.
    CReportSection& report = printout.Report();
    FillDetectorCoefficients(report, data, u"Golay Cell NDIR");
    report.ReplaceTokenWithDouble(u"$$m_dLinearBreakpoint$$", data.m_dLinearBreakpoint, u"%f");
    return printout.Print();
}

// Takes the same record type as PrintCO2DetectorReport, but also prints the humidity, pressure and
// temperature limits, which that report leaves out.
int PrintSolidStateCO2DetectorReport(TOCOxidationMode mode, const CTOCCnfgCO2Detector& data, VolUnits,
                                     ConcUnits, const CString& userId, const CString& instrumentId,
                                     CString& error) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    if (const int opened = printout.Open(u"CnfgAdvCO2DetectorFormatQZWC.srt", kShortReportMarkers);
        opened != 0) {
        return opened;
    }
    CReportSection& report = printout.Report();
    FillDetectorCoefficients(report, data, u"Solid-State NDIR");
    // The limits carry one decimal: 45.26 is written as 45.3.
    report.ReplaceTokenWithFloat(u"$$m_fRelativeHumidityWarningHigh$$", data.m_fRelativeHumidityWarningHigh,
                                 u"%0.1f");
    report.ReplaceTokenWithFloat(u"$$m_fRelativeHumidityAlarmHigh$$", data.m_fRelativeHumidityAlarmHigh,
                                 u"%0.1f");
    report.ReplaceTokenWithFloat(u"$$m_fCellPressureWarningHigh$$", data.m_fCellPressureWarningHigh,
                                 u"%0.1f");
    report.ReplaceTokenWithFloat(u"$$m_fCellPressureAlarmHigh$$", data.m_fCellPressureAlarmHigh, u"%0.1f");
    // The detector temperature is the one quantity here with a low limit.
    report.ReplaceTokenWithFloat(u"$$m_fDetectorTempWarningLow$$", data.m_fDetectorTempWarningLow, u"%0.1f");
    report.ReplaceTokenWithFloat(u"$$m_fDetectorTempWarningHigh$$", data.m_fDetectorTempWarningHigh,
                                 u"%0.1f");
    report.ReplaceTokenWithFloat(u"$$m_fDetectorTempAlarmHigh$$", data.m_fDetectorTempAlarmHigh, u"%0.1f");
    report.ReplaceTokenWithFloat(u"$$m_fGasTempWarningHigh$$", data.m_fGasTempWarningHigh, u"%0.1f");
    report.ReplaceTokenWithFloat(u"$$m_fGasTempAlarmHigh$$", data.m_fGasTempAlarmHigh, u"%0.1f");
    report.ReplaceTokenWithDouble(u"$$m_dLinearBreakpoint$$", data.m_dLinearBreakpoint, u"%f");
    return printout.Print();
}

// The mode reaches the header report but does not choose the template, which is the same file for
// whatever mode the caller passes.
int PrintTNbModuleReport(TOCOxidationMode mode, const CTOCCnfgTNbModule& data, VolUnits, ConcUnits,
                         const CString& userId, const CString& instrumentId, CString& error) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    if (const int opened = printout.Open(u"CnfgAdvTNbModuleFormatC.srt", kShortReportMarkers); opened != 0) {
        return opened;
    }
    CReportSection& report = printout.Report();
    // Four pairs fill the tokens numbered 0 to 3.
    FillCoefficients(report, {{data.m_dMantissaCoeff0, data.m_nExponentCoeff0},
                              {data.m_dMantissaCoeff1, data.m_nExponentCoeff1},
                              {data.m_dMantissaCoeff2, data.m_nExponentCoeff2},
                              {data.m_dMantissaCoeff3, data.m_nExponentCoeff3}});
    report.ReplaceTokenWithNumber(u"$$m_wNOxTempValue$$", data.m_wNOxTempValue);
    return printout.Print();
}

int PrintHeatedZonesReport(TOCOxidationMode mode, const CTOCCnfgHeatedZones& data, VolUnits, ConcUnits,
                           const CString& userId, const CString& instrumentId, CString& error) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    // One flag decides both the template and the furnace token below, so the two choices cannot
    // drift apart. Any mode other than combustion takes the W template.
    const bool combustion = mode == OXIDATION_MODE_COMBUSTION;
    const CString name = combustion ? u"CnfgAdvHeatedZonesFormatC.srt" : u"CnfgAdvHeatedZonesFormatW.srt";
    if (const int opened = printout.Open(name, kShortReportMarkers); opened != 0) {
        return opened;
    }
    CReportSection& report = printout.Report();
    report.ReplaceTokenWithNumber(u"$$m_sOffsetTempChamber1$$", data.m_sOffsetTempChamber1);
    report.ReplaceTokenWithNumber(u"$$m_sOffsetTempChamber2$$", data.m_sOffsetTempChamber2);
    if (combustion) {
        report.ReplaceTokenWithNumber(u"$$m_sOffsetTempTCFurnace$$", data.m_sOffsetTempTCFurnace);
    }
    report.ReplaceTokenWithNumber(u"$$m_sOffsetTempPOCReactor$$", data.m_sOffsetTempPOCReactor);
    // By their names, the three volume ranges include their lower bound and exclude the upper one,
    // so exactly 1 ml belongs to the second and exactly 5 ml to the last.
    report.ReplaceTokenWithNumber(u"$$m_wPWMPctStandby$$", data.m_wPWMPctStandby);
    report.ReplaceTokenWithNumber(u"$$m_wPWMPct0ToLessThan1ml$$", data.m_wPWMPct0ToLessThan1ml);
    report.ReplaceTokenWithNumber(u"$$m_wPWMPct1ToLessThan5ml$$", data.m_wPWMPct1ToLessThan5ml);
    report.ReplaceTokenWithNumber(u"$$m_wPWMPctForMoreThanEqualTo5ml$$", data.m_wPWMPctForMoreThanEqualTo5ml);
    return printout.Print();
}

int PrintSyringePumpReport(TOCOxidationMode mode, const CTOCCnfgSyringePumpHeader& data, VolUnits volUnits,
                           ConcUnits, const CString& userId, const CString& instrumentId, CString& error) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    if (const int opened = printout.Open(u"CnfgAdvSyringePumpFormatWC.srt", kShortReportMarkers);
        opened != 0) {
        return opened;
    }
    // The section between the loop markers serves as the row template, and the finished rows
    // replace it. If no pump fits the mode, the section disappears together with its markers and
    // the rest of the report still prints.
    FillSection(printout.Report(), u"#START-SYRINGE-LOOP", u"#END-SYRINGE-LOOP", data.lstSyringePumps,
                [&](CReportSection& row, const CTOCCnfgSyringePump& pump) {
                    // Returning false drops the row, so the test comes before any token is filled.
                    if (!PumpFitsMode(pump.syringesizePump, mode)) {
                        return false;
                    }
                    FillPumpRow(row, pump, volUnits);
                    return true;
                });
    return printout.Print();
}
