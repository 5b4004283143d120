// The End Seq state: the last state of a sequence. It brings the instrument
// to its standby set points, washes and homes the autosampler, puts the
// solids module into standby, signals the end of the sequence on the output
// relays and enters Standby.
#include "analyzer_engine/bus/analog_data_output.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/state_machine/state_settings.h"
#include "analyzer_engine/states/standby_setpoint_state.h"
#include "analyzer_engine/states/end_of_sequence_relays.h"
#include "analyzer_engine/states/module_standby.h"
#include "analyzer_engine/states/standby_settings.h"
#include "analyzer_engine/states/state_factories.h"
#include "shared_types/records/named_config.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

// Winds the instrument down in three steps. Prepare estimates the time and applies the standby set
// points, Run does the mechanical clean-up and ends with the relay signal, and GoToNextState
// flushes exports before entering Standby. The active configuration steers the first two, each
// reading its own copy. BaseTime and CleanAutosampler test the same needle wash flag, so the
// estimate covers a wash exactly when one is due; a change to one condition has to be made in the
// other.
constexpr int kRotaryBaseMs = 20000;
// Counted once per configured needle wash, whereas the next constant is added once when washing is
// enabled.
constexpr int kRotaryWashMs = 6000;
constexpr int kRotaryWashFixedMs = 61000;
constexpr int kXyzBaseMs = 7000;
// In seconds, unlike its neighbours, because it is added to the wash time before the conversion to
// milliseconds.
constexpr int kXyzWashFixedSeconds = 7;
constexpr int kWasteValveOpenMs = 2000;

class CStateEndOfSequence final : public CStandbySetpointState {
public:
    CStateEndOfSequence() : CStandbySetpointState(kRowEndOfSequence) {}

    int Prepare() override {
        ShowPreparing();
        ShowDetail(3141);
        SetDefaultStateImage();
        CTOCActiveRunParamsHandler* run = CTOCActiveRunParamsHandler::GetInstance();
        // Without an active method the set points are skipped and the step still succeeds, so the
        // state can go on to Run.
        if (run->GetActiveMethodForStateMC(MachineID()) == nullptr) {
            return 0;
        }
        const TOCConfigStruct config = ActiveConfig();
        SetBaseTime(BaseTime(config));
        ShowDetail(2593);
        const int mode = CTOCHardwareResource::GetOxidationMode();
        // The heater result is kept and returned at the very end, so a failure here does not stop
        // the furnace, POC, pressure and flow set points or the output reset from being carried
        // out.
        const int result =
            standby_settings::SetStandbyHeaters(*this, mode, config, -1.0, standby_settings::kEndSequenceHeaters);
        PausePoint();
        if (mode == 2) {
            SetTCFurnaceTemperature();
        }
        PausePoint();
        if (config.bUsePOCModule) {
            SetPOCTemperature();
        }
        PausePoint();
        SetEPCAndEFCSetpoints();
        ShowDetail(2593);
        PausePoint();
        if (CAnalogDataOutput* outputs = CAnalogDataOutput::GetInstance(); outputs != nullptr) {
            outputs->ResetOutputs();
        }
        return result;
    }

    int Run() override {
        ShowRunning();
        PausePoint();
        const TOCConfigStruct config = ActiveConfig();
        const CTOCQ750IniConfig& ini = *CTOCQ750IniConfig::GetInstance();
        // Both settings and mode 27 are needed to open the waste valve for 2000 ms.
        if (ini.UseVCASyringeForBDDVersion && ini.UseBDDController && Machine().GetAnalysisMode() == 27) {
            SetSyringePumpValveModuleMask(-1, 1, -1, -1);
            Mark(true);
            WaitWithAbortCheck(kWasteValveOpenMs);
            Mark(false);
            PausePoint();
            // Runs whether the wait lasted its full time or was cut short; there is no return
            // between opening and closing, so the valve is not left open by an abort.
            SetSyringePumpValveModuleMask(-1, 0, -1, -1);
        }
        PausePoint();
        if (config.siActvIntroDevice == SI_XYZ_AS || config.siActvIntroDevice == SI_ROTARY_AS) {
            CleanAutosampler(config);
        }
        if (standby_settings::IsSolidsIntro(config) || config.bWithSolidsCRDS == 1) {
            module_standby::SolidsToStandby(*this);
        }
        // Signalled after the autosampler and solids work; its result becomes the result of the
        // whole step.
        return end_of_sequence_relays::Signal(*this, "CStateEndOfSequence::Run", false);
    }

