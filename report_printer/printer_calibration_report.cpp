/*
 * Prints calibration reports on a narrow printer, for ordinary methods and for solids methods.
 * Both entry points write the wrapped calibration name and the method's settings, then share one
 * routine that prints a block for each analysis mode: curve figures first, then a table with a row
 * per standard. The helpers above them pick the latest calibration date, find the reagent blank
 * and format the values. Lines are collected in a ReportOutput, whose Result gives the return
 * value.
 */
#include "report_printer/printer_service.h"

#include "report_printer/printer_text_ids.h"
#include "report_printer/report_output.h"

using namespace printer_text;

namespace {

// The indent and the tail together fill the line exactly: 13 + 25 = 38. Changing one of the three
// means adjusting the others.
constexpr int kWidth = 38;
constexpr int kIndent = 13;
constexpr int kTailLength = 25;

bool IsNpocMode(AnalysisMode mode) {
    switch (mode) {
    case AM_NPOC:
    case AM_TIC_AND_NPOC:
    case AM_TIC_POC_NPOC:
    case AM_TC_TIC_PLUS_NPOC:
    case AM_TOC_POC_NPOC:
    case AM_NPOC_TNB:
    case AM_TIC_NPOC_TNB:
    case AM_TIC_POC_NPOC_TNB:
    case AM_TOC_POC_NPOC_TNB:
    case AM_TIC_TC_NPOC:
    case AM_ALT_TIC_AND_NPOC:
    case AM_ALT_NPOC:
        return true;
    default:
        return false;
    }
}

bool IsSolidsMode(AnalysisMode mode) {
    return mode == AM_SOLIDS_TC || mode == AM_SOLIDS_NPOC;
}

// The date of the latest calibration (the first of equal dates), without its
// day name; "--" when the method keeps no calibration summary.
CString LatestCalibrationDate(const TOCMethodStruct& method) {
    const TOCMthCalibSummary* latest = nullptr;
    for (POSITION position = method.lstCalibSummary.GetHeadPosition(); position != nullptr;) {
        const TOCMthCalibSummary* summary = method.lstCalibSummary.GetNext(position);
        if (summary != nullptr && (latest == nullptr || summary->oleDtsCalib > latest->oleDtsCalib)) {
            latest = summary;
        }
    }
    if (latest == nullptr) {
        return CString(u"--");
    }
    // Cutting four characters relies on the formatter putting the day name and its separator in
    // exactly that width.
    return CPrinterService::FormatDateTimeForPrinting(latest->oleDtsCalib).Mid(4);
}

// The statistics of the run's reagent blank for one primary mode: the first
// sample named "... Reagent Blank" that has statistics for that mode.
const CTOCSmplResultsHeader* FindReagentBlank(const CTOCResultHeader& results) {
    // The match is on the end of the sample name, and the length test keeps shorter names out.
    // Details for a particular mode play no part here; StatisticsOf looks them up afterwards.
    const CString suffix = LoadText(1676);
    for (POSITION position = results.lstSmplResults.GetHeadPosition(); position != nullptr;) {
        const CTOCSmplResultsHeader* sample = results.lstSmplResults.GetNext(position);
        if (sample != nullptr && sample->strSmplNm.GetLength() >= suffix.GetLength() &&
            sample->strSmplNm.Right(suffix.GetLength()) == suffix) {
            return sample;
        }
    }
    return nullptr;
}

const CTOCSmplResultsDetail* StatisticsOf(const CTOCSmplResultsHeader& sample, PrimaryAnalysisMode primary) {
    for (POSITION position = sample.lstDetails.GetHeadPosition(); position != nullptr;) {
        const CTOCSmplResultsDetail* detail = sample.lstDetails.GetNext(position);
        if (detail != nullptr && detail->pamMode == primary) {
            return detail;
        }
    }
    return nullptr;
}

CString ConcValue(double ppb, ConcUnits units) {
    // Concentrations are held in ppb. A value of 1234 prints as "1.234" for ppm and as "1234" for
    // any other unit.
    return units == CONC_UNIT_PPM ? Number(u"%.03lf", ppb * 0.001) : Number(u"%.00lf", ppb);
}

// A curve row: label, replicates, value, area, deviation and RSD.
CString CurveRow(const CString& label, int replicates, const CString& value, double area, double stdDev,
                 double rsd) {
    // The column widths add up to the full line: 2 + 4 + 11 + 8 + 6 + 7 = 38. The heading row in
    // PrintCalModeBlocksTo repeats them, so both have to change together.
    return Row({{label, 2, PRINT_ALIGN_RIGHT},
                {Number(u"%d", replicates), 4, PRINT_ALIGN_RIGHT},
                {value, 11, PRINT_ALIGN_RIGHT},
                {Number(u"%.00lf", area), 8, PRINT_ALIGN_RIGHT},
                {Number(u"%5ld", Truncated(stdDev)), 6, PRINT_ALIGN_RIGHT},
                {Number(u"%.02lf", rsd), 7, PRINT_ALIGN_RIGHT}});
}

CString StandardValue(const TOCMthCalibAnaStd& standard, ConcUnits units) {
    switch (units) {
    case CONC_UNIT_PPM:
    case CONC_UNIT_PPB:
        return ConcValue(standard.dConc, units);
    case CONC_UNIT_MGC:
        // For this unit the standard's mass is printed in place of its concentration. Units not
        // listed here show a dash.
        return Number(u"%.3f", standard.dMass1);
    default:
        return CString(u"-");
    }
}

} // namespace

