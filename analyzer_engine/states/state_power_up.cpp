// The Power Up state: the first state after the instrument starts. It brings
// the hardware from its power-on condition to standby (valves, heaters,
// gases, BDD controller, solids module, the solid-state detector's purge and
// auto-zero), drains the chambers and hands over to Standby. It also reads
// the marker files that ask for an automatic shut-down and run start.
#include <memory>

#include "analyzer_engine/bus/analog_data_output.h"
#include "analyzer_engine/bus/bdd_controller.h"
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/run_context/core_util.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_settings.h"
#include "analyzer_engine/states/standby_setpoint_state.h"
#include "analyzer_engine/states/marker_file.h"
#include "analyzer_engine/states/module_standby.h"
#include "analyzer_engine/states/standby_settings.h"
#include "analyzer_engine/states/state_factories.h"
#include "analyzer_engine/states/state_thread.h"
#include "platform/os/clock.h"
#include "platform/os/event.h"
#include "shared_types/records/named_config.h"
#include "shared_types/settings/file_path.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

// Brings the analyzer from start-up to standby: Prepare sets outputs, valves, heaters, gas flows
// and the BDD controller, Run readies the solids module and the detector and drains the chambers,
// and GoToNextState enters standby. Checkpoints between the steps end the visit early with -1.
// When a detector is connected, Run purges it and then lets a second thread carry out its
// auto-zero while the chambers drain. Run waits for that thread before it switches the valves to
// carrier flow. The thread object and its event are shared state, so starting and joining go
// through StartActivityThread and JoinActivityThread.
constexpr UINT kDrainMs = 15000;
constexpr DWORD kDefaultPressurizeSeconds = 5;
constexpr DWORD kActivityLimitMs = 600000;
constexpr DWORD kActivityPollMs = 1000;
constexpr DWORD kValveBankABit = 0x800000;
constexpr DWORD kSolidsModuleBit = 128;
// Passed for valve positions that a call does not mean to switch, such as those of a chamber that
// is not enabled.
constexpr int kUnchanged = -1;
constexpr DWORD kMinuteMs = 60000;

CString MarkerPath(const char* name) {
    return CFilePath::GetApplicationPath() + _T("\\") + CString(name);
}

// The format must hold exactly one string placeholder, because the path is the only argument
// handed to it.
void LogPath(const char* format, const CString& path) {
    CString line;
    line.Format(CString(format).GetString(), path.GetString());
    CAnalysisState::Log(line);
}

// Upper limit for the chamber drain wait: four times the configured pressurize time plus one
// minute. With the default of 5 s, used when the settings block cannot be read, this gives 5 *
// 4000 + 60000 = 80000 ms.
DWORD DrainWaitMs() {
    CTOCCnfgDrainSettings drain;
    const DWORD seconds =
        state_settings::ReadUnnamedBlock(UCT_CnfgDrainSettings, drain) ? drain.DrainPressurizeTimeInSec
                                                                        : kDefaultPressurizeSeconds;
    // Computed in 64 bits because a large setting would wrap a DWORD and turn a very long wait
    // into a short one; the next line caps the result at the largest DWORD instead.
    const long long ms = static_cast<long long>(seconds) * 4000 + 60000;
    return ms > 0xffffffffLL ? 0xffffffffu : static_cast<DWORD>(ms);
}

class CStatePowerUp final : public CStandbySetpointState {
public:
    CStatePowerUp() : CStandbySetpointState(kRowPowerUp) {}

    // The activity thread runs a lambda that holds this object's pointer, so it must have ended
    // before the members are destroyed.
    ~CStatePowerUp() override { JoinActivityThread(); }

    int SetEPCAndEFCSetpoints() override {
        return standby_settings::SetGasSetpoints(*this, standby_settings::GasVariant::kRaising);
    }

