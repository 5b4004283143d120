// The Start Up state: the first state of a run. It waits for a remote start
// when the configuration asks for one, marks the run as started, applies the
// standby settings, readies the solids module and the autosampler, empties
// and primes the syringe on a thread of its own while it drains the chambers
// and purges the detector, rinses and primes when asked to, and hands over
// to Wait Spl.
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/peripherals/xy_sampler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/state_machine/state_settings.h"
#include "analyzer_engine/states/standby_setpoint_state.h"
#include "analyzer_engine/states/standby_settings.h"
#include "analyzer_engine/states/start_up_base_time.h"
#include "analyzer_engine/states/state_factories.h"
#include "analyzer_engine/states/state_thread.h"
#include "platform/os/clock.h"
#include "shared_types/records/named_config.h"

namespace {

// Brings the instrument from rest to a state in which the first sample can be taken. Prepare
// estimates the duration, clears old errors, waits for a remote start and applies the standby
// valves, heaters and gases. Run readies the samplers, then lets a separate thread empty and prime
// the syringe while it drains the chambers and purges the detector. That thread is joined before
// the rinse and priming, which need the same syringe. Device failures are raised as system errors,
// and the checkpoints between the steps turn an abort into -1.
constexpr DWORD kDefaultPressurizeSeconds = 5;
constexpr UINT kDrainMs = 15000;
constexpr DWORD kPurgeMs = 10000;
constexpr DWORD kDoorSettleMs = 3000;
constexpr int kGasSaverActivity = 58;
constexpr DWORD kXyzErrorBit = 0x4000;
constexpr DWORD kRotaryErrorBit = 0x8000;
// Passed for valves that a call is to leave as they are.
constexpr int kUnchanged = -1;

// Falls back to 5 s when the drain settings block cannot be read. Both the time estimate and the
// drain timeout use this value.
DWORD PressurizeSeconds() {
    CTOCCnfgDrainSettings drain;
    return state_settings::ReadUnnamedBlock(UCT_CnfgDrainSettings, drain) ? drain.DrainPressurizeTimeInSec
                                                                           : kDefaultPressurizeSeconds;
}

// The text resource serves as the format string, so the text behind `id` may hold one string
// placeholder and no other.
CString WithDetail(UINT id, const CString& detail) {
    CString text;
    text.Format(CAnalysisState::Text(id).GetString(), detail.GetString());
    return text;
}

// Only a negative result raises the error; anything else clears the same bit, so a later success
// removes what an earlier failure left. Both rotary sampler steps share one bit.
void Report(int result, DWORD bit, const CString& title, const CString& message) {
    if (result < 0) {
        CSystemErrorHandler::RaiseSystemError(title, message, RUNLOG_ERROR, 1, bit);
    } else {
        CSystemErrorHandler::ClearSystemError(bit);
    }
}

class CStateStartUp final : public CStandbySetpointState {
public:
    CStateStartUp() : CStandbySetpointState(kRowStartUp) {}

    // An abort can leave Run between the start and the join of the syringe thread. Waiting here
    // keeps that thread from outliving its handle.
    ~CStateStartUp() override {
        if (m_syringeThread.IsValid()) {
            m_syringeThread.Wait(INFINITE);
        }
    }

    int Prepare() override {
        RunFlags::sniffSplitAvailable.store(false);
        RunFlags::firstSniffTaken.store(false);
        const TOCConfigStruct config = ActiveConfig();
        const int mode = CTOCHardwareResource::GetOxidationMode();
        // A first estimate from the configuration; Run replaces it with the measured time at its
        // end.
        SetBaseTime(StartUpBaseTime(config, mode, PressurizeSeconds(), CTOCHardwareResource::GetActiveSyringeSize()));
        SetDefaultStateImage();
        CLifeLineDataHandler::GetInstance()->IgnoreHeaterStatusMask(0, static_cast<CCoreDatatypes::CHAMBER_ID>(0));
        CHardware::GetInstance()->SetSpeakerState(0);
        CSystemErrorHandler::ClearAllSystemErrors();
        RunFlags::gasSaverEntering.store(false);
        CString error;
        CCoreInterface::ResetActivityToController(kGasSaverActivity, error);
        RunFlags::cleanUpRun.store(false);
        PausePoint();
        // The result is kept and returned only at the end, so the standby settings below are still
        // applied after a failed wait, unless a checkpoint stops them.
        const int remoteStart = WaitForRemoteStarts(config, INPUT_FREQ_ONCE_PER_SEQUENCE);
        PausePoint();
        ShowPreparing();
        ShowDetail(2873);
        // Set only after the wait, so a machine still waiting for its remote start has not marked
        // the run as started.
        CStateMachineController1::SetRunStartedFlag();
        if (!Checkpoint()) {
            return -1;
        }
        CTOCHardwareResource::UpdateSyringeConfigs();
        // The checkpoint is made only when the call reports a nonzero result.
        if (standby_settings::SetStandbyValves(mode, config, 0, true)) {
            if (!Checkpoint()) {
                return -1;
            }
        }
        // Volume 0.0 is passed here, while the later heater calls in Run pass -1.0.
        if (SetHeaters(config, mode, 0.0, 2873, 2873) < 0) {
            return -1;
        }
        ShowDetail(2873);
        SetEPCAndEFCSetpoints();
        if (!Checkpoint()) {
            return -1;
        }
        ShowDetail(2873);
        return remoteStart;
    }

