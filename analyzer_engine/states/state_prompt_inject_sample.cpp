// The Prompting to Inject Sample state: with the manual syringe, holds the
// machine until the operator has injected the sample and resumes the run.
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/replicate_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "analyzer_engine/states/state_wait_for_detector.h"
#include "shared_types/records/calibration.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/sample_intro_settings.h"

namespace {

// Sets furnace, chamber, valves and gas flows for a manual injection, then pauses the machine
// until the operator resumes. Prepare chooses its steps by analysis mode and, in the combustion
// difference modes, by flow path; GetNextState uses the same two values to pick the injection
// state that follows. The set point methods supply the values for chamber and gases. Run prompts
// only when the manual syringe's settings ask for it.
constexpr int kDoubleBleep = 2;
constexpr int kSpeakerOff = 0;

class CStatePromptInjectSample final : public CReplicateState {
public:
    CStatePromptInjectSample() : CReplicateState(kRowPromptInjectSample, Furnace::kMethodDetect) {}

    int GetEPCSetpoint(float* setpoint) override { return MethodSystemPressure(setpoint); }

    // The value comes from one of three places, by mode: the TC calibration, the TNb record, or
    // the configured standby flow rate. The output pointer may be null, in which case the latter
    // two only check that a method exists.
    int GetEFCSetpoint(float* setpoint) override {
        if (ModeIs({23, 24, 29, 30})) {
            return CalibrationFlowrate(PRIMARY_TC, true, 0.0f, setpoint);
        }
        if (ModeIs({37})) {
            // The TNb record's flow rate, whether or not it uses the EFC.
            const TOCMethodStruct* method = Method();
            if (method == nullptr) {
                return -1;
            }
            const TOCMthCalibAnaStruct* record = method->GetMthCalibAnaStruct(PRIMARY_TNB);
            // Without a TNb record the set point becomes -1 and the call still succeeds.
            if (setpoint != nullptr) {
                *setpoint = record != nullptr ? record->dTotalFlowrate : -1.0f;
            }
            return 0;
        }
        if (Method() == nullptr) {
            return -1;
        }
        if (setpoint != nullptr) {
            *setpoint = ActiveConfig().m_fStandbyFlowrate;
        }
        return 0;
    }

    int GetChamberTemperature(short* temperature) override {
        // A method is required although the temperature itself comes from the configuration.
        if (Method() == nullptr) {
            return -1;
        }
        if (temperature != nullptr) {
            *temperature = static_cast<short>(ActiveConfig().wTICStandbyTemp);
        }
        return 0;
    }

    int Prepare() override {
        ShowPreparing();
        ShowDetail(2876);
        // In the combustion difference modes only flow path 0 sets the chamber here; the other
        // paths set the gas flows further down instead.
        if (ModeIs({8, 25, 26, 27, 28, 31, 32, 33, 34, 35, 36, 46, 47, 48}) ||
            (ModeIs(sm_mode::kCombustionDifference) && FlowPath() == 0)) {
            SetChamberTemperature(-1.0, 0);
        }
        PausePoint();
        if (ModeIs({23, 24, 29, 30}) || ModeIn(32, 37)) {
            SetTCFurnaceTemperature();
        }
        PausePoint();
        // Outside the wet modes the valve bank is set directly and its result is not used; in the
        // wet modes a failed switch ends Prepare.
        if (!IsWet()) {
            BankA(0, 1, 0, -1, 1, 1, -1, -1);
        } else if (CarrierOffFlowOn() < 0) {
            return -1;
        }
        PausePoint();
        if (ModeIs({14, 29, 30}) || (ModeIs(sm_mode::kCombustionDifference) && FlowPath() != 0)) {
            SetEPCAndEFCSetpoints();
            if (!Checkpoint()) {
                return -1;
            }
        }
        return 0;
    }

    int Run() override {
        // The cast yields null when the configured device is not the manual syringe. Run then
        // returns 0 at once, with no sound and no pause, just as when the prompt is switched off.
        const auto* settings =
            dynamic_cast<const CTOCCnfgMnlSyringe*>(CTOCHardwareResource::GetSampleIntroDeviceConfig());
        if (settings == nullptr || settings->bPromptStartSmpl == FALSE) {
            return 0;
        }
        CHardware* board = CHardware::GetInstance();
        board->SetSpeakerState(kDoubleBleep);
        PausePoint();
        CStateMachineController1::GetInstance()->InternalPause(Id(), Text(288), Text(2589), 3, true);
        PausePoint();
        // Comes after InternalPause has returned, so the speaker setting stays in force during the
        // prompt. The messages below then replace the prompt's texts.
        board->SetSpeakerState(kSpeakerOff);
        PausePoint();
        SetStateMessage(Text(215), MSG_TYPE_TEXT);
        SetDetailedStateMessage(CString());
        return 0;
    }

    int GoToNextState() override { return GoShapeA(); }

    // The groups are tested in order and the first match decides; a mode that fits none has no
    // next state.
    CState1* GetNextState() override {
        const int mode = AnalysisMode();
        if (IsIn(mode, sm_mode::kPOC)) {
            return IntroDevice() == SI_MANUAL_SYRINGE
                       ? wait_for_detector::WithNextDetection(Machine(), wait_for_detector::kPOC)
                       : StateOfRow(kRowInjectSampleAndReagents);
        }
        if (IsIn(mode, sm_mode::kCombustionDifference)) {
            const int path = FlowPath();
            // Path 1 injects through the TC state and path 0 through the reagent state, the one
            // whose chamber Prepare has set. Another path gives null.
            return path == 1   ? StateOfRow(kRowTCInjectSample)
                   : path == 0 ? StateOfRow(kRowInjectSampleAndReagents)
                               : nullptr;
        }
        if (mode == 8 || ModeIn(25, 28) || ModeIn(31, 36) || ModeIn(46, 48)) {
            return StateOfRow(kRowInjectSampleAndReagents);
        }
        if (IsIn(mode, sm_mode::kCombustionTCOrTNb)) {
            return StateOfRow(kRowTCInjectSample);
        }
        return nullptr;
    }
};

} // namespace

std::unique_ptr<CState1> MakeStatePromptInjectSample() {
    return std::make_unique<CStatePromptInjectSample>();
}
