/*
 * Builds the sample result report and its tables for a 38-column printer. Each public method
 * creates one ReportOutput, passes it to a worker that adds lines to it, and ends with Finish, so
 * a full report and a single table share the same layout code. A worker looks up the statistics of
 * its primary mode before its first line, so a missing entry leaves no half-printed block.
 * Replicate tables compute their averages from the replicates not marked as outliers, while the
 * deviations come from the statistics record. Solids samples take a separate, shorter path with
 * their own columns.
 */
#include "report_printer/printer_service.h"

#include "report_printer/printer_text_ids.h"
#include "report_printer/report_output.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/util/toc_gen_util.h"

using namespace printer_text;

namespace {

// Columns of the printed page. The cell widths of a full row must add up to this, as in 16 + 22
// for run and vial or 5 + 11 + 11 + 11 in the replicate table.
constexpr int kWidth = 38;
// Blanks before a continuation line; with the 29-wide cell that follows, such a line fills 38
// columns.
constexpr int kIndent = 9;
// Number of characters at the end of a method name that are kept together on a line of their own.
constexpr int kTailLength = 25;

// The first entry with this primary mode wins and null entries are passed over. The result points
// into the list, so it must not be used after the list or the entry is gone; null means the mode
// has no statistics.
const CTOCSmplResultsDetail* FindStatistics(const OwnedList<CTOCSmplResultsDetail>& statistics,
                                            PrimaryAnalysisMode primary) {
    for (POSITION position = statistics.GetHeadPosition(); position != nullptr;) {
        const CTOCSmplResultsDetail* detail = statistics.GetNext(position);
        if (detail != nullptr && detail->pamMode == primary) {
            return detail;
        }
    }
    return nullptr;
}

CString UpperUnit(ConcUnits units) {
    CString unit = CPrinterService::GetStringFromConc(units);
    unit.MakeUpper();
    return unit;
}

// An ordinary sample in these modes prints no completion line under its TIC table.
bool SkipsCompletion(SmplType type, AnalysisMode mode, PrimaryAnalysisMode primary) {
    return type == SMPL_TYPE_SAMPLE && (mode == AM_TIC_NPOC_TNB || mode == AM_ALT_TIC_AND_NPOC) &&
           primary == PRIMARY_TIC;
}

// GetString alters the line in place, so it has to run before the line is handed to the output.
void PrintCompletion(ReportOutput& out, const COleDateTime& completed) {
    CString line = ReportOutput::Format(kCompleted, CPrinterService::FormatTimeForPrinting(completed));
    CPrinterService::GetString(line, kWidth);
    out.Line(line);
    out.Blank();
}

// A labelled line: up to 38 characters on one line (filled to 38), the rest
// on a further line under the value.
void PrintSplit(ReportOutput& out, CString line) {
    if (line.GetLength() <= kWidth) {
        CPrinterService::GetString(line, kWidth);
        out.Line(line);
        return;
    }
    // A 50-character line leaves 38 characters here and puts the last 12 below, after 9 blanks.
    // The cut is by position and may fall inside a word.
    out.Line(line.Left(kWidth));
    out.Line(Row({{CString(), kIndent, PRINT_ALIGN_LEFT}, {line.Mid(kWidth), 29, PRINT_ALIGN_LEFT}}));
}

CString ReplicateNumber(const CTOCSmplReplResults& replicate) {
    // The star marks a replicate that is listed but left out of the averages: number 3 prints as
    // "*3" when it is an outlier and as "3" otherwise.
    return Number(replicate.bOutlier == 1 ? u"*%d" : u"%d", replicate.nReplNum);
}

// Sums over the replicates left in the statistics.
struct IncludedSums {
    // Divisor of the averages. It stays 0 for an empty list or when the replicates are all
    // outliers, so test it before dividing.
    int count = 0;
    double area = 0, mass = 0, conc = 0, carbon = 0, som = 0;

