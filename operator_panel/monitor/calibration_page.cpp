/*
 * Follows the device's active method and draws one of its calibrations as a curve and a grid. A
 * life-line update that finds a new method counter or another state machine fetches the method
 * into m_method; the fetch then clears the display and fills the mode list. Selecting a mode, by
 * the operator or by that fill, redraws curve and standards from m_method and m_selectedMode, so
 * both must be set first. A failed fetch leaves an empty method and is tried again at a later
 * packet. If the grid could not be created, its steps are skipped and the curve still works.
 */
#include "operator_panel/monitor/calibration_page.h"

#include "operator_panel/monitor/failure_reason.h"
#include "operator_panel/monitor/monitor_dlg.h"
#include "operator_panel/monitor/print_request.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/widgets/calib/calib_texts.h"
#include "operator_panel/widgets/units/display_units.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"
#include "shared_types/protocol/data_type.h"
#include "shared_types/util/toc_gen_util.h"

namespace monitor_calibration {

using panel_text::Text;

enum : UINT {
    kName = 1028,
    kModeList = 1029,
    kGraphPlace = 1091,
    kGridPlace = 1017,
    kPrint = 1185,
    kHelp = 1186,
};

constexpr UINT kGridFailed = 2036, kFetchFailed = 2128, kTwoSpaces = 1707, kHelpTitle = 2507;
constexpr UINT kReagentWater = 2458, kConcHeader = 1472, kMassHeader = 1537, kSolidsTC = 57841;
constexpr int kCalibrationReport = 56;
// The device's answer when it holds no active method (no record found).
constexpr int kNoActiveMethod = -15;
// A COLORREF holds blue, green and red from the high byte down, so 0x00FFFF is yellow and 0x0000FF
// is red.
constexpr COLORREF kWhite = 0xFFFFFF, kSomeExcluded = 0x00FFFF, kAllExcluded = 0x0000FF,
                   kSolidsWater = 0xC5C5C5, kBlack = 0x000000;
constexpr short kCentre = 1, kRight = 2;
constexpr short kColumns = 5;

struct Column {
    UINT heading;
    double width; // in eighths of the grid's width
};
// The widths add up to 7.7 eighths, which leaves a small rest of the grid free. At a client width
// of 800 the unit is 100 and the columns get 90, 230, 100, 200 and 150. The heading of column 1 is
// replaced when the text depends on mass or concentration.
constexpr Column kLayout[kColumns] = {{1471, 0.9}, {kConcHeader, 2.3}, {1536, 1.0}, {1535, 2.0}, {1532, 1.5}};

struct ModeName {
    DWORD bit;
    UINT text;
};
// An analysis whose mode is not in this table gets no entry in the mode list and so cannot be
// selected.
constexpr ModeName kModeNames[] = {{1, 1459}, {2, 1460}, {4, 1461}, {8, 1462}, {16, 1463}};

// The value goes through a variadic call, so its type must fit the format: an integer for %d, a
// double for %f. A short is promoted to int and fits %d.
CString Formatted(LPCTSTR format, auto value) {
    CString text;
    text.Format(format, value);
    return text;
}

// One flag is enough; a replicate with both set still counts once.
bool IsExcluded(const TOCMthCalibAnaStdRepl& replicate) {
    return replicate.bExcluded != 0 || replicate.bOutlierExcluded != 0;
}

} // namespace monitor_calibration

using namespace monitor_calibration;

BEGIN_MESSAGE_MAP(CMonitorCalibrationDlg, CGreyPage)
ON_CBN_SELENDOK(kModeList, OnModeSelected)
ON_STN_CLICKED(kPrint, OnPrint)
ON_STN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

void CMonitorCalibrationDlg::DoDataExchange(CDataExchange* dx) {
    CGreyPage::DoDataExchange(dx);
    DDX_Control(dx, kModeList, m_modes);
}

