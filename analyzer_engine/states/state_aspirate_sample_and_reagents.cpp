// The Asp Spl state: fills the syringe with one replicate's sample, acid,
// persulfate and chase water, selecting the at-line autosampler's valve
// around the draw.
#include "analyzer_engine/bus/at_line_valve_handler.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/peripherals/syringe_pump_valve_module.h"
#include "analyzer_engine/state_machine/state_settings.h"
#include "analyzer_engine/states/replicate_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/sample_intro_settings.h"

namespace {

using replicate_volumes::ReagentBlankError;

// Both at-line helpers raise and clear their errors under this one bit, so a later success clears
// what an earlier failure raised.
constexpr DWORD kAtLineBit = 0x20000;
constexpr DWORD kPumpIdleMs = 60000;
constexpr DWORD kHomeSettleMs = 3000;

// Run works out the volumes, selects the at-line valve if needed, homes the syringe on the
// oxidizer variant, draws, and closes the valves again. The draw must sit between
// SelectAtLineValve and CloseAtLineValves.
class CStateAspirateSampleAndReagents final : public CReplicateState {
public:
    CStateAspirateSampleAndReagents() : CReplicateState(kRowAspirateSampleAndReagents, Furnace::kBase) {}

    int Prepare() override { return PreparingCheckpoint(2864) ? 0 : -1; }

    int Run() override {
        if (IsOxidizerSyringeVariant()) {
            SetSyringePumpValveModuleMask(-1, -1, -1, 0);
        }
        replicate_volumes::Inputs in;
        // The inputs are read only after the checkpoint passes; either failure ends the step
        // before the volumes are worked out.
        if (!Checkpoint() || !ReadInputs(in)) {
            return -1;
        }
        const replicate_volumes::Aspiration volumes = replicate_volumes::ForAspirateSampleAndReagents(in);
        if (in.dilution > 0) {
            LogDilution(
                _T("In CStateAspirateSampleAndReagents::Run()->, Additional Dilution Factor %ld Sample ")
                _T("comments : %s.\n"),
                in);
        }
        ShowRunning();
        ShowDetail(2081);
        if (volumes.image) {
            Image(*volumes.image);
        }
        // The mini prime serves mode 27 from the second replicate on, when sample but no reagent
        // water is drawn. Replicate 1 skips it, as does a reagent blank; replicate 2 with a sample
        // volume of 500 and a water volume of 0 gets it.
        if (ModeIs({27}) && volumes.sample > 0 && volumes.reagentWater == 0 && CurrentReplicate() > 1 &&
            !IsReagentBlank()) {
            CString error;
            CTOCHardwareResource::MiniPrime(error);
            if (!Checkpoint()) {
                return -1;
            }
        }
        // A reagent blank leaves the at-line valves alone even when the at-line autosampler is the
        // intro device.
        const bool atLine = in.introDevice == SI_ATLINE_AS && !IsReagentBlank();
        if (atLine) {
            SelectAtLineValve();
        }
        if (volumes.error != ReagentBlankError::kNone) {
            const CString text(_T("[Internal Error] - Invalid path encounterd in \"Asp Spl and Reagents\" ")
                               _T("for Reagent Blank."));
            CSystemErrorHandler::RaiseSystemError(text, text, RUNLOG_ERROR, 1, 0);
        }
        ShowDetail(2081);
        // Homing comes right before the draw, and a syringe that does not become idle ends the
        // step with no sample taken.
        if (IsOxidizerSyringeVariant() && HomeOxidizerSyringe() < 0) {
            return -1;
        }
        PausePoint();
        CString error;
        CTOCHardwareResource::AspirateSampleWithReagents(volumes.split, volumes.sample, volumes.persulfate,
                                                         volumes.acid, volumes.chase, volumes.reagentWater,
                                                         volumes.acidPort, error, volumes.pressurisation);
        PausePoint();
        // The valves are closed before the checkpoint, so a stop during the draw still closes
        // them. A failed close does not cut the step short: its code is kept and returned at the
        // end.
        const int result = atLine ? CloseAtLineValves() : 0;
        if (!Checkpoint()) {
            return -1;
        }
        Image(7, 6, 0, 0, 0);
        if (IsOxidizerSyringeVariant()) {
            SetSyringePumpValveModuleMask(1, -1, -1, -1);
        }
        return result;
    }

    int GoToNextState() override { return GoShapeC(); }

    CState1* GetNextState() override {
        // Injection follows directly for a solids mode with the solids module present; otherwise
        // the replicate waits for its start.
        return SolidsPresent() && ModeIs(sm_mode::kSolids) ? StateOfRow(kRowInjectSampleAndReagents)
                                                           : StateOfRow(kRowWaitToStartRep);
    }

private:
    void SelectAtLineValve() {
        ShowDetail(2489);
        CString text;
        const CTOCActiveSequenceRow& row = *Row();
        // A failed selection raises the error and returns at once, which skips both the
        // pre-sampling delay and the clearing of the bit.
        if (CAtLineValveHandler::GetInstance()->SelectValveForSampleType(row.smplType, text, row.nVialNum) <
            0) {
            CSystemErrorHandler::RaiseSystemError(Text(2087), Text(2088), RUNLOG_ERROR, 1, kAtLineBit);
            return;
        }
        ShowDetail(1933);
        CTOCCnfgAtLineAS atLine;
        // The delay applies only if the at-line settings can be read; otherwise sampling follows
        // without it.
        if (state_settings::ReadUnnamedBlock(UCT_CnfgAtLineAS, atLine)) {
            WaitWithAbortCheck(static_cast<DWORD>(state_settings::SpanToMs(
                atLine.ctspDelayPriorSampling, "ctspDelayPriorSampling", MachineID())));
        }
        CSystemErrorHandler::ClearSystemError(kAtLineBit);
    }

    int CloseAtLineValves() {
        ShowDetail(2407);
        CString text;
        const int result = CAtLineValveHandler::GetInstance()->SetAtLineValveStatus(0, text);
        if (result < 0) {
            CSystemErrorHandler::RaiseSystemError(Text(2089), Text(2090), RUNLOG_ERROR, 1, kAtLineBit);
        } else {
            CSystemErrorHandler::ClearSystemError(kAtLineBit);
        }
        return result;
    }

    int HomeOxidizerSyringe() {
        CSyringePumpValveModule* module = CSyringePumpValveModule::GetInstance();
        CString error;
        module->SetSyringePumpControlMode(0, error);
        module->SetSyringePumpOnOff(0, error);
        SetSyringePumpValveModuleMask(0, -1, -1, -1);
        SetSyringePumpValveModuleMask(-1, 1, -1, -1);
        module->SetSyringeHome(error);
        // The settle time of 3 seconds passes before the idle wait begins, which is given 60
        // seconds. A negative result from that wait makes homing fail.
        WaitWithAbortCheck(kHomeSettleMs);
        return module->WaitTillSyringePumpIdle(kPumpIdleMs, error) < 0 ? -1 : 0;
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateAspirateSampleAndReagents() {
    return std::make_unique<CStateAspirateSampleAndReagents>();
}
