// The Abort state: ends a run that failed or was aborted. It claims the
// abort (the other machine steps aside to Standby), gives the other machine
// a short grace to stop, then brings the instrument into a safe standby
// whatever happens: set points, valves, solids module, syringe, chamber
// drain (with an acid chase where persulfate was injected), autosampler,
// at-line valve, detector purge and BDD oxidiser. It runs while the abort
// flag is set and none of its steps ends early on it.
#include "analyzer_engine/bus/analog_data_output.h"
#include "analyzer_engine/bus/at_line_valve_handler.h"
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/peripherals/syringe_pump_valve_module.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/state_machine/state_settings.h"
#include "analyzer_engine/states/standby_setpoint_state.h"
#include "analyzer_engine/states/module_standby.h"
#include "analyzer_engine/states/standby_settings.h"
#include "analyzer_engine/states/state_factories.h"
#include "platform/os/clock.h"
#include "shared_types/records/named_config.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

constexpr DWORD kGraceMs = 20000;
constexpr DWORD kGracePollMs = 1000;
constexpr UINT kDrainMs = 15000;
constexpr DWORD kPurgeMs = 10000;
constexpr int kLoaderStandbyCommand = 8;
constexpr int kGasSaverActivity = 58;
constexpr DWORD kDefaultPressurizeSeconds = 5;
constexpr int kUnchanged = -1;

// Prepare sets heaters, gas and valves, Run drains the chambers and purges the detector, and
// GoToNextState closes the sample and enters Standby. All three return 0 whatever the devices
// answer, so one failing device does not keep the later steps from running.
class CStateAbortVesselDrain final : public CStandbySetpointState {
public:
    CStateAbortVesselDrain() : CStandbySetpointState(kRowAbortVesselDrain) {}

    // The timer starts although the abort flag is set.
    int BeginStateTimer() override {
        SetTimerRunning(true);
        return 0;
    }
    int SetEPCAndEFCSetpoints() override {
        // This variant raises no system error of its own and does not treat the set abort flag as
        // a failure.
        return standby_settings::SetGasSetpoints(*this, standby_settings::GasVariant::kAbort);
    }

    int Prepare() override {
        // Both flags are set before the wait below, so the other machine can see the abort while
        // this one is polling for it to stop.
        RunFlags::systemAbort.store(true);
        RunFlags::abortProcessingStarted.store(true);
        ShowPreparing();
        ShowDetail(2868);
        PausePoint();
        WaitForOtherMachine();
        const int mode = CTOCHardwareResource::GetOxidationMode();
        UpdateStateImage(7, 7, 10, mode == 2 ? 4 : 1, 1);
        Machine().SetCO2DetectorMode(0);
        Machine().SetNitrogenDetectorMode(0);
        const TOCConfigStruct config = ActiveConfig();
        // A volume of 0.0 sets the power of each heater brought to standby to 0. The abort rules
        // leave the power of a disabled chamber unchanged, though its temperature still goes to 0.
        standby_settings::SetStandbyHeaters(*this, mode, config, 0.0, standby_settings::kAbortHeaters);
        // The furnace is set only in mode 2; the value comes from the standby temperature that the
        // base class supplies.
        if (mode == 2) {
            SetTCFurnaceTemperature();
        }
        PausePoint();
        SetEPCAndEFCSetpoints();
        if (CAnalogDataOutput* outputs = CAnalogDataOutput::GetInstance(); outputs != nullptr) {
            outputs->ResetOutputs();
        }
        PausePoint();
        // The last argument keeps the solids select value even when both chambers are in use. The
        // pause is needed only if valves were actually written.
        if (standby_settings::SetStandbyValves(mode, config, standby_settings::SolidsSelect(config), true)) {
            PausePoint();
        }
        return 0;
    }