BOOL CMonitorCalibrationDlg::OnInitDialog() {
    CGreyPage::OnInitDialog();
    // The result is kept because every later grid step depends on it; without a grid the page
    // stays usable.
    m_gridMade = m_grid.Create(_T(""), WS_CHILD | WS_VISIBLE, PlaceholderRect(*this, kGridPlace), this,
                               kGridId) != FALSE;
    if (!m_gridMade)
        AfxMessageBox(Text(kGridFailed));
    // Needs the created grid, since it takes the column widths from its client area.
    LayOutGrid();
    m_graph.Create(WS_CHILD | WS_VISIBLE, PlaceholderRect(*this, kGraphPlace), this, 0);
    SetDlgItemText(kName, _T("--"));
    return TRUE;
}

bool CMonitorCalibrationDlg::IsSolids() const {
    return TOCGenUtil::IsSolidsAnalysisMode(m_method.amActive);
}

// Runs before any method has been fetched, so the choice between mass and concentration comes from
// the device's oxidation mode. After each fetch ResetDisplay sets that heading again, then from
// the method's own mode.
void CMonitorCalibrationDlg::LayOutGrid() {
    if (!m_gridMade)
        return;
    CRect client;
    if (CWnd* window = m_grid.GetGridWindow())
        window->GetClientRect(&client);
    const int unit = client.Width() / 8;
    m_grid.SetColumnCount(kColumns);
    m_grid.SetRowCount(kGridRows);
    m_grid.SetFixedColumnCount(1);
    m_grid.SetFixedRowCount(1);
    m_grid.SetEditable(FALSE);
    const bool mass = GetDeviceOxidationMode() == OXIDATION_MODE_SOLIDS;
    for (short column = 0; column < kColumns; ++column) {
        const Column& layout = kLayout[column];
        m_grid.SetColumnWidth(column, static_cast<short>(layout.width * unit));
        const CString heading =
            column == 1 ? (mass ? Text(kMassHeader) : FormatWithConcUnit(kConcHeader)) : Text(layout.heading);
        m_grid.SetItemTextEx(0, column, heading);
        m_grid.SetTextAlignment(0, column, kCentre);
    }
    for (short row = 1; row < kGridRows; ++row) {
        // These are plain row numbers for the empty grid. FillStandards later writes the standard
        // numbers instead, which are one lower than the row.
        m_grid.SetItemTextEx(row, 0, Formatted(_T("%d"), row));
        for (short column = 1; column < kColumns; ++column)
            m_grid.SetTextAlignment(row, column, kRight);
    }
}

void CMonitorCalibrationDlg::OnLifeLineUpdate(WPARAM, LPARAM) {
    if (GetSafeHwnd() == nullptr)
        return;
    const int stamp = GetGlobalStatus().GetActvMthChangeCnt();
    const int stateMachine = GetSelectedStateMachineID();
    // Skips the fetch only if neither the counter nor the state machine asks for one. The
    // remembered state machine starts at -1, so a first packet with 1 or 2 fetches in any case.
    if (!m_methodStamp.IsDue(stamp) && stateMachine == m_stateMachine)
        return;
    FetchActiveMethod(stamp, stateMachine);
}