    explicit IncludedSums(const OwnedList<CTOCSmplReplResults>& replicates) {
        for (POSITION position = replicates.GetHeadPosition(); position != nullptr;) {
            const CTOCSmplReplResults* replicate = replicates.GetNext(position);
            // Must apply the same outlier test as ReplicateNumber, or the starred rows would no
            // longer be the ones missing from the averages.
            if (replicate == nullptr || replicate->bOutlier == 1) {
                continue;
            }
            ++count;
            area += replicate->dArea;
            mass += replicate->dMass;
            conc += replicate->dConc;
            carbon += replicate->dCarbon;
            som += replicate->dPercentSOM;
        }
    }
    // An average cell: "-" when every replicate was left out.
    template <class T> CString Average(const char16_t* format, T value) const {
        // The value is computed by the caller before this test runs, so the caller has to keep its
        // own division away from a zero count.
        return count == 0 ? CString(u"-") : Number(format, value);
    }
    CString AverageArea(const char16_t* format) const {
        // Adding 0.5 before the fraction is cut rounds a positive area to the nearest whole
        // number: 100 and 101 average 100.5, which becomes 101. The 0L branch avoids dividing by
        // zero, and Average then prints "-" in its place.
        return Average(format, count == 0 ? 0L : Truncated(area / count + 0.5));
    }
};

// Both figures are taken from the statistics record as stored, not recomputed from the replicates.
// The widths 5 and 11 place them under the area column of PrintReplDetailsTo.
void PrintDeviationRows(ReportOutput& out, const CTOCSmplResultsDetail& statistics) {
    out.Line(Row({{LoadText(kStDev), 5, PRINT_ALIGN_LEFT},
                  {Number(u"%ld", Truncated(statistics.dStdDev)), 11, PRINT_ALIGN_RIGHT}}));
    out.Line(Row({{LoadText(kRsd), 5, PRINT_ALIGN_LEFT},
                  {Number(u"%.02lf", statistics.dRelStdDev), 11, PRINT_ALIGN_RIGHT}}));
}

} // namespace

int CPrinterService::PrintTheSampleResultHeader(CTOCSmplResultsHeader& header, CTOCSmplReplDetails& details,
                                                SmplType type, VolUnits volUnits, ConcUnits concUnits,
                                                CString& error) {
    ReportOutput out;
    out.Blank();
    out.Line(Row({{ReportOutput::Format(1562, header.nRunOrder), 16, PRINT_ALIGN_LEFT},
                  {ReportOutput::Format(1563, CTOCActiveSequence::GetVialNoString(header.nVialNum)), 22,
                   PRINT_ALIGN_LEFT}}));
    PrintSplit(out, ReportOutput::Format(1564, header.strSmplNm));
    const CString& method = header.strMethodName;
    // A 30-character name gives 5: those 5 characters follow the label and the last 25 go on the
    // next line. A name of 25 characters or fewer gives 0, so the label stands alone and the whole
    // name is printed under it.
    const int headLength = method.GetLength() > kTailLength ? method.GetLength() - kTailLength : 0;
    PrintSplit(out, ReportOutput::Format(1565, method.Left(headLength)));
    out.Line(Row({{CString(), kIndent, PRINT_ALIGN_LEFT}, {method.Mid(headLength), 29, PRINT_ALIGN_LEFT}}));
    out.Line(
        Row({{ReportOutput::Format(1566, GetStringFromSampleType(type)), 16, PRINT_ALIGN_LEFT},
             {ReportOutput::Format(1567, GetStringFromAnalysisMode(header.anaMode)), 22, PRINT_ALIGN_LEFT}}));
    // For VOL_UNIT_ML the stored volume is multiplied by 0.001, so 500 is printed as 0.5. Other
    // units print the stored figure unchanged through a different text.
    const CString volume =
        volUnits == VOL_UNIT_ML
            ? ReportOutput::Format(1568, header.dSmplVolume * 0.001, GetStringFromVol(VOL_UNIT_ML))
            : ReportOutput::Format(1595, header.dSmplVolume, GetStringFromVol(volUnits));
    out.Line(Row({{volume, 21, PRINT_ALIGN_LEFT},
                  {ReportOutput::Format(1569, header.dDilutionFactor), 17, PRINT_ALIGN_LEFT}}));

    // Solids reports cover just TC and TOC and return here, so they get neither the difference
    // average nor the nitrogen table below.
    if (header.siSampleIntro == SI_SOLIDS) {
        for (PrimaryAnalysisMode primary : {PRIMARY_TC, PRIMARY_TOC}) {
            const auto* replicates = details.GetSampleReplicateResultList(primary);
            if (!replicates->IsEmpty()) {
                PrintReplDetailsForSolidsTo(out, primary, *replicates, header.lstDetails, error);
            }
        }
        return out.Finish(0, error);
    }
    // Ends up as the time of the last replicate in the last mode that has any. With TC and TIC
    // measured, the TIC time replaces the TC time, so the order of the modes in the loop matters.
    COleDateTime completed;
    for (PrimaryAnalysisMode primary : {PRIMARY_TC, PRIMARY_TIC, PRIMARY_TOC, PRIMARY_POC}) {
        const auto* replicates = details.GetSampleReplicateResultList(primary);
        if (!replicates->IsEmpty()) {
            PrintReplDetailsTo(out, header.anaMode, primary, type, concUnits, *replicates, header.lstDetails,
                               error);
            if (const CTOCSmplReplResults* last = replicates->GetTail(); last != nullptr) {
                completed = last->oleDtsRepl;
            }
        }
    }
    // In a difference mode the TOC average is printed as a block of its own, taken from the
    // statistics and not from TOC replicates. It has to follow the loop, which supplies its
    // completion time.
    if (TOCGenUtil::IsDiffernceMode(header.anaMode) && type == SMPL_TYPE_SAMPLE) {
        PrintSmplAvgResultTo(out, completed, PRIMARY_TOC, SMPL_TYPE_SAMPLE, concUnits, header, error);
    }
    // Nitrogen stands outside the loop so that it comes after the TOC average and its replicate
    // times do not alter the completion time shown there.
    const auto* nitrogen = details.GetSampleReplicateResultList(PRIMARY_TNB);
    if (!nitrogen->IsEmpty()) {
        PrintReplDetailsTo(out, header.anaMode, PRIMARY_TNB, type, concUnits, *nitrogen, header.lstDetails,
                           error);
    }
    return out.Finish(0, error);
}