void CPrinterService::PrintCalNameTo(ReportOutput& out, const CString& name) {
    // The last 25 characters of the name always go on the final indented line, and only what
    // precedes them joins the title. A 60-character name splits into 35 and 25; a name of 25 or
    // fewer leaves the title line without any name text. A title line longer than 38 characters
    // continues on an indented line of its own.
    const int headLength = name.GetLength() > kTailLength ? name.GetLength() - kTailLength : 0;
    const CString line = ReportOutput::Format(1574, name.Left(headLength));
    if (line.GetLength() <= kWidth) {
        out.Line(line);
    } else {
        out.Line(line.Left(kWidth));
        out.Line(
            Row({{CString(), kIndent, PRINT_ALIGN_LEFT}, {line.Mid(kWidth), kTailLength, PRINT_ALIGN_LEFT}}));
    }
    out.Line(
        Row({{CString(), kIndent, PRINT_ALIGN_LEFT}, {name.Mid(headLength), kTailLength, PRINT_ALIGN_LEFT}}));
}

void CPrinterService::PrintCalModeBlocksTo(ReportOutput& out, const CTOCResultHeader& results,
                                           const TOCMethodStruct& method, ConcUnits concUnits, bool solids) {
    const CString date = LatestCalibrationDate(method);
    // The blank is searched once and reused for each mode. Solids reports have none, so the null
    // pointer also suppresses the blank's row below.
    const CTOCSmplResultsHeader* blank = solids ? nullptr : FindReagentBlank(results);
    for (POSITION position = method.lstCalibAna.GetHeadPosition(); position != nullptr;) {
        const TOCMthCalibAnaStruct* ana = method.lstCalibAna.GetNext(position);
        if (ana == nullptr) {
            continue;
        }
        const CString mode = GetStringFromPrimaryAnalysisMode(ana->amaMode);
        // Nitrogen is recognised by the mode's display text, so changing that text would also
        // switch the captions chosen below.
        const bool nitrogen = mode == u"TNb";
        out.Blank();
        out.Formatted(1581, mode);
        out.Line(LoadText(1582));
        out.Formatted(1583, date);
        const float rf = static_cast<float>(ana->dRF * 1000.0);
        out.Formatted(solids ? 4130 : (nitrogen ? 4137 : 1584), rf);
        out.Formatted(1585, static_cast<float>(ana->dR2));
        out.Formatted(1586, ana->nOffsetArea);
        out.Formatted(solids ? 4129 : (nitrogen ? 4138 : 1587), static_cast<float>(ana->dOffsetMass));
        if (!solids) {
            out.Formatted(1588, ana->nRgntBlank);
        }
        out.Blank();
        out.Line(LoadText(1589));
        const CString valueHeading =
            ReportOutput::Format(solids ? 4126 : kConcHeading, GetStringFromConc(concUnits));
        out.Line(Row({{LoadText(1590), 2, PRINT_ALIGN_LEFT},
                      {LoadText(1591), 4, PRINT_ALIGN_RIGHT},
                      {valueHeading, 11, PRINT_ALIGN_RIGHT},
                      {LoadText(kArea), 8, PRINT_ALIGN_RIGHT},
                      {LoadText(1592), 6, PRINT_ALIGN_RIGHT},
                      {LoadText(1593), 7, PRINT_ALIGN_RIGHT}}));
        // The blank's row comes before the standards and is left out when the blank has no details
        // for this mode. Its replicate count comes from the sample, the other figures from the
        // detail.
        if (const CTOCSmplResultsDetail* rb =
                blank != nullptr ? StatisticsOf(*blank, ana->amaMode) : nullptr) {
            out.Line(CurveRow(LoadText(3067), blank->nNoOfRepl, ConcValue(rb->dAvgConc, concUnits),
                              rb->dAvgArea, rb->dStdDev, rb->dRelStdDev));
        }
        for (POSITION at = ana->lstStandards.GetHeadPosition(); at != nullptr;) {
            const TOCMthCalibAnaStd* standard = ana->lstStandards.GetNext(at);
            if (standard == nullptr) {
                continue;
            }
            // Standard number 0 gets a text label instead of a digit.
            const CString label = standard->nStdNo == 0 ? LoadText(1657) : Number(u"%d", standard->nStdNo);
            out.Line(CurveRow(label, standard->nNoOfRepls, StandardValue(*standard, concUnits),
                              standard->dAvgArea, standard->dStdDev, standard->RelStdDev));
        }
        out.Blank();
        out.Line(LoadText(kDashRule));
    }
}