void CMonitorCalibrationDlg::FetchActiveMethod(int stamp, int stateMachine) {
    TOCMethodStruct received;
    int result = 0;
    CString error, out1, out2, out3, out4, out5;
    // Every state machine other than 1 asks for SM2.
    const int sent = CUICommunication::SendRequest(
        _T("CORE"), _T("GetActvMethod"), 0, stateMachine == 1 ? _T("SM1") : _T("SM2"), CString(), CString(),
        CString(), CString(), nullptr, &received, result, error, out1, out2, out3, out4, out5);
    // A refusal of the device is as much a failure as a failed send: its
    // record is no active method. A device without an active method is no
    // failure: the page shows none.
    const bool none = sent == 0 && result == kNoActiveMethod;
    // With sent 0, result -15 is no failure but result -1 is; a send that did not return 0 is a
    // failure whatever the result says.
    const bool failed = sent != 0 || (result != 0 && !none);
    if (failed) {
        // Retried at the next packet, told once until a fetch succeeds.
        if (m_methodStamp.FailedTellOnce()) {
            CString text;
            text.Format(Text(kFetchFailed).GetString(),
                        (Text(panel_text::kSeparator) + Text(kTwoSpaces) +
                         (error.IsEmpty() ? Text(panel_text::kUnexpectedError) : error))
                            .GetString());
            AfxMessageBox(text, MB_ICONSTOP | MB_TOPMOST);
        }
        // Drops anything a refused or broken request may have written, so that no part of it is
        // shown as a method.
        received = TOCMethodStruct();
    } else {
        if (none)
            received = TOCMethodStruct();
        // The stamp was read before the request. If the method changes while the fetch runs, the
        // counter differs at the next packet and the page fetches again.
        m_methodStamp.Succeeded(stamp);
        m_stateMachine = stateMachine;
    }
    m_method = received;
    // Converts the page's own copy in place, once for each fetch and before anything is drawn from
    // it.
    ConvertMethodUnits(&m_method, FALSE);
    SetDlgItemText(kName, m_method.strName.IsEmpty() ? CString(_T("--")) : m_method.strName);
    // Must follow the assignment of m_method, because the heading it writes depends on the new
    // method's mode.
    ResetDisplay();
    if (!failed)
        FillModeList();
}

void CMonitorCalibrationDlg::ResetDisplay() {
    if (m_gridMade) {
        m_grid.SetItemTextEx(0, 1, IsSolids() ? Text(kMassHeader) : FormatWithConcUnit(kConcHeader));
        // Column 0 is left alone here, so the row labels survive a reset.
        for (short row = 1; row < kGridRows; ++row) {
            for (short column = 1; column < kColumns; ++column)
                m_grid.SetItemTextEx(row, column, _T(""));
            SetRowColour(row, kWhite);
        }
        if (CWnd* window = m_grid.GetGridWindow())
            window->Invalidate();
    }
    m_graph.ClearGraph();
}

void CMonitorCalibrationDlg::FillModeList() {
    m_modes.ResetContent();
    for (POSITION position = m_method.lstCalibAna.GetHeadPosition(); position != nullptr;) {
        const TOCMthCalibAnaStruct* analysis = m_method.lstCalibAna.GetNext(position);
        if (analysis == nullptr)
            continue;
        const auto bit = static_cast<DWORD>(analysis->amaMode);
        // The mode bit becomes the entry's data, which OnModeSelected reads back. Mode 4 in a
        // solids method gets the text kSolidsTC in place of its usual one.
        for (const ModeName& mode : kModeNames) {
            if (mode.bit == bit)
                ComboAddItemById(m_modes, bit == 4 && IsSolids() ? kSolidsTC : mode.text, bit);
        }
    }
    if (m_modes.GetCount() > 0) {
        m_modes.SetCurSel(0);
        // Setting the selection from code sends no notification, so the handler is called
        // directly; otherwise the first mode would be selected but not drawn.
        OnModeSelected();
    }
}

void CMonitorCalibrationDlg::OnModeSelected() {
    m_selectedMode = ComboGetSelectedData(m_modes);
    // Clearing comes first because the two steps below draw only when an analysis matches the
    // mode; without it the previous mode's curve could remain.
    ResetDisplay();
    ShowCurve();
    FillStandards();
}

void CMonitorCalibrationDlg::ShowCurve() {
    for (POSITION position = m_method.lstCalibAna.GetHeadPosition(); position != nullptr;) {
        const TOCMthCalibAnaStruct* analysis = m_method.lstCalibAna.GetNext(position);
        if (analysis == nullptr || static_cast<DWORD>(analysis->amaMode) != m_selectedMode)
            continue;
        m_graph.SetMethodType(static_cast<int>(m_method.amActive));
        // The graph gets the method type before the data. Every analysis of the selected mode is
        // handed over, so with duplicates the last one comes last.
        m_graph.SetCalibData(static_cast<float>(m_method.dSmplVolumePerRepl), analysis);
    }
}