int CPrinterService::PrintTheSmplAvgResult(COleDateTime completed, PrimaryAnalysisMode primary, SmplType type,
                                           ConcUnits concUnits, CTOCSmplResultsHeader& header,
                                           CString& error) {
    ReportOutput out;
    // The worker runs before Finish is entered, so by then the lines have been added and its
    // result, 0 or -1, is known.
    return out.Finish(PrintSmplAvgResultTo(out, completed, primary, type, concUnits, header, error), error);
}

// Prints the average stored in the statistics record, so it needs no replicate list; the
// completion time therefore has to come from the caller.
int CPrinterService::PrintSmplAvgResultTo(ReportOutput& out, const COleDateTime& completed,
                                          PrimaryAnalysisMode primary, SmplType type, ConcUnits concUnits,
                                          const CTOCSmplResultsHeader& header, CString& error) {
    const CTOCSmplResultsDetail* detail = FindStatistics(header.lstDetails, primary);
    if (detail == nullptr) {
        error = LoadText(kPrintingFailed);
        return -1;
    }
    CString mode = GetStringFromPrimaryAnalysisMode(primary);
    // Tells the reader that this TOC value is the difference of two measurements, not a
    // measurement of its own.
    if (TOCGenUtil::IsDiffernceMode(header.anaMode) && primary == PRIMARY_TOC) {
        mode += u" [TC-TIC]";
    }
    const CString unit = UpperUnit(concUnits);
    // A stored average of 1234 prints as "1.234" in ppm and as "1234" in other units. The factor
    // and the unit text both depend on concUnits and must be changed together.
    const CString value = concUnits == CONC_UNIT_PPM ? Number(u"%.03lf", detail->dAvgConc * 0.001)
                                                     : Number(u"%.00lf", detail->dAvgConc);
    out.Blank();
    // Only a standard shows its concentration beside the mode; for other types the cell holds a
    // blank so that the row keeps its two columns.
    out.Line(Row({{ReportOutput::Format(kModeLine, mode), 18, PRINT_ALIGN_LEFT},
                  {type == SMPL_TYPE_STANDARD ? ReportOutput::Format(kConcLine, value, unit) : CString(u" "),
                   20, PRINT_ALIGN_LEFT}}));
    out.Line(CString(u'-', kWidth));
    out.Line(Row({{LoadText(kAvg), 4, PRINT_ALIGN_LEFT},
                  {ReportOutput::Format(kConcHeading, unit) + u" = ", 12, PRINT_ALIGN_LEFT},
                  {value, 8, PRINT_ALIGN_LEFT}}));
    out.Blank();
    // The TOC block of a difference report always gets its completion line, because
    // SkipsCompletion is true for PRIMARY_TIC alone.
    if (!SkipsCompletion(type, header.anaMode, primary)) {
        PrintCompletion(out, completed);
    }
    out.Line(LoadText(kDashRule));
    error.Empty();
    return 0;
}

