// The React TOC state: oxidises the sparged sample with persulfate for the
// method's TOC/TC react time, freeing the syringe early.
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/reaction_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "analyzer_engine/states/state_wait_for_detector.h"
#include "platform/os/clock.h"
#include "shared_types/records/method.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

// Runs the persulfate reaction of one replicate, with the syringe either released early or kept
// for a dose of modified oxidant at the end. Prepare sets the heater and gives back preparation
// locks by mode. React, which the base class calls, switches the valves, starts the clock, settles
// the syringe and heater, and waits for the rest of the react time. The mode and the oxidant
// choice must agree at both ends of that wait, since the late dose needs the syringe.
constexpr DWORD kTransferMs = 4000;

class CStateReactTOC final : public CReactionState {
public:
    CStateReactTOC() : CReactionState(kRowReactTOC, Furnace::kBase, "CStateReactTOC", 4223) {}

    int GetChamberTemperature(short* temperature) override {
        return MethodTemperature(&TOCMethodStruct::wTOCTCReactTemp, temperature);
    }

    int Prepare() override {
        Image(0, 0, 5, FurnaceCode(), 1);
        ShowPreparing();
        ShowDetail(2874);
        if (IsAbortRequested()) {
            return -1;
        }
        if (ModeIs(sm_mode::kWetTOCReaction) && HeaterWithVolumeOrFail(-1.0) < 0) {
            return -1;
        }
        // Mode 47 gives the locks back only while more replicates follow; on the last one it keeps
        // them.
        if (ModeIs({7, 27, 28}) || (ModeIs({47}) && CurrentReplicate() < TotalReplicates())) {
            ReleasePreparationLocks(CStateMachineController1::IsSyringeNeededForPostDetectionCleanup(Id()) ==
                                    0);
        }
        if (IsAbortRequested()) {
            // The heater may already be set at this point, so the abort path clears its mask
            // before leaving.
            ClearHeaterMask();
            return -1;
        }
        if (WetWithBdd()) {
            if (ModeIs(sm_mode::kWetTICThenNPOC)) {
                SetBDDStatus(1, -1, -1, -1, -1, -1);
            } else if (ModeIs(sm_mode::kWetNPOC)) {
                SetBDDStatus(1, 1, -1, -1, -1, -1);
            }
        }
        return 0;
    }

    int GoToNextState() override { return GoShapeC(); }

    CState1* GetNextState() override {
        return wait_for_detector::WithNextDetection(Machine(), wait_for_detector::kTOC);
    }

private:
    // Private because only the base class calls it. The valves must be switched before the clock
    // starts, so the 4 s sample transfer is not taken from the react time.
    int React() override {
        ShowRunning();
        ShowDetail(2613);
        const TOCMethodStruct* method = Method();
        if (IsAbortRequested() || method == nullptr) {
            ClearHeaterMask();
            return -1;
        }
        if (SwitchValves() < 0) {
            ClearHeaterMask();
            return -1;
        }
        StartMonitorWhenAsked();
        ShowDetail(2190);
        const DWORD start = platform::Clock::GetTickCount();
        // A reagent blank never gets the modified oxidant, even when the method asks for it, so in
        // modes 27, 28 and 47 it releases the syringe early.
        const bool oxidant = method->bUseModifiedOxidant != FALSE && !IsReagentBlank();
        // Mode 7 releases whatever the method says. The other three release only without oxidant,
        // because AddModifiedOxidant follows after the wait.
        if (ModeIs({7}) || (ModeIs({27, 28, 47}) && !oxidant)) {
            ShowDetail(2191);
            ReadySyringe();
            ReleaseSyringe();
        }
        ShowDetail(2190);
        const int reactMs = MethodMs(&TOCMethodStruct::ctspTOCTCReactTm, "ctspTOCTCReactTm");
        if (IsWet()) {
            if (ModeIs(sm_mode::kWetTOCReaction)) {
                // This wait is measured from the same `start` as the one below, so heating time is
                // part of the react time and not added to it.
                WaitForHeaterTime(reactMs, start);
                SetChamberTemperature(-1.0, 0);
            }
            ClearHeaterMask();
        }
        ClearHeaterMask();
        if (WaitRestOf(reactMs, start) < 0) {
            return -1;
        }
        if (ModeIs({27, 28, 47}) && oxidant) {
            AddModifiedOxidant();
        }
        // Picks up an abort that came during the oxidant dose, whose own result is not read.
        return IsAbortRequested() ? -1 : 0;
    }

    // The sample transfer first, except in mode 27, then the reaction's
    // valve settings. -1 on an abort.
    int SwitchValves() {
        // Both settings are arrays of at least four values: 0 to 2 go to valve A and 3 to valve B.
        // The transfer sets A first, the reaction sets B first.
        const CTOCQ750IniConfig& ini = *CTOCQ750IniConfig::GetInstance();
        const int* react = ini.VlvSettingsWetTOCTCReactTime;
        if (!ModeIs({27})) {
            const int* transfer = ini.VlvSettingsWetTOCTCReactSmplTrnfDelay;
            SetValveA(transfer[0], transfer[1], transfer[2]);
            SetValveB(-1, transfer[3]);
            if (IsAbortRequested() || WaitWithAbortCheck(kTransferMs) < 0) {
                return -1;
            }
        }
        SetValveB(-1, react[3]);
        SetValveA(react[0], react[1], react[2]);
        return IsAbortRequested() ? -1 : 0;
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateReactTOC() {
    return std::make_unique<CStateReactTOC>();
}