    int GoToNextState() override {
        // Has to come before EnterStandby, whose value is returned directly and ends this state.
        FlushExportsAtRunEnd();
        return Machine().EnterStandby();
    }

private:
    static int BaseTime(const TOCConfigStruct& config) {
        if (config.siActvIntroDevice == SI_ROTARY_AS) {
            CTOCCnfgRotaryAS rotary;
            // The block must be read successfully before its flag counts; a failed read means no
            // wash, here and in the XYZ branch.
            const bool wash = state_settings::ReadUnnamedBlock(UCT_CnfgRotaryAS, rotary) &&
                              rotary.bWashNeedleAtEndSequence;
            // With three washes this gives 20000 + 3 * 6000 + 61000 = 99000 ms; with washing off
            // it stays at 20000 ms.
            return kRotaryBaseMs + (wash ? rotary.sNumberOfNeedleWashEndSequence * kRotaryWashMs + kRotaryWashFixedMs
                                         : 0);
        }
        if (config.siActvIntroDevice == SI_XYZ_AS) {
            CTOCCnfgXyzAS xyz;
            const bool wash = state_settings::ReadUnnamedBlock(UCT_CnfgXyzAS, xyz) && xyz.bWashNeedleAtEndSequence;
            // A configured wash time of 30 s gives 37 s to convert, and the 7000 ms base is added
            // to that afterwards. With washing off, 0 s is converted and the base alone remains.
            const long long seconds = wash ? xyz.ctspTimeOfNeedleWashEndSequence.GetTotalSeconds() +
                                                 kXyzWashFixedSeconds
                                           : 0;
            return kXyzBaseMs + state_settings::SecondsToMs(seconds, "ctspTimeOfNeedleWashEndSequence", SM_NONE);
        }
        // Other intro devices have no autosampler to clean, so they add no time.
        return 0;
    }

    // Run calls this only for the rotary and XYZ autosamplers, which is why the else branch can
    // take the device to be the XYZ one. A further device type would need its own branch.
    void CleanAutosampler(const TOCConfigStruct& config) {
        CString error;
        bool wash = false;
        if (config.siActvIntroDevice == SI_ROTARY_AS) {
            // The stirrer is stopped whether or not a wash follows.
            CRotarySampler::GetInstance()->SetStirrerStatus(FALSE, error);
            CTOCCnfgRotaryAS rotary;
            wash = state_settings::ReadUnnamedBlock(UCT_CnfgRotaryAS, rotary) && rotary.bWashNeedleAtEndSequence;
        } else {
            CTOCCnfgXyzAS xyz;
            wash = state_settings::ReadUnnamedBlock(UCT_CnfgXyzAS, xyz) && xyz.bWashNeedleAtEndSequence;
        }
        if (wash) {
            // The autosampler is marked in use and the rotary status check is made before the wash
            // moves anything.
            SetAutosamplerInUse(true);
            CStateMachineController1::EnsureRotaryASStatusIsChecked();
            ShowDetail(2475);
            PausePoint();
            CTOCHardwareResource::PerformEndOfSequenceWash(MachineID(), 1, error);
            PausePoint();
        }
        // Homing is outside the wash test, so it happens in both cases and comes after the wash
        // when there is one.
        module_standby::HomeAutosampler(*this, config);
        ShowDetail(2476);
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateEndOfSequence() {
    return std::make_unique<CStateEndOfSequence>();
}