    int Run() override {
        ShowRunning();
        ShowDetail(2643);
        PausePoint();
        const TOCConfigStruct config = ActiveConfig();
        CString error;
        // The loader gets its command before the module as a whole goes to standby. A missing
        // module instance skips just the loader command.
        if (standby_settings::UsesSolidsModule(config)) {
            if (CSolidsModule* module = CSolidsModule::GetInstance(); module != nullptr) {
                module->SetLoaderCommand(kLoaderStandbyCommand, error);
            }
            module_standby::SolidsToStandby(*this);
        }
        CTOCHardwareResource::ReadySyringe(error, 0);
        PausePoint();
        const int mode = CTOCHardwareResource::GetOxidationMode();
        const int chambers = standby_settings::ChamberMask(mode, config);
        const int persulfate = CTOCHardwareResource::ms_nPersulfateInjectedChambers.load();
        // Acid is used only in mode 1 and only if persulfate was recorded in some chamber; the
        // recorded value itself goes into the log line below.
        const bool acidChase = mode == 1 && persulfate != 0;
        if (mode == 1) {
            CString line;
            line.Format(acidChase ? _T("StateAbortVesselDrain: Persulfate has been injected in Chamber%d - need to use "
                                       "acid during drain\n")
                                  : _T("StateAbortVesselDrain: No Persulfate has been injected in Chamber%d - do not "
                                       "use acid during drain\n"),
                        persulfate);
            Log(line);
        }
        ShowDrainDetail(mode, chambers);
        PausePoint();
        // The drain is scheduled before the sampler is parked, so that the two overlap, and the
        // wait comes after both. The purge must not start earlier, because it switches valves that
        // the drain may still need.
        CTOCHardwareResource::ScheduleChamberDrain(chambers, acidChase, kDrainMs, false, false);
        ParkSampleIntroduction(config, mode);
        CTOCHardwareResource::WaitTillChamberDrained(chambers, DrainWaitMs());
        const CTOCQ750IniConfig& ini = *CTOCQ750IniConfig::GetInstance();
        // Before the purge only the first two BDD values go to 0 and the other four keep their
        // state; all six are cleared once the purge is done.
        if (mode == 1 && ini.UseBDDController) {
            SetBDDStatus(0, 0, kUnchanged, kUnchanged, kUnchanged, kUnchanged);
        }
        PurgeDetector(mode, config);
        SetDefaultStateImage();
        // Only analysis mode 27 with both BDD settings on switches off the fourth value of the
        // pump mask; the other three are left as they are.
        if (ini.UseVCASyringeForBDDVersion && ini.UseBDDController && Machine().GetAnalysisMode() == 27) {
            SetSyringePumpValveModuleMask(kUnchanged, kUnchanged, kUnchanged, 0);
        }
        if (mode == 1 && ini.UseBDDController) {
            // The syringe pump is stopped before its control mode is reset, and both come before
            // the final BDD shutdown.
            if (ini.UseVCASyringeForBDDVersion) {
                CSyringePumpValveModule* module = CSyringePumpValveModule::GetInstance();
                module->SetSyringePumpOnOff(0, error);
                module->SetSyringePumpControlMode(0, error);
            }
            SetBDDStatus(0, 0, 0, 0, 0, 0);
        }
        // Clears the gas saver's entering flag and resets its activity together, so that an abort
        // during that change leaves neither behind.
        RunFlags::gasSaverEntering.store(false);
        CCoreInterface::ResetActivityToController(kGasSaverActivity, error);
        return 0;
    }

    int GoToNextState() override {
        // The sample is closed and the exports are flushed first, because the calls below
        // reinitialise the run parameters and state that belong to the ended run. The clean-up
        // mark is removed before Standby is entered, since SetGasSetpoints chooses its flow by
        // that mark.
        CTOCStateUtil::ProcessEndOfSample(&Machine());
        FlushExportsAtRunEnd();
        Machine().SetCleanUp(false);
        CTOCActiveRunParamsHandler::GetInstance()->InitializeRunParameters();
        CTOCStateUtil::ResetRunState();
        Machine().EnterStandby();
        return 0;
    }

private:
    void WaitForOtherMachine() {
        CStateMachineController1* controller = CStateMachineController1::GetInstance();
        const DWORD start = platform::Clock::GetTickCount();
        // If the other machine is already at rest, the loop is skipped without any delay.
        while (controller->IsOtherSMRunning(Id())) {
            Log(CString(_T("[CStateAbortVesselDrain::Prepare] Waiting for the other SM to move to StandBy...\n")));
            platform::Clock::Sleep(kGracePollMs);
            PausePoint();
            // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to
            // 0x100 it gives 512 ms. As the test follows a one-second sleep, the wait ends shortly
            // after 20 s, not exactly at it.
            if (platform::Clock::GetTickCount() - start > kGraceMs) {
                Log(CString(_T("[CStateAbortVesselDrain::Prepare] ERROR: The Other SM did not go to StandBy state "
                               "within the grace time of 20 seconds. Abort continues...\n")));
                break;
            }
        }
    }