    int Prepare() override {
        // Read first, so that the shut-down delay counts from the beginning of power-up and not
        // from the arrival in standby.
        ReadAutoSuspend();
        SetDefaultStateImage();
        ShowPreparing();
        CHardware::GetInstance()->SetSpeakerState(0);
        if (CAnalogDataOutput* outputs = CAnalogDataOutput::GetInstance(); outputs != nullptr) {
            outputs->ResetOutputs();
        }
        ShowDetail(2846);
        if (!Checkpoint()) {
            return -1;
        }
        const TOCConfigStruct config = ActiveConfig();
        const int mode = CTOCHardwareResource::GetOxidationMode();
        // The extra checkpoint is taken only when the valve call returns non-zero; in either case
        // preparation carries on with the heaters.
        if (standby_settings::SetStandbyValves(mode, config, standby_settings::SolidsSelect(config), false)) {
            if (!Checkpoint()) {
                return -1;
            }
        }
        ShowDetail(2846);
        standby_settings::SetStandbyHeaters(*this, mode, config, 0.0, standby_settings::kPowerUpHeaters);
        if (!Checkpoint()) {
            return -1;
        }
        ShowDetail(2846);
        SetEPCAndEFCSetpoints();
        if (!Checkpoint()) {
            return -1;
        }
        // The BDD controller is set up only in oxidation mode 1 and only when the ini settings ask
        // for it. SetUpBDDController returns nothing, so Prepare ends with 0 whatever the
        // controller answers.
        if (mode == 1 && CTOCQ750IniConfig::GetInstance()->UseBDDController) {
            SetUpBDDController();
        }
        return 0;
    }

    // Order matters here: purge, drain, heaters, wait for the detector's thread, then the carrier
    // flow valves. The detector thread works in parallel with the drain and the heater step, which
    // is why the wait for it comes so late.
    int Run() override {
        if (!Checkpoint()) {
            return -1;
        }
        ShowRunning();
        ShowDetail(2616);
        const int mode = CTOCHardwareResource::GetOxidationMode();
        UpdateStateImage(0, 0, 10, mode == 2 ? 5 : 6, 0);
        const TOCConfigStruct config = ActiveConfig();
        int result = 0;
        if (HasActiveConfig() && standby_settings::UsesSolidsModule(config)) {
            result = StartSolidsModule();
        }
        // Asked once and kept, so that the purge, the later wait and the carrier flow valves all
        // act on the same answer even if the connection changes during the visit.
        const bool detector = CSignalDataHandler::GetInstance()->IsSkateOrOkapiConnected() != 0;
        if (detector) {
            // If the purge ends early, for example on an abort or a valve failure, no activity
            // thread is started and the wait further down passes straight through.
            PurgeDetector(mode, config);
        }
        CString error;
        CCoreUtil::CheckForCO2DetectorType(error);
        const int chambers = standby_settings::ChamberMask(mode, config);
        if (mode == 2) {
            ShowDetail(2637);
        } else if (mode == 1 && chambers != 0) {
            // The mask has bit 1 for the first chamber and bit 2 for the second, so 1 and 2 pick
            // the single-chamber texts and 3 the text for both. A mask of 0 shows no new text.
            ShowDetail(chambers == 1 ? 2634 : chambers == 2 ? 2633 : 2635);
        }
        PausePoint();
        CTOCHardwareResource::ScheduleChamberDrain(chambers, false, kDrainMs, false, true);
        // The scheduled drain time and the wait limit are separate values: the drain is scheduled
        // with 15000 ms, while the wait may last 80000 ms with the default settings.
        CTOCHardwareResource::WaitTillChamberDrained(chambers, DrainWaitMs());
        PausePoint();
        UpdateStateImage(0, 0, 3, mode == 2 ? 1 : 6, 0);
        ShowDetail(2616);
        if (!Checkpoint()) {
            return -1;
        }
        ShowDetail(2616);
        // Repeats the heater call made in Prepare, now after the drain wait and with -1.0 in place
        // of 0.0.
        standby_settings::SetStandbyHeaters(*this, mode, config, -1.0, standby_settings::kPowerUpHeaters);
        if (!Checkpoint()) {
            return -1;
        }
        if (mode == 2) {
            SetTCFurnaceTemperature();
        }
        if (!Checkpoint()) {
            return -1;
        }
        ShowDetail(2616);
        if (!Checkpoint()) {
            return -1;
        }
        if (detector) {
            // Must come before SetCarrierFlowValves, which writes the same valve bank as the
            // purge; switching earlier would change the flow while the detector's activities are
            // still running.
            WaitTillSkateOkapiPowerupActivitiesCompleted();
        }
        if (IsAbortRequested()) {
            return -1;
        }
        // The earlier configuration test only guarded the solids module, so it is repeated here:
        // without an active configuration the visit ends before the carrier flow valves are set.
        if (!HasActiveConfig()) {
            return -1;
        }
        if (detector) {
            result = SetCarrierFlowValves(mode, config);
        }
        if (!Checkpoint()) {
            return -1;
        }
        return result;
    }

