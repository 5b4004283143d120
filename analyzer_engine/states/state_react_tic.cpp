// The React TIC state: lets the acidified sample give off its inorganic
// carbon for the method's TIC react time while the syringe is readied, and
// lends the syringe to the other chamber in dual-chamber wet chemistry.
#include <algorithm>

#include "analyzer_engine/bus/heater_temp_diagnostics_handler.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/peripherals/syringe_pump_valve_module.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/replicate_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "analyzer_engine/states/state_wait_for_detector.h"
#include "platform/os/clock.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

// Holds one replicate through its TIC reaction and decides, by analysis mode, what the syringe
// does meanwhile. Prepare switches the transfer valves, sets the heater for the expected liquid
// volume and gives back preparation locks. Run lets the oxidizer syringe settle and, if
// configured, retracts it, then works the syringe and waits out the react time. Heater work is
// interleaved with these steps, and one heaterDone variable is carried through them. An abort
// comes back from the helpers as -1, which Prepare and Run pass on at once.
constexpr DWORD kOxidizerSettleMs = 15000;
constexpr int kRetractSteps = 10;
// Highest position the retraction commands; a step that would pass it becomes a move to exactly
// this value.
constexpr int kRetractLimit = 30000;
constexpr DWORD kRetractPauseMs = 5000;
constexpr DWORD kPumpIdleMs = 60000;

class CStateReactTIC final : public CReplicateState {
public:
    CStateReactTIC() : CReplicateState(kRowReactTIC, Furnace::kMethodDetect) {}

    int GetChamberTemperature(short* temperature) override {
        return MethodTemperature(&TOCMethodStruct::wTICReactTemp, temperature);
    }

    int Prepare() override {
        Image(0, 0, 5, FurnaceCode(), 1);
        if (IsAbortRequested()) {
            return -1;
        }
        ShowPreparing();
        ShowDetail(2875);
        ShowRunning();
        ShowDetail(2614);
        if (SetTransferValves() < 0) {
            return -1;
        }
        const TOCMethodStruct* method = Method();
        if (method == nullptr || Row() == nullptr) {
            return -1;
        }
        const double acid = method->dRgntAcidVolume;
        // The liquid volume the heater is set for depends on the row: a reagent blank holds acid
        // alone, a sample row adds its own sample volume, and other rows add the method's volume
        // per replicate. With 0.5 of acid and 2.0 per replicate, such a row gives 2.5.
        const double withSample = IsReagentBlank() ? acid
                                  : IsSampleRow()  ? SampleVolume() + acid
                                                   : acid + method->dSmplVolumePerRepl;
        if (ModeIs(sm_mode::kTICChamberHeated)) {
            if (HeaterWithVolumeOrFail(withSample) < 0) {
                return -1;
            }
        } else if (ModeIs(sm_mode::kDifference) && FlowPath() == 0) {
            // Difference mode sets the heater only on flow path 0. A row that is neither blank nor
            // sample takes SampleVolume() here, not the per-replicate volume, so withSample is no
            // substitute for this expression.
            if (HeaterWithVolumeOrFail(IsReagentBlank() ? acid : SampleVolume() + acid) < 0) {
                return -1;
            }
        }
        if (ModeIs({23, 24, 32, 35, 36})) {
            SetTCFurnaceTemperature();
            if (IsAbortRequested()) {
                return -1;
            }
        }
        if (IsAbortRequested()) {
            ClearHeaterMask();
            return -1;
        }
        const int total = CTOCActiveRunParamsHandler::GetInstance()->GetTotalReplById(MachineID());
        // Modes 4, 8 and 26 release on each replicate, mode 46 only while more replicates follow:
        // with a total of 3, current replicate 2 releases and 3 does not. The argument is true
        // when the clean-up after detection does not need the syringe.
        if (ModeIs({4, 8, 26}) || (ModeIs({46}) && CurrentReplicate() < total)) {
            ReleasePreparationLocks(CStateMachineController1::IsSyringeNeededForPostDetectionCleanup(Id()) ==
                                    0);
        } else if (ModeIs({17, 20, 21, 23, 24, 31})) {
            CStateMachineController1::ReleaseLockForPreProcessing(Id());
        }
        if (WetWithBdd()) {
            SetBDDStatus(-1, 1, -1, -1, -1, -1);
        }
        return 0;
    }

