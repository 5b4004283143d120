// The React TC state: oxidises the sample with persulfate for the method's
// TOC/TC react time, frees the syringe early and, when the settings ask for
// it, switches the valves once the chamber reaches its temperature.
#include "analyzer_engine/states/reaction_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "analyzer_engine/states/state_wait_for_detector.h"
#include "platform/os/clock.h"
#include "shared_types/records/method.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

// Oxidises the sample for the method's TOC/TC react time. Prepare sets the valves, starts the
// heater with the liquid volume of the mode and releases preparation locks where it can; React
// then runs the timed part and may add modified oxidant at its end. React measures from a single
// start tick, so work done in between counts towards the reaction time.
class CStateReactTC final : public CReactionState {
public:
    CStateReactTC() : CReactionState(kRowReactTC, Furnace::kBase, "CStateReactTC", 4221) {}

    int GetChamberTemperature(short* temperature) override {
        return MethodTemperature(&TOCMethodStruct::wTOCTCReactTemp, temperature);
    }

    int Prepare() override {
        Image(0, 0, 5, FurnaceCode(), 1);
        ShowPreparing();
        ShowDetail(2872);
        if (IsAbortRequested()) {
            return -1;
        }
        // The fourth entry goes to valve B and the first three to valve A, so the setting must
        // hold at least four numbers.
        const int* valves = CTOCQ750IniConfig::GetInstance()->VlvSettingsWetTOCTCReactTime;
        SetValveB(-1, valves[3]);
        SetValveA(valves[0], valves[1], valves[2]);
        if (IsAbortRequested()) {
            return -1;
        }
        const TOCMethodStruct* method = Method();
        if (method == nullptr || Row() == nullptr) {
            return -1;
        }
        if (ModeIs({5, 25, 48})) {
            if (HeaterWithVolumeOrFail(ChamberLiquidVolume()) < 0) {
                return -1;
            }
        } else if (ModeIs({8}) && FlowPath() == 1) {
            // A reagent blank contains no sample, so only the reagents count. With 1.0
            // persulphate, 0.5 acid and a sample of 3.0, a blank uses 1.5 and a sample 4.5.
            const double reagents = method->dRgntPersulphateVolume + method->dRgntAcidVolume;
            if (HeaterWithVolumeOrFail(IsReagentBlank() ? reagents : SampleVolume() + reagents) < 0) {
                return -1;
            }
        }
        // Mode 48 keeps the locks on its last replicate: they are released on replicate 2 of 3 but
        // not on 3 of 3.
        if (ModeIs({8, 25}) || (ModeIs({48}) && CurrentReplicate() < TotalReplicates())) {
            ReleasePreparationLocks(false);
        }
        if (WetWithBdd()) {
            SetBDDStatus(1, 1, -1, -1, -1, -1);
        }
        return 0;
    }

    int GoToNextState() override { return GoShapeB(); }

    CState1* GetNextState() override {
        return wait_for_detector::WithNextDetection(Machine(), wait_for_detector::kTC);
    }

private:
    int React() override {
        ShowRunning();
        ShowDetail(2606);
        const TOCMethodStruct* method = Method();
        if (method == nullptr) {
            ClearHeaterMask();
            return -1;
        }
        StartMonitorWhenAsked();
        const DWORD start = platform::Clock::GetTickCount();
        const bool oxidant = method->bUseModifiedOxidant != FALSE && !IsReagentBlank();
        // The syringe is freed early only when no modified oxidant is still to be added after the
        // wait.
        if (ModeIs({5, 8, 25, 48}) && !oxidant) {
            ShowDetail(2191);
            ReadySyringe();
            ReleaseSyringe();
        }
        ShowDetail(2336);
        const int reactMs = MethodMs(&TOCMethodStruct::ctspTOCTCReactTm, "ctspTOCTCReactTm");
        if (IsWet()) {
            if (ModeIs({5, 8, 25, 48})) {
                WaitForHeaterTime(reactMs, start);
                SetChamberTemperature(ChamberLiquidVolume(), 0);
            }
            ClearHeaterMask();
        }
        // Waits for what is left since the start tick: if 40 s of a 300 s reaction have passed,
        // 260 s remain.
        if (WaitRestOf(reactMs, start) < 0) {
            return -1;
        }
        if (oxidant) {
            AddModifiedOxidant();
        }
        return 0;
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateReactTC() {
    return std::make_unique<CStateReactTC>();
}