    int GoToNextState() override {
        if (!Checkpoint()) {
            return -1;
        }
        Machine().EnterStandby();
        // Read after standby is entered, so that the run delay counts from there and not from the
        // start of power-up.
        ReadAutoStart();
        return 0;
    }

private:
    static void ReadAutoSuspend() {
        const CString path = MarkerPath("auto-suspend.txt");
        const marker_file::Value value = marker_file::Read(path);
        switch (value.outcome) {
        case marker_file::Outcome::kMissing:
            LogPath("'%s' does not exist. Auto Suspend is disabled.\n", path);
            return;
        case marker_file::Outcome::kUnopenable:
            LogPath("'%s' could not be opened. Auto Suspend is disabled.\n", path);
            return;
        case marker_file::Outcome::kNoNumber:
            LogPath("No value found in '%s' file. Auto Suspend is disabled.\n", path);
            return;
        case marker_file::Outcome::kNumber:
            break;
        }
        // Zero is refused here, unlike in ReadAutoStart, so a file holding 0 leaves the shut-down
        // disabled. The test also protects the cast below, where -1 would become a delay of
        // 4294967295 s.
        if (value.number < 1) {
            LogPath("Positive value not found in '%s' file. Auto Suspend is disabled.\n", path);
            return;
        }
        CLifeLineDataHandler* lifeLine = CLifeLineDataHandler::GetInstance();
        lifeLine->SetAutoShutdownDelaySecond(static_cast<DWORD>(value.number));
        lifeLine->SetAutoShutdownDelayStartTick();
        CString line;
        line.Format(_T("Auto Suspend will be started after %d secs.\n"), value.number);
        Log(line);
    }

    // A file without a usable number starts nothing: an automatic run is
    // only started on a stated delay.
    static void ReadAutoStart() {
        const CString path = MarkerPath("auto-start.txt");
        const marker_file::Value value = marker_file::Read(path);
        switch (value.outcome) {
        case marker_file::Outcome::kMissing:
            LogPath("'%s' does not exist.\n", path);
            return;
        case marker_file::Outcome::kUnopenable:
            LogPath("'%s' can not be opened.\n", path);
            return;
        case marker_file::Outcome::kNoNumber:
            LogPath("No value found in '%s' file. Auto Run is disabled.\n", path);
            return;
        case marker_file::Outcome::kNumber:
            break;
        }
        // Zero is accepted and means a run without further delay; negative numbers are stopped
        // before the cast to DWORD could turn them into huge delays.
        if (value.number < 0) {
            LogPath("Negative value found in '%s' file. Auto Run is disabled.\n", path);
            return;
        }
        CLifeLineDataHandler* lifeLine = CLifeLineDataHandler::GetInstance();
        lifeLine->SetAutoRunSequenceDelaySecond(static_cast<DWORD>(value.number));
        lifeLine->SetAutoRunSequenceDelayStartTick();
        // The run is requested last, when its delay and start tick are already stored.
        lifeLine->SetAutoRunSequence(1);
        CString line;
        line.Format(_T("Auto Run will be started after %d secs.\n"), value.number);
        Log(line);
    }

    static void SetUpBDDController() {
        const CTOCQ750IniConfig& ini = *CTOCQ750IniConfig::GetInstance();
        CBDDController* bdd = CBDDController::GetInstance();
        CString error;
        bdd->IsInstalled(error);
        bdd->SetBDDPulseRate(ini.BDDPulseRate, error);
        bdd->SetBDDPulseVoltage(ini.BDDPulseVoltage, error);
        bdd->SetBDDCurrent(ini.BDDCurrent, error);
        bdd->SetBDDReference(ini.BDDReference, error);
        bdd->SetAgitatorMotorSpeed(ini.AgitatorMotorSpeed, error);
    }

