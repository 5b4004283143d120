// Run start, system suspend and maintenance-data polling requests: thin
// forwards to the state-machine controller, the platform utilities and the
// life-line data handler.
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "shared_types/util/toc_gen_util.h"

int CCoreInterface::StartRun(CString& error, int withChecks) {
    return CStateMachineController1::GetInstance()->StartStateMachine(GetActiveUserID(), error, CString(),
                                                                      withChecks == 1);
}

int CCoreInterface::Shutdown(CString& error) {
    const int result = TOCGenUtil::Shutdown(error, 0);
    if (result == 0) {
        return 0;
    }
    if (error.IsEmpty()) {
        error.Format(_T("System could not shotdown. Reason(0): Last Error Code = %d"), result);
    }
    return result < 0 ? result : -1;
}

int CCoreInterface::StartStopMaintDataPolling(int request, CString& error) {
    return CLifeLineDataHandler::GetInstance()->StartStopMaintDataPolling(request, error);
}