    // The order matters: the thread must be started before the drain and purge to share their
    // time, and joined before RinseAndPrime uses the syringe. A failed solids standby does not
    // stop the sequence; its result is returned once everything else is done.
    int Run() override {
        if (!Checkpoint()) {
            return -1;
        }
        ShowRunning();
        ShowDetail(2612);
        const TOCConfigStruct config = ActiveConfig();
        const int mode = CTOCHardwareResource::GetOxidationMode();
        const int result = SolidsStandby(config);
        InitializeAutosampler(config);
        StartSyringeThread();
        if (!Checkpoint()) {
            return -1;
        }
        for (const int moment : {3, 2, 4}) {
            CTOCHardwareResource::ResetAlarmRelays(moment);
        }
        DrainChambers(config, mode);
        if (PurgeDetector(config, mode) < 0) {
            return -1;
        }
        JoinSyringeThread();
        if (!Checkpoint()) {
            return -1;
        }
        RinseAndPrime(config, mode);
        if (Settle(mode) < 0) {
            return -1;
        }
        PausePoint();
        ShowDetail(2612);
        ShowDetail(2545);
        if (!Checkpoint()) {
            return -1;
        }
        // From here on the base time is what the start-up really took, not the estimate made in
        // Prepare.
        SetBaseTime(static_cast<int>(GetElapsedTime()));
        return result;
    }

    int GoToNextState() override { return GoShapeA(); }
    CState1* GetNextState() override { return StateOfRow(kRowWaitToPrepSample); }

private:
    int SolidsStandby(const TOCConfigStruct& config) {
        // IsConnected() returns 0 for a module that can be used; any other value skips the
        // standby, and that counts as success.
        if (!standby_settings::UsesSolidsModule(config) || CSolidsModule::IsConnected() != 0) {
            return 0;
        }
        // The door requirement is raised before the door check and the 3 s pause, so it is in
        // force for the whole move, and dropped again whatever the move returns.
        SetDoorClosedRequired(true);
        CStateMachineController1::EnsureSolidDoorStatusIsChecked();
        platform::Clock::Sleep(kDoorSettleMs);
        PausePoint();
        CString error;
        const int result = CTOCHardwareResource::SOLIDSGoToStandBy(error, true);
        SetDoorClosedRequired(false);
        return result;
    }

    // A failure raises its system error, which aborts the run; the state
    // goes on to its next abort check.
    void InitializeAutosampler(const TOCConfigStruct& config) {
        CString error;
        if (config.siActvIntroDevice == SI_XYZ_AS) {
            SetAutosamplerInUse(true);
            ShowDetail(2838);
            const int result = CXYSampler::GetInstance()->InitializeXYZSampler(error);
            Report(result, kXyzErrorBit, Text(4231) + error, WithDetail(4232, error));
        } else if (config.siActvIntroDevice == SI_ROTARY_AS) {
            SetAutosamplerInUse(true);
            CStateMachineController1::EnsureRotaryASStatusIsChecked();
            ShowDetail(2869);
            const int result = CRotarySampler::GetInstance()->InitializeRotarySampler(error);
            Report(result, kRotaryErrorBit, Text(2778) + error, WithDetail(1806, error));
        }
        // Reached on every path, so the flag is also dropped after a failed initialisation and
        // when no autosampler is configured.
        SetAutosamplerInUse(false);
    }

