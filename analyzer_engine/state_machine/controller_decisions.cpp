// The decisions the states ask the controller for before they let the other
// machine work beside them, and what the panel's status screen shows.
#include <algorithm>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/state_machine/controller_gui.h"
#include "analyzer_engine/state_machine/controller_support.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "shared_types/records/calibration.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/status/status_struct.h"

using controller_support::Log;

namespace {

constexpr int kExternalSparge = 1;

// A machine without a current state gives 0, which is in none of the state lists tested here, so
// it matches no rule.
int CurrentStateId(CStateMachine1& machine) {
    const CState1* state = machine.GetCurrentState();
    return state != nullptr ? static_cast<int>(state->GetStateID()) : 0;
}

// Without an active method the answer is false, the same as for any other sparge type.
bool UsesExternalSparge(CStateMachine1& machine) {
    const TOCMethodStruct* method = machine.GetActiveMethod();
    return method != nullptr && method->spgType == kExternalSparge;
}

// The machine's current replicate is the last of its row.
bool IsOnLastReplicate(int id) {
    CTOCActiveRunParamsHandler* runParams = CTOCActiveRunParamsHandler::GetInstance();
    if (runParams == nullptr) {
        return false;
    }
    const auto machine = static_cast<StateMachineID>(id);
    // True at replicate 3 of 3, false at 2 of 3. The outlier check can still ask for more
    // replicates, which callers have to test themselves.
    return runParams->GetCurrReplById(machine) == runParams->GetTotalReplById(machine);
}

DWORD SpanMs(const CTimeSpanExt& span) {
    // Works in whole seconds and limits them before multiplying, so the product fits a DWORD: at
    // most 4294967 s, or 4294967000 ms. A negative span becomes 0, and 90 s becomes 90000.
    return static_cast<DWORD>(std::clamp<LONGLONG>(span.GetTotalSeconds(), 0, 0xFFFFFFFFLL / 1000) * 1000);
}

// The other running machine's method time by the variant's table.
int OtherMethodTime(int id, bool wet, DWORD& ms) {
    // Cleared first, so each error return leaves 0 behind.
    ms = 0;
    // The wet variant refuses oxidation mode 2 and the combustion variant mode 1. Ids 0 and 3 are
    // also answered here, so -3 remains for other invalid ids.
    if (CTOCHardwareResource::GetOxidationMode() == (wet ? 2 : 1) || id == 0 || id == 3) {
        return -1;
    }
    if (!RunFlags::IsMachineId(id)) {
        return -3;
    }
    // Swaps the two machines: 3 - 1 = 2 and 3 - 2 = 1.
    const int other = 3 - id;
    if (!RunFlags::machineThreadActive[other].load()) {
        return -2;
    }
    CStateMachine1* machine = CStateMachineController1::GetInstance()->GetStateMachine(other);
    const TOCMethodStruct* method = machine->GetActiveMethod();
    if (method == nullptr) {
        return -4;
    }
    const int mode = machine->GetAnalysisMode();
    const int flowPath = machine->GetFlowPath();
    const DWORD tic = SpanMs(method->ctspTICReactTm);
    if (wet) {
        // Mode 8 appears twice on purpose of order: flow path 0 takes the TIC time here, and the
        // next branch gets mode 8 only with another flow path, giving it the TOC/TC time.
        if (IsIn(mode, {26, 27, 46}) || (mode == 8 && flowPath == 0)) {
            ms = tic;
        } else if (IsIn(mode, sm_mode::kWetTCOrNPOC) || mode == 8) {
            ms = SpanMs(method->ctspTOCTCReactTm);
        }
    } else if (IsIn(mode, {12, 16, 31, 32}) || (IsIn(mode, {11, 18}) && method->spgType == 0) ||
               (IsIn(mode, sm_mode::kCombustionDifference) && flowPath == 0)) {
        ms = tic;
    }
    // A mode that matched no group also ends here, so 0 with a time of 0 ms means that the table
    // has no time for it.
    return 0;
}

// Decides from the own chamber, mode and state and from the other machine's mode. 0 allows
// parallel work, negative values refuse it, and 1 means that the question does not apply outside
// oxidation mode 2. -2 is a refusal kept apart from -1, so callers can tell them from each other.
int DecideParallelProcessing(int id) {
    if (CTOCHardwareResource::GetOxidationMode() != 2) {
        Log(_T("\t\tAllowParallelProcessingInCombustionMode - [WARNING] SM%d invoked this method from a ")
            _T("non-Combustion Oxidation mode.\n"),
            id);
        return 1;
    }
    if (!RunFlags::IsMachineId(id)) {
        Log(_T("\t\tAllowParallelProcessingInCombustionMode - [ERROR] SM%d instance is NULL.\n"), id);
        return -1;
    }
    CStateMachineController1* controller = CStateMachineController1::GetInstance();
    const int otherId = controller->GetOtherRunningSMID(id);
    if (otherId == 0) {
        Log(_T("\t\tAllowParallelProcessingInCombustionMode - Other state machine (SM%d) instance is ")
            _T("NULL.\n"),
            0);
        return -1;
    }
    CStateMachine1& self = *controller->GetStateMachine(id);
    CStateMachine1& other = *controller->GetStateMachine(otherId);
    const int otherMode = other.GetAnalysisMode();
    const int ownMode = self.GetAnalysisMode();
    const int state = CurrentStateId(self);
    // Both conditions are needed: at replicate 3 of 3 with the outlier flag at 0, more replicates
    // may follow, so this is not yet the last.
    const bool last = IsOnLastReplicate(id) && RunFlags::outlierProcessingFlag.load() == 1;
    // Each path in this block returns, so the chamber 1 rules below never see a machine that
    // enters it.
    if (self.GetChamberID() == 2 && state == 37) {
        if (IsIn(otherMode, sm_mode::kCombustionTICThenNPOC)) {
            return last ? -2 : -1;
        }
        if (IsIn(otherMode, sm_mode::kCombustionNPOC)) {
            // The || binds before the ?:, so either external sparging or the last replicate gives
            // -2; 0 needs both to be false.
            return UsesExternalSparge(other) || last ? -2 : 0;
        }
        return IsIn(otherMode, sm_mode::kCombustionTCOrTNb) ? -2 : -1;
    }
    // Mode and state count as pairs: mode 31 in state 38 qualifies, while mode 31 in state 36
    // falls through to -1.
    if (self.GetChamberID() == 1 && ((ownMode == 31 && state == 38) || (ownMode == 19 && state == 36) ||
                                     (ownMode == 20 && state == 38))) {
        if (IsIn(otherMode, sm_mode::kCombustionDifference)) {
            return other.GetFlowPath() != 0 ? 0 : -1;
        }
        if (IsIn(otherMode, {29, 30})) {
            return 0;
        }
        if (IsIn(otherMode, sm_mode::kCombustionNPOC)) {
            // External sparging works the opposite way to the chamber 2 rule: here it is what
            // permits parallel work with an NPOC mode.
            return UsesExternalSparge(other) ? 0 : -1;
        }
    }
    return -1;
}

} // namespace

