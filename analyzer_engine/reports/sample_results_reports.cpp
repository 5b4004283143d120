/*
 * Fills and prints the two sample result reports, one for the wet kinds and one for the solids
 * kinds, from the replicate lists of one sample. Both entry points pass a template name, a table
 * of kinds and a block-filling callback to PrintSampleResults. That function copies the block and
 * row templates out of the report and builds one block for each kind that has replicates. The
 * callback writes the rows, gathers them in a BlockSums and then writes the averages from it. The
 * collected blocks replace the template block just before printing.
 */
#include "analyzer_engine/reports/report_frame.h"
#include "analyzer_engine/reports/report_printers.h"
#include "report_printer/printer_service.h"
#include "shared_types/util/statistics.h"

#include <array>
#include <cstdint>

namespace {

constexpr const char16_t* kBlockStart = u"#START-CALIB-MODE-LOOP";
constexpr const char16_t* kBlockEnd = u"#END-CALIB-MODE-LOOP";
constexpr const char16_t* kRowStart = u"#START-CALIB-REPS-LOOP";
constexpr const char16_t* kRowEnd = u"#END-CALIB-REPS-LOOP";

// One block of the report: the analysis whose replicate list is read, and the id of the mass unit
// text that goes with it.
struct Kind {
    PrimaryAnalysisMode analysis;
    UINT massUnit;
};

// The order here is the order of the printed blocks. The count must match the entries: a larger
// one would add zero-valued kinds, which the loop would look up like the others.
constexpr std::array<Kind, 5> kWetKinds{{{PRIMARY_TIC, report_text::kMassCarbon},
                                         {PRIMARY_TOC, report_text::kMassCarbon},
                                         {PRIMARY_TC, report_text::kMassCarbon},
                                         {PRIMARY_POC, report_text::kMassCarbon},
                                         {PRIMARY_TNB, report_text::kMassNitrogen}}};
// Only these two lists are read for the solids report, so replicates stored under another analysis
// do not appear in it.
constexpr std::array<Kind, 2> kSolidsKinds{
    {{PRIMARY_TOC, report_text::kMassCarbon}, {PRIMARY_TC, report_text::kMassCarbon}}};

// The sums of one block over the replicates that count: a replicate that
// outlier removal left out is printed (and marked) but, as in the stored
// results, takes no part in the means and statistics.
struct BlockSums {
    int rows = 0;
    int counted = 0;
    // Held in 64 bits because a long has 32 bits on Windows: two areas of 1500000000 already add
    // up to 3000000000, above the largest long of 2147483647.
    std::int64_t area = 0;
    double areaSquares = 0;
    double mass = 0;
    double concentration = 0;
    // Percentages below 0 mean no value: they take no part in their mean.
    double carbon = 0;
    // Kept apart from `counted`, as a replicate can count and still have no percentage: carbon
    // values of 10, -1 and 20 give counted 3 but carbonCount 2, and a mean of 15.
    int carbonCount = 0;
    double som = 0;
    int somCount = 0;

    // Takes the area as the caller prints it, not the raw dArea. `rows` grows before the outlier
    // test and everything else after it: areas 100, 110 and 500, with the last one left out, give
    // rows 3, counted 2 and a mean area of 105.
    void Add(const CTOCSmplReplResults& replicate, long areaValue) {
        ++rows;
        if (replicate.bOutlier == 1) {
            return;
        }
        ++counted;
        area += areaValue;
        // Converted before multiplying, since the product of two longs overflows early: 100000
        // times 100000 is 10000000000.
        areaSquares += static_cast<double>(areaValue) * static_cast<double>(areaValue);
        mass += replicate.dMass;
        concentration += replicate.dConc;
        if (replicate.dCarbon >= 0) {
            carbon += replicate.dCarbon;
            ++carbonCount;
        }
        if (replicate.dPercentSOM >= 0) {
            som += replicate.dPercentSOM;
            ++somCount;
        }
    }

