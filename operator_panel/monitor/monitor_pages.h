#pragma once

// The monitor's six pages (the Sequence page's own header, the others
// stand-ins until each page is built): modeless
// children of the monitor's tab control on their own templates, recording the
// life-line updates they are handed. The Status page answers which state
// machine the operator is looking at.
#include "operator_panel/monitor/calibration_page.h"
#include "operator_panel/monitor/crds_data_dlg.h"
#include "operator_panel/monitor/result_log_page.h"
#include "operator_panel/monitor/run_log_page.h"
#include "operator_panel/monitor/sample_page.h"
#include "operator_panel/monitor/sequence_page.h"
#include "operator_panel/widgets/stand_in_page.h"

class CMonitorProgressDlg : public CStandInPage {
public:
    CMonitorProgressDlg() : CStandInPage("CMonitorProgressDlg", 261) {}
    // The state machine (1 or 2) of the selected status button.
    int GetSelectedStateMachine() const { return m_stateMachine; }
    void SetSelectedStateMachine(int id) { m_stateMachine = id; }

private:
    int m_stateMachine = 1;
};