    // In mode 1 the text depends on the chamber mask: 1 shows 2634, 2 shows 2633 and 3 shows 2635.
    // With no chamber the earlier text stays.
    void ShowDrainDetail(int mode, int chambers) {
        if (mode == 2) {
            ShowDetail(2637);
        } else if (mode == 1 && chambers != 0) {
            ShowDetail(chambers == 1 ? 2634 : chambers == 2 ? 2633 : 2635);
        }
    }

    // Homes the autosampler or closes the at-line valves while the chambers
    // drain.
    void ParkSampleIntroduction(const TOCConfigStruct& config, int mode) {
        CString error;
        // The rotary sampler's pumps and stirrer are stopped before the arm is homed below.
        if (config.siActvIntroDevice == SI_ROTARY_AS) {
            CRotarySampler* rotary = CRotarySampler::GetInstance();
            rotary->SetWashPump(FALSE, error);
            rotary->SetWastePump(FALSE, error);
            rotary->SetStirrerStatus(FALSE, error);
        }
        if (config.siActvIntroDevice == SI_ROTARY_AS || config.siActvIntroDevice == SI_XYZ_AS) {
            module_standby::HomeAutosampler(*this, config);
            // Homing may have shown its own text, so a drain text is set again while the chambers
            // go on draining.
            ShowDetail(mode == 2 ? 2637 : 2635);
        } else if (config.siActvIntroDevice == SI_ATLINE_AS) {
            ShowDetail(2741);
            CAtLineValveHandler::GetInstance()->SetAtLineValveStatus(0, error);
            ShowDetail(2643);
        }
    }

    // Switches the valves to the purge pattern, holds it for ten seconds and then sets the standby
    // pattern. The sleep is a plain one that the abort flag does not cut short.
    void PurgeDetector(int mode, const TOCConfigStruct& config) {
        CHardware* board = CHardware::GetInstance();
        CString error;
        ShowDetail(2628);
        if (mode == 2) {
            // Against the mode 2 standby pattern this differs in the third and sixth valve of bank
            // A and the second of bank B; the writes after the sleep put back the same values that
            // SetStandbyValves uses.
            board->SetValveAStates(0, 1, 1, 0, 1, 0, kUnchanged, kUnchanged, error);
            board->SetValveBStates(0, 0, 1, kUnchanged, kUnchanged, kUnchanged, kUnchanged, 1, error);
        } else {
            // Outside mode 2 only the second and third valves of bank A are opened. Bank B is not
            // touched, so it needs no restoring afterwards.
            board->SetValveAStates(kUnchanged, 1, 1, kUnchanged, kUnchanged, kUnchanged, kUnchanged, kUnchanged, error);
        }
        UpdateStateImage(0, 0, 7, 0, 2);
        platform::Clock::Sleep(kPurgeMs);
        const int select = standby_settings::SolidsSelect(config);
        if (mode == 2) {
            board->SetValveAStates(0, 1, select, 0, 1, 1, kUnchanged, kUnchanged, error);
            board->SetValveBStates(0, 1, 1, kUnchanged, kUnchanged, kUnchanged, kUnchanged, 1, error);
        } else {
            board->SetValveAStates(0, 1, select, kUnchanged, kUnchanged, kUnchanged, kUnchanged, kUnchanged, error);
        }
    }

    // The wait limit is four times the pressurize and drain time together. With the default of 5 s
    // this is (5000 + 15000) * 4 = 80000 ms. The default applies when the drain settings cannot be
    // read.
    static DWORD DrainWaitMs() {
        CTOCCnfgDrainSettings drain;
        const DWORD seconds = state_settings::ReadUnnamedBlock(UCT_CnfgDrainSettings, drain)
                                  ? drain.DrainPressurizeTimeInSec
                                  : kDefaultPressurizeSeconds;
        const long long ms =
            (static_cast<long long>(state_settings::SecondsToMs(seconds, "DrainPressurizeTimeInSec", SM_NONE)) +
             kDrainMs) *
            4;
        // The sum is formed in 64 bits and capped here, since a wrapped DWORD would turn a very
        // long wait into a short one.
        return ms > 0xffffffffLL ? 0xffffffffu : static_cast<DWORD>(ms);
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateAbortVesselDrain() {
    return std::make_unique<CStateAbortVesselDrain>();
}
