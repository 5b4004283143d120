// A state machine's construction from the state catalogue, its current
// state, run status, Standby entry, syringe sharing and schematic.
#include "analyzer_engine/state_machine/state_machine1.h"

#include <algorithm>
#include <limits>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/state_machine/state_settings.h"
#include "platform/os/clock.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/module_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/status/status_struct.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

void Log(const CString& text) {
    CStateMachineController1::WriteToDebugFile(text);
}

// Rows: from; columns: to (idle, running, aborting, paused).
constexpr bool kAllowed[4][4] = {
    {true, true, false, false},
    {true, true, true, true},
    {true, false, true, false},
    {true, true, true, true},
};

// The range test comes before the table lookup, so an unknown status is refused instead of reading
// outside the table. For example, aborting to idle is allowed, aborting to running is not.
bool IsAllowed(int from, int to) {
    return from >= 0 && from < 4 && to >= 0 && to < 4 && kAllowed[from][to];
}

// The drain settings' pressurise time (default 5 s) plus the fixed 25 s of
// the Abort state's drain.
constexpr int kAbortFixedMs = 25000;
constexpr DWORD kDefaultPressurizeSeconds = 5;

} // namespace

// Works in two passes: all state objects exist before the first InitializeState receives this
// machine's pointer. Rows count from 1, the array from 0.
CStateMachine1::CStateMachine1(StateMachineID id) : m_nStateMachineID(id) {
    Log(CString(_T("DEVICE:: Creating instance for State Machine\n")));
    for (int row = 1; row <= kStateCount; ++row) {
        m_states[row - 1] = CStateCatalogue::Create(row);
    }
    for (int row = 1; row <= kStateCount; ++row) {
        const StateCatalogueEntry& entry = CStateCatalogue::Entry(row);
        // A message id of 0 marks an entry whose text is held in the catalogue itself instead of
        // the string resources.
        const CString message =
            entry.messageId != 0 ? TOCGenUtil::LoadStringW(entry.messageId) : CString(entry.literalMessage);
        // The marker value in the catalogue is not a time; it asks for one computed from the drain
        // settings.
        const int baseTime =
            entry.baseTimeMs == CStateCatalogue::kDrainDependentBaseTime ? DrainDependentBaseTime() : entry.baseTimeMs;
        m_states[row - 1]->InitializeState(this, message, baseTime, entry.pausable);
    }
    // From here on the current state is never null, since SetCurrentState and JumpToState both
    // ignore a null state. JumpToState and EnterStandby rely on this when they read the current
    // state's id.
    m_pCurrentState.store(GetStandbyState());
    Log(CString(_T("DEVICE:: State Machine instance created.\n")));
}

// Defined here because the header only forward-declares CState1, and destroying the unique_ptr
// members needs the complete type.
CStateMachine1::~CStateMachine1() = default;

// Falls back to the default when the drain settings cannot be read: 5 s becomes 5000 ms, plus
// 25000 ms makes 30000 ms.
int CStateMachine1::DrainDependentBaseTime() const {
    CTOCCnfgDrainSettings drain;
    const DWORD seconds = state_settings::ReadUnnamedBlock(UCT_CnfgDrainSettings, drain)
                              ? drain.DrainPressurizeTimeInSec
                              : kDefaultPressurizeSeconds;
    const int drainMs = state_settings::SecondsToMs(seconds, "DrainPressurizeTimeInSec", m_nStateMachineID);
    // Compares before adding, because a signed overflow would be undefined; a sum that is too
    // large is held at the int maximum.
    return drainMs > std::numeric_limits<int>::max() - kAbortFixedMs ? std::numeric_limits<int>::max()
                                                                      : drainMs + kAbortFixedMs;
}

// --- States ---

CState1* CStateMachine1::GetStateByRow(int row) const {
    return row >= 1 && row <= kStateCount ? m_states[row - 1].get() : nullptr;
}

CState1* CStateMachine1::GetState(STATES_ENUM id) const {
    return GetStateByRow(CStateCatalogue::RowOf(id));
}

CState1* CStateMachine1::GetAbortState() const {
    return GetStateByRow(kRowAbortVesselDrain);
}

CState1* CStateMachine1::GetStandbyState() const {
    return GetStateByRow(kRowStandby);
}

