/*
 * Lays a sample's replicate lists out as finished cell texts and colours, without touching the
 * grid itself. A single pass over the analysis kinds writes each replicate's row and, in the same
 * step, feeds the sums that the section's average row is made from. The row cursor moves on even
 * where there is no row left to write to, so the sums stay complete when the grid's row limit cuts
 * the output short.
 */
#include "operator_panel/monitor/sample_rows.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/widgets/units/display_units.h"
#include "shared_types/util/statistics.h"

namespace sample_rows {
namespace {

using panel_text::Text;

// COLORREF holds blue, green, red from the high byte down: 0x00FFFF is yellow, 0xFF00FF magenta
// and 0x4080FF orange.
constexpr COLORREF kHeadingText = 0x00FFFF, kHeadingBack = 0x846300, kGreyedBack = 0x8C8C8C;
constexpr COLORREF kExcludedBack = 0xFFFFFF, kExcludedText = 0xFF00FF, kUnnumberedText = 0x4080FF;
constexpr UINT kAverage = 1889;
constexpr double kNone = -1.0;

struct Section {
    PrimaryAnalysisMode kind;
    UINT name;
};
constexpr Section kSections[] = {
    {PRIMARY_TIC, 1459}, {PRIMARY_TOC, 1460}, {PRIMARY_TC, 1461}, {PRIMARY_POC, 1462}, {PRIMARY_TNB, 1463},
};

// A device value as a whole number, never past the int range (the device's
// values are not trusted).
long Truncated(double value) {
    // std::clamp lets NaN through, as every comparison with it is false, and converting NaN to an
    // integer is undefined.
    if (std::isnan(value))
        return 0;
    // The cast cuts towards zero: 12.9 gives 12, and 3e9 is first held at 2147483647.
    return static_cast<long>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

CString Formatted(LPCTSTR format, double value) {
    CString text;
    text.Format(format, value);
    return text;
}

CString Whole(long value) {
    CString text;
    text.Format(_T("%ld"), value);
    return text;
}

// A percentage or "-" when there is none.
CString Percent(double value) {
    return value == kNone ? CString(_T("-")) : Formatted(_T("%.2lf"), value);
}

// A running sum that a missing value ends for good.
struct PercentSum {
    double sum = 0.0;
    bool missing = false;
    void Add(double value, bool included) {
        // Tested before `included`, so a missing value in an excluded replicate also turns the
        // section's mean into "-".
        if (value == kNone)
            missing = true;
        else if (included && !missing)
            sum += value;
    }
    // With no replicate counted and none missing this gives "0.00", not "-".
    CString Mean(int count) const {
        return missing ? CString(_T("-")) : Percent(count > 0 ? sum / count : 0.0);
    }
};

struct Sums {
    int count = 0;
    double area = 0.0, areaSquares = 0.0, mass = 0.0, conc = 0.0, concSquares = 0.0;
    PercentSum carbon, som;
};

double Mean(double sum, int count) {
    return count > 0 ? sum / count : 0.0;
}

} // namespace

Results Build(const CTOCSmplReplDetails& details, bool solids) {
    Results results;
    std::vector<Row>& rows = results.rows;
    // Row r of the grid is rows[r - 1]; the grid's rows end at kMaxGridRows.
    const auto rowAt = [&](std::size_t r) -> Row* {
        // Gives null past the last row, so callers test the pointer. A pointer is good until the
        // next resize, which is why each section grows `rows` before it writes.
        return r >= 1 && r <= rows.size() ? &rows[r - 1] : nullptr;
    };
    std::size_t r = 1;
    for (const Section& section : kSections) {
        const OwnedList<CTOCSmplReplResults>* list = details.GetSampleReplicateResultList(section.kind);
        if (list == nullptr || list->IsEmpty())
            continue;
        // Three replicates, then two: the first section grows rows to 6 and uses 1 to 5, leaving r
        // at 6. The second grows them to 11, steps over the blank row 6 and uses 7 to 10. The
        // limit is one below kMaxGridRows because the grid's own heading row counts too.
        const std::size_t grown = std::min<std::size_t>(rows.size() + list->GetCount() + 3, kMaxGridRows - 1);
        rows.resize(grown);
        const bool percents = solids && (section.kind == PRIMARY_TOC || section.kind == PRIMARY_TC);
        const bool onConcentrations = section.kind == PRIMARY_TOC && details.nDetailValue == 1;
        bool headed = false;
        Sums sums;
        for (POSITION at = list->GetHeadPosition(); at != nullptr;) {
            const CTOCSmplReplResults* result = list->GetNext(at);
            if (result == nullptr)
                continue;
            // The heading waits for the first non-null result, so a list of nothing but null
            // entries yields neither heading nor average.
            if (!headed) {
                if (r > 1)
                    ++r;
                if (Row* heading = rowAt(r)) {
                    heading->heading = true;
                    heading->cells[1] = Text(section.name);
                    heading->text = kHeadingText;
                    const bool greyed = details.nDetailValue != 0 &&
                                        (section.kind == PRIMARY_TIC || section.kind == PRIMARY_TC);
                    heading->back = greyed ? kGreyedBack : kHeadingBack;
                }
                ++r;
                headed = true;
            }
            const bool included = result->bOutlier == 0;
            if (Row* row = rowAt(r)) {
                row->cells[1] = Whole(result->nReplNum);
                row->cells[2] = Whole(Truncated(result->dArea));
                row->cells[3] = Formatted(_T("%.03lf"), result->dMass);
                row->cells[4] = percents ? Percent(result->dCarbon) : FormatConcentration(result->dConc);
                if (percents && result->bSOMFlag == 1)
                    row->cells[5] = Percent(result->dPercentSOM);
                if (!included) {
                    row->back = kExcludedBack;
                    row->text = result->nReplNum == 0 ? kUnnumberedText : kExcludedText;
                    if (result->nReplNum == 0)
                        row->cells[1] = _T("1");
                }
            }
            ++r;
            if (percents) {
                sums.carbon.Add(result->dCarbon, included);
                sums.som.Add(result->dPercentSOM, included);
            }
            if (!included)
                continue;
            ++sums.count;
            // Sums the whole number that the row shows, so the average and deviation agree with
            // the visible areas.
            const auto area = static_cast<double>(Truncated(result->dArea));
            sums.area += area;
            sums.areaSquares += area * area;
            sums.mass += result->dMass;
            if (!percents)
                sums.conc += result->dConc;
            if (section.kind == PRIMARY_TOC)
                sums.concSquares += result->dConc * result->dConc;
        }
        if (!headed)
            continue;
        if (Row* average = rowAt(r)) {
            const int n = sums.count;
            average->average = true;
            average->cells[1] = Text(kAverage);
            // Adding 0.5 before the cut rounds to the nearest: areas 100 and 101 average 100.5 and
            // show as 101.
            average->cells[2] = Whole(n > 0 ? Truncated(sums.area / n + 0.5) : 0);
            average->cells[3] = Formatted(_T("%.03lf"), Mean(sums.mass, n));
            average->cells[4] = percents ? sums.carbon.Mean(n) : FormatConcentration(Mean(sums.conc, n));
            if (percents)
                average->cells[5] = sums.som.Mean(n);
            // Both formulas need the sum and the sum of squares of the same quantity, so the two
            // are switched together.
            const double squares = onConcentrations ? sums.concSquares : sums.areaSquares;
            const double sum = onConcentrations ? sums.conc : sums.area;
            double deviation = 0.0, relative = 0.0;
            ComputeStandardDeviation(squares, sum, n, deviation);
            ComputeRelativeStdDev(squares, sum, n, relative);
            average->cells[6] = Whole(Truncated(deviation));
            average->cells[7] = Formatted(_T("%.02lf"), relative);
        }
        ++r;
    }
    return results;
}

} // namespace sample_rows
