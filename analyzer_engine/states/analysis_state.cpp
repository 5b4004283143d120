// The shared frame of the analysis states.
#include "analyzer_engine/states/analysis_state.h"

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/state_texts.h"
#include "local_records/export/export_flush.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/util/toc_gen_util.h"

// The row settles the state's whole identity: its catalogue entry gives the id and the type here,
// and m_row later picks the texts. The row is not checked here, so it must be one the catalogue
// has.
CAnalysisState::CAnalysisState(int row) : m_row(row) {
    const StateCatalogueEntry& entry = CStateCatalogue::Entry(row);
    SetStateID(entry.id);
    SetStateType(entry.type);
}

int CAnalysisState::Prepare() {
    ShowPreparing();
    return 0;
}

int CAnalysisState::Run() {
    ShowRunning();
    return 0;
}

CString CAnalysisState::PreparingText() const {
    return state_texts::Preparing(m_row);
}

CString CAnalysisState::RunningText() const {
    return state_texts::Running(m_row);
}

// The result of ChangeState is not passed on, so callers get 0 in any case. The messages go to the
// Standby state, not to this one, because it is current from then on.
int CAnalysisState::EnterPseudoStandbyQuietly() {
    ReleaseOwnStageLocks();
    CState1* standby = Machine().GetStandbyState();
    ChangeState(standby);
    standby->SetStateMessage(Text(46), MSG_TYPE_TEXT);
    standby->SetDetailedStateMessage(Text(2356));
    Machine().SetRunStatus(SM_IDLE);
    return 0;
}

// Here the result of the real change is passed on, unlike the 0 of the quiet way.
int CAnalysisState::GoToStandbyByRule() {
    if (CStateMachineController1::GetInstance()->IsOtherSMRunning(Id())) {
        return EnterPseudoStandbyQuietly();
    }
    return ChangeState(Machine().GetStandbyState());
}

// Relay 2 is waited for even when relay 1's wait has failed, and a negative result of relay 1 then
// wins. Relay 1 giving 0 and relay 2 giving 1 returns 1, so a wait on relay 1 alone does not show
// in the result.
int CAnalysisState::WaitForRemoteStarts(const TOCConfigStruct& config, int frequency) {
    Mark(true);
    const int relay1 = Machine().WaitForRemoteStart(config.bBuiltInInputInternalRelay1 != FALSE,
                                                    config.BuiltInInputInternalRelay1InputFreq, frequency,
                                                    config.BuiltInInputInternalRelay1Purpose, 1);
    const int relay2 = Machine().WaitForRemoteStart(config.bBuiltInInputInternalRelay2 != FALSE,
                                                    config.BuiltInInputInternalRelay2InputFreq, frequency,
                                                    config.BuiltInInputInternalRelay2Purpose, 2);
    // Cleared before the results are judged, so a failed wait leaves no mark behind.
    Mark(false);
    return relay1 < 0 ? relay1 : relay2;
}

// The handler's answer is dropped; a caller that must tell defaults from a real configuration asks
// HasActiveConfig.
TOCConfigStruct CAnalysisState::ActiveConfig() {
    TOCConfigStruct config;
    CActiveConfigHandler::GetInstance()->GetActiveConfig(config);
    return config;
}

bool CAnalysisState::HasActiveConfig() {
    TOCConfigStruct config;
    return CActiveConfigHandler::GetInstance()->GetActiveConfig(config);
}

void CAnalysisState::ShowPreparing() {
    SetStateMessage(PreparingText(), MSG_TYPE_TEXT);
}

void CAnalysisState::ShowRunning() {
    // A state without a running text keeps its preparing text.
    if (state_texts::HasRunning(m_row)) {
        SetStateMessage(RunningText(), MSG_TYPE_TEXT);
    }
}

void CAnalysisState::ShowDetail(UINT textId) {
    SetDetailedStateMessage(Text(textId));
}

// GetNextState is asked only after the pause has ended, so its choice rests on what holds then.
int CAnalysisState::GoShapeA() {
    if (!Checkpoint()) {
        return -1;
    }
    return GoShapeC();
}

int CAnalysisState::GoShapeB() {
    return IsAbortRequested() ? -1 : GoShapeC();
}

int CAnalysisState::GoShapeC() {
    CState1* next = GetNextState();
    return next == nullptr ? -1 : ChangeState(next);
}

void CAnalysisState::PausePoint() const {
    CStateMachineController1::WaitWhilePaused(Id());
}

// The member pointer lets one function read different temperature fields. With `temperature` null
// it only tells whether there is a method. The cast to short turns a stored 65531 into -5.
int CAnalysisState::TemperatureOf(const TOCMethodStruct* method, WORD TOCMethodStruct::*field,
                                  short* temperature) {
    if (method == nullptr) {
        return -1;
    }
    if (temperature != nullptr) {
        *temperature = static_cast<short>(method->*field);
    }
    return 0;
}

// The abort is tested first so that an aborted machine does not go into the pause wait.
bool CAnalysisState::Checkpoint() {
    if (IsAbortRequested()) {
        return false;
    }
    PausePoint();
    return true;
}

// The texts are set before the checkpoint, so they already show while the machine is paused there.
bool CAnalysisState::PreparingCheckpoint(UINT detailId) {
    ShowPreparing();
    ShowDetail(detailId);
    return Checkpoint();
}

bool CAnalysisState::RunningCheckpoint(UINT detailId) {
    ShowRunning();
    ShowDetail(detailId);
    return Checkpoint();
}

// The id is the index into waitingSection, so an id outside the machines' range must be left out.
void CAnalysisState::Mark(bool held) const {
    if (RunFlags::IsMachineId(Id())) {
        RunFlags::waitingSection[Id()].store(held);
    }
}

CString CAnalysisState::Text(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

void CAnalysisState::Log(const CString& text) {
    CStateMachineController1::WriteToDebugFile(text);
}

// One int is passed, so `format` must hold no conversion other than a single one for an int.
void CAnalysisState::LogWithId(const char* format) const {
    CString line;
    line.Format(CString(format).GetString(), Id());
    Log(line);
}

// Nothing is returned, so the end of the run goes on whether or not the flush worked.
void CAnalysisState::FlushExportsAtRunEnd() {
    CString error;
    if (result_export::FlushAtRunEnd(CTOCHardwareResource::GetCoreUserID().GetString(), error) < 0) {
        CCoreInterface::AddLog(error, RUNLOG_WARNING, 0);
    }
}