int CStateMachineController1::AllowParallelProcessingInCombustionMode(int id) {
    const int result = DecideParallelProcessing(id);
    if (result == 0) {
        Log(_T("\t\tAllowParallelProcessingInCombustionMode - SM%d CAN trigger the other SM to Parallel ")
            _T("Process.\n"),
            id);
    } else if (result < 0) {
        // The log merges -1 and -2, but the return value keeps them apart. A result of 1 gets
        // neither message, because the decision has already logged its warning.
        Log(_T("\t\tAllowParallelProcessingInCombustionMode - SM%d CANNOT trigger the other SM to Parallel ")
            _T("Process.\n"),
            id);
    }
    return result;
}

int CStateMachineController1::GetOtherSMMethodTimeWet(int id, DWORD& ms) {
    return OtherMethodTime(id, true, ms);
}

int CStateMachineController1::GetOtherSMMethodTimeCombustion(int id, DWORD& ms) {
    return OtherMethodTime(id, false, ms);
}

int CStateMachineController1::IsSyringeNeededForPostDetectionCleanup(int id) {
    if (!RunFlags::IsMachineId(id)) {
        return 0;
    }
    CStateMachine1& machine = *GetInstance()->GetStateMachine(id);
    const int mode = machine.GetAnalysisMode();
    const bool reagentBlank = machine.GetActiveRowSampleType() == SMPL_TYPE_REAGENT_BLANK;
    // Modes 25 and 28 need the syringe unless the row is a reagent blank; modes 47 and 48 also
    // drop the need on the last replicate. Mode 47 on an ordinary sample with no rinses thus gives
    // 1 at replicate 2 of 3 and 0 at 3 of 3.
    bool needed = IsIn(mode, sm_mode::kWetTICThenNPOC) || (mode == 8 && machine.GetFlowPath() == 1) ||
                  (IsIn(mode, {25, 28}) && !reagentBlank) ||
                  (IsIn(mode, {47, 48}) && !reagentBlank && !IsOnLastReplicate(id));
    // A pending rinse needs the syringe in any mode, even where the mode rules said no.
    needed = needed || machine.GetRinseCount() > 0;
    if (needed) {
        Log(_T("[INFORMATION] SM%d REQUIRES THE SYRINGE during Post Detection Vessel Cleanup\n"), id);
        return 1;
    }
    Log(_T("[INFORMATION] SM%d will NOT REQUIRE THE SYRINGE during Post Detection Vessel Cleanup\n"), id);
    return 0;
}

