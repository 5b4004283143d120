// The Inject Sample and Reagents state: the main injection of every wet
// analysis and of the chamber side of the combustion analyses.
#include <algorithm>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/peripherals/syringe_pump_valve_module.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/replicate_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "analyzer_engine/states/state_wait_for_detector.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

using replicate_volumes::ReagentBlankError;

// Run uses this text for any reagent blank error other than kInject, which has its own text below.
const char* const kAspirateBlankError =
    "[Internal Error] - Invalid path encounterd in \"Asp Spl and Reagents\" for Reagent Blank.";
const char* const kInjectBlankError =
    "[Internal Error] - Invalid path encounterd in \"Inject Spl and Reagents\" for Reagent Blank.";

// Prepare sets valves and temperatures, and for POC waits for the detector first. Run works out
// the volumes, injects sample and reagents, adds the extra volumes and switches the carrier.
// GetNextState then chooses the reaction, TIC removal, temperature wait or detection from sample
// type, mode and flow path.
class CStateInjectSampleAndReagents final : public CReplicateState {
public:
    CStateInjectSampleAndReagents() : CReplicateState(kRowInjectSampleAndReagents, Furnace::kMethodDetect) {}

    int Prepare() override {
        // The last argument is 1 here and goes back to 0 in Run once the injection is done.
        if (WetWithBdd()) {
            SetBDDStatus(-1, -1, -1, -1, -1, 1);
        }
        PausePoint();
        Image(7, 4, 2, FurnaceCode(), 1);
        if (!PreparingCheckpoint(2847)) {
            return -1;
        }
        const bool poc = ModeIs(sm_mode::kPOC);
        // POC modes go from this state towards detection without a reaction state between, so the
        // detector lock is awaited before the valves are set and the sample goes in.
        if (poc) {
            Mark(true);
            CStateMachineController1::WaitForLockForDetector(Id());
            Mark(false);
            PausePoint();
        }
        if (SetPrepareValves(poc) < 0) {
            return -1;
        }
        // The combustion difference modes take this step only on flow path 0, the path that leads
        // to React TIC, and the solids modes only when solids are present.
        if (ModeIs({4, 6, 7, 8, 17, 19, 20, 21, 25, 26, 27, 28, 31, 32, 33, 34, 35, 36, 46, 47, 48}) ||
            (ModeIs(sm_mode::kCombustionDifference) && FlowPath() == 0) ||
            (ModeIs(sm_mode::kSolids) && SolidsPresent())) {
            SetChamberTemperature(-1.0, 0);
            PausePoint();
        }
        if (!Checkpoint()) {
            return -1;
        }
        if (ModeIs(sm_mode::kCombustionDifference) || ModeIn(32, 36)) {
            SetTCFurnaceTemperature();
            PausePoint();
        }
        if (!Checkpoint()) {
            return -1;
        }
        // The valve check runs only for wet TC in chamber 1 of an instrument not in dual chamber
        // mode. It writes to the log and cannot fail the state.
        if (ModeIs(sm_mode::kWetTC) && Machine().GetChamberID() == 1 &&
            !CTOCHardwareResource::IsDualChamberMode()) {
            CheckValves();
        }
        return 0;
    }