    // The module into standby when it answers; when it does not, the
    // communication fault is raised and shown as a warning.
    int StartSolidsModule() {
        // A module that does not answer does not stop power-up: the fault and the warning are set
        // and 0 is returned. The same error bit is cleared on the other path, so a visit that
        // reaches the module removes a fault raised earlier.
        if (CSolidsModule::IsConnected() != 1) {
            const CString text(_T("Unable to communicate with Solids Module."));
            CSystemErrorHandler::RaiseExtendedSystemError(text, CString(_T("[System Error] ")) + text, RUNLOG_ERROR, 1,
                                                          kSolidsModuleBit);
            CTOCStatusStruct* status = CTOCHardwareResource::GetStatusStruct();
            status->SetFlashWarning(1);
            status->SetStatusMsg(CString(_T("Warning...")), MSG_TYPE_TEXT);
            status->SetDtldStatusMsg(text);
            return 0;
        }
        CSystemErrorHandler::ClearExtendedSystemError(kSolidsModuleBit);
        return module_standby::SolidsToStandby(*this);
    }

    // Bank A for the purge flow, then the purge time; the activity thread
    // starts only after the valves were set.
    int PurgeDetector(int mode, const TOCConfigStruct& config) {
        // Returns -1 without a configuration, without an enabled chamber in mode 1, or on an
        // abort; -2 when the valves fail; and 0 once the activity thread has been started.
        if (!HasActiveConfig()) {
            return -1;
        }
        CString error;
        int result = 0;
        if (mode == 1) {
            const bool chamber1 = config.m_bEnableChamber1 != FALSE;
            const bool chamber2 = config.m_bEnableChamber2 != FALSE;
            if (!chamber1 && !chamber2) {
                return -1;
            }
            // Three positions per chamber, set to 0, 1, 0 when it is enabled. With only the first
            // chamber enabled the call receives 0, 1, 0, -1, -1, -1, -1, -1.
            result = CHardware::GetInstance()->SetValveAStates(
                chamber1 ? 0 : kUnchanged, chamber1 ? 1 : kUnchanged, chamber1 ? 0 : kUnchanged,
                chamber2 ? 0 : kUnchanged, chamber2 ? 1 : kUnchanged, chamber2 ? 0 : kUnchanged, kUnchanged,
                kUnchanged, error);
        } else if (mode == 2) {
            // Mode 2 does not look at the chamber settings and sets both groups of three. In a
            // mode other than 1 or 2 no valve is touched and the result stays 0.
            result = CHardware::GetInstance()->SetValveAStates(0, 1, 0, 0, 1, 0, kUnchanged, kUnchanged, error);
        }
        if (ReportValveResult(result, error) < 0) {
            return -2;
        }
        if (IsAbortRequested()) {
            return -1;
        }
        // A negative setting counts as zero; cast directly it would become an enormous unsigned
        // wait. A setting of 5 waits 5 * 60000 = 300000 ms.
        const int minutes = CTOCQ750IniConfig::GetInstance()->SkateOkapiDetectorPurgeTime;
        if (WaitWithAbortCheck(static_cast<DWORD>(minutes > 0 ? minutes : 0) * kMinuteMs) < 0) {
            return -1;
        }
        StartActivityThread();
        return 0;
    }

    // Raises or clears one error bit for both valve steps, so a later success removes the fault of
    // an earlier failure. Any negative result is turned into -2.
    static int ReportValveResult(int result, const CString& error) {
        if (result < 0) {
            CSystemErrorHandler::RaiseSystemError(Text(2926) + error, Text(1816), RUNLOG_ERROR, 1, kValveBankABit);
            return -2;
        }
        CSystemErrorHandler::ClearSystemError(kValveBankABit);
        return 0;
    }