int CStateMachineController1::GetReactingChamber(int id, int& chamber) {
    chamber = 0;
    if (!RunFlags::IsMachineId(id)) {
        return 0;
    }
    CStateMachine1& machine = *GetInstance()->GetStateMachine(id);
    // Outside these states the chamber stays 0 and the result is 0, so the chamber number counts
    // only when 1 is returned.
    if (!IsIn(CurrentStateId(machine), {31, 32, 33, 34, 37, 38, 40})) {
        return 0;
    }
    chamber = machine.GetChamberID();
    return 1;
}

int CStateMachineController1::IsMethodCalibEntryUsable(const TOCMethodStruct* method) {
    if (method == nullptr) {
        return 1;
    }
    // Looks up the entry for the method's own analysis mode. A null method or a missing entry
    // gives 1; 0 comes only from an entry whose pass/fail flag is not 1.
    const TOCMthCalibAnaStruct* entry = method->GetMthCalibAnaStruct(method->pamAnaMode);
    return entry == nullptr || entry->bEnableCalibPassFail == 1 ? 1 : 0;
}

int CStateMachineController1::UpdateGUISMInformation() {
    Log(_T("[CStateMachineController1::UpdateGUISMInformation] - Invoked\n"));
    CStateMachineController1* controller = GetInstance();
    CStateMachine1& machine1 = *controller->m_machine1;
    CStateMachine1& machine2 = *controller->m_machine2;
    // The values are gathered into one plain structure first, so that the button assignment is
    // worked out from them in a single call and then written to the status record.
    controller_gui::Inputs in;
    in.state1 = CurrentStateId(machine1);
    in.state2 = CurrentStateId(machine2);
    in.chamber1 = machine1.GetChamberID();
    in.chamber2 = machine2.GetChamberID();
    in.active1 = RunFlags::machineThreadActive[1].load();
    in.active2 = RunFlags::machineThreadActive[2].load();
    in.oxidationMode = CTOCHardwareResource::GetOxidationMode();
    in.dualChamber = CTOCHardwareResource::IsDualChamberMode();
    TOCConfigStruct config;
    // When no configuration can be read, the two enable flags keep the defaults of the input
    // structure.
    if (CActiveConfigHandler::GetInstance()->GetActiveConfig(config)) {
        in.chamber1Enabled = config.m_bEnableChamber1;
        in.chamber2Enabled = config.m_bEnableChamber2;
    }
    in.runActive = IsStateMachineRunning() != 0;
    const controller_gui::Assignment out = controller_gui::Assign(in);
    CTOCStatusStruct* status = CTOCHardwareResource::GetStatusStruct();
    status->SetGUIButton1SM(static_cast<StateMachineID>(out.button1Machine));
    status->SetGUIStatusScreenButton1(static_cast<GUIStatusScreenButton>(out.button1Code));
    status->SetGUIButton2SM(static_cast<StateMachineID>(out.button2Machine));
    status->SetGUIStatusScreenButton2(static_cast<GUIStatusScreenButton>(out.button2Code));
    // The return value reports this last call alone, not the four button updates before it.
    return status->SetGUIPrimarySM(static_cast<StateMachineID>(out.primary));
}

void CStateMachineController1::UpdateStatusStructFromSM() {
    CLifeLineDataHandler* lifeLine = CLifeLineDataHandler::GetInstance();
    if (lifeLine == nullptr) {
        return;
    }
    CTOCStatusStruct* status = lifeLine->GetStatusStruct();
    // With no machine to display, machine 1 stands in, so the status record still gets its values
    // from a real machine.
    int id = GetDisplayStateMachineID();
    if (id == 0) {
        id = 1;
    }
    CStateMachine1& machine = *GetInstance()->GetStateMachine(id);
    status->SetOperationalMode(IsStateMachineRunning());
    status->SetActiveStateMachineID(static_cast<StateMachineID>(id));
    // Only the low byte fits the record: a mode of 0x101 would be shown as 0x01.
    status->SetCO2DetectorMode(static_cast<BYTE>(machine.GetCO2DetectorMode() & 0xFF));
    status->SetNitrogenDetectorMode(static_cast<BYTE>(machine.GetNitrogenDetectorMode() & 0xFF));
    // The markers are tested one by one, not as alternatives, so several events waiting at the
    // same call each advance their own counter. Only the displayed machine is asked; the other
    // machine's markers are not touched here.
    if (machine.TakeChangeMarker(CStateMachine1::kSmplReplDataCleared)) {
        status->UpdateSmplReplDataClearedChangeCnt();
    }
    if (machine.TakeChangeMarker(CStateMachine1::kEndOfReplicate)) {
        status->UpdateEOReplChangeCnt();
    }
    if (machine.TakeChangeMarker(CStateMachine1::kEndOfSample)) {
        status->UpdateEOSmplChangeCnt();
    }
    if (machine.TakeChangeMarker(CStateMachine1::kActiveMethodChanged)) {
        status->UpdateActvMthChangeCnt();
    }
}
