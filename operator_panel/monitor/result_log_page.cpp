// The Result Log page: its grid's layout (solids or not), the fetch at each
// end of sample, one row per analysis result, and printing.
#include "operator_panel/monitor/result_log_page.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "operator_panel/monitor/page_grid.h"
#include "operator_panel/monitor/print_request.h"
#include "operator_panel/monitor/solids_in_use.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/widgets/units/display_units.h"
#include "platform/ui/message_box.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/result.h"
#include "shared_types/records/sample_intro_settings.h"

namespace {

using panel_text::Text;

enum : UINT {
    kGridPlace = 1017,
    kPrint = 1185,
    kHelp = 1186,
};

constexpr UINT kFetchFailed = 2139, kIndent = 1707, kNothingToPrint = 2495, kResultLog = 1456;
constexpr UINT kCalibration = 1572, kSstSample = 57563, kHelpTitle = 2499;
constexpr UINT kSolidsMass = 1537, kPercentCarbon = 1530;
constexpr int kPrintingActivity = 6, kResultLogReport = 1;
constexpr short kLeft = 0, kCentre = 1, kRight = 2;
constexpr short kColumns = 10;
constexpr short kHeadingAndRows = 3;

struct Column {
    UINT heading;  // 0: none
    double factor; // in fifteenths of the grid's width; 0 keeps the grid's width
    short alignment;
};
// One entry per column, in the order of the enum below that indexes it. The factors add up to 15,
// the whole width of the grid. The 0 belongs to the mass column, whose width LayoutGrid leaves
// alone.
constexpr Column kLayout[kColumns] = {
    {0, 0.75, kRight}, {1523, 1.1, kRight}, {1476, 2.0, kLeft},   {1534, 1.45, kLeft}, {2527, 2.0, kRight},
    {1529, 0, kRight}, {1472, 2.5, kRight}, {57856, 2.0, kRight}, {1532, 1.7, kRight}, {1533, 1.5, kLeft},
};
enum : short { kOrder, kVial, kName, kMode, kArea, kMass, kConc, kSom, kRsd, kNotes };

struct ModeName {
    int mode;
    UINT name;
};
constexpr ModeName kModeNames[] = {{1, 1459}, {2, 1460}, {4, 1461}, {8, 1462}, {16, 1463}};

CString Formatted(LPCTSTR format, double value) {
    CString text;
    text.Format(format, value);
    return text;
}

// The average area to the nearest whole count (the device's value is not
// trusted to fit).
CString RoundedArea(double area) {
    // NaN becomes 0, since it has no order to clamp by and cannot be converted to unsigned.
    // Otherwise 12.5 becomes 13.0 and shows as 13, while 12.4 becomes 12.9 and is cut to 12.
    // Negative areas end at 0 and huge ones at UINT_MAX.
    const double rounded =
        std::isnan(area) ? 0.0 : std::clamp(area + 0.5, 0.0, static_cast<double>(UINT_MAX));
    CString text;
    text.Format(_T("%u"), static_cast<unsigned>(rounded));
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(CMonitorResultLogDlg, CGreyPage)
ON_STN_CLICKED(kPrint, OnPrint)
ON_STN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

BOOL CMonitorResultLogDlg::OnInitDialog() {
    CGreyPage::OnInitDialog();
    // The flag must be set before LayoutGrid, which leaves the grid alone while it is false.
    m_gridMade = CreateGridOver(m_grid, *this, kGridPlace, kGridId) != FALSE;
    LayoutGrid();
    return TRUE;
}

void CMonitorResultLogDlg::LayoutGrid() {
    // The flag is read anew at each layout and picks the headings. WriteDetail formats its cells
    // by the same flag, which keeps values and headings in step.
    m_solids = IsSolidsInUse();
    CTOCCnfgSolids settings;
    FetchSolidsSettings(settings);
    if (!m_gridMade)
        return;
    CRect client;
    if (CWnd* window = m_grid.GetGridWindow())
        window->GetClientRect(&client);
    // Whole pixels only: a client width of 640 gives a unit of 42, and the concentration column
    // with its 2.5 becomes 105 wide.
    const int unit = client.Width() / 15;
    m_grid.SetEditable(FALSE);
    m_grid.SetColumnCount(kColumns);
    m_grid.SetFixedColumnCount(1);
    m_grid.SetFixedRowCount(1);
    for (short column = 0; column < kColumns; ++column) {
        const Column& layout = kLayout[column];
        CString heading = layout.heading != 0 ? Text(layout.heading) : CString();
        double factor = layout.factor;
        // A factor of 0 set here hides the column by giving it no width. Solids hide the vial
        // column; the SOM column shows only for solids with its setting at 1.
        if (column == kVial && m_solids)
            factor = 0;
        else if (column == kMass && m_solids)
            heading = Text(kSolidsMass);
        else if (column == kConc)
            heading = m_solids ? Text(kPercentCarbon) : FormatWithConcUnit(layout.heading);
        else if (column == kSom && !(m_solids && settings.bShowSOMEverywhere == 1))
            factor = 0;
        m_grid.SetItemTextEx(0, column, heading);
        m_grid.SetTextAlignment(0, column, kCentre);
        if (column != kMass)
            m_grid.SetColumnWidth(column, static_cast<short>(unit * factor));
    }
    WidenSampleIdColumn();
}

void CMonitorResultLogDlg::WidenSampleIdColumn() {
    // Auto-sizing works on the whole grid, so the widths are saved first and put back afterwards,
    // which also keeps hidden columns at 0. Only the name column may grow: with a layout width of
    // 84 and an automatic one of 120 it gets 120, with an automatic one of 60 it stays at 84.
    short widths[kColumns];
    for (short column = 0; column < kColumns; ++column)
        widths[column] = m_grid.GetColumnWidth(column);
    m_grid.AutoSizeColumnsEx(kHeadingAndRows);
    widths[kName] = std::max(widths[kName], m_grid.GetColumnWidth(kName));
    for (short column = 0; column < kColumns; ++column)
        m_grid.SetColumnWidth(column, widths[column]);
}

LRESULT CMonitorResultLogDlg::OnLifeLineUpdate() {
    if (GetSafeHwnd() == nullptr)
        return 0;
    const CTOCStatusStruct& status = GetGlobalStatus();
    // Another sample introduction can switch the page between solids and the other layout. The
    // columns are redone before a fetch that may be due in the same packet.
    if (status.GetSampleIntroInUse() != m_sampleIntro) {
        LayoutGrid();
        m_sampleIntro = status.GetSampleIntroInUse();
    }
    if (const int stamp = status.GetEOSmplChangeCnt(); m_endOfSampleStamp.IsDue(stamp))
        FetchResults(stamp);
    return 0;
}

void CMonitorResultLogDlg::FetchResults(int stamp) {
    CTOCResultHeader header;
    int result = 0;
    CString error, out1, out2, out3, out4, out5;
    const int sent = CUICommunication::SendRequest(_T("CORE"), _T("GetResultHeader"), 0, CString(), CString(),
                                                   CString(), CString(), CString(), nullptr, &header, result,
                                                   error, out1, out2, out3, out4, out5);
    if (sent != 0 || result != 0) {
        // The stamp stays, so the next packet fetches again; the operator
        // hears of it once until a fetch succeeds.
        if (m_endOfSampleStamp.FailedTellOnce())
            AfxMessageBox(Text(kFetchFailed) + Text(panel_text::kSeparator) + Text(kIndent) + error,
                          MB_ICONSTOP | MB_TOPMOST);
        return;
    }
    m_endOfSampleStamp.Succeeded(stamp);
    // The values are converted in place, once, before the cells are written. WriteDetail counts on
    // this and partly undoes it for the SST sample, so a second conversion, or none, would show
    // wrong numbers.
    ConvertResultHeaderUnits(&header, FALSE);
    FillGrid(header);
}

void CMonitorResultLogDlg::FillGrid(const CTOCResultHeader& header) {
    if (m_gridMade)
        ClearGridRows(m_grid);
    LayoutGrid();
    // The results kept for the CRDS viewer are dropped before the check for a grid, so those of an
    // earlier sample do not linger when the new header brings none.
    m_sniffPresent = m_pulsePresent = false;
    m_sniff.CleanUp();
    m_pulse.CleanUp();
    if (!m_gridMade)
        return;
    // Only the heading row remains; EnsureRow adds the others as they are needed.
    m_grid.SetRowCount(1);
    short row = 1;
    bool first = true;
    // GetNext moves the position on before the entry is tested, so skipping a null entry cannot
    // stall the loop.
    for (POSITION at = header.lstSmplResults.GetHeadPosition(); at != nullptr;) {
        const CTOCSmplResultsHeader* sample = header.lstSmplResults.GetNext(at);
        if (sample == nullptr)
            continue;
        // WriteSample returns the row after its last one, and one more is skipped here to leave a
        // blank row between samples. A first sample with two details fills rows 1 and 2 and
        // returns 3, so the next one starts at row 4.
        if (!first)
            ++row;
        first = false;
        row = WriteSample(*sample, row);
        // A negative row means that the grid can take no more rows; the samples written so far
        // stay visible.
        if (row < 0)
            break;
    }
    // LayoutGrid measured the name column before these rows were written, so it is measured again
    // with the new names.
    WidenSampleIdColumn();
    if (CWnd* window = m_grid.GetGridWindow())
        window->Invalidate();
}

bool CMonitorResultLogDlg::EnsureRow(short row) {
    // Row 0 is the heading. The upper limit keeps row + 1 within a short: 32766 is the last row
    // accepted and gives 32767 rows.
    if (row < 1 || row >= SHRT_MAX)
        return false;
    if (m_grid.GetRowCount() <= row)
        m_grid.SetRowCount(static_cast<short>(row + 1));
    return true;
}

short CMonitorResultLogDlg::WriteSample(const CTOCSmplResultsHeader& sample, short row) {
    if (!EnsureRow(row))
        return -1;
    // A vial number of -1 marks a calibration, which shows a text in place of the vial and no run
    // order. Vial 0 shows "--", and a run order of 0 leaves its cell empty.
    const bool calibration = sample.nVialNum == -1;
    CString order;
    if (sample.nRunOrder != 0 && !calibration)
        order.Format(_T("%d"), sample.nRunOrder);
    CString vial = CTOCActiveSequence::GetVialNoString(sample.nVialNum);
    if (calibration)
        vial = Text(kCalibration);
    else if (sample.nVialNum == 0)
        vial = _T("--");
    m_grid.SetItemTextEx(row, kOrder, order);
    m_grid.SetItemTextEx(row, kVial, vial);
    m_grid.SetItemTextEx(row, kName, sample.strSmplNm);
    for (const short column : {kOrder, kVial, kName})
        m_grid.SetTextAlignment(row, column, kLayout[column].alignment);
    // The first detail shares the row of the sample's name, and each further one takes a new row
    // whose first three cells stay unwritten. A sample without details still uses one row.
    bool firstDetail = true;
    for (POSITION at = sample.lstDetails.GetHeadPosition(); at != nullptr;) {
        const CTOCSmplResultsDetail* detail = sample.lstDetails.GetNext(at);
        if (detail == nullptr)
            continue;
        if (!firstDetail && !EnsureRow(++row))
            return -1;
        firstDetail = false;
        WriteDetail(sample, *detail, row);
        KeepCrdsResults(*detail);
    }
    return static_cast<short>(row + 1);
}

void CMonitorResultLogDlg::WriteDetail(const CTOCSmplResultsHeader& sample,
                                       const CTOCSmplResultsDetail& detail, short row) {
    // The cells are first filled as for an ordinary sample, and the special cases below then
    // overwrite some of them. Where two cases apply, the later one wins, so their order matters.
    CString cells[kColumns];
    // The modes are compared for equality and not as bits: a combination such as 3, or an unknown
    // mode, leaves the cell empty.
    for (const ModeName& mode : kModeNames)
        if (detail.pamMode == mode.mode)
            cells[kMode] = Text(mode.name);
    cells[kArea] = RoundedArea(detail.dAvgArea);
    cells[kMass] = Formatted(_T("%.03lf"), detail.dAvgMass);
    cells[kConc] = m_solids ? Formatted(_T("%.2lf"), detail.dCarbon) : FormatConcentration(detail.dAvgConc);
    if (m_solids)
        cells[kSom] = Formatted(_T("%.2lf"), detail.dPercentSOM);
    cells[kRsd] = Formatted(_T("%.02f"), detail.dRelStdDev);
    cells[kNotes] = CTOCSmplResultsDetail::GetNotesString(detail.snNotes);
    const CString none = _T("--");
    // A calibration keeps its mode and notes but shows no measured values.
    if (sample.nVialNum == -1) {
        cells[kArea] = cells[kMass] = cells[kConc] = cells[kRsd] = none;
        if (m_solids)
            cells[kSom] = none;
    }
    // The sample is recognised by its name alone, which must equal the panel's text exactly.
    if (sample.strSmplNm == Text(kSstSample)) {
        cells[kArea] = cells[kMass] = cells[kRsd] = none;
        // In unit mode 1 a value of 98500 is multiplied by 0.001 and shows as 98.500%; in the
        // other modes the value is taken as it stands. With solids the carbon percentage written
        // above remains.
        if (!m_solids) {
            // Back from the display conversion: the SST's value is a percentage.
            const double value = GetConcUnitMode() == 1 ? detail.dAvgConc * 0.001 : detail.dAvgConc;
            cells[kConc] = Formatted(_T("%.03f"), value) + _T("%");
        }
    }
    // Only the first five letters count, in these two spellings, so "Check Standard" matches and
    // "CHECK" does not.
    if (m_solids && (sample.strSmplType.Left(5) == _T("Check") || sample.strSmplType.Left(5) == _T("check")))
        cells[kConc] = cells[kSom] = _T("-");
    // Starts at the mode column, because WriteSample has written the three before it and they
    // belong to the sample, not to the detail.
    for (short column = kMode; column < kColumns; ++column) {
        m_grid.SetItemTextEx(row, column, cells[column]);
        m_grid.SetTextAlignment(row, column, kLayout[column].alignment);
    }
}

void CMonitorResultLogDlg::KeepCrdsResults(const CTOCSmplResultsDetail& detail) {
    // This runs for each detail, so the last one that carries results decides what the viewer
    // gets. The results are assigned to members because the header they come from is a local of
    // FetchResults and is gone when the monitor asks for them. Both the flag and the pointer must
    // be set.
    if (detail.bSniffResults == 1 && detail.pSniffResults != nullptr) {
        m_sniff = *detail.pSniffResults;
        m_sniffPresent = true;
    }
    if (detail.bPulseResults == 1 && detail.pPulseResults != nullptr) {
        m_pulse = *detail.pPulseResults;
        m_pulsePresent = true;
    }
}

void CMonitorResultLogDlg::OnPrint() {
    CString reason;
    // The guard runs before the check for rows, so a refusal is told even when the grid is empty.
    // PrintPage would guard again, which is why the request below is sent directly.
    if (CanPerformActivity(kPrintingActivity, reason) != 0) {
        ShowPrintFailure(reason);
        return;
    }
    // Row 0 is the heading, so fewer than two rows means that there are no results to print.
    if (!m_gridMade || m_grid.GetRowCount() < 2) {
        CString text;
        text.Format(Text(kNothingToPrint), Text(kResultLog).GetString());
        AfxMessageBox(text, MB_ICONSTOP | MB_TOPMOST);
        return;
    }
    // The variant text tells the report which of the two layouts is in use; it is empty without
    // solids.
    SendPrintRequest(this, kResultLogReport, m_solids ? CString(_T("Solids")) : CString());
}

void CMonitorResultLogDlg::OnHelp() {
    ShowHelp(_T("Mon-ResultLog.html"), Text(kHelpTitle));
}