    // Differs from the purge in the first chamber's third position, which takes the solids
    // selection instead of 0. In mode 1 with both chambers and a selection of 1, the positions are
    // 0, 1, 1, 0, 1, 0.
    int SetCarrierFlowValves(int mode, const TOCConfigStruct& config) {
        CString error;
        const int select = standby_settings::SolidsSelect(config);
        int result = 0;
        if (mode == 2) {
            result = CHardware::GetInstance()->SetValveAStates(0, 1, select, 0, 1, 0, kUnchanged, kUnchanged, error);
        } else if (mode == 1) {
            const int chambers = standby_settings::ChamberMask(mode, config);
            if (chambers == 0) {
                return -1;
            }
            // This combination is only logged; the valves are still set for both chambers.
            if (chambers == 3 && select == 1) {
                Log(CString(_T("Solids sample intro should not use both chambers.\n")));
            }
            result = CHardware::GetInstance()->SetValveAStates(
                (chambers & 1) ? 0 : kUnchanged, (chambers & 1) ? 1 : kUnchanged, (chambers & 1) ? select : kUnchanged,
                (chambers & 2) ? 0 : kUnchanged, (chambers & 2) ? 1 : kUnchanged, (chambers & 2) ? 0 : kUnchanged,
                kUnchanged, kUnchanged, error);
        }
        return ReportValveResult(result, error);
    }

    void StartActivityThread() {
        // A previous thread has to end before the event is reset, or its late signal could be
        // taken for the new one. The reset in turn comes before the start, since resetting
        // afterwards could wipe out the signal of a thread that finishes quickly.
        JoinActivityThread();
        m_activityDone.Reset();
        m_activityThread = state_thread::Start("CStatePowerUp::PowerupActivityThread", "PowerupActivityThreadException",
                                               [this] { PowerupActivity(); });
    }

    // Runs on the activity thread. It requests the auto-zero and polls once a second until the
    // detector has nothing pending, ten minutes have passed or the system aborts. Every path
    // reaches the final Set, so the waiting thread is released after a refused auto-zero too.
    void PowerupActivity() {
        CSignalDataHandler* detector = CSignalDataHandler::GetInstance();
        CString error;
        if (!RunFlags::systemAbort.load() && detector->SetResetAutoZero(error) >= 0) {
            const DWORD start = platform::Clock::GetTickCount();
            // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to
            // 0x00000100 it gives 0x200, or 512 ms.
            while (detector->IsPowerupActivityPending() != 0 &&
                   platform::Clock::GetTickCount() - start < kActivityLimitMs) {
                CTOCHardwareResource::SleepUnlessAborted(kActivityPollMs, kActivityPollMs);
                if (RunFlags::systemAbort.load()) {
                    break;
                }
            }
        }
        m_activityDone.Set();
    }

    // Waits for the detector's activities only when their thread runs, and
    // never longer than the activity's own limit. The thread is then joined
    // and forgotten: a later visit whose purge starts none must not wait for
    // the event this one took.
    void WaitTillSkateOkapiPowerupActivitiesCompleted() {
        Log(CString(_T("\n\tWaitTillSkateOkapiPowerupActivitiesCompleted- BEGINS\n")));
        if (m_activityThread.IsValid()) {
            // One poll longer than the thread's limit, because the loop may pass its time test
            // just before 600000 ms and then still sleep for another 1000 ms.
            m_activityDone.Wait(kActivityLimitMs + kActivityPollMs);
            JoinActivityThread();
        }
        Log(CString(_T("\n\tWaitTillSkateOkapiPowerupActivitiesCompleted- ENDS\n")));
    }

    // Waits without a limit, so it relies on the activity ending by itself and must not be called
    // from the activity thread. Replacing the handle afterwards lets a second call return at once.
    void JoinActivityThread() {
        if (m_activityThread.IsValid()) {
            m_activityThread.Wait(INFINITE);
            m_activityThread = platform::Thread();
        }
    }

    platform::Event m_activityDone{false, false};
    platform::Thread m_activityThread;
};

} // namespace

std::unique_ptr<CState1> MakeStatePowerUp() {
    return std::make_unique<CStatePowerUp>();
}