int CPrinterService::PrintTheReplDetails(AnalysisMode mode, PrimaryAnalysisMode primary, SmplType type,
                                         ConcUnits concUnits, OwnedList<CTOCSmplReplResults>& replicates,
                                         OwnedList<CTOCSmplResultsDetail>& statistics, CString& error) {
    ReportOutput out;
    return out.Finish(PrintReplDetailsTo(out, mode, primary, type, concUnits, replicates, statistics, error),
                      error);
}

// The analysis mode, sample type and concentration unit have no effect here: the solids table has
// one fixed set of columns and no separate form for standards.
int CPrinterService::PrintTheReplDetailsForSolids(AnalysisMode /*mode*/, PrimaryAnalysisMode primary,
                                                  SmplType /*type*/, ConcUnits /*concUnits*/,
                                                  OwnedList<CTOCSmplReplResults>& replicates,
                                                  OwnedList<CTOCSmplResultsDetail>& statistics,
                                                  CString& error) {
    ReportOutput out;
    return out.Finish(PrintReplDetailsForSolidsTo(out, primary, replicates, statistics, error), error);
}

// A standard gets a table of number and area, with its average concentration in the title line;
// other types also get mass and concentration columns. The averages are computed first because
// that title line already needs one of them.
int CPrinterService::PrintReplDetailsTo(ReportOutput& out, AnalysisMode mode, PrimaryAnalysisMode primary,
                                        SmplType type, ConcUnits concUnits,
                                        const OwnedList<CTOCSmplReplResults>& replicates,
                                        const OwnedList<CTOCSmplResultsDetail>& statistics, CString& error) {
    const CTOCSmplResultsDetail* detail = FindStatistics(statistics, primary);
    if (detail == nullptr) {
        error = LoadText(kPrintingFailed);
        return -1;
    }
    const bool ppm = concUnits == CONC_UNIT_PPM;
    const bool standard = type == SMPL_TYPE_STANDARD;
    const CString unit = UpperUnit(concUnits);
    const IncludedSums sums(replicates);
    const CString avgArea = sums.AverageArea(u"%ld");
    const CString avgMass =
        sums.Average(ppm ? u"%.03lf" : u"%.00lf", sums.count == 0 ? 0.0 : sums.mass / sums.count);
    // Multiplying the count by 1000 averages and scales in one step: 1000 and 2000 give 3000 / (2
    // * 1000) = 1.500 in ppm, and 1500 in other units.
    const CString avgConc =
        ppm ? sums.Average(u"%.03lf", sums.count == 0 ? 0.0 : sums.conc / (sums.count * 1000.0))
            : sums.Average(u"%.00lf", sums.count == 0 ? 0.0 : sums.conc / sums.count);
    // The sample was completed with its last replicate.
    const CTOCSmplReplResults* last = replicates.IsEmpty() ? nullptr : replicates.GetTail();
    const COleDateTime completed = last != nullptr ? last->oleDtsRepl : COleDateTime();

    out.Blank();
    out.Line(Row(
        {{ReportOutput::Format(kModeLine, GetStringFromPrimaryAnalysisMode(primary)), 18, PRINT_ALIGN_LEFT},
         {standard ? ReportOutput::Format(kConcLine, avgConc, unit) : CString(u" "), 20, PRINT_ALIGN_LEFT}}));
    // Built once because both forms of the heading row begin with these two cells.
    const Cell repHeading{LoadText(kRepNo), 5, PRINT_ALIGN_LEFT};
    const Cell areaHeading{LoadText(kArea), 11, PRINT_ALIGN_RIGHT};
    out.Line(standard ? Row({repHeading, areaHeading})
                      : Row({repHeading,
                             areaHeading,
                             {LoadText(kMass), 11, PRINT_ALIGN_RIGHT},
                             {ReportOutput::Format(kConcHeading, unit), 11, PRINT_ALIGN_RIGHT}}));
    for (POSITION position = replicates.GetHeadPosition(); position != nullptr;) {
        const CTOCSmplReplResults* replicate = replicates.GetNext(position);
        if (replicate == nullptr) {
            continue;
        }
        const CString conc =
            ppm ? Number(u"%.03lf", replicate->dConc * 0.001) : Number(u"%.00lf", replicate->dConc);
        // Outliers are printed too, marked by ReplicateNumber. For a standard the last two cells
        // hold blanks, matching the shorter heading.
        out.Line(Row({{ReplicateNumber(*replicate), 5, PRINT_ALIGN_RIGHT},
                      {Number(u"%.00lf", replicate->dArea), 11, PRINT_ALIGN_RIGHT},
                      {standard ? CString(u" ") : Number(u"%.03lf", replicate->dMass), 11, PRINT_ALIGN_RIGHT},
                      {standard ? CString(u" ") : conc, 11, PRINT_ALIGN_RIGHT}}));
    }
    out.Line(CString(u'-', kWidth));
    const Cell avgLabel{LoadText(kAvg), 5, PRINT_ALIGN_LEFT};
    const Cell avgAreaCell{avgArea, 11, PRINT_ALIGN_RIGHT};
    out.Line(standard ? Row({avgLabel, avgAreaCell})
                      : Row({avgLabel,
                             avgAreaCell,
                             {avgMass, 11, PRINT_ALIGN_RIGHT},
                             {avgConc, 11, PRINT_ALIGN_RIGHT}}));
    PrintDeviationRows(out, *detail);
    out.Blank();
    if (!SkipsCompletion(type, mode, primary)) {
        PrintCompletion(out, completed);
    }
    out.Line(LoadText(kDashRule));
    error.Empty();
    return 0;
}

