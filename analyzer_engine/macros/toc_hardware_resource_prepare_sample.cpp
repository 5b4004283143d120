// Sample preparation: before a sample is aspirated, bring it to the pump's
// sample port the way the active device needs it (needle wash, autosampler
// move, dilution, external sparging, stirring time, sipper prompts, at-line
// valve and sampling delay, sample-line prime, solids bag flush), keeping
// the operator informed through the state's messages.
#include "analyzer_engine/bus/at_line_valve_handler.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/macros/toc_hardware_resource_prepare_pause.h"
#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "platform/os/clock.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

using HR = CTOCHardwareResource;

constexpr DWORD kStepMs = 1000;

constexpr UINT kPreparingText = 9770;
constexpr UINT kNeedleWashText = 9771;
constexpr UINT kMovingText = 9656;
constexpr UINT kDilutingText = 9773;
constexpr UINT kSpargingText = 9774;
constexpr UINT kPrimingText = 9775;
constexpr UINT kSelectingValveText = 9776;
constexpr UINT kSamplingDelayText = 9777;
constexpr UINT kValveOffText = 9778;
constexpr UINT kCompleteText = 9779;
constexpr UINT kGenStdsStateText = 9780;
constexpr UINT kGenStdsText = 9781;
constexpr UINT kWashStateText = 9782;
constexpr UINT kDiluteStateText = 9783;
constexpr UINT kPreAcidStateText = 9784;
constexpr UINT kPrimeStateText = 4092;
constexpr UINT kPrepStateText = 9785;
constexpr UINT kNoParametersLogText = 9786;
constexpr UINT kNoParametersStatusText = 9787;
constexpr UINT kSelectFailedLogText = 9788;
constexpr UINT kSelectFailedStatusText = 9789;
constexpr UINT kSwitchFailedLogText = 9790;
constexpr UINT kSwitchFailedStatusText = 9791;
constexpr UINT kBothFlushesText = 9792;
constexpr UINT kAcidFlushText = 9793;
constexpr UINT kWaterFlushText = 9794;
constexpr UINT kTubeInWasteText = 9795;
constexpr UINT kTubeInSampleText = 9796;

constexpr int kSipperFlushMicrolitres = 100;

// Both ends count: modes 31, 32 and 33 get the bag flush and the two waits for the solids module.
bool IsSolidsMode(int mode) {
    return mode >= 31 && mode <= 33;
}

// Zero, negative and too large values give 0, meaning no wait. The largest accepted value,
// 4294966, gives 4294966000, which still fits a DWORD.
DWORD SecondsToMs(LONGLONG seconds) {
    return seconds > 0 && seconds < 4294967 ? static_cast<DWORD>(seconds * 1000) : 0;
}

// The run of one preparation: its machine, its error text and the result of
// the last hardware step.
class Preparation {
public:
    Preparation(StateMachineID machine, CString& error) : m_machine(machine), m_error(error) {}

    // Between steps: false when the abort flag ends the preparation (0),
    // else the pause point.
    bool Step() const {
        // The flag is read before the pause point, so true says nothing about an abort raised
        // while paused; the next Step sees that one. Step does not look at `result` either: a
        // failed hardware step does not end the preparation through it.
        if (HR::IsSystemAbort()) {
            return false;
        }
        CStateMachineController1::WaitWhilePaused(m_machine);
        return true;
    }
    void PausePoint() const { CStateMachineController1::WaitWhilePaused(m_machine); }

    void Detail(UINT text) const { HR::ShowDetailedMessage(m_machine, text); }
    void State(UINT text) const {
        if (CState1* state = Current()) {
            state->SetStateMessage(HR::Text(text), MSG_TYPE_TEXT);
        }
    }
    void Show(UINT stateText, UINT detailText) const {
        State(stateText);
        Detail(detailText);
    }

    // A step during which a pause takes effect at once, with the autosampler
    // cover looked at first (needle wash, move, dilution, standards).
    template <class Body> void Pausable(Body body) {
        // The guard lives until `body` has returned, so the cover check, the pause point and the
        // step itself all run under it. The pause point stands after the check so that a pause the
        // check leads to holds the machine before the body starts.
        const HR::PausableWait pausable(m_machine);
        CStateMachineController1::EnsureRotaryASStatusIsChecked();
        PausePoint();
        body();
    }