    int Run() override {
        replicate_volumes::Inputs in;
        if (!RunningCheckpoint(2828) || !ReadInputs(in)) {
            return -1;
        }
        // The volumes for rinse, sample, persulfate, acid and chase come from one calculation on
        // the inputs just read; a rinse above 0 marks a diluted sample.
        const replicate_volumes::Injection volumes = replicate_volumes::ForInjectSampleAndReagents(in);
        if (volumes.rinse > 0) {
            LogDilution(
                _T("Inject Sample and Reagents: Additional Dilution Factor %ld, Sample comments : %s, ")
                _T("Sample Volume %.0f uL, RinseVol = %dUL\n"),
                in, in.methodSample / in.dilution, volumes.rinse);
        }
        if (volumes.error != ReagentBlankError::kNone) {
            const CString text(volumes.error == ReagentBlankError::kInject ? kInjectBlankError
                                                                           : kAspirateBlankError);
            CSystemErrorHandler::RaiseSystemError(text, text, RUNLOG_ERROR, 1, 0);
        }
        PausePoint();
        const int port = ChamberPort();
        CString error;
        // The dilution rinse is drawn before the sample is injected, so that it is in place when
        // the injection runs.
        if (volumes.rinse > 0) {
            AspirateDilutionRinse(volumes.rinse);
            PausePoint();
        }
        CTOCHardwareResource::InjectSampleWithReagents(1, port, volumes.sample, volumes.persulfate,
                                                       volumes.acid, volumes.chase, MachineID(), error, 0);
        InjectAdditionalVolumes(in, port);
        if (!Checkpoint()) {
            return -1;
        }
        // The carrier is switched only after the additional volumes are in, and a failure here
        // ends Run before the BDD and oxidizer syringe steps.
        if (SwitchCarrierAfterInjection() < 0) {
            return -1;
        }
        PausePoint();
        Image(7, 7, 4, FurnaceCode(), 1);
        if (WetWithBdd()) {
            SetBDDStatus(-1, -1, -1, -1, -1, 0);
        }
        PausePoint();
        if (IsOxidizerSyringeVariant()) {
            MoveOxidizerSyringe();
        }
        PausePoint();
        return 0;
    }

    int GoToNextState() override { return GoShapeC(); }

    // The order of the tests matters: reagent blanks are settled first, whatever their mode, and
    // the narrower mode groups come before the NPOC groups that need the sparge type.
    CState1* GetNextState() override {
        const int mode = AnalysisMode();
        const int path = FlowPath();
        if (IsReagentBlank()) {
            // A blank goes directly to the TC or TOC reaction and never to TIC removal; in any
            // other mode it gets null.
            if (IsIn(mode, sm_mode::kWetTC)) {
                return StateOfRow(kRowReactTC);
            }
            return IsIn(mode, sm_mode::kWetNPOC) ? StateOfRow(kRowReactTOC) : nullptr;
        }
        if (IsIn(mode, sm_mode::kPOC)) {
            return wait_for_detector::WithNextDetection(Machine(), wait_for_detector::kPOC);
        }
        // Mode 8 runs two flow paths: 0 goes to React TIC, 1 to React TC, and another value gives
        // null.
        if (mode == 8) {
            return path == 0 ? StateOfRow(kRowReactTIC) : path == 1 ? StateOfRow(kRowReactTC) : nullptr;
        }
        if (IsIn(mode, sm_mode::kCombustionDifference)) {
            return path == 0 ? StateOfRow(kRowReactTIC) : nullptr;
        }
        if (IsIn(mode, sm_mode::kWetTC)) {
            return StateOfRow(kRowReactTC);
        }
        if (IsIn(mode, {26, 27, 31, 32, 35, 36, 46})) {
            return StateOfRow(kRowReactTIC);
        }
        const TOCMethodStruct* method = Method();
        // External sparging counts only with a method that asks for it and a sample that is not an
        // automatic water standard. A water standard under an external sparge method therefore
        // still goes to TIC removal, as does a missing method.
        const bool internal =
            method == nullptr || method->spgType != SPARGE_EXTERNAL || IsAutoGeneratedWaterStandard();
        if (IsIn(mode, sm_mode::kWetNPOC)) {
            return StateOfRow(internal ? kRowTICRemoval : kRowAspiratePersulfate);
        }
        if (IsIn(mode, sm_mode::kCombustionNPOC)) {
            return StateOfRow(internal ? kRowTICRemoval : kRowWaitForTCTemp);
        }
        // Solids skip the reaction states: modes 38, 40, 42 and 44 go on to TC detection, the
        // remaining solids modes to TOC detection.
        if (ModeIs(sm_mode::kSolids) && SolidsPresent()) {
            return wait_for_detector::WithNextDetection(
                Machine(), IsIn(mode, {38, 40, 42, 44}) ? wait_for_detector::kTC : wait_for_detector::kTOC);
        }
        return nullptr;
    }

private:
    // Returns 0 without moving a valve when the mode is neither POC, transfer, TIC only nor solids
    // with a sample present. Otherwise solids have their own valve sequence, and the rest split
    // into wet and combustion.
    int SetPrepareValves(bool poc) {
        const bool transfer = ModeIs({8, 23, 24, 25, 27, 28, 32, 33, 34, 35, 36, 47, 48});
        const bool alternative = ModeIs(sm_mode::kTICOnly);
        if (!poc && !transfer && !alternative && !(ModeIs(sm_mode::kSolids) && SolidsPresent())) {
            return 0;
        }
        if (ModeIs(sm_mode::kSolids)) {
            // Bank B is set first, and bank A follows only if the checkpoint passes.
            BankB(-1, 0, 0, -1, -1, -1, -1, -1);
            if (!Checkpoint()) {
                return -1;
            }
            BankA(0, 1, 1, 0, 0, 0, -1, -1);
            PausePoint();
            return 0;
        }
        if (alternative) {
            if (!Checkpoint()) {
                return -1;
            }
        }
        const CTOCQ750IniConfig& ini = *CTOCQ750IniConfig::GetInstance();
        if (IsWet()) {
            if (OpenFlowAndCarrier(poc ? 1 : 0) < 0 || IsAbortRequested()) {
                return -1;
            }
        } else {
            if (alternative) {
                // For TIC only, the valve positions come from the ini settings; the other
                // combustion modes use fixed ones, with the third value of bank A at 1 for POC.
                BankA(ini.ValveADrain, ini.ValveAFlow, ini.ValveASelect, -1, 1, 0, -1, -1);
                BankB(-1, ini.ValveBC1, ini.ValveBC2, -1, -1, -1, -1, -1);
            } else {
                BankA(0, 1, poc ? 1 : 0, -1, 1, 0, -1, -1);
                BankB(-1, 0, 1, -1, -1, -1, -1, -1);
            }
            // The setting is in seconds: 5 waits 5000 ms. A negative value is raised to 0, because
            // the cast to an unsigned type would turn it into a very long wait.
            if (PausableWait(static_cast<DWORD>(std::max(0, ini.CmbDelayBeforeC1Inject)) * 1000) < 0) {
                return -1;
            }
        }
        PausePoint();
        return 0;
    }