// Changes only the current state; unlike JumpToState it leaves the last state id alone.
void CStateMachine1::SetCurrentState(CState1* state) {
    if (state != nullptr) {
        m_pCurrentState.store(state);
    }
}

// The target is looked up first, so an id without a state changes nothing. The last id must be
// stored before the pointer is swapped, or it would name the new state.
void CStateMachine1::JumpToState(STATES_ENUM id) {
    CState1* next = GetState(id);
    if (next == nullptr) {
        return;
    }
    m_nLastStateID.store(GetCurrentState()->GetStateID());
    m_pCurrentState.store(next);
}

// --- Identity and run status ---

void CStateMachine1::SetChamberID(int chamber) {
    m_nChamberID.store(chamber);
    CTOCHardwareResource::GetStatusStruct()->SetChamberUsedBySM(chamber, m_nStateMachineID);
}

// When another thread changes the status in between, the exchange fails and loads the new value
// into current, and the loop checks the table again from there. A refusal therefore always
// reflects a status the machine really had.
int CStateMachine1::SetRunStatus(int status) {
    int current = m_nRunStatus.load();
    do {
        if (!IsAllowed(current, status)) {
            return -1;
        }
        // By the table this covers a run starting from idle and an abort ending in idle. Pausing
        // and resuming keep the syringe need. It runs before the exchange, so a retry may repeat
        // it.
        if (current != status && (current == SM_IDLE || current == SM_ABORTING)) {
            NoImmediateCrossStateSyringeRequirement();
        }
    } while (!m_nRunStatus.compare_exchange_weak(current, status));
    return 0;
}

// SetRunStatus would not do here, since it also allows idle to running and could restart a machine
// that has just left its run. The strong exchange is used because there is no loop to repeat a
// spurious failure.
void CStateMachine1::ResumeRunStatus() {
    int paused = SM_PAUSED;
    m_nRunStatus.compare_exchange_strong(paused, SM_RUNNING);
}

// --- Run operations ---

int CStateMachine1::EnterStandby() {
    // Needed here because SetRunStatus does not clear the syringe need when a running or paused
    // machine goes idle.
    NoImmediateCrossStateSyringeRequirement();
    CState1* standby = GetStandbyState();
    m_nLastStateID.store(GetCurrentState()->GetStateID());
    m_pCurrentState.store(standby);
    CTOCHardwareResource::GetStatusStruct()->SetStateType(standby->GetStateType(), m_nStateMachineID);
    standby->Prepare();
    standby->BeginStateTimer();
    standby->Run();
    // The result can be ignored: the table allows idle from each of the four statuses.
    SetRunStatus(SM_IDLE);
    return 0;
}

void CStateMachine1::ResetRunTimes() {
    NoImmediateCrossStateSyringeRequirement();
}

TOCMethodStruct* CStateMachine1::GetActiveMethod() const {
    CTOCActiveRunParamsHandler* handler = CTOCActiveRunParamsHandler::GetInstance();
    return handler != nullptr ? handler->GetActiveMethodForStateMC(m_nStateMachineID) : nullptr;
}

CTOCActiveSequenceRow* CStateMachine1::GetActiveSeqRow() const {
    CTOCActiveRunParamsHandler* handler = CTOCActiveRunParamsHandler::GetInstance();
    return handler != nullptr ? handler->GetActiveSeqRowForStateMC(m_nStateMachineID) : nullptr;
}

AnalysisMode CStateMachine1::GetActiveRowAnalysisMode() const {
    const CTOCActiveSequenceRow* row = GetActiveSeqRow();
    return row != nullptr ? row->anaMode : static_cast<AnalysisMode>(34);
}

SmplType CStateMachine1::GetActiveRowSampleType() const {
    const CTOCActiveSequenceRow* row = GetActiveSeqRow();
    return row != nullptr ? row->smplType : SMPL_TYPE_SAMPLE;
}

// IsOnTheFly returns the copy stored here, so a changed setting takes effect only at the next
// call.
CTOCQ750IniConfig* CStateMachine1::ReadIniRunFlag() {
    CTOCQ750IniConfig* settings = CTOCQ750IniConfig::GetInstance();
    m_bOnTheFly.store(settings->UseOnTheFlyPeakDetection);
    return settings;
}

// --- Syringe sharing ---