    // The solids module must have ended its running macro (the bag flush).
    int WaitForSolidsModule() {
        // Starts at 0 so that the wait below gets a defined time even if the lookup leaves it
        // unwritten.
        DWORD flushMs = 0;
        HR::GetSolidsFlushBagTime(flushMs, m_error);
        const int result = HR::WaitTillSolidsModuleReady(flushMs, m_error, true);
        // Only -2 is reported as the macro's timeout. Other results, negative ones included, pass
        // false here and are left to the caller.
        HR::ReportSolidsStep(result == -2, HR::kSolidsMacroTimeoutBit, m_error);
        return result;
    }

    void SipperPause(const CString& prompt) {
        // Read before the pause, so that both debug lines quote the message that was showing when
        // the pause was asked for, not one set in the meantime.
        const CString detail = HR::GetDetailedMessage(m_machine);
        CString releasing;
        releasing.Format(_T("[CTOCHardwareResource::PrepareSample] - Sipper Pause necessary [%s] .SM %d will ")
                             _T("release the LockForCommonResource\n"),
                         detail.GetString(), static_cast<int>(m_machine));
        CString resuming;
        resuming.Format(_T("[CTOCHardwareResource::PrepareSample] - User Confirmed to continue... [%s] .SM %d ")
                            _T("will attempt to acquire the LockForCommonResource\n"),
                        detail.GetString(), static_cast<int>(m_machine));
        prepare_steps::OperatorPause(m_machine, prompt, releasing, resuming);
    }

    StateMachineID Machine() const { return m_machine; }
    CString& Error() { return m_error; }
    int result = 0;

private:
    // Looked up on each call, since the machine may have moved to another state. Null when the
    // machine or its state is missing, in which case State does nothing.
    CState1* Current() const {
        CStateMachine1* stateMachine = CStateMachineController1::GetInstance()->GetStateMachine(m_machine);
        return stateMachine != nullptr ? stateMachine->GetCurrentState() : nullptr;
    }

    StateMachineID m_machine;
    CString& m_error;
};

// The method's sparge type and the row's mode must both fit. AfterTheMove in the preparation time
// estimate tests the same modes; change both together, or the estimate will count sparging that
// does not take place or miss some that does.
bool WantsExternalSparging(const TOCMethodStruct& method, const CTOCActiveSequenceRow& row) {
    const int mode = row.anaMode;
    return method.spgType == SPARGE_EXTERNAL &&
           (mode == 3 || mode == 5 || mode == 14 || mode == 26 || mode == 32);
}

