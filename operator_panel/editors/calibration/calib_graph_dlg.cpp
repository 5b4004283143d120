/*
 * Shows the calibration curve of a record it borrows, drawn by a graph child window that is
 * created as the dialog opens. SetMethod has to come before that moment, because OnInitDialog
 * reads the method once and hands its mode, its volume and the record to the graph.
 */
#include "operator_panel/editors/calibration/calib_graph_dlg.h"

#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/widgets/grid/grid.h"
#include "shared_types/records/method.h"

namespace calib_graph_dlg {

constexpr UINT kGraphFrame = 1092, kHelp = 1186, kDrawing = 2034;

} // namespace calib_graph_dlg

using namespace calib_graph_dlg;

BEGIN_MESSAGE_MAP(CEditorMethodCalibGraphDlg, CGreyDialog)
ON_STN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

CEditorMethodCalibGraphDlg::CEditorMethodCalibGraphDlg(TOCMthCalibAnaStruct* record, CWnd* parent)
    : CGreyDialog(IDD, parent), m_record(record) {}

BOOL CEditorMethodCalibGraphDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    // Without a record there is nothing to draw, so the dialog closes as cancelled before the
    // graph window is created.
    if (m_record == nullptr) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    m_graph.Create(WS_CHILD | WS_VISIBLE, PlaceholderRect(*this, kGraphFrame), this, 0);
    ShowBusyDialog(kDrawing, FALSE);
    if (m_method != nullptr) {
        m_graph.SetMethodType(static_cast<int>(m_method->amActive));
        m_graph.SetCalibData(static_cast<float>(m_method->dSmplVolumePerRepl), m_record);
    }
    HideBusyDialog();
    SetForegroundWindow();
    return TRUE;
}

void CEditorMethodCalibGraphDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("Rd-Mth-Calib-Graph.html"), caption);
}