    // The syringe is emptied and primed beside the drain and the purge. A
    // thread of an earlier visit is joined first: its macros stop at the
    // abort flag, so the join ends.
    void StartSyringeThread() {
        JoinSyringeThread();
        // The lambda captures nothing and has its own error string, so the thread touches no
        // member of this state while Run goes on.
        m_syringeThread = state_thread::Start("CStateStartUp::ThreadProcReadyAndPrimeSyringe",
                                              "ReadyAndPrimeSyringeThreadException", [] {
                                                  CString error;
                                                  CTOCHardwareResource::ReadySyringe(error, 1);
                                                  // An abort during the emptying skips the prime, so a
                                                  // join does not have to wait for it.
                                                  if (!RunFlags::systemAbort.load()) {
                                                      CTOCHardwareResource::SyringePrime(1, error);
                                                  }
                                              });
    }

    // Without a running thread this only logs and returns, which is the normal case when
    // StartSyringeThread calls it on a first visit.
    void JoinSyringeThread() {
        if (!m_syringeThread.IsValid()) {
            Log(CString(_T("The StartUp State Syringe Ready and Prime thread handle is already NULL.\n")));
            return;
        }
        m_syringeThread.Wait(INFINITE);
        Log(CString(_T("The StartUp State Syringe Ready and Prime thread has finished execution [0].\n")));
        // Replaced by an empty handle, so that a second join or the destructor sees nothing to
        // wait for.
        m_syringeThread = platform::Thread();
    }

    // Schedules the drain, uses the time to move a rotary sampler to its wash station, and only
    // then waits for the chambers. The wait's result is not read; the checkpoint in PurgeDetector
    // notices an abort.
    void DrainChambers(const TOCConfigStruct& config, int mode) {
        const int chambers = standby_settings::ChamberMask(mode, config);
        if (mode == 2) {
            UpdateStateImage(0, 0, 11, 5, 0);
            ShowDetail(2604);
        } else {
            UpdateStateImage(0, 0, 11, 0, 0);
            if (chambers != 0) {
                // Mask 1 and mask 2 have their own texts; any other nonzero mask, such as 3 for
                // both chambers, shows the third.
                ShowDetail(chambers == 1 ? 2634 : chambers == 2 ? 2633 : 2635);
            }
        }
        CTOCHardwareResource::ScheduleChamberDrain(chambers, false, kDrainMs, false, true);
        if (config.siActvIntroDevice == SI_ROTARY_AS) {
            ShowDetail(3168);
            CString error;
            const int result = CRotarySampler::GetInstance()->MoveToWashStation(error);
            Report(result, kRotaryErrorBit, Text(3169) + error, WithDetail(3170, error));
        }
        // Four times the pressurizing time plus a minute: 5 s gives 80000 ms. The sum is made in
        // 64 bits and capped at the largest DWORD, as a large setting would otherwise wrap round
        // to a short timeout.
        const long long waitMs = static_cast<long long>(PressurizeSeconds()) * 4000 + 60000;
        CTOCHardwareResource::WaitTillChamberDrained(chambers,
                                                     waitMs > 0xffffffffLL ? 0xffffffffu : static_cast<DWORD>(waitMs));
        UpdateStateImage(0, 0, 7, mode == 2 ? 1 : 0, 2);
    }

    // The standby heaters with `volume`, then in combustion the TC
    // furnace, each step after its detail and before a checkpoint: -1 on
    // an abort.
    int SetHeaters(const TOCConfigStruct& config, int mode, double volume, UINT heaterDetail,
                   UINT furnaceDetail) {
        ShowDetail(heaterDetail);
        standby_settings::SetStandbyHeaters(*this, mode, config, volume, standby_settings::kPowerUpHeaters);
        if (!Checkpoint()) {
            return -1;
        }
        ShowDetail(furnaceDetail);
        if (mode == 2) {
            SetTCFurnaceTemperature();
        }
        return Checkpoint() ? 0 : -1;
    }