    // Divides by the replicates that count, not by the printed rows. When all of them were left
    // out the mean is 0, which avoids a division by zero.
    double Mean(double sum) const { return counted > 0 ? sum / counted : 0.0; }
    // The mean of the percentages that have a value; -1 (no value) when none has.
    static double PercentMean(double sum, int count) { return count > 0 ? sum / count : -1.0; }
    // Integer division drops the fraction, so areas 100 and 101 give 100.
    long MeanArea() const { return counted > 0 ? static_cast<long>(area / counted) : 0; }
    // Computed from the running sums alone, so no replicate has to be kept. The value starts at 0
    // and comes back through the last argument.
    double StandardDeviation() const {
        double deviation = 0;
        ComputeStandardDeviation(areaSquares, static_cast<double>(area), counted, deviation);
        return deviation;
    }
    double RelativeStdDev() const {
        double rsd = 0;
        ComputeRelativeStdDev(areaSquares, static_cast<double>(area), counted, rsd);
        return rsd;
    }
};

// A left-out replicate's number carries a "*" in front.
CString ReplicateNumber(const CTOCSmplReplResults& replicate, int columns) {
    CString text;
    if (replicate.bOutlier == 1) {
        // The number field is one narrower to make room for the star, which keeps the column
        // aligned: for 4 columns, replicate 3 becomes "*  3" here and "   3" below.
        text.Format(u"*%*d", columns - 1, replicate.nReplNum);
    } else {
        text.Format(u"%*d", columns, replicate.nReplNum);
    }
    return text;
}

// Input is in ppb whatever the unit shown. With ppm, 1500 is scaled to 1.500; any other unit
// prints the value unscaled with the six decimals that %lf has by default.
CString Concentration(double ppb, ConcUnits units) {
    return units == CONC_UNIT_PPM ? Number(u"%9.3lf", ppb * 0.001) : Number(u"%10lf", ppb);
}

// Expects empty sums. The averages have to follow FillSection, because its row callback is what
// fills `sums`; written earlier they would all show 0.
void FillWetBlock(CReportSection& block, const CReportSection& rowTemplate,
                  const OwnedList<CTOCSmplReplResults>& list, const Kind& kind, ConcUnits units,
                  BlockSums& sums) {
    block.ReplaceToken(u"#uMass#", ReportText(kind.massUnit), -1);
    FillSection(block, rowTemplate, list, [&](CReportSection& row, const CTOCSmplReplResults& replicate) {
        // The same whole number is printed and summed, so the average and deviation belong to the
        // areas the reader sees in the rows.
        const long area = Truncated(replicate.dArea);
        row.ReplaceToken(u"$$nReplNum$$", ReplicateNumber(replicate, 4), -1);
        row.ReplaceToken(u"$$dArea$$", Number(u"%10ld", area), -1);
        row.ReplaceToken(u"$$dMass$$", Number(u"%9.3lf", replicate.dMass), -1);
        row.ReplaceToken(u"$$dConc$$", Concentration(replicate.dConc, units), -1);
        sums.Add(replicate, area);
        return true;
    });
    block.ReplaceToken(u"$$AvgArea$$", Number(u"%10ld", sums.MeanArea()), -1);
    block.ReplaceToken(u"$$AvgMass$$", Number(u"%9.3lf", sums.Mean(sums.mass)), -1);
    block.ReplaceToken(u"$$dAvgConc$$", Concentration(sums.Mean(sums.concentration), units), -1);
    block.ReplaceToken(u"$$AvgStdDev$$", Number(u"%ld", Truncated(sums.StandardDeviation())), -1);
    block.ReplaceTokenWithDouble(u"$$AvgRSD$$", sums.RelativeStdDev(), u"%5.2lf");
}

// Solids counterpart of FillWetBlock, with carbon and SOM percentages in place of concentrations.
// `somShown` belongs to the caller; this function sets it but never clears it.
void FillSolidsBlock(CReportSection& block, const CReportSection& rowTemplate,
                     const OwnedList<CTOCSmplReplResults>& list, const Kind& kind, BlockSums& sums,
                     bool& somShown) {
    const bool toc = kind.analysis == PRIMARY_TOC;
    FillSection(block, rowTemplate, list, [&](CReportSection& row, const CTOCSmplReplResults& replicate) {
        const long area = Truncated(replicate.dArea);
        row.ReplaceToken(u"$$nReplNum$$", ReplicateNumber(replicate, 3), -1);
        row.ReplaceToken(u"$$dArea$$", Number(u"%9ld", area), -1);
        // The TOC rows use narrower mass and carbon columns than the TC rows: 6 and 5 characters
        // against 9 and 7.
        row.ReplaceToken(u"$$dMass$$", Number(toc ? u"%6.3lf" : u"%9.3lf", replicate.dMass), -1);
        row.ReplaceToken(u"$$dCarbon$$", FormatReportPercent(replicate.dCarbon, toc ? 5 : 7), -1);
        if (replicate.bSOMFlag == 1) {
            row.ReplaceToken(u"$$dPercentSOM$$", FormatReportPercent(replicate.dPercentSOM), -1);
            somShown = true;
        } else {
            row.ReplaceToken(u"$$dPercentSOM$$", u"-", -1);
        }
        sums.Add(replicate, area);
        return true;
    });
    block.ReplaceToken(u"$$AvgArea$$", Number(u"%9ld", sums.MeanArea()), -1);
    block.ReplaceToken(u"$$AvgMass$$", Number(u"%9.3lf", sums.Mean(sums.mass)), -1);
    block.ReplaceToken(u"$$dAvgCarbon$$",
                       FormatReportPercent(BlockSums::PercentMean(sums.carbon, sums.carbonCount), 7), -1);
    // Read after the rows, which may have set `somShown`. If it is set but no counted replicate
    // has a percentage of 0 or more, PercentMean passes on -1, the mark for no value.
    block.ReplaceToken(
        u"$$dAvgPercentSOM$$",
        somShown ? FormatReportPercent(BlockSums::PercentMean(sums.som, sums.somCount)) : CString(u"-"), -1);
    block.ReplaceToken(u"$$AvgStdDev$$", Number(u"%ld", Truncated(sums.StandardDeviation())), -1);
    // Printed as a whole number, unlike the wet block, which shows two decimals.
    block.ReplaceToken(u"$$AvgRSD$$", Number(u"%ld", Truncated(sums.RelativeStdDev())), -1);
}

// Shared frame of both reports. `fillBlock` must call Add on the sums it is given for each row it
// writes, as the row count decides whether the block is printed.
template <size_t N, class FillBlock>
int PrintSampleResults(TOCOxidationMode mode, const CTOCSmplReplDetails& data, const CString& templateName,
                       const std::array<Kind, N>& kinds, ConcUnits units, const CString& userId,
                       const CString& instrumentId, CString& error, FillBlock fillBlock) {
    ReportPrintout printout(mode, userId, instrumentId, error);
    if (const int opened = printout.Open(templateName, kReportMarkers); opened != 0) {
        return opened;
    }
    CReportSection& report = printout.Report();
    // Both templates are taken before any token of the report is replaced, so each block starts
    // with its tokens still open, the vial number and sample name included.
    const CReportSection blockTemplate = report.GetSection(kBlockStart, kBlockEnd);
    const CReportSection rowTemplate = report.GetSection(kRowStart, kRowEnd);
    const CString vial = CTOCActiveSequence::GetVialNoString(data.nVialNum);
    const CString name = ReportValue(data.strSmplNm);
    report.ReplaceToken(u"$$nVialNum$$", vial, -1);
    report.ReplaceToken(u"$$strSmplNm$$", name, -1);
    report.ReplaceToken(u"$$oleDtsLastModifiedDts$$", ReportDate(data.oleDtsSmpl), -1);
    report.ReplaceToken(u"$$oleDtsLastModifiedTms$$", ReportTime(data.oleDtsSmpl), -1);
    // Collects the finished blocks under the same markers as the template block. It stays empty
    // when no kind has replicates, and the template block is then replaced by nothing.
    CReportSection blocks(CString(), kBlockStart, kBlockEnd);
    for (const Kind& kind : kinds) {
        const OwnedList<CTOCSmplReplResults>* list = data.GetSampleReplicateResultList(kind.analysis);
        // A missing list and an empty one are treated alike: the kind gets no block and no
        // heading.
        if (list == nullptr || list->IsEmpty()) {
            continue;
        }
        // A fresh copy for each kind, since replacing tokens uses them up: the mode name written
        // for one kind would otherwise stay for the next.
        CReportSection block = blockTemplate;
        block.ReplaceToken(u"$$anaMode$$", CPrinterService::GetStringFromPrimaryAnalysisMode(kind.analysis),
                           -1);
        block.ReplaceConcUnitToken(u"$$strUnit$$", units);
        BlockSums sums;
        fillBlock(block, rowTemplate, *list, kind, sums);
        // Left-out replicates count as rows, so a block made up only of outliers is still printed,
        // with 0 for its mean area and mass.
        if (sums.rows > 0) {
            blocks.AppendSection(block);
        }
    }
    report.ReplaceSection(blocks);
    // Needed a second time: the blocks come from a template copied before the first replacement,
    // so a vial or name token inside them is still open when they are put in.
    report.ReplaceToken(u"$$nVialNum$$", vial, -1);
    report.ReplaceToken(u"$$strSmplNm$$", name, -1);
    return printout.Print();
}

} // namespace