    // Writes a trace line for each chamber valve not where the injection
    // needs it; the state goes on.
    static void CheckValves() {
        CHardware* board = CHardware::GetInstance();
        WORD a = 0;
        WORD b = 0;
        Log(CString(board->ReadValveAStates(a) < 0 ? _T("FAILED TO RETRIEVE VALVE A STATUS FROM HARDWARE\n")
                                                   : _T("Verifying Valve A Status\n")));
        Log(CString(board->ReadValveBStates(b) < 0 ? _T("FAILED TO RETRIEVE VALVE B STATUS FROM HARDWARE\n")
                                                   : _T("Verifying Valve B Status\n")));
        const char* prefix = "VALVE ERROR: StateInjectSampleAndReagents - Prepare End - ";
        // In word A bit 0 is drain, bit 1 flow and bit 2 select; in word B bit 1 is the carrier.
        // Flow and carrier must be on, drain and select off: A = 2 with B = 2 writes no error
        // line, while A = 5 writes three.
        if ((a & 0x1) != 0) {
            Log(CString(prefix) + _T("Drain Vlv is ON. Should be OFF\n"));
        }
        if ((a & 0x2) == 0) {
            Log(CString(prefix) + _T("Flow Vlv is OFF. Should be ON\n"));
        }
        if ((a & 0x4) != 0) {
            Log(CString(prefix) + _T("Select Vlv is ON. Should be OFF\n"));
        }
        if ((b & 0x2) == 0) {
            Log(CString(prefix) + _T("Carrier Vlv is OFF. Should be ON\n"));
        }
    }