    // Sets the purge valves, repeats the heater settings, holds for 10 s and returns the valves to
    // standby. The heater calls run with the purge valves already set, so the purge lasts somewhat
    // longer than the 10 s.
    int PurgeDetector(const TOCConfigStruct& config, int mode) {
        CHardware* board = CHardware::GetInstance();
        CString error;
        ShowDetail(2628);
        if (mode == 2) {
            board->SetValveAStates(0, 1, 1, 0, 1, 0, kUnchanged, kUnchanged, error);
            board->SetValveBStates(0, 0, 1, kUnchanged, kUnchanged, kUnchanged, kUnchanged, 1, error);
        } else {
            board->SetValveAStates(kUnchanged, kUnchanged, 1, kUnchanged, kUnchanged, kUnchanged, kUnchanged,
                                   kUnchanged, error);
        }
        if (!Checkpoint()) {
            return -1;
        }
        if (SetHeaters(config, mode, -1.0, 2560, 2612) < 0) {
            return -1;
        }
        ShowDetail(2612);
        ShowDetail(2560);
        if (WaitWithAbortCheck(kPurgeMs) < 0) {
            return -1;
        }
        // During the purge the third valve of bank A is 1 in both branches; afterwards it takes
        // the value that the solids configuration calls for.
        const int select = standby_settings::SolidsSelect(config);
        if (mode == 2) {
            board->SetValveAStates(0, 1, select, 0, 1, 1, kUnchanged, kUnchanged, error);
            board->SetValveBStates(0, 1, 1, kUnchanged, kUnchanged, kUnchanged, kUnchanged, 1, error);
        } else {
            board->SetValveAStates(kUnchanged, kUnchanged, select, kUnchanged, kUnchanged, kUnchanged, kUnchanged,
                                   kUnchanged, error);
        }
        if (!Checkpoint()) {
            return -1;
        }
        UpdateStateImage(0, 0, 1, 1, 1);
        ShowDetail(2612);
        return 0;
    }

    // Returns nothing: on an abort it just leaves early, and the checkpoint in Settle reports it
    // to Run.
    void RinseAndPrime(const TOCConfigStruct& config, int mode) {
        CString error;
        if (config.bEnableRinse == 1) {
            ShowDetail(2636);
            // Mode 1 rinses the chambers in the mask, so 3 rinses both in one call. Mode 2 takes
            // the chamber 1 rinse, and other modes get none.
            const int selector = mode == 1 ? standby_settings::ChamberMask(mode, config) : mode == 2 ? 1 : 0;
            const int volume = static_cast<int>(config.dRinseVolumeAtStart);
            if (selector == 1) {
                CTOCHardwareResource::C1Rinse(1, volume, kDrainMs, Id(), error);
            } else if (selector == 2) {
                CTOCHardwareResource::C2Rinse(1, volume, kDrainMs, Id(), error);
            } else if (selector == 3) {
                CTOCHardwareResource::C1C2Rinse(1, volume, kDrainMs, Id(), error);
            }
        }
        if (config.bEnablePriming != 1) {
            return;
        }
        ShowDetail(2611);
        CTOCHardwareResource::AcidPrimeSyringe(error);
        if (!Checkpoint()) {
            return;
        }
        // Persulfate is primed only in mode 1; in other modes the backfill follows straight after
        // the acid.
        if (mode == 1) {
            ShowDetail(2610);
            CTOCHardwareResource::PersulfatePrimeSyringe(error);
            if (!Checkpoint()) {
                return;
            }
        }
        CTOCHardwareResource::ReadyAndBackfillSyringe(1, error);
        if (!Checkpoint()) {
            return;
        }
        ShowDetail(2612);
    }

    // The standby heaters and furnace once more after the rinse and priming.
    int Settle(int mode) {
        // Applies the settings twice and looks for an abort after each heater and furnace step, so
        // an abort left over from the priming ends it in the first pass.
        const TOCConfigStruct config = ActiveConfig();
        for (int pass = 0; pass < 2; ++pass) {
            standby_settings::SetStandbyHeaters(*this, mode, config, -1.0, standby_settings::kPowerUpHeaters);
            if (!Checkpoint()) {
                return -1;
            }
            ShowDetail(2612);
            if (mode == 2) {
                SetTCFurnaceTemperature();
            }
            if (IsAbortRequested()) {
                return -1;
            }
        }
        return 0;
    }

    // Valid from StartSyringeThread until the join. After an aborted Run it stays valid, and the
    // next visit or the destructor waits for it.
    platform::Thread m_syringeThread;
};

} // namespace


std::unique_ptr<CState1> MakeStateStartUp() {
    return std::make_unique<CStateStartUp>();
}