// Follows the same steps as PrintReplDetailsTo but without unit scaling and without a completion
// line.
int CPrinterService::PrintReplDetailsForSolidsTo(ReportOutput& out, PrimaryAnalysisMode primary,
                                                 const OwnedList<CTOCSmplReplResults>& replicates,
                                                 const OwnedList<CTOCSmplResultsDetail>& statistics,
                                                 CString& error) {
    const CTOCSmplResultsDetail* detail = FindStatistics(statistics, primary);
    if (detail == nullptr) {
        error = LoadText(kPrintingFailed);
        return -1;
    }
    const IncludedSums sums(replicates);
    // With no replicate counted, 1.0 keeps the divisions in the average row defined; their results
    // are not shown, because Average then prints "-".
    const double n = sums.count == 0 ? 1.0 : sums.count;
    out.Blank();
    out.Line(Row({{ReportOutput::Format(kModeLine, GetStringFromPrimaryAnalysisMode(primary)), kWidth,
                   PRINT_ALIGN_LEFT}}));
    // The widths 5 + 7 + 12 + 8 + 6 fill the 38 columns, so widening one column means narrowing
    // another.
    out.Line(Row({{LoadText(kRepNo), 5, PRINT_ALIGN_LEFT},
                  {LoadText(kArea), 7, PRINT_ALIGN_RIGHT},
                  {CString(u"Mass(mgC)"), 12, PRINT_ALIGN_RIGHT},
                  {CString(u"%Carbon"), 8, PRINT_ALIGN_RIGHT},
                  {CString(u"%SOM"), 6, PRINT_ALIGN_RIGHT}}));
    for (POSITION position = replicates.GetHeadPosition(); position != nullptr;) {
        const CTOCSmplReplResults* replicate = replicates.GetNext(position);
        if (replicate == nullptr) {
            continue;
        }
        // Each number format carries the width of its cell, so the two have to be changed
        // together.
        out.Line(Row({{ReplicateNumber(*replicate), 5, PRINT_ALIGN_RIGHT},
                      {Number(u"%7.00lf", replicate->dArea), 7, PRINT_ALIGN_RIGHT},
                      {Number(u"%12.3lf", replicate->dMass), 12, PRINT_ALIGN_RIGHT},
                      {Number(u"%8.2lf", replicate->dCarbon), 8, PRINT_ALIGN_RIGHT},
                      {Number(u"%6.2lf", replicate->dPercentSOM), 6, PRINT_ALIGN_RIGHT}}));
    }
    out.Line(CString(u'-', kWidth));
    out.Line(Row({{LoadText(kAvg), 5, PRINT_ALIGN_LEFT},
                  {sums.AverageArea(u"%6ld"), 8, PRINT_ALIGN_RIGHT},
                  {sums.Average(u"%9.3lf", sums.mass / n), 9, PRINT_ALIGN_RIGHT},
                  {sums.Average(u"%7.2f", sums.carbon / n), 8, PRINT_ALIGN_RIGHT},
                  {sums.Average(u"%5.2f", sums.som / n), 8, PRINT_ALIGN_RIGHT}}));
    PrintDeviationRows(out, *detail);
    out.Blank();
    out.Line(LoadText(kDashRule));
    error.Empty();
    return 0;
}