// Rotary and XYZ autosampler: wash, move, dilution, sparging, stirring.
bool Autosampler(Preparation& run, int device, bool wash, int vial, TOCMethodStruct& method,
                 const CTOCActiveSequenceRow& row, const CObject* config) {
    const StateMachineID machine = run.Machine();
    if (wash) {
        run.Show(kWashStateText, kNeedleWashText);
        run.Pausable([&] {
            // The wash writes its error text here and its result is not stored, so it changes
            // neither the caller's error text nor `run.result`.
            CString scratch;
            HR::PerformEndOfSequenceWash(machine, 0, scratch);
        });
        run.State(kPrepStateText);
        if (!run.Step()) {
            return false;
        }
    }
    run.Detail(kMovingText);
    run.Pausable([&] { run.result = HR::MoveToSample(vial, run.Error(), machine); });
    run.Detail(kPreparingText);
    if (!run.Step()) {
        return false;
    }
    // Needed only for the call below; its value is not read afterwards. The dilution runs for a
    // Sample row when that call returns false and the method asks for an automatic dilution. Other
    // row types stop at the first test, before the call is made.
    int additional = 0;
    if (row.smplType == SMPL_TYPE_SAMPLE && !row.GetSampleAditionalDilutionFactor(additional) &&
        method.bPreProcSmplDilution && method.preProcDilutionType == PREPROC_DILUTION_AUTOMATIC) {
        run.Show(kDiluteStateText, kDilutingText);
        // The sample's own position and the one after it are handed over: for vial 5 these are 5
        // and 6.
        run.Pausable([&] { run.result = HR::DiluteSample(1, vial, vial + 1, &method, machine, run.Error()); });
        run.Show(kPrepStateText, kPreparingText);
        if (!run.Step()) {
            return false;
        }
    }
    const auto* rotary = device == SI_ROTARY_AS ? dynamic_cast<const CTOCCnfgRotaryAS*>(config) : nullptr;
    const bool stirring = rotary != nullptr && rotary->SampleStirringInAS == 1;
    // Taken before the sparging so that its duration counts as stirring time. With a minimum of 60
    // s and a sparging of 45 s, only 60000 - 45000 = 15000 ms remain to be waited below.
    const DWORD stirringStart = platform::Clock::GetTickCount();
    if (stirring) {
        HR::WriteDebugLine(_T("Rotary Stirrer wait time starts...\n"));
    }
    if (WantsExternalSparging(method, row)) {
        run.Show(kPreAcidStateText, kSpargingText);
        run.PausePoint();
        run.result = HR::ExternalSpargeSample(machine, &method, run.Error());
        run.Show(kPrepStateText, kPreparingText);
        if (!run.Step()) {
            return false;
        }
    }
    if (stirring) {
        HR::WriteDebugLine(_T("Checking if Stirring time was inadequate...\n"));
        const DWORD leastMs =
            static_cast<DWORD>(CTOCQ750IniConfig::GetInstance()->StirringDelayBeforePrimingSec) * 1000;
        // Unsigned subtraction stays right when the tick counter wraps: a start of 4294967000 and
        // a present count of 704 give 1000 ms. The comparison that follows keeps `remaining` from
        // wrapping when the minimum has already passed.
        const DWORD elapsed = platform::Clock::GetTickCount() - stirringStart;
        if (elapsed < leastMs) {
            const DWORD remaining = leastMs - elapsed;
            CString line;
            line.Format(_T("Stirring time was inadequate. System will wait for the stirring to be finished for %d ")
                            _T("seconds...\n"),
                        static_cast<int>(remaining / 1000));
            HR::WriteDebugLine(line);
            run.PausePoint();
            {
                // The guard covers the sleep alone; it is gone before the pause point that
                // follows.
                const HR::PausableWait waiting(machine);
                HR::SleepUnlessAborted(remaining, kStepMs);
            }
            run.PausePoint();
            HR::WriteDebugLine(_T("Stirring finished...\n"));
        }
    }
    // An abort that cut the stirring wait short is not tested here. Prime, which PrepareSample
    // calls next, begins with a Step that catches it.
    return true;
}

bool Sipper(Preparation& run, const CTOCCnfgSipper& sipper, const CTOCActiveSequenceRow& row) {
    const StateMachineID machine = run.Machine();
    if (!run.Step()) {
        return false;
    }
    // Acid goes first, then water, after a single prompt that covers both. The abort flag is
    // tested after each flush, while the pause point comes once, after the last of them.
    const bool acid = sipper.bFlushWithAcid != FALSE;
    const bool water = sipper.bFlushWithWtr != FALSE;
    if (acid || water) {
        const UINT lead = acid && water ? kBothFlushesText : acid ? kAcidFlushText : kWaterFlushText;
        run.SipperPause(HR::Text(lead) + HR::Text(kTubeInWasteText));
        if (acid) {
            run.result = HR::SampleFlushWithAcid(kSipperFlushMicrolitres, machine, run.Error());
            if (HR::IsSystemAbort()) {
                return false;
            }
        }
        if (water) {
            run.result = HR::SampleFlushWithWater(kSipperFlushMicrolitres, machine, run.Error());
            if (HR::IsSystemAbort()) {
                return false;
            }
        }
        run.PausePoint();
    }
    // The first row of a sequence starts with the tube already in the sample.
    if (acid || water || (sipper.bPromptStartOfSmpl && row.nSeqRowID != 1)) {
        // A flush leaves the tube in the waste, so this prompt then comes even on row 1 and even
        // with bPromptStartOfSmpl off. Without a flush, that setting decides, and row 1 passes
        // unprompted.
        run.SipperPause(HR::Text(kTubeInSampleText));
    }
    return true;
}