// The volume unit is accepted but not used. The lambda may capture by reference because it is
// called only while PrintSampleResults runs.
int PrintSampleResultsReport(TOCOxidationMode mode, const CTOCSmplReplDetails& data, VolUnits,
                             ConcUnits concUnits, const CString& userId, const CString& instrumentId,
                             CString& error) {
    return PrintSampleResults(
        mode, data, u"MonitorSampleFormatWC.srt", kWetKinds, concUnits, userId, instrumentId, error,
        [&](CReportSection& block, const CReportSection& rowTemplate,
            const OwnedList<CTOCSmplReplResults>& list, const Kind& kind,
            BlockSums& sums) { FillWetBlock(block, rowTemplate, list, kind, concUnits, sums); });
}

int PrintSolidsSampleResultsReport(TOCOxidationMode mode, const CTOCSmplReplDetails& data, VolUnits,
                                   ConcUnits concUnits, const CString& userId, const CString& instrumentId,
                                   CString& error) {
    // Declared outside the callback so that it lasts for the whole printout and is shared by the
    // TOC and TC blocks, while the sums start afresh for each block.
    bool somShown = false;
    return PrintSampleResults(
        mode, data, u"MonitorSampleFormatS.srt", kSolidsKinds, concUnits, userId, instrumentId, error,
        [&](CReportSection& block, const CReportSection& rowTemplate,
            const OwnedList<CTOCSmplReplResults>& list, const Kind& kind,
            BlockSums& sums) { FillSolidsBlock(block, rowTemplate, list, kind, sums, somShown); });
}
