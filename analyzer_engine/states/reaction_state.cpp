// The shared frame of the TOC/TC reactions.
#include "analyzer_engine/states/reaction_state.h"

#include <algorithm>

#include "analyzer_engine/bus/heater_temp_diagnostics_handler.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "shared_types/settings/toc_q750_ini_config.h"

// Frames a reaction: Run calls the derived React, joins the temperature monitor before looking at
// the result, and checks the chamber's heater only when React did not fail. A negative result is
// passed on, any other becomes 0. React may use the helpers below to start the monitor, wait for
// the heater and add oxidant.
int CReactionState::Run() {
    const int result = React();
    m_monitor.Finish();
    if (result < 0) {
        return result;
    }
    CString text;
    CHeaterTempDiagnosticsHandler::VerifyCurrentTempValue(
        Machine().GetChamberID() == 2 ? 1 : 0, CHeaterTempDiagnosticsHandler::kEndOfReaction, text);
    return 0;
}

int CReactionState::TotalReplicates() const {
    return CTOCActiveRunParamsHandler::GetInstance()->GetTotalReplById(MachineID());
}

void CReactionState::StartMonitorWhenAsked() {
    // With the setting off no thread exists, and the Finish in Run returns at once.
    if (!CTOCQ750IniConfig::GetInstance()->EnableWetTOCTCReactTempReachedValveSettingsChange) {
        return;
    }
    Log(CString(m_monitorName) + _T(": Temperature monitoring thread starts for valve switching....\n"));
    m_monitor.Start();
}

void CReactionState::WaitForHeaterTime(int reactMs, DWORD startTick) {
    // A negative setting counts as 0, and widening before the multiplication keeps a large number
    // of seconds from overflowing an int.
    const long long heaterMs =
        static_cast<long long>(std::max(0, CTOCQ750IniConfig::GetInstance()->WaitTimeForHeaterSetTemp)) *
        1000;
    // With a heater time of 60 s and 45000 ms of reaction left, the wait is 45000 ms.
    WaitWithAbortCheck(static_cast<DWORD>(std::min<long long>(heaterMs, RemainingMs(reactMs, startTick))));
}

void CReactionState::AddModifiedOxidant() {
    ShowDetail(2191);
    CString error;
    CTOCHardwareResource::AspirateInjectAddlAcidVol(CTOCQ750IniConfig::GetInstance()->ModifiedOxidantVolume,
                                                    ChamberPort(), error);
    ReadySyringe();
    ReleaseSyringe();
}