    int Run() override {
        ShowRunning();
        ShowDetail(2614);
        const TOCMethodStruct* method = Method();
        if (method == nullptr) {
            return -1;
        }
        // Taken before the settle and the retraction. The heater timing and the syringe estimate
        // use this tick, while the final wait runs from `reference`.
        const DWORD start = platform::Clock::GetTickCount();
        // Starts at 1, meaning no heater work is due, outside wet chemistry and in the solids
        // modes.
        int heaterDone = !IsWet() || ModeIs(sm_mode::kSolids) ? 1 : 0;
        const int reactMs = MethodMs(&TOCMethodStruct::ctspTICReactTm, "ctspTICReactTm");
        const double volume = ChamberLiquidVolume();
        ShowDetail(2209);
        const CTOCQ750IniConfig& ini = *CTOCQ750IniConfig::GetInstance();
        const bool retract = IsOxidizerSyringeVariant() && ini.SyringeRetractInTIC;
        if (IsOxidizerSyringeVariant()) {
            WaitWithAbortCheck(kOxidizerSettleMs);
            if (HeaterWhenDue(volume, heaterDone, 0, start, reactMs, false) < 0) {
                return -1;
            }
            if (retract && RetractOxidizerSyringe(volume, heaterDone, start, reactMs) < 0) {
                return -1;
            }
        }
        // The react time is counted from here, so the 15 s settle and the retraction come on top
        // of it, while the syringe work below runs inside it.
        const DWORD reference = platform::Clock::GetTickCount();
        if (WorkTheSyringe(*method, reactMs, start) < 0) {
            return -1;
        }
        if (HeaterWhenDue(volume, heaterDone, reference, start, reactMs, true) < 0) {
            return -1;
        }
        if (WaitRestOf(reactMs, reference) < 0) {
            return -1;
        }
        CString text;
        // Chamber 2 is checked as index 1 and any other chamber as index 0. What the check reports
        // is not used here, so it does not change the result of Run.
        CHeaterTempDiagnosticsHandler::VerifyCurrentTempValue(
            Machine().GetChamberID() == 2 ? 1 : 0, CHeaterTempDiagnosticsHandler::kEndOfReaction, text);
        // Counterpart of the control mode 0 set in RetractOxidizerSyringe; the same flag guards
        // both, so a pump that was not retracted keeps its mode.
        if (retract) {
            CString error;
            CSyringePumpValveModule::GetInstance()->SetSyringePumpControlMode(1, error);
        }
        return 0;
    }

    int GoToNextState() override { return GoShapeB(); }

    CState1* GetNextState() override {
        return wait_for_detector::WithNextDetection(Machine(), wait_for_detector::kTIC);
    }

private:
    // The listed modes skip the transfer and go straight to the closed setting. The others set the
    // transfer valves, hold them for a fixed time and then close. Mode 27 closes by the chamber's
    // valves even when the method is not wet.
    int SetTransferValves() {
        const bool wet = IsWet();
        if (ModeIs({8, 23, 24, 26, 31, 46}) || ModeIs({27})) {
            return CloseTransfer(!wet && !ModeIs({27}));
        }
        if (!wet) {
            BankA(0, 1, 1, -1, 1, 0, -1, -1);
            BankB(-1, 0, 1, -1, -1, -1, -1, -1);
        } else {
            SetValveA(0, 1, 0);
            if (IsAbortRequested()) {
                return -1;
            }
            SetValveB(-1, 1);
            if (IsAbortRequested()) {
                return -1;
            }
        }
        ShowDetail(1926);
        // The hold is the transfer time itself: 1 s in the combustion TIC-then-NPOC modes, 4 s in
        // the others.
        if (WaitWithAbortCheck(ModeIs(sm_mode::kCombustionTICThenNPOC) ? 1000 : 4000) < 0) {
            return -1;
        }
        if (!wet) {
            BankA(0, 0, 0, -1, 1, 1, -1, -1);
            BankB(-1, 0, 1, -1, -1, -1, -1, -1);
            return 0;
        }
        return CloseTransfer(false);
    }

    // The chamber closed for the reaction: by bank in combustion, else by
    // the chamber's valves. -1 on an abort.
    int CloseTransfer(bool bank) {
        // The bank branch returns 0 without looking for an abort; Prepare checks for one further
        // on.
        if (bank) {
            BankA(0, 0, 0, -1, 1, 1, -1, -1);
            return 0;
        }
        // Valve B goes back before valve A, the reverse of the order in which SetTransferValves
        // set them.
        SetValveB(-1, 0);
        if (IsAbortRequested()) {
            return -1;
        }
        SetValveA(0, 0, 0);
        return IsAbortRequested() ? -1 : 0;
    }