void CMonitorCalibrationDlg::FillStandards() {
    if (!m_gridMade)
        return;
    // Clears column 0 too, unlike ResetDisplay, so a row without a standard ends up without a
    // number.
    for (short row = 1; row < kGridRows; ++row) {
        for (short column = 0; column < kColumns; ++column)
            m_grid.SetItemTextEx(row, column, _T(""));
        SetRowColour(row, kWhite);
    }
    const TOCMthCalibAnaStruct* shown = nullptr;
    for (POSITION position = m_method.lstCalibAna.GetHeadPosition(); position != nullptr;) {
        const TOCMthCalibAnaStruct* analysis = m_method.lstCalibAna.GetNext(position);
        // The search does not stop at a match: if two analyses share the mode, the later one is
        // shown.
        if (analysis != nullptr && static_cast<DWORD>(analysis->amaMode) == m_selectedMode)
            shown = analysis;
    }
    if (shown == nullptr)
        return;
    const bool solids = IsSolids();
    for (POSITION position = shown->lstStandards.GetHeadPosition(); position != nullptr;) {
        const TOCMthCalibAnaStd* standard = shown->lstStandards.GetNext(position);
        // A number the grid has no row for is not shown.
        if (standard == nullptr || standard->nStdNo < 0 || standard->nStdNo >= kGridRows - 1)
            continue;
        // Row 0 is the header, so standard 0 goes to row 1 and standard 15 to row 16, the last
        // one. Standard 16 would need row 17 and has been skipped above.
        const auto row = static_cast<short>(standard->nStdNo + 1);
        m_grid.SetItemTextEx(
            row, 0, standard->nStdNo == 0 ? Text(kReagentWater) : Formatted(_T("%d"), standard->nStdNo));
        m_grid.SetItemTextEx(row, 1,
                             solids ? Formatted(_T("%0.03f"), standard->dMass1)
                                    : FormatConcentration(standard->dConc));
        m_grid.SetItemTextEx(row, 2, Formatted(_T("%d"), standard->nNoOfRepls));
        m_grid.SetItemTextEx(row, 3, RoundedCountText(standard->dAvgArea));
        m_grid.SetItemTextEx(row, 4, Formatted(_T("%0.2f"), standard->RelStdDev));
        ColourStandardRow(row, *standard);
    }
    if (CWnd* window = m_grid.GetGridWindow())
        window->Invalidate();
}

void CMonitorCalibrationDlg::ColourStandardRow(short row, const TOCMthCalibAnaStd& standard) {
    int replicates = 0, excluded = 0;
    for (POSITION position = standard.lstReplicates.GetHeadPosition(); position != nullptr;) {
        const TOCMthCalibAnaStdRepl* replicate = standard.lstReplicates.GetNext(position);
        if (replicate == nullptr)
            continue;
        ++replicates;
        excluded += IsExcluded(*replicate) ? 1 : 0;
    }
    // With three replicates, one excluded gives kSomeExcluded and three give kAllExcluded. A
    // standard without replicates has no exclusions and stays white, because that case is tested
    // first.
    COLORREF colour = excluded == 0 ? kWhite : excluded < replicates ? kSomeExcluded : kAllExcluded;
    // Row 1 is standard 0. In a solids method its fixed colour wins over the one for excluded
    // replicates.
    if (IsSolids() && row == 1)
        colour = kSolidsWater;
    SetRowColour(row, colour);
}

void CMonitorCalibrationDlg::SetRowColour(short row, COLORREF colour) {
    // Starts at 1, so the row label in column 0 keeps its own colours.
    for (short column = 1; column < kColumns; ++column) {
        m_grid.SetItemBkColorEx(row, column, colour);
        m_grid.SetItemTextColorEx(row, column, kBlack);
    }
}

void CMonitorCalibrationDlg::OnPrint() {
    PrintPage(this, kCalibrationReport, CString());
}

void CMonitorCalibrationDlg::OnHelp() {
    ShowHelp(_T("Mon-Calibration.html"), Text(kHelpTitle));
}
