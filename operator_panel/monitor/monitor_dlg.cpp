#include "operator_panel/monitor/monitor_dlg.h"

#include "operator_panel/shell/main_window.h"
#include "operator_panel/shell/session_state.h"

void CMonitorDlg::SelectPage(int index) {
    RecordCall("SelectPage " + std::to_string(index));
}

int GetSelectedStateMachineID() {
    auto* main = dynamic_cast<COperatorPanelDlg*>(GetPanelMainWindow());
    const CMonitorDlg* monitor = main != nullptr ? main->GetMonitorPage() : nullptr;
    return monitor != nullptr ? monitor->GetSelectedStateMachine() : 1;
}
