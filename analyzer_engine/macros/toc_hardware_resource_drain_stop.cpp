// The small valve operations around a drain: closing a manual drain, the
// idle states of both chambers and the one-second short drain.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/macros/toc_hardware_resource_drain_valves.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_machine1.h"

namespace {

using namespace drain_valves;

constexpr int kCombustion = 2;
constexpr UINT kDefaultStatesText = 2133;
constexpr UINT kShortDrainStateText = 3190;
constexpr DWORD kShortDrainSleepStepMs = 500;
constexpr DWORD kFlowOffMs = 2000;
constexpr DWORD kDrainOpenMs = 1000;

// Gives the valves that end a drain. Stopping chamber 1 in combustion mode also puts chamber 2 on
// flow with select 1 and its carrier on. Stopping both keeps C2_Select at 0 whatever the solids
// setting, and in combustion mode names only the carrier of chamber 2.
std::optional<ValveStep> StopStep(int chamber, int mode, int solids) {
    const bool combustion = mode == kCombustion;
    switch (chamber) {
    case 1:
        if (combustion) {
            return ValveStep{With({{C1_Drain, 0},
                                   {C1_Flow, 1},
                                   {C1_Select, solids},
                                   {C2_Drain, 0},
                                   {C2_Flow, 1},
                                   {C2_Select, 1}}),
                             With({{C1_Carrier, 0}, {C2_Carrier, 1}})};
        }
        return ValveStep{With({{C1_Drain, 0}, {C1_Flow, 1}, {C1_Select, solids}}), With({{C1_Carrier, 1}})};
    case 2:
        return ValveStep{With({{C2_Drain, 0}, {C2_Flow, 1}, {C2_Select, solids}}), With({{C2_Carrier, 1}})};
    case 3:
        return ValveStep{
            With({{C1_Drain, 0}, {C1_Flow, 1}, {C1_Select, solids}, {C2_Drain, 0}, {C2_Flow, 1}, {C2_Select, 0}}),
            combustion ? With({{C2_Carrier, 1}}) : With({{C1_Carrier, 1}, {C2_Carrier, 1}})};
    default:
        return std::nullopt;
    }
}

} // namespace

namespace drain_valves {

// Takes no lock of its own, because StopAndDisarm and the closer thread call it while holding
// g_autoCloseLock. Calling DisarmAutoClose or StopAndDisarm from here would lock that mutex twice
// on one thread. Chamber 0 gives -1, and a number above both chambers gives 0 with no valve
// touched.
int StopDrainValves(int chamber) {
    if (chamber == 0) {
        return -1;
    }
    if (chamber > CTOCHardwareResource::kBothChambers) {
        return 0;
    }
    const int solids = SolidsIntro();
    if (chamber != 1 && solids == 1) {
        Log(_T("Solids sample intro should not use chamber two.\n"));
    }
    // The abort flag ends the stop whoever asked for it.
    const DrainSteps steps(chamber, true);
    // An empty result from Set means that the step went through, which is returned as 0.
    const auto end = steps.Set(StopStep(chamber, CTOCHardwareResource::GetOxidationMode(), solids));
    return end ? *end : 0;
}

} // namespace drain_valves

// Goes through StopAndDisarm so that a closer still waiting on this chamber finds its arming
// outdated and leaves the valves alone.
int CTOCHardwareResource::StopChamberDrain(int chamber) {
    return StopAndDisarm(chamber);
}

// Bank B is set only once bank A has succeeded. If bank A fails, its code is returned with the
// error text and the gas valves stay untouched.
int CTOCHardwareResource::SetDefaultValveStates(CString& error) {
    const int bankA = SetBank(Bank::A, With({{C1_Drain, 0},
                                             {C1_Flow, 1},
                                             {C1_Select, SolidsIntro()},
                                             {C2_Drain, 0},
                                             {C2_Flow, 1},
                                             {C2_Select, 0}}));
    if (bankA != 0) {
        error = Text(kDefaultStatesText);
        return bankA;
    }
    SetBank(Bank::B, With({{Smpl_Sprg, 0}, {C1_Carrier, 1}, {C2_Carrier, 1}}));
    return 0;
}

// Turns the flow off for 2 seconds, opens the drain for 1 second, then closes it and turns the
// flow on again in one call. Returns -1 without a machine or a current state, and also after an
// abort.
int CTOCHardwareResource::ShortDrain(CStateMachine1* machine, CString& error) {
    CState1* state = machine != nullptr ? machine->GetCurrentState() : nullptr;
    if (state == nullptr) {
        error = Text(kShortDrainStateText);
        return -1;
    }
    // The state sets its own chamber's valves and raises its own errors.
    state->SetValveA(kKeep, 0, kKeep);
    // Sleeps in slices of 500 ms, so that an abort cuts the 2 seconds short. The state is asked
    // afterwards, before the drain is opened.
    SleepUnlessAborted(kFlowOffMs, kShortDrainSleepStepMs);
    if (state->IsAbortRequested()) {
        return -1;
    }
    state->SetValveA(1, kKeep, kKeep);
    SleepUnlessAborted(kDrainOpenMs, kShortDrainSleepStepMs);
    if (state->IsAbortRequested()) {
        return -1;
    }
    // The select valve is kept as it is in all three calls, so only the drain and flow valves need
    // putting back.
    state->SetValveA(0, 1, kKeep);
    return 0;
}