    // Adds the extra volume that some modes need on top of the main injection. The amount starts
    // from the ini setting, the source is the rinse for clean-up and water standards, and the mode
    // decides between a sample draw and a plain rinse into the chamber.
    void InjectAdditionalVolumes(const replicate_volumes::Inputs& in, int port) {
        const CTOCQ750IniConfig& ini = *CTOCQ750IniConfig::GetInstance();
        int additional = ini.CmbAdditionalSmplVolPerRepsUL;
        int fromRinse = 0;
        if (in.cleanUp || in.autoGeneratedWaterStandard) {
            fromRinse = 1;
            Image(5, 0, 0, 0, 0);
        } else if (in.introDevice == SI_MANUAL_SYRINGE) {
            // A sample given by manual syringe has no extra volume to draw, so the amount falls to
            // 0.
            additional = 0;
            Image(ModeIs(sm_mode::kWetTC) ? 8 : 4, 0, 0, 0, 0);
        }
        PausePoint();
        CString error;
        const bool blank = in.sampleType == SMPL_TYPE_REAGENT_BLANK;
        // This tests the method's own row mode, not the machine mode that ModeIs reads; it splits
        // mode 31 into its two cases below.
        const bool alternative = IsIn(in.methodMode, row_mode::kTICAndNPOC);
        if (ModeIs({13, 16, 35, 36}) && !blank) {
            int rinse = 0;
            // A diluted sample keeps the total volume but shares it between sample and rinse. With
            // 500 and a factor of 3, the sample part is 166 and the rinse 334, so the rounding
            // goes to the rinse. The test for a factor above 0 also keeps the division from
            // dividing by zero.
            if (in.sampleType == SMPL_TYPE_SAMPLE && in.dilution > 0) {
                const int whole = additional;
                additional = whole / in.dilution;
                rinse = whole - additional;
            }
            CTOCHardwareResource::AspirateInjectAddlSmplVol(additional, fromRinse, port, error, rinse);
        } else if (ModeIs({31}) && alternative && !blank) {
            CTOCHardwareResource::AspirateInjectAddlSmplVol(additional, fromRinse, port, error, 0);
        }
        PausePoint();
        if (in.sparge == SPARGE_EXTERNAL && in.autoGeneratedWaterStandard &&
            ModeIs(sm_mode::kCombustionNPOC)) {
            CTOCHardwareResource::AspirateInjectAddlSmplVol(additional, 1, port, error, 0);
            PausePoint();
        }
        // Mode 31 comes here when its row mode is not one of TIC and NPOC, the opposite of the
        // sample draw above, so it never gets both.
        if (ModeIs({20}) || (ModeIs(sm_mode::kCombustionDifference) && FlowPath() == 0) ||
            (ModeIs({31}) && !alternative)) {
            CTOCHardwareResource::AddAdditionalRinseVolToChamber(Machine().GetChamberID(),
                                                                 ini.CombTICAddlVolume, error);
        }
    }

    // For TIC only, a wet analysis turns valve B on, waits 2 seconds and turns it off again, while
    // combustion waits the same time and then sets bank A with its sixth value at 1 instead of the
    // 0 from Prepare. Mode 27 turns valve B off without a wait.
    int SwitchCarrierAfterInjection() {
        if (ModeIs(sm_mode::kTICOnly)) {
            if (IsWet()) {
                SetValveB(-1, 1);
                if (IsAbortRequested()) {
                    return -1;
                }
            }
            PausePoint();
            PausableWait(2000);
            PausePoint();
            if (!IsWet()) {
                BankA(0, 1, 0, -1, 1, 1, -1, -1);
                return 0;
            }
            SetValveB(-1, 0);
            return IsAbortRequested() ? -1 : 0;
        }
        if (ModeIs({27})) {
            SetValveB(-1, 0);
        }
        return 0;
    }

    // The third mask value is 1 only while the syringe moves to AcidVolSteps. The fixed wait gives
    // the move time before the pump is asked whether it is idle, and the mask goes back only after
    // that wait. Power and control mode are set last.
    void MoveOxidizerSyringe() {
        CSyringePumpValveModule* module = CSyringePumpValveModule::GetInstance();
        CString error;
        SetSyringePumpValveModuleMask(-1, 0, -1, -1);
        SetSyringePumpValveModuleMask(-1, -1, 1, -1);
        module->SetSyringePumpPosition(CTOCQ750IniConfig::GetInstance()->AcidVolSteps, error);
        PausePoint();
        WaitWithAbortCheck(3000);
        PausePoint();
        module->WaitTillSyringePumpIdle(60000, error);
        SetSyringePumpValveModuleMask(-1, -1, 0, -1);
        SetSyringePumpValveModuleMask(0, -1, -1, -1);
        module->SetSyringePumpOnOff(1, error);
        module->SetSyringePumpControlMode(1, error);
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateInjectSampleAndReagents() {
    return std::make_unique<CStateInjectSampleAndReagents>();
}