// The at-line valve of the row's sample type, open for the sampling delay.
bool SelectAtLineValve(Preparation& run, const CTOCCnfgAtLineAS& atLine, const CTOCActiveSequenceRow& row,
                       int vial) {
    run.Detail(kSelectingValveText);
    run.result = CAtLineValveHandler::GetInstance()->SelectValveForSampleType(row.smplType, run.Error(), vial);
    run.Detail(kPreparingText);
    run.PausePoint();
    // A negative result raises the error and skips the sampling delay; zero or more counts as
    // success and clears the bit that an earlier failure may have set. The function's return value
    // tells only of an abort, while the failure itself stays in `run.result`.
    if (run.result < 0) {
        HR::RaiseMacroSystemError(HR::Text(kSelectFailedLogText), HR::Text(kSelectFailedStatusText),
                                  HR::kAtLineValveErrorBit);
    } else {
        run.Detail(kSamplingDelayText);
        {
            const HR::PausableWait waiting(run.Machine());
            HR::SleepUnlessAborted(SecondsToMs(atLine.ctspDelayPriorSampling.GetTotalSeconds()), kStepMs);
        }
        run.PausePoint();
        run.Detail(kPreparingText);
        HR::ClearMacroSystemError(HR::kAtLineValveErrorBit);
    }
    return run.Step();
}

// Uses the same error bit as SelectAtLineValve and overwrites its `run.result`, so the closing has
// the last word on both.
bool CloseAtLineValves(Preparation& run) {
    run.Detail(kValveOffText);
    run.result = CAtLineValveHandler::GetInstance()->SetAtLineValveStatus(0, run.Error());
    run.PausePoint();
    run.Detail(kPreparingText);
    if (run.result < 0) {
        HR::RaiseMacroSystemError(HR::Text(kSwitchFailedLogText), HR::Text(kSwitchFailedStatusText),
                                  HR::kAtLineValveErrorBit);
    } else {
        HR::ClearMacroSystemError(HR::kAtLineValveErrorBit);
    }
    return run.Step();
}

// The sample line primed from the sample (every device but the manual
// syringe), between the at-line valve's opening and closing.
bool Prime(Preparation& run, int device, const CObject* config, const CTOCActiveSequenceRow& row, int vial) {
    if (!run.Step()) {
        return false;
    }
    if (device == SI_MANUAL_SYRINGE) {
        return true;
    }
    run.Detail(kPrimingText);
    const auto* atLine = device == SI_ATLINE_AS ? dynamic_cast<const CTOCCnfgAtLineAS*>(config) : nullptr;
    if (atLine != nullptr && !SelectAtLineValve(run, *atLine, row, vial)) {
        return false;
    }
    run.State(kPrimeStateText);
    HR::SamplePrimeSyringe(run.Machine(), run.Error());
    run.PausePoint();
    run.State(kPrepStateText);
    return atLine == nullptr || CloseAtLineValves(run);
}

} // namespace