int CPrinterService::PrintTheCalResult(CTOCResultHeader& results, TOCMethodStruct& method, VolUnits volUnits,
                                       ConcUnits concUnits, CString& error) {
    ReportOutput out;
    const AnalysisMode mode = method.amActive;
    const bool npoc = IsNpocMode(mode);
    const bool solids = IsSolidsMode(mode);
    const bool ml = volUnits == VOL_UNIT_ML;
    // Stored volumes are printed unchanged for VOL_UNIT_UL and divided by 1000 otherwise, so a
    // stored 500 shows as 500 or 0.5.
    const double factor = volUnits == VOL_UNIT_UL ? 1.0 : 0.001;
    const CString unit = GetStringFromVol(volUnits);
    const CString state = LoadText((method.bSmplPreAcidified != 0 || npoc) ? 2649 : 2654);

    out.Blank();
    PrintCalNameTo(out, method.strName);
    out.Formatted(1575, GetStringFromAnalysisMode(mode));
    if (npoc) {
        out.Formatted(4133, LoadText(method.spgType == SPARGE_INTERNAL ? 4134 : 4135));
    }
    // Solids methods have no reagent or sample acid lines, and further down no rinse line either.
    if (!solids) {
        out.Formatted(ml ? 1576 : 1596, method.dRgntAcidVolume * factor, unit);
        out.Formatted(ml ? 1577 : 1597, method.dRgntPersulphateVolume * factor, unit);
        if (method.bSmplPreAcidified == 1 || npoc) {
            out.Formatted(ml ? 1578 : 1598, state, method.dSmplPreAcidVolume * factor, unit,
                          method.ctspSmplSpgTm.FormatMS());
        } else {
            out.Line(LoadText(4136) + state);
        }
    }
    out.Formatted(1579, static_cast<int>(method.usORCAddlRepl), 37,
                  static_cast<double>(method.fORCMaxPctRSDVal));
    if (!solids) {
        out.Formatted(ml ? 1580 : 1599, static_cast<int>(method.usRinsesPerSmpl),
                      static_cast<int>(method.usRinsesPerRepl), method.dRinseVolume * factor, unit);
    }
    PrintCalModeBlocksTo(out, results, method, concUnits, solids);
    // The caller's error text is cleared only when the method has calibration data. With an empty
    // list it reaches Result as it came in.
    if (!method.lstCalibAna.IsEmpty()) {
        error.Empty();
    }
    return out.Result(error);
}

int CPrinterService::PrintTheSolidsCalResult(CTOCResultHeader& results, TOCMethodStruct& method,
                                             VolUnits /*volUnits*/, ConcUnits concUnits, CString& error) {
    // A method of another kind is refused before any output is built, and the caller's error text
    // is left untouched. The volume unit is ignored because this report prints no volumes.
    if (!IsSolidsMode(method.amActive)) {
        return -1;
    }
    ReportOutput out;
    out.Blank();
    PrintCalNameTo(out, method.strName);
    out.Formatted(1575, GetStringFromAnalysisMode(method.amActive));
    out.Formatted(1579, static_cast<int>(method.usORCAddlRepl), 37,
                  static_cast<double>(method.fORCMaxPctRSDVal));
    PrintCalModeBlocksTo(out, results, method, concUnits, true);
    if (!method.lstCalibAna.IsEmpty()) {
        error.Empty();
    }
    return out.Result(error);
}
