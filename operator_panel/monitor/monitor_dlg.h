#pragma once

// The monitor page of the main window (stand-in): template 140.
#include "operator_panel/widgets/stand_in_page.h"

class CMonitorDlg : public CStandInPage {
public:
    CMonitorDlg() : CStandInPage("CMonitorDlg", 140) {}
    void SelectPage(int index);
    // The state machine the page shows (1 or 2).
    int GetSelectedStateMachine() const { return m_stateMachine; }
    void SetSelectedStateMachine(int id) { m_stateMachine = id; }

private:
    int m_stateMachine = 1;
};

// The state machine (1 or 2) selected on the monitor page of the main window.
int GetSelectedStateMachineID();
