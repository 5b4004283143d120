/*
 * Plots replicate traces through a mask of analysis kinds, one bit for each check box. SetTraces
 * collects the kinds that are loaded, UpdateKindBoxes sets the boxes and the shown kinds to match,
 * and a click changes one bit and plots again. The traces are pointed to and not copied, so they
 * must outlive their use here or be replaced through SetTraces first.
 */
#include "operator_panel/monitor/peak_graph_dlg.h"

#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/session_state.h"
#include "platform/ui/controls.h"
#include "shared_types/records/enums.h"

namespace {

constexpr UINT kFirstKindBox = 1028, kLastKindBox = 1032, kPlotPlace = 1113, kHelp = 1186;
constexpr UINT kDrawing = 2140;
constexpr UINT kPocBox = 1031, kTnbBox = 1032;

int KindOfBox(UINT id) {
    // Box 1028 gives 1, 1029 gives 2, and so on to 16 for 1032. These are the bits compared with a
    // trace's kind, so the ids must stay consecutive and in this order.
    return 1 << (id - kFirstKindBox);
}

} // namespace

BEGIN_MESSAGE_MAP(CMonitorPeakGraphDlg, CGreyDialog)
ON_CONTROL_RANGE(BN_CLICKED, kFirstKindBox, kLastKindBox, OnKindToggled)
ON_STN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

void CMonitorPeakGraphDlg::SetTraces(const ReplicatePeakTraces* traces) {
    m_traces = traces;
    m_availableKinds = 0;
    if (traces != nullptr) {
        for (const ReplicatePeakTrace& trace : *traces)
            if (trace.loaded)
                m_availableKinds |= trace.kind;
    }
    // Before the window exists only the pointer and the mask are kept; OnInitDialog applies them
    // to the boxes and the plot.
    if (GetSafeHwnd() == nullptr)
        return;
    UpdateKindBoxes();
    Plot();
}

BOOL CMonitorPeakGraphDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    const int mode = GetDeviceOxidationMode();
    if (mode == OXIDATION_MODE_WET_CHEMISTRY || mode == OXIDATION_MODE_SOLIDS)
        GetDlgItem(kTnbBox)->ShowWindow(SW_HIDE);
    if (mode == OXIDATION_MODE_SOLIDS)
        GetDlgItem(kPocBox)->ShowWindow(SW_HIDE);
    CRect place;
    if (CWnd* placeholder = GetDlgItem(kPlotPlace)) {
        placeholder->GetWindowRect(&place);
        ScreenToClient(&place);
    }
    // The plot's window has to exist before Plot is called, which returns at once without it.
    m_plot.Create(WS_CHILD | WS_VISIBLE, place, this, 0);
    ShowBusyDialog(kDrawing, FALSE);
    m_plot.Redraw();
    UpdateKindBoxes();
    Plot();
    HideBusyDialog();
    UpdateWindow();
    return TRUE;
}

void CMonitorPeakGraphDlg::UpdateKindBoxes() {
    for (UINT id = kFirstKindBox; id <= kLastKindBox; ++id) {
        auto* box = static_cast<CButton*>(GetDlgItem(id));
        if (box == nullptr)
            continue;
        const bool available = (m_availableKinds & KindOfBox(id)) != 0;
        box->EnableWindow(available ? TRUE : FALSE);
        box->SetCheck(available ? BST_CHECKED : BST_UNCHECKED);
    }
    // New traces bring back a kind that the operator had unchecked, if they hold it.
    m_shownKinds = m_availableKinds;
}

void CMonitorPeakGraphDlg::Plot() {
    if (m_plot.GetSafeHwnd() == nullptr)
        return;
    if (m_traces != nullptr)
        m_plot.SetPeakData(m_traces, m_shownKinds);
    else
        m_plot.Redraw();
}

void CMonitorPeakGraphDlg::OnKindToggled(UINT id) {
    auto* box = static_cast<CButton*>(GetDlgItem(id));
    if (box == nullptr)
        return;
    if (box->GetCheck() == BST_CHECKED && box->IsWindowEnabled())
        m_shownKinds |= KindOfBox(id);
    else
        m_shownKinds &= ~KindOfBox(id);
    Plot();
}

void CMonitorPeakGraphDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("Mon-Sam-PeakGraph.html"), caption);
}