// Returns 0 after an abort, -1 without a row or method, and otherwise the last stored step result.
// That result can be 0 too, so a caller must ask the abort flag to tell the two apart. The type
// argument is unused; the steps go by the active row's own type.
int CTOCHardwareResource::PrepareSample(StateMachineID machine, SmplType /*type*/, int vial, TOCMethodStruct* method,
                                        CString& error) {
    Preparation run(machine, error);
    CString line;
    line.Format(_T("CTOCHardwareResource::PrepareSample - SM %d attempting to prepare %d vial using %s method ")
                    _T("parameters.\n"),
                static_cast<int>(machine), vial, method != nullptr ? method->strName.GetString() : _T(""));
    WriteDebugLine(line);
    run.Detail(kPreparingText);
    if (!run.Step()) {
        return 0;
    }
    const int device = GetActiveSampleIntroDevice();
    const CObject* config = GetSampleIntroDeviceConfig();
    const CTOCActiveSequenceRow* row = CTOCActiveRunParamsHandler::GetInstance()->GetActiveSeqRowForStateMC(machine);
    if (row == nullptr || method == nullptr) {
        // Nothing can be prepared without the row and its method.
        RaiseMacroSystemError(Text(kNoParametersLogText), Text(kNoParametersStatusText), 0);
        return -1;
    }
    // A copy, so that all later steps see the row as it is now, whatever becomes of the handler's
    // row during the pauses and moves to come.
    const CTOCActiveSequenceRow current(*row);
    bool wash = false;
    if (const auto* rotary = device == SI_ROTARY_AS ? dynamic_cast<const CTOCCnfgRotaryAS*>(config) : nullptr) {
        wash = rotary->bWashNeedleAtStartSample != FALSE;
        // Goes by the configured setting alone: `wash` may still be cleared or forced further
        // down, but the stirrer has been dealt with by then.
        if (!wash) {
            CRotarySampler::GetInstance()->SetStirrerStatus(FALSE, error);
        }
    } else if (const auto* xyz = device == SI_XYZ_AS ? dynamic_cast<const CTOCCnfgXyzAS*>(config) : nullptr) {
        wash = xyz->bWashNeedleAtStartSample != FALSE;
    }
    if (!run.Step()) {
        return 0;
    }
    if (IsSolidsMode(method->amActive)) {
        // The flush must not be started while the module is still busy with an earlier macro. This
        // wait's result is dropped, as the flush stores its own next.
        run.WaitForSolidsModule();
        if (!run.Step()) {
            return 0;
        }
        // The end of the flush is awaited only after the prime, at the bottom of this method.
        run.result = SolidsFlushBagFW(error);
        if (!run.Step()) {
            return 0;
        }
    }
    // Generating the standards cancels the wash, even a configured one. Otherwise a Sample row
    // with dilution forces it, even where the configuration has it off. The dilution type is not
    // looked at here, so the wash also takes place when Autosampler then finds the dilution is not
    // automatic and skips it.
    if (CTOCActiveRunParamsHandler::GetInstance()->IsStartOfAutoGeneratedStandards(machine)) {
        run.Show(kGenStdsStateText, kGenStdsText);
        run.Pausable([&] { run.result = AutoGenerateStandards(machine, error); });
        if (!run.Step()) {
            return 0;
        }
        run.Show(kPrepStateText, kPreparingText);
        wash = false;
    } else if (current.smplType == SMPL_TYPE_SAMPLE && method->bPreProcSmplDilution) {
        wash = true;
    }
    if (device == SI_ROTARY_AS || device == SI_XYZ_AS) {
        if (!Autosampler(run, device, wash, vial, *method, current, config)) {
            return 0;
        }
    } else if (const auto* sipper = device == SI_SIPPER ? dynamic_cast<const CTOCCnfgSipper*>(config) : nullptr) {
        // The settings are copied for the call, so they stay the same across the operator pauses,
        // during which the configuration might change.
        if (!Sipper(run, CTOCCnfgSipper(*sipper), current)) {
            return 0;
        }
    }
    // Reached by devices without a branch above as well. SI_ATLINE_AS is one: its valve and
    // sampling delay are handled inside Prime.
    if (!Prime(run, device, config, current, vial)) {
        return 0;
    }
    if (IsSolidsMode(method->amActive)) {
        // Waits for the bag flush begun before the autosampler or sipper steps. Its result
        // replaces whatever those steps stored.
        run.result = run.WaitForSolidsModule();
        if (IsSystemAbort()) {
            return 0;
        }
    }
    run.PausePoint();
    run.Detail(kCompleteText);
    // The last step that stored a result decides: the solids wait in a solids mode, else the valve
    // closing for an at-line device, else for an autosampler the sparging, the dilution or the
    // move, whichever came last. It is 0 if no step stored anything.
    return run.result;
}
