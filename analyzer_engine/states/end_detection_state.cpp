// The shared steps of the End states.
#include "analyzer_engine/states/end_detection_state.h"

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/state_machine/state_settings.h"
#include "analyzer_engine/states/crds_measurement.h"
#include "shared_types/records/method.h"
#include "shared_types/records/sample_intro_settings.h"

// Helpers the End states use to close a replicate: they read the active method's set points,
// switch the chamber 1 valves by oxidation mode, release the detector lock and pick the next CRDS
// state. ShowReplicateResult only announces the release of the lock; ReleaseDetector performs it.
// FirstSniffRule also writes RunFlags::firstSniffTaken, one flag for the whole program rather than
// one per machine, so its answer depends on earlier calls.
bool CEndDetectionState::IsLastReplicate() const {
    CTOCActiveRunParamsHandler* params = CTOCActiveRunParamsHandler::GetInstance();
    return params != nullptr && params->GetCurrReplById(MachineID()) == params->GetTotalReplById(MachineID());
}

bool CEndDetectionState::IsWet() {
    return CTOCHardwareResource::GetOxidationMode() == OXIDATION_MODE_WET_CHEMISTRY;
}

bool CEndDetectionState::IsCombustion() {
    return CTOCHardwareResource::GetOxidationMode() == OXIDATION_MODE_COMBUSTION;
}

int CEndDetectionState::MethodPressure(float* setpoint) const {
    const TOCMethodStruct* method = Method();
    if (setpoint != nullptr) {
        *setpoint = method != nullptr ? method->m_fSystemPressure : -1.0F;
    }
    return method != nullptr ? 0 : -1;
}

// Unlike MethodPressure, this leaves the output untouched when there is no active method, so a
// caller must test the result before using the value.
int CEndDetectionState::MethodDetectTemperature(short* temperature) const {
    const TOCMethodStruct* method = Method();
    if (method == nullptr) {
        return -1;
    }
    if (temperature != nullptr) {
        *temperature = static_cast<short>(method->wTOCTCDetectTemp);
    }
    return 0;
}

void CEndDetectionState::ShowReplicateResult(int result) {
    ShowDetail(result < 0 ? 2535 : 2536);
    SetDetailedStateMessage(CString("Will release the Detector lock..."));
}

bool CEndDetectionState::CameFrom(STATES_ENUM detectId) const {
    return Machine().GetLastStateID() == detectId;
}

void CEndDetectionState::ReleaseDetector() const {
    CStateMachineController1::ReleaseLockForDetector(Id());
}

int CEndDetectionState::SetEndValves() {
    if (IsCombustion()) {
        CString text;
        // The results of both direct calls are dropped, so this branch returns 0 whatever happens.
        // In wet chemistry a negative result from valve set A skips set B.
        CHardware::GetInstance()->SetValveAStates(0, 1, 1, -1, 1, 0, -1, -1, text);
        CHardware::GetInstance()->SetValveBStates(-1, 0, 1, -1, -1, -1, -1, -1, text);
        return 0;
    }
    if (SetValveA(0, 1, 0) < 0 || SetValveB(-1, 1) < 0) {
        return -1;
    }
    return 0;
}

// With bUseFirstSniffForAll at 1, the first call sets the flag and returns CRDS Pulse; later calls
// return CRDS Pulse Response while the flag stays set. An unreadable settings block, or another
// value, gives CRDS Pulse and leaves the flag alone. Call it once per transition, since asking
// again changes the answer.
CState1* CEndDetectionState::FirstSniffRule() const {
    CTOCCnfgSolidsRingdown settings;
    if (state_settings::ReadUnnamedBlock(UCT_CnfgSolidsRingdown, settings) &&
        settings.bUseFirstSniffForAll == 1) {
        if (RunFlags::firstSniffTaken.load()) {
            return StateOfRow(kRowCRDSPulseResponse);
        }
        RunFlags::firstSniffTaken.store(true);
        Log(CString("Use first sniff result flag is checked , first sniff has been executed"));
    }
    return StateOfRow(kRowCRDSPulse);
}

CState1* CEndDetectionState::SniffOrPulse() {
    return StateOfRow(crds_measurement::SniffNeeded() ? kRowCRDSSniff : kRowCRDSPulse);
}