void CStateMachine1::LogWithName(const char* format) const {
    CString name;
    name.Format(_T("SM %d"), static_cast<int>(m_nStateMachineID));
    CString line;
    line.Format(CString(format).GetString(), name.GetString());
    Log(line);
}

void CStateMachine1::LogWithName(const char* format, int value) const {
    CString name;
    name.Format(_T("SM %d"), static_cast<int>(m_nStateMachineID));
    CString line;
    line.Format(CString(format).GetString(), name.GetString(), value);
    Log(line);
}

// A release tick and free time that are both 0 form the code for "now", which
// GetApproxFreeSyringeTime tests before doing any arithmetic.
void CStateMachine1::IntimateImmediateRequirementForSyringe() {
    m_dwSyringeReleaseTick.store(0);
    m_dwSyringeFreeTime.store(0);
    LogWithName("[IntimateImmediateRequirementForSyringe] %s requisitions Syringe for IMMEDIATE need!\n");
}

void CStateMachine1::NoImmediateCrossStateSyringeRequirement() {
    m_dwSyringeReleaseTick.store(kNoSyringeNeed);
    m_dwSyringeFreeTime.store(0);
    LogWithName("[NoImmediateCrossStateSyringeRequirement] %s confirms no IMMEDIATE need for Syringe due to cross "
                "state syringe requirement!\n");
}

// Stores only the start of the interval; its length comes from SetApproxSyringeFreeTime, and a
// length set earlier stays in force.
void CStateMachine1::LogSyringeReleasedTime() {
    m_dwSyringeReleaseTick.store(platform::Clock::GetTickCount());
    LogWithName("[LogSyringeReleasedTime] %s just released the Syringe Lock!\n");
}

// Has no effect on the answer while the release tick is still kNoSyringeNeed, because
// GetApproxFreeSyringeTime tests that first.
void CStateMachine1::SetApproxSyringeFreeTime(DWORD ms) {
    m_dwSyringeFreeTime.store(ms);
    LogWithName("[SetApproxSyringeFreeTime] %s is setting the approximate Syringe FREE Time in seconds = %d !\n",
                static_cast<int>(ms / 1000));
}

// The need falls due at release tick plus free time. With a release at 100000, a free time of
// 30000 and the clock at 110000, it logs 20 seconds and returns 20000.
int CStateMachine1::GetApproxFreeSyringeTime() const {
    const DWORD release = m_dwSyringeReleaseTick.load();
    const DWORD freeTime = m_dwSyringeFreeTime.load();
    if (release == kNoSyringeNeed) {
        LogWithName("[GetApproxFreeSyringeTime] %s is not interested in the Syringe now!\n");
        return -1;
    }
    if (release == 0 && freeTime == 0) {
        LogWithName("[GetApproxFreeSyringeTime] %s requires the Syringe IMMEDIATELY - 1!!!\n");
        return 0;
    }
    // The sum and difference are unsigned and may wrap; the cast then gives the signed distance. A
    // due time already passed comes out negative and is answered with 0, the same as an immediate
    // need.
    const int remaining = static_cast<int>(release + freeTime - platform::Clock::GetTickCount());
    if (remaining > 0) {
        LogWithName("[GetApproxFreeSyringeTime] %s requires the Syringe AFTER %d seconds!!!\n", remaining / 1000);
        return remaining;
    }
    LogWithName("[GetApproxFreeSyringeTime] %s requires the Syringe IMMEDIATELY - 2!!!\n");
    return 0;
}

// --- Schematic ---

CStateImage CStateMachine1::GetStateImage() const {
    // Hands out a copy made under the lock, so the caller can read it while another thread sets a
    // new image.
    std::lock_guard lock(m_imageLock);
    return m_image;
}

void CStateMachine1::SetStateImage(const CStateImage& image) {
    CStateImage published;
    {
        std::lock_guard lock(m_imageLock);
        // Tests for a different counter, not a higher one, so an image whose counter has started
        // over is accepted too.
        if (image.GetImageChangeCtr() == m_image.GetImageChangeCtr()) {
            return;
        }
        m_image = image;
        // This private copy lets the status structure be updated after the lock is released,
        // without reading m_image while another thread may be writing it.
        published = image;
    }
    CTOCHardwareResource::GetStatusStruct()->SetStateImageForStateMacine(m_nStateMachineID, published);
}
