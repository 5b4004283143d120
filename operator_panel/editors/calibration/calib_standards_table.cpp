// The standards table of a calibration mode page: its summary and
// replicate views, the typed columns' normalising and checks, reading the
// standards back, generation, Remove, Include and Exclude.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "operator_panel/editors/calibration/calib_mode_page.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/widgets/calib/calib_texts.h"
#include "operator_panel/widgets/units/display_units.h"

namespace calib_standards_table {

using panel_text::Text;

enum : UINT { kInclude = 1068, kExclude = 1069 };

constexpr UINT kStdHeader = 1471, kConcHeader = 1472, kMassHeader = 1537, kRepsHeader = 1473,
               kAreaHeader = 1474, kRSDHeader = 1475, kReplicateMassHeader = 57901, kRepHeader = 1527,
               kAverage = 1889, kStdDev = 1888, kReagentWater = 2458, kTwoSpaces = 1707;
constexpr UINT kInvalidConc = 1886, kInvalidReps = 1887, kDuplicateConc = 2011;
constexpr COLORREF kWhite = RGB(255, 255, 255), kYellow = RGB(255, 255, 0), kRed = RGB(255, 0, 0),
                   kBlack = RGB(0, 0, 0), kMagenta = RGB(255, 0, 255);
constexpr short kCentre = 1, kRight = 2, kLeft = 0;
// The summary view's columns, and its hidden reference and reagent-water ones.
constexpr short kSummaryColumns = 7, kPointer = 5, kIsWater = 6;
// The replicate view's columns; the last two get zero width in BuildReplicateLayout and carry the
// row's reference and its reagent-water mark.
constexpr short kReplicateColumns = 6, kReplicatePointer = 4, kReplicateIsWater = 5;

// The values go through a printf-style argument list unchecked, so each must match its specifier
// exactly; that is why callers cast to unsigned for %u and to long for %ld.
CString Formatted(LPCTSTR format, auto... values) {
    CString text;
    text.Format(format, values...);
    return text;
}

// The number a whole (trimmed) text holds.
std::optional<double> NumberOf(CString text) {
    text.Trim();
    if (text.IsEmpty())
        return std::nullopt;
    const std::string utf8 = text.ToUtf8();
    char* end = nullptr;
    const double value = std::strtod(utf8.c_str(), &end);
    // The number must use up the whole text: "12 mL" fails because parsing stops at the space.
    // "inf" and an overflowing "1e999" do parse, and are turned away by the finite check.
    if (end == utf8.c_str() || *end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Set apart from bExcluded, the flag that Include and Exclude write. The replicate view gives such
// a replicate no reference, so its row there cannot be switched.
bool IsRejected(const TOCMthCalibAnaStdRepl& replicate) {
    return replicate.bOutlierExcluded != 0;
}

} // namespace calib_standards_table

using namespace calib_standards_table;

// Before the grid exists, or past its last row, the cell reads as empty, so callers can treat it
// like a blank one.
CString CCalibModePage::CellText(short row, short column) const {
    return m_gridMade && row < m_grid.GetRowCount() ? m_grid.GetItemTextEx(row, column) : CString();
}

// Zero until the grid is made, which lets the row loops of the checks and the read-back simply not
// run.
int CCalibModePage::RowCount() const {
    return m_gridMade ? m_grid.GetRowCount() : 0;
}

// The summary view colours everything right of the number column; the replicate view colours just
// the replicate number and the area, so the standard's number and concentration stay plain.
void CCalibModePage::SetRowColors(short row, COLORREF background, COLORREF text) {
    const short first = m_bSummaryView ? 1 : 2, last = m_bSummaryView ? kSummaryColumns - 1 : 3;
    for (short column = first; column <= last; ++column) {
        m_grid.SetItemBkColorEx(row, column, background);
        m_grid.SetItemTextColorEx(row, column, text);
    }
}

// Widths are relative, and share is the part of the client width that one unit takes. The summary
// view's units add up to 8 at 2/17 each: a client 340 wide gives a unit of 40 and columns of 40,
// 80, 40, 80 and 80, leaving 20 free. Only the header row remains afterwards, so callers add their
// rows after this call.
void CCalibModePage::LayOutColumns(short columns, const CString* headers, const double* widths,
                                   double share) {
    CRect client;
    if (CWnd* window = m_grid.GetGridWindow())
        window->GetClientRect(&client);
    const double unit = client.Width() * share;
    m_grid.SetColumnCount(columns);
    m_grid.SetRowCount(1);
    m_grid.SetFixedRowCount(1);
    m_grid.SetFixedColumnCount(1);
    for (short column = 0; column < columns; ++column) {
        m_grid.SetItemTextEx(0, column, headers[column]);
        m_grid.SetTextAlignment(0, column, kCentre);
        m_grid.SetColumnWidth(column, static_cast<short>(widths[column] * unit));
    }
    // Hidden columns stay hidden; rows keep their height.
    m_grid.SetHiddenColUnhide(FALSE);
    m_grid.SetRowResize(FALSE);
}

void CCalibModePage::BuildSummaryLayout() {
    // The flag is set even when there is no grid yet, because the fill, colour and lookup methods
    // choose their columns by it.
    m_bSummaryView = TRUE;
    if (!m_gridMade)
        return;
    const bool solids = IsSolids();
    const CString headers[kSummaryColumns] = {
        Text(kStdHeader),  solids ? Text(kMassHeader) : FormatWithConcUnit(kConcHeader),
        Text(kRepsHeader), Text(kAreaHeader),
        Text(kRSDHeader),  _T("Ptr"),
        _T("RW?")};
    const double widths[kSummaryColumns] = {1, 2, 1, 2, 2, 0, 0};
    LayOutColumns(kSummaryColumns, headers, widths, 2.0 / 17.0);
    m_grid.SetRowCount(kSummaryRows);
    for (short row = 1; row < kSummaryRows; ++row) {
        // Row 1 is reagent water, which is standard 0, and standard n sits in row n + 1. Filling,
        // reading back and Remove all rely on this fixed placing.
        m_grid.SetItemTextEx(row, 0, row == 1 ? Text(kReagentWater) : Formatted(_T("%d"), row - 1));
        m_grid.SetItemTextEx(row, kIsWater, row == 1 ? _T("1") : _T("0"));
        for (short column = 3; column <= kPointer; ++column) {
            m_grid.SetItemTextEx(row, column, column == kPointer ? _T("0") : _T("---"));
            m_grid.SetCellEditableEx(row, column, FALSE);
        }
        for (short column = 1; column < kSummaryColumns; ++column)
            m_grid.SetTextAlignment(row, column, kRight);
    }
    // Reagent water has a fixed concentration of zero, so that cell is locked below. For solids
    // its replicate count is fixed at zero and locked as well.
    m_grid.SetItemTextEx(1, 1, FormatConcentration(0.0));
    if (solids)
        m_grid.SetItemTextEx(1, 2, _T("0"));
    m_grid.SetCellEditableEx(1, 1, FALSE);
    m_grid.SetCellEditableEx(1, 2, solids ? FALSE : TRUE);
    m_grid.SetEditable(m_bCalibrated ? FALSE : TRUE);
    // The reference cells were just set to 0, so the list they index is emptied with them.
    m_rowStandards.clear();
}

void CCalibModePage::BuildReplicateLayout() {
    m_bSummaryView = FALSE;
    if (!m_gridMade)
        return;
    const CString headers[kReplicateColumns] = {
        Text(kStdHeader), IsSolids() ? Text(kReplicateMassHeader) : FormatWithConcUnit(kConcHeader),
        Text(kRepHeader), Text(kAreaHeader),
        _T("Ptr"),        _T("RW?")};
    const double widths[kReplicateColumns] = {1, 2, 2, 3, 0, 0};
    LayOutColumns(kReplicateColumns, headers, widths, 5.0 / 43.0);
    m_grid.SetEditable(FALSE);
    m_rowReplicates.clear();
}

void CCalibModePage::FillView() {
    if (m_bSummaryView)
        FillSummaryView();
    else
        FillReplicateView();
}

void CCalibModePage::FillSummaryView() {
    if (!m_gridMade)
        return;
    // Rows are found by standard number and not by list order, and rows without a standard are
    // left untouched, so BuildSummaryLayout should have blanked the table first. The references
    // are rebuilt from scratch because they point into the record's own list.
    m_rowStandards.clear();
    const bool solids = IsSolids();
    for (POSITION position = m_calibAna.lstStandards.GetHeadPosition(); position != nullptr;) {
        TOCMthCalibAnaStd* standard = m_calibAna.lstStandards.GetNext(position);
        // A number the table has no row for is not shown, and kept.
        if (standard == nullptr || standard->nStdNo < 0 || standard->nStdNo >= kSummaryRows - 1)
            continue;
        const auto row = static_cast<short>(standard->nStdNo + 1);
        m_grid.SetItemTextEx(
            row, 1, solids ? Formatted(_T("%lf"), standard->dMass1) : FormatConcentration(standard->dConc));
        m_grid.SetItemTextEx(row, 2, Formatted(_T("%d"), standard->nNoOfRepls));
        if (m_bCalibrated) {
            m_grid.SetItemTextEx(row, 3, RoundedCountText(standard->dAvgArea));
            m_grid.SetItemTextEx(row, 4, Formatted(_T("%0.2f"), standard->RelStdDev));
            m_rowStandards.push_back(standard);
            // The cell holds the position counted from 1, so the first standard gets "1" and "0"
            // is left to mean that the row refers to nothing.
            m_grid.SetItemTextEx(row, kPointer,
                                 Formatted(_T("%u"), static_cast<unsigned>(m_rowStandards.size())));
        }
        int replicates = 0, excluded = 0;
        for (POSITION at = standard->lstReplicates.GetHeadPosition(); at != nullptr;) {
            const TOCMthCalibAnaStdRepl* replicate = standard->lstReplicates.GetNext(at);
            replicates += replicate != nullptr ? 1 : 0;
            excluded += replicate != nullptr && replicate->bExcluded != 0 ? 1 : 0;
        }
        // White means nothing excluded, yellow some and red all: of 5 replicates, 2 excluded give
        // yellow and 5 give red. Only bExcluded counts here, not the outlier flag.
        COLORREF background = excluded == 0 ? kWhite : excluded < replicates ? kYellow : kRed;
        // With no replicates measured the rule above would say white. Reagent water is turned red
        // if it also asks for none, which marks it as unused.
        if (replicates == 0)
            background = standard->nStdNo == 0 && standard->nNoOfRepls == 0 ? kRed : kWhite;
        SetRowColors(row, background, kBlack);
    }
    if (CWnd* window = m_grid.GetGridWindow())
        window->Invalidate();
    // Filling the cells from the record is not an edit by the user, so the flag is cleared last.
    m_grid.SetModifiedFlagEx(FALSE);
}

void CCalibModePage::FillReplicateView() {
    if (!m_gridMade)
        return;
    m_grid.SetRowCount(1);
    m_rowReplicates.clear();
    const bool solids = IsSolids();
    short row = 0;
    // Each new row starts with reference "0", so the statistics and spacer rows, which never
    // replace it, cannot be included or excluded.
    const auto newRow = [&] {
        ++row;
        m_grid.SetRowCount(static_cast<short>(row + 1));
        for (short column = 1; column < kReplicateColumns; ++column)
            m_grid.SetTextAlignment(row, column, kRight);
        m_grid.SetItemTextEx(row, kReplicatePointer, _T("0"));
    };
    for (POSITION position = m_calibAna.lstStandards.GetHeadPosition(); position != nullptr;) {
        const TOCMthCalibAnaStd* standard = m_calibAna.lstStandards.GetNext(position);
        // Rows past a 16-bit index are not shown.
        if (standard == nullptr || row > 32000)
            continue;
        newRow();
        m_grid.SetItemTextEx(
            row, 0, standard->nStdNo == 0 ? Text(kReagentWater) : Formatted(_T("%d"), standard->nStdNo));
        m_grid.SetItemTextEx(
            row, 1, solids ? Formatted(_T("%lf"), standard->dMass1) : FormatConcentration(standard->dConc));
        // A standard without replicates takes a single red row; the continue also skips its
        // statistics and the spacer row.
        if (standard->lstReplicates.IsEmpty()) {
            m_grid.SetItemTextEx(row, 2, _T("0"));
            m_grid.SetItemTextEx(row, 3, _T("0"));
            SetRowColors(row, kRed, kBlack);
            continue;
        }
        int number = 0;
        for (POSITION at = standard->lstReplicates.GetHeadPosition(); at != nullptr;) {
            TOCMthCalibAnaStdRepl* replicate = standard->lstReplicates.GetNext(at);
            if (replicate == nullptr)
                continue;
            // The first replicate shares the row that already shows the standard's number and
            // concentration; later ones get their own.
            if (number > 0)
                newRow();
            m_grid.SetItemTextEx(row, kReplicateIsWater, standard->nStdNo == 0 ? _T("1") : _T("0"));
            m_grid.SetItemTextEx(row, 2, Formatted(_T("%d"), ++number));
            // The range is checked before the cast because converting a negative, too large or
            // non-finite double to unsigned is undefined. The fraction is dropped, so 1234.9 shows
            // as 1234.
            m_grid.SetItemTextEx(row, 3,
                                 std::isfinite(replicate->dArea) && replicate->dArea >= 0 &&
                                         replicate->dArea <= 4294967295.0
                                     ? Formatted(_T("%u"), static_cast<unsigned>(replicate->dArea))
                                     : CString(_T("---")));
            if (IsRejected(*replicate)) {
                SetRowColors(row, kWhite, kMagenta);
            } else {
                // Only these replicates get a reference, so the list position and the number in
                // the cell must be written together.
                m_rowReplicates.push_back(replicate);
                m_grid.SetItemTextEx(row, kReplicatePointer,
                                     Formatted(_T("%u"), static_cast<unsigned>(m_rowReplicates.size())));
                SetRowColors(row, replicate->bExcluded != 0 ? kRed : kWhite, kBlack);
            }
        }
        // The limit keeps the cast below within a 32-bit long; a larger or non-finite deviation is
        // shown as 0.
        const double deviation =
            std::isfinite(standard->dStdDev) && std::fabs(standard->dStdDev) < 2e9 ? standard->dStdDev : 0.0;
        const std::pair<UINT, CString> statistics[] = {
            {kAverage, RoundedCountText(standard->dAvgArea)},
            {kStdDev, Formatted(_T("%ld"), static_cast<long>(deviation))},
            {kRSDHeader, Formatted(_T("%0.2f"), standard->RelStdDev)}};
        for (const auto& [label, value] : statistics) {
            newRow();
            m_grid.SetItemTextEx(row, 2, Text(label));
            m_grid.SetTextAlignment(row, 2, kLeft);
            m_grid.SetItemTextEx(row, 3, value);
        }
        newRow();
    }
    if (CWnd* window = m_grid.GetGridWindow())
        window->Invalidate();
    m_grid.SetModifiedFlagEx(FALSE);
}

void CCalibModePage::SetTableEditability() {
    if (!m_gridMade || !m_bSummaryView)
        return;
    if (m_bCalibrated) {
        m_grid.SetEditable(FALSE);
        return;
    }
    m_grid.SetEditable(TRUE);
    // Without a flag to look at, the table counts as typed by hand. Generated concentrations stay
    // locked, while the replicate counts remain open to change.
    const bool manual = m_pAutoGenerated == nullptr || *m_pAutoGenerated == 0;
    m_grid.SetCellEditableEx(1, 1, FALSE);
    m_grid.SetCellEditableEx(1, 2, IsSolids() ? FALSE : TRUE);
    for (short row = 2; row < RowCount(); ++row) {
        m_grid.SetCellEditableEx(row, 1, manual ? TRUE : FALSE);
        m_grid.SetCellEditableEx(row, 2, TRUE);
    }
    for (short row = 1; row < RowCount(); ++row)
        for (short column = 3; column < kSummaryColumns; ++column)
            m_grid.SetCellEditableEx(row, column, FALSE);
}

void CCalibModePage::NormalizeColumn(short column) {
    if (!m_gridMade || !m_bSummaryView)
        return;
    // Rewriting the cells could set the grid's modified flag, so its earlier state is kept and put
    // back at the end.
    const BOOL modified = m_grid.GetModifiedFlagEx();
    for (short row = 1; row < RowCount(); ++row) {
        CString text = CellText(row, column);
        text.Trim();
        if (!text.IsEmpty()) {
            const std::optional<double> value = NumberOf(text);
            // Text that is no number becomes blank. Replicate counts are cut toward zero, so "3.7"
            // becomes "3", and the clamp keeps the value within int before the cast.
            text = !value ? CString()
                   : column == 1
                       ? FormatConcentration(*value)
                       : Formatted(_T("%d"), static_cast<int>(std::clamp(std::trunc(*value), -1e9, 1e9)));
        }
        m_grid.SetItemTextEx(row, column, text);
    }
    m_grid.SetModifiedFlagEx(modified);
}

void CCalibModePage::AppendRowChecks(CString& lines) {
    if (!m_gridMade)
        return;
    // Both columns are normalised first, because duplicates are found by comparing text: two
    // spellings of one number, such as "5" and "5.0", must end up the same.
    NormalizeColumn(1);
    NormalizeColumn(2);
    // The limits are converted to the displayed unit, since the cells hold displayed values and
    // the message quotes the limits beside them.
    const double low = ConcToDisplay(1.0), high = ConcToDisplay(35000000.0);
    const CString name = IsSolids() ? Text(kMassHeader) : GetConcUnitName();
    const auto add = [&lines](const CString& line) {
        lines += Text(panel_text::kSeparator) + Text(kTwoSpaces) + line;
    };
    for (short row = 1; row < RowCount(); ++row) {
        CString conc = CellText(row, 1), reps = CellText(row, 2);
        conc.Trim();
        reps.Trim();
        if (conc.IsEmpty() && reps.IsEmpty())
            continue;
        if (row != 1) {
            const std::optional<double> value = NumberOf(conc);
            if (value && *value >= low && *value <= high) {
                // Each earlier match adds its own line, so equal values in rows 2, 3 and 4 give
                // three: 2 with 3, 2 with 4, and 3 with 4.
                for (short earlier = 1; earlier < row; ++earlier) {
                    if (CellText(earlier, 1).Trim() == conc)
                        add(Formatted(Text(kDuplicateConc).GetString(), earlier, row));
                }
            } else {
                CString line;
                line.Format(Text(kInvalidConc).GetString(), row, name.GetString(), low, high);
                add(line);
            }
        }
        const std::optional<double> count = NumberOf(reps);
        // Reagent water may have no replicates; another standard needs at least one. A blank or
        // unreadable count fails along with one out of range.
        const int least = row == 1 ? 0 : 1;
        if (!count || *count < least || *count > 15) {
            CString line;
            line.Format(Text(kInvalidReps).GetString(), row, Text(kRepsHeader).GetString(), least, 15);
            add(line);
        }
    }
}

// Adds to whatever the record's list already holds, so a caller that wants a replacement must
// empty it first. Values are stored as the table shows them, without converting the unit.
void CCalibModePage::AppendStandards(TOCMthCalibAnaStruct& record) const {
    const bool solids = IsSolids();
    for (short row = 1; row < RowCount(); ++row) {
        const int count = static_cast<int>(NumberOf(CellText(row, 2)).value_or(0));
        const double value = NumberOf(CellText(row, 1)).value_or(0);
        // Reagent water is added even with a count of zero, so the record gets its standard 0
        // whenever the table has rows; other rows need a count and a positive value.
        if (row != 1 && (count < 1 || value <= 0))
            continue;
        // The list takes over the pointer; nothing here frees it.
        auto* standard = new TOCMthCalibAnaStd;
        // If the number cell cannot be read, the row's place supplies the number: row 4 gives
        // standard 3.
        standard->nStdNo = row == 1 ? 0 : static_cast<int>(NumberOf(CellText(row, 0)).value_or(row - 1));
        (solids ? standard->dMass1 : standard->dConc) = value;
        standard->nNoOfRepls = count;
        record.lstStandards.AddTail(standard);
    }
}

void CCalibModePage::OnRemove() {
    for (const int row : SelectedGridRows(m_grid)) {
        if (row <= 1 || row >= RowCount())
            continue;
        // The cells are blanked and the row is kept, because deleting it would shift the standards
        // below away from their numbers. Blank rows are passed over by the checks and the
        // read-back. Row 1, the reagent water, cannot be removed.
        m_grid.SetItemTextEx(static_cast<short>(row), 1, _T(""));
        m_grid.SetItemTextEx(static_cast<short>(row), 2, _T(""));
    }
    if (CWnd* window = m_grid.GetGridWindow())
        window->Invalidate();
}

std::vector<TOCMthCalibAnaStdRepl*> CCalibModePage::ReplicatesOfRow(int row) const {
    std::vector<TOCMthCalibAnaStdRepl*> replicates;
    if (row < 1 || row >= RowCount())
        return replicates;
    // A blank or "0" reference gives index 0, which matches neither branch, so the result is
    // empty. Otherwise a summary row stands for its whole standard and a replicate row for one
    // replicate. The pointers still belong to the record.
    const auto index = static_cast<std::size_t>(
        NumberOf(CellText(static_cast<short>(row), m_bSummaryView ? kPointer : kReplicatePointer))
            .value_or(0));
    if (m_bSummaryView && index >= 1 && index <= m_rowStandards.size()) {
        const TOCMthCalibAnaStd* standard = m_rowStandards[index - 1];
        for (POSITION at = standard->lstReplicates.GetHeadPosition(); at != nullptr;)
            replicates.push_back(standard->lstReplicates.GetNext(at));
    } else if (!m_bSummaryView && index >= 1 && index <= m_rowReplicates.size()) {
        replicates.push_back(m_rowReplicates[index - 1]);
    }
    return replicates;
}

BOOL CCalibModePage::IncludeExcludeRows(const std::vector<int>& rows, BOOL include) {
    bool changed = false;
    for (const int row : rows) {
        for (TOCMthCalibAnaStdRepl* replicate : ReplicatesOfRow(row)) {
            // This writes straight into the record the page holds. A replicate that already had
            // the wanted state counts as changed too.
            replicate->bExcluded = include ? FALSE : TRUE;
            changed = true;
        }
    }
    if (changed) {
        m_bModified = TRUE;
        // The figures are worked out before the view is filled, since the view shows the averages
        // and deviations. Both wait until the loop is over, because filling rebuilds the
        // references that the loop looks up.
        Recalculate();
        FillView();
    }
    UpdateIncludeExcludeButtons();
    return changed ? TRUE : FALSE;
}

void CCalibModePage::UpdateIncludeExcludeButtons() {
    // A mixed selection enables both buttons: one excluded and one included replicate are enough.
    // With no calibration or no referenced rows selected, both are off.
    bool include = false, exclude = false;
    if (m_bCalibrated && m_gridMade) {
        for (const int row : SelectedGridRows(m_grid)) {
            for (const TOCMthCalibAnaStdRepl* replicate : ReplicatesOfRow(row)) {
                include = include || replicate->bExcluded != 0;
                exclude = exclude || replicate->bExcluded == 0;
            }
        }
    }
    EnableItem(kInclude, include);
    EnableItem(kExclude, exclude);
}

// Returns -1 when the page has no window or is disabled, and 0 otherwise, even if the grid is not
// made and nothing was written.
int CCalibModePage::GenerateStandards(int count, int dilutionFactor) {
    if (GetSafeHwnd() == nullptr || !IsWindowEnabled())
        return -1;
    if (!m_gridMade)
        return 0;
    const double stock = GetStockConc();
    const int reps = GetGlobalStatus().GetPrefCalibRepl();
    // Shrinking to the header before growing again drops the old rows, so no earlier standard
    // shows through where fewer are generated.
    m_grid.SetRowCount(1);
    m_grid.SetRowCount(kSummaryRows);
    for (short row = 1; row < kSummaryRows; ++row) {
        m_grid.SetItemTextEx(row, 0, row == 1 ? Text(kReagentWater) : Formatted(_T("%d"), row - 1));
        for (short column = 1; column < kSummaryColumns; ++column)
            m_grid.SetTextAlignment(row, column, kRight);
        m_grid.SetCellEditableEx(row, 1, FALSE);
        m_grid.SetCellEditableEx(row, 2, FALSE);
        m_grid.SetItemTextEx(row, 3, _T("---"));
        m_grid.SetItemTextEx(row, 4, _T("---"));
        m_grid.SetItemTextEx(row, kPointer, _T("0"));
    }
    m_grid.SetItemTextEx(1, 1, FormatConcentration(0.0));
    m_grid.SetItemTextEx(1, 2, Formatted(_T("%d"), reps));
    // count + 1 standards, the last the stock itself; no more than the table holds.
    for (int n = 1; n <= count + 1 && n < kSummaryRows - 1; ++n) {
        // The exponent falls to zero at the last standard. A stock of 1000, a factor of 10 and a
        // count of 3 give 1, 10, 100 and 1000. When the table is too short, the series is cut at
        // its end, so the stock is the first to go.
        const double conc = stock / std::pow(static_cast<double>(dilutionFactor), count + 1 - n);
        m_grid.SetItemTextEx(static_cast<short>(n + 1), 1, FormatConcentration(conc));
        m_grid.SetItemTextEx(static_cast<short>(n + 1), 2, Formatted(_T("%d"), reps));
    }
    // Red shows that reagent water is switched off in the record, although its row still gets a
    // replicate count.
    SetRowColors(1, m_calibAna.bEnableReagentWater ? kWhite : kRed, kBlack);
    if (CWnd* window = m_grid.GetGridWindow())
        window->Invalidate();
    m_grid.SetModifiedFlagEx(TRUE);
    UpdateControlStates();
    return 0;
}

BOOL CCalibModePage::HasRepsWithoutConc() const {
    if (GetSafeHwnd() == nullptr || !IsWindowEnabled())
        return FALSE;
    // Only a count without a concentration is looked for here; the opposite case falls to
    // AppendRowChecks.
    for (short row = 1; row < RowCount(); ++row) {
        if (!CellText(row, 2).Trim().IsEmpty() && CellText(row, 1).Trim().IsEmpty())
            return TRUE;
    }
    return FALSE;
}

BOOL CCalibModePage::HasStandards() const {
    // Starts below the reagent water, whose concentration is filled in by the layout and would
    // make even an empty table look used.
    for (short row = 2; row < RowCount(); ++row) {
        if (!CellText(row, 1).Trim().IsEmpty())
            return TRUE;
    }
    return FALSE;
}