    // Moves the pump in up to ten equal steps instead of one, so that the heater gets its turn
    // between moves. The position is read once and then tracked by addition, and heaterDone is a
    // reference so that progress made here reaches the later heater call in Run.
    int RetractOxidizerSyringe(double volume, int& heaterDone, DWORD start, int reactMs) {
        CSyringePumpValveModule* module = CSyringePumpValveModule::GetInstance();
        CString error;
        module->SetSyringePumpControlMode(0, error);
        WORD position = 0;
        module->GetSyringePumpPosition(position, error);
        // Integer division drops the remainder: a value of 12345 gives steps of 1234, or 12340 in
        // all.
        const int step = CTOCQ750IniConfig::GetInstance()->SyringeRetractValue / 10;
        for (int i = 0; i < kRetractSteps; ++i) {
            position = static_cast<WORD>(position + step);
            // From 28000 with steps of 1000 the moves are 29000 and 30000; the third sum, 31000,
            // is over the limit, so 30000 is commanded again and the loop ends.
            if (position > kRetractLimit) {
                module->SetSyringePumpPosition(kRetractLimit, error);
                WaitWithAbortCheck(kRetractPauseMs);
                module->WaitTillSyringePumpIdle(kPumpIdleMs, error);
                break;
            }
            module->SetSyringePumpPosition(position, error);
            WaitWithAbortCheck(kRetractPauseMs);
            module->WaitTillSyringePumpIdle(kPumpIdleMs, error);
            // Ten steps with 5 s pauses take at least 50 s, too long to leave the heater until the
            // end.
            if (HeaterWhenDue(volume, heaterDone, 0, start, reactMs, false) < 0) {
                return -1;
            }
        }
        return 0;
    }

    // Chooses the syringe work by mode: ready and release, ready and keep, or ready and then lend
    // it or fill it with persulfate. Other modes leave the syringe alone and return 0.
    int WorkTheSyringe(const TOCMethodStruct& method, int reactMs, DWORD start) {
        if (ModeIs(sm_mode::kTICWithoutNPOCReaction)) {
            ReadySyringe();
            ReleaseSyringe();
        } else if (ModeIs(sm_mode::kCombustionTICThenNPOC)) {
            ReadySyringe();
        } else if (ModeIs(sm_mode::kWetTICThenNPOC)) {
            ReadySyringe();
            if (IsAbortRequested()) {
                ClearHeaterMask();
                return -1;
            }
            const TOCConfigStruct config = ActiveConfig();
            // With both chambers enabled the syringe is lent out, so no persulfate is drawn here;
            // with one chamber it can be filled at once.
            if (config.m_bEnableChamber1 && config.m_bEnableChamber2) {
                // The other chamber may use the syringe until half the
                // longest TIC detection after this reaction.
                const long long detectMs = static_cast<long long>(
                    MethodMs(&TOCMethodStruct::ctspMaxTICDetectTm, "ctspMaxTICDetectTm"));
                // Half the detection time plus what is left of the react time, with elapsed time
                // counted from `start`. Detection 120000, reaction 60000 and 20000 elapsed give
                // 100000 ms. The signed 64-bit type lets the result go below zero when the work
                // ran long.
                const long long freeMs =
                    detectMs / 2 + reactMs - static_cast<long long>(platform::Clock::GetTickCount() - start);
                // Clamped at 0, because a negative value cast to DWORD would announce a wait of
                // weeks. The time is set before the release, so it is in place when the other
                // chamber can take the syringe.
                Machine().SetApproxSyringeFreeTime(static_cast<DWORD>(std::max<long long>(freeMs, 0)));
                ReleaseSyringe();
                Machine().LogSyringeReleasedTime();
            } else if (!(CTOCQ750IniConfig::GetInstance()->UseBDDController && ModeIs({27}))) {
                CString error;
                CTOCHardwareResource::AspiratePersulfate(static_cast<int>(method.dRgntPersulphateVolume),
                                                         error);
                if (IsAbortRequested()) {
                    ClearHeaterMask();
                    return -1;
                }
            }
        }
        return 0;
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateReactTIC() {
    return std::make_unique<CStateReactTIC>();
}
