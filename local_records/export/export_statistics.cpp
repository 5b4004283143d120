// The statistics lines and the TOC computed from TC and TIC.
#include "local_records/export/export_lines.h"
#include "local_records/export/export_render.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/replicate.h"
#include "shared_types/util/toc_gen_util.h"

#include <algorithm>
#include <cmath>

namespace export_lines {

namespace {

using export_line::Line;
using export_render::Fixed;

// Totals over the results that are not excluded. The spread pair holds the quantity whose
// deviation is taken, apart from the area total, because the two differ for a computed TOC.
struct Sums {
    int n = 0;
    double spread = 0.0; // area, or the concentration of a computed TOC
    double spreadSquares = 0.0;
    double area = 0.0;
    double mass = 0.0;
    double conc = 0.0;
    double carbon = 0.0;
    double som = 0.0;
    BOOL somFlag = 0;
};

// The defaults are what gets written when every result is excluded: zeros, and -1.0 handed on as
// the carbon average.
struct Statistics {
    double stdDev = 0.0;
    double relStdDev = 0.0;
    double avgArea = 0.0;
    double avgMass = 0.0;
    double avgConc = 0.0;
    double avgCarbon = -1.0;
    double avgSOM = -1.0;
    BOOL somFlag = 0;
};

// Solids results add carbon and SOM but no concentration, so their average concentration stays 0.
// The spread of a computed TOC uses the concentration in either case.
Sums Add(const std::vector<const CTOCSmplReplResults*>& results, bool solids, bool computed) {
    Sums sums;
    for (const CTOCSmplReplResults* result : results) {
        if (result->bOutlier != 0) {
            continue;
        }
        const double spread = computed ? result->dConc : result->dArea;
        ++sums.n;
        sums.spread += spread;
        sums.spreadSquares += spread * spread;
        sums.area += result->dArea;
        sums.mass += result->dMass;
        if (solids) {
            sums.carbon += result->dCarbon;
            // Each counted result overwrites the flag, so the last one decides whether an SOM
            // average is formed.
            sums.somFlag = result->bSOMFlag;
            if (result->bSOMFlag == 1) {
                sums.som += result->dPercentSOM;
            }
        } else {
            sums.conc += result->dConc;
        }
    }
    return sums;
}

// Sample standard deviation from the running sums, without a second pass over the results. Areas
// 10, 12 and 14 give n 3, sum 36 and squares 440: (3 * 440 - 36 * 36) / (3 * 2) is 4, so the
// deviation is 2 and the relative one 2 / 12 * 100, about 16.67.
Statistics Compute(const Sums& sums) {
    Statistics stats;
    const double n = sums.n;
    // True from two results on; with none or one the divisor would be zero, and the deviation
    // stays 0.
    if (n * (n - 1.0) >= 1.0) {
        // Rounding can push the difference just below zero when the values are nearly equal, and
        // the root would then be NaN.
        const double numerator = std::max(0.0, n * sums.spreadSquares - sums.spread * sums.spread);
        stats.stdDev = std::sqrt(numerator / (n * (n - 1.0)));
    }
    // Also keeps out n = 0, where the sum is 0. A TC minus TIC total of zero or less leaves the
    // relative deviation at 0.
    if (sums.spread > 0.0) {
        stats.relStdDev = stats.stdDev / (sums.spread / n) * 100.0;
    }
    if (sums.n >= 1) {
        const double share = 1.0 / n;
        stats.avgArea = sums.area * share;
        stats.avgMass = sums.mass * share;
        stats.avgConc = sums.conc * share;
        stats.avgCarbon = sums.carbon * share;
        stats.somFlag = sums.somFlag;
        if (sums.somFlag == 1) {
            stats.avgSOM = sums.som * share;
        }
    }
    return stats;
}

} // namespace

// Writes three lines in the column order of a replicate line, 15 fields or 17 for solids, with the
// tag where the replicate number stands. Excluded results count in none of them; with no result
// left the lines are still written.
CString StatisticsLines(const Context& context, const CTOCSmplReplDetails& details,
                        const std::vector<const CTOCSmplReplResults*>& results, PrimaryAnalysisMode mode,
                        bool computed) {
    const bool solids = context.SolidsRow();
    const Statistics stats = Compute(Add(results, solids, computed));
    const CString zero = _T("0.000");
    const CString massSpread = context.row.dSampleMass < 0.0 ? CString(_T("-")) : zero;
    const CString somSpread = context.kind.zeroSOMSpread ? zero
                              : stats.somFlag == 1       ? Fixed(_T("%.3lf"), stats.avgSOM)
                                                         : CString(_T("-"));
    // The fields the three lines share, rendered once.
    Line head = context.NewLine();
    head.Quoted(export_render::DateText(details.oleDtsSmpl))
        .Quoted(export_render::TimeText(details.oleDtsSmpl));
    head.Bare(export_render::VialText(details.nVialNum)).Number(_T("%d"), context.row.nSeqRowID);
    Line middle = context.NewLine();
    middle.Outside(details.strSmplNm).Quoted(export_render::SampleTypeText(context.row));
    middle.Quoted(TOCGenUtil::GetPrimaryAnalysisModeName(mode));
    CString text;
    for (int which = 0; which < 3; ++which) {
        // Each line starts from a fresh copy of the head, so the tag and values of one do not run
        // into the next.
        Line line = head;
        const LPCTSTR tag = which == 0 ? _T("Avg") : which == 1 ? _T("StDev") : _T("%RSD");
        line.Quoted(tag, context.kind.quoteStatisticsTag).Append(middle);
        if (which == 0) {
            line.Bare(computed ? CString(_T("-")) : Fixed(_T("%.3lf"), stats.avgArea));
            if (solids) {
                line.Quoted(export_render::SolidsMassText(context.row))
                    .Quoted(Fixed(_T("%.3lf"), stats.avgMass));
                line.Quoted(TOCGenUtil::GetPercentCarbon(stats.avgCarbon));
                line.Quoted(stats.somFlag == 1 ? TOCGenUtil::GetPercentSOM(stats.avgSOM) : CString(_T("-")));
            } else {
                line.Number(_T("%.3lf"), stats.avgMass).Number(_T("%.3lf"), stats.avgConc * 0.001);
            }
        } else {
            // The deviation is written without decimals and the relative one with two: "2" and
            // "16.67" for areas 10, 12 and 14.
            line.Bare(which == 1 ? Fixed(_T("%.0lf"), stats.stdDev) : Fixed(_T("%.2lf"), stats.relStdDev));
            if (solids) {
                line.Bare(massSpread).Bare(zero).Bare(zero).Bare(somSpread);
            } else {
                line.Bare(zero).Bare(zero);
            }
        }
        line.Outside(context.row.strPrimaryMthNm).Outside(context.instrumentId).Outside(context.user);
        text += line.Outside(context.row.strComments).End();
    }
    return text;
}

namespace {

// TC minus TIC into a copy of the TIC result, unless both are calibrated
// pass/fail results; the mass is the difference too, so the line agrees
// with its concentration.
CTOCSmplReplResults Difference(const ExportKind& kind, const CTOCSmplReplResults& tc,
                               const CTOCSmplReplResults& tic) {
    CTOCSmplReplResults out(tic);
    // One calibrated pass/fail result alone does not stop the subtraction. With both, markers such
    // as -1.0 would cancel to 0.0, so the TIC copy keeps its values.
    if (!(kind.calibratedPassFail(tic) && kind.calibratedPassFail(tc))) {
        out.dConc = tc.dConc - tic.dConc;
        out.dMass = tc.dMass - tic.dMass;
    }
    return out;
}

} // namespace

// `out` is left untouched when the answer is false.
bool TCMinusTIC(const ExportKind& kind, const CTOCSmplReplDetails& details, CTOCSmplReplResults& out) {
    if (details.lstTC.IsEmpty() || details.lstTIC.IsEmpty()) {
        return false;
    }
    out = Difference(kind, *details.lstTC.GetTail(), *details.lstTIC.GetTail());
    // Set after the assignment, which brings the TIC replicate's mode along.
    out.pamMode = PRIMARY_TOC;
    return true;
}

// Three TC and two TIC replicates give two pairs. Each pair is a copy of its TIC replicate, so its
// exclusion mark is the TIC's as well. StatisticsLines takes pointers, so the returned vector must
// outlive that call and not grow once they are taken.
std::vector<CTOCSmplReplResults> TCMinusTICPairs(const ExportKind& kind, const CTOCSmplReplDetails& details) {
    std::vector<CTOCSmplReplResults> pairs;
    POSITION tc = details.lstTC.GetHeadPosition();
    POSITION tic = details.lstTIC.GetHeadPosition();
    while (tc != nullptr && tic != nullptr) {
        // GetNext returns the current entry and moves the position on, so both lists advance
        // together.
        const CTOCSmplReplResults* a = details.lstTC.GetNext(tc);
        const CTOCSmplReplResults* b = details.lstTIC.GetNext(tic);
        pairs.push_back(Difference(kind, *a, *b));
    }
    return pairs;
}

} // namespace export_lines
