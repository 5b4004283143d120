// The TC Inject Sample state: injects the sample with its chase into the TC
// furnace of the combustion analyser, the carrier gas off during the
// injection when the settings ask for it.
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/replicate_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "analyzer_engine/states/state_wait_for_detector.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

// The QC counters by sample type 2 to 5.
constexpr int kQCCounters[] = {19, 21, 23, 25};

// Brings the sample into the TC furnace in two phases that share no fields of this class: what Run
// needs it reads again from the row, method and settings. Prepare waits for the detector lock,
// heats the furnace where the mode uses it, opens flow and carrier, and sends the pressure and
// flow setpoints last. Run turns the inputs into volumes, draws a dilution rinse if one is due,
// and injects through the chamber 2 port. Checkpoints between the steps end either phase with -1.
// Afterwards GetNextState hands over to a TC or TNb detection.
class CStateTCInjectSample final : public CReplicateState {
public:
    CStateTCInjectSample() : CReplicateState(kRowTCInjectSample, Furnace::kMethodDetect) {}

    // The fallback numbers here and in RunningText, 3085 and 215, also stand as a pair in the
    // state table's texts, so changing one place leaves the other behind.
    CString PreparingText() const override {
        return ModeIs({30}) ? Text(3087) : ModeIs({37}) ? Text(3086) : Text(3085);
    }
    CString RunningText() const override {
        return ModeIs({30}) ? Text(3082) : ModeIs({37}) ? Text(3081) : Text(215);
    }

    int GetEPCSetpoint(float* setpoint) override { return MethodSystemPressure(setpoint); }

    // The mode picks the calibration whose flowrate is used, and the standby flowrate goes along
    // with each request. A mode in none of the three groups gets the standby flowrate itself, but
    // still needs a method, else the answer is -1.
    int GetEFCSetpoint(float* setpoint) override {
        const float standby = ActiveConfig().m_fStandbyFlowrate;
        if (ModeIs({10, 15, 23, 24, 29, 30})) {
            return CalibrationFlowrate(PRIMARY_TC, true, standby, setpoint);
        }
        if (ModeIs({11, 12, 16, 17, 18, 21}) || ModeIn(32, 36)) {
            return CalibrationFlowrate(PRIMARY_TOC, true, standby, setpoint);
        }
        if (ModeIs({14, 37})) {
            return CalibrationFlowrate(PRIMARY_TNB, false, standby, setpoint);
        }
        if (Method() == nullptr) {
            return -1;
        }
        // A null pointer is accepted: the caller then just learns from the 0 that a setpoint
        // exists.
        if (setpoint != nullptr) {
            *setpoint = standby;
        }
        return 0;
    }

    // The chamber stays at its TIC standby temperature whatever the mode, since this state works
    // with the furnace.
    int GetChamberTemperature(short* temperature) override {
        if (temperature != nullptr) {
            *temperature = static_cast<short>(ActiveConfig().wTICStandbyTemp);
        }
        return 0;
    }

    int Prepare() override {
        ShowDetail(DetailText());
        ShowPreparing();
        PausePoint();
        // The two Mark calls enclose the wait for the detector, so nothing else belongs between
        // them.
        Mark(true);
        CStateMachineController1::WaitForLockForDetector(Id());
        Mark(false);
        PausePoint();
        if (UsesFurnace()) {
            SetTCFurnaceTemperature();
        }
        if (!Checkpoint()) {
            return -1;
        }
        if (Method() == nullptr) {
            return -1;
        }
        // Checkpoint is not reached when opening fails, because the left side of the test already
        // decides.
        if (OpenFlowAndCarrier(1) < 0 || !Checkpoint()) {
            return -1;
        }
        // The setpoints follow the opening of flow and carrier, and go out just in the modes whose
        // furnace was heated above.
        if (UsesFurnace()) {
            SetEPCAndEFCSetpoints();
            if (!Checkpoint()) {
                return -1;
            }
        }
        return 0;
    }

    int Run() override {
        ShowDetail(DetailText());
        replicate_volumes::Inputs in;
        if (!ReadInputs(in)) {
            return -1;
        }
        ShowRunning();
        if (!Checkpoint()) {
            return -1;
        }
        if (CTOCHardwareResource::GetSampleIntroDeviceConfig() == nullptr) {
            return -1;
        }
        // Counting on the first replicate alone makes a QC sample with several replicates count
        // once. The range test also guards the table index: type 3 gives index 1 and so counter
        // 21. The QC types must stay consecutive for this to hold.
        const int type = Row()->smplType;
        if (CurrentReplicate() == 1 && type >= SMPL_TYPE_QC1 && type <= SMPL_TYPE_QC4) {
            CCoreInterface::IncrementCounter(kQCCounters[type - SMPL_TYPE_QC1], CString());
        }
        bool unhandled = false;
        // Called for its flag alone. An unhandled mode is logged and the run goes on with the
        // volumes computed next.
        replicate_volumes::IsAdditionSampleVolumeNeeded(in, unhandled);
        if (unhandled) {
            Log(CString(_T("CStateTCInjectSample::IsAdditionSampleVolumeNeeded - Unhandled Runmode")));
        }
        const replicate_volumes::TCInjection volumes = replicate_volumes::ForTCInjectSample(in);
        // A rinse volume above 0 marks an additional dilution. The logged sample volume is the
        // method's divided by the factor, so 500 uL at factor 10 is logged as 50 uL.
        if (volumes.rinse > 0) {
            CString line;
            line.Format(_T("In CStateTCInjectSample::Run()->, Additional Dilution Factor %ld, Sample Volume ")
                        _T("%.0f uL, ")
                        _T("Sample comments : %s, RinseVol = %dUL\n"),
                        static_cast<long>(in.dilution), in.methodSample / in.dilution,
                        Row()->strComments.GetString(), volumes.rinse);
            Log(line);
        }
        Image(7, 4, 13, 7, 1);
        // Decided once and kept, so that switching off and switching on again follow the same
        // answer even if the setting changes during the injection.
        const bool carrierOff =
            CTOCQ750IniConfig::GetInstance()->TurnOffCarrierGasDuringTCInject && ModeIs({23, 24, 29, 30, 37});
        if (carrierOff) {
            Log(CString(_T("[TC Inject Sample] : Turning OFF Carrier Gas during TC Inject.\n")));
            SetValveB(-1, 0);
        }
        PausePoint();
        CString error;
        // The rinse has to be drawn before the injection that uses it; a volume of 0 skips the
        // step and its checkpoint.
        if (volumes.rinse > 0) {
            AspirateDilutionRinse(volumes.rinse);
            if (!Checkpoint()) {
                return -1;
            }
        }
        CTOCHardwareResource::InjectSampleWithReagents(0, CTOCHardwareResource::kPortChamber2, volumes.sample,
                                                       0, volumes.acid, volumes.chase, MachineID(), error,
                                                       volumes.emptyAll);
        if (!Checkpoint()) {
            return -1;
        }
        Image(7, 7, 12, 2, 1);
        // The carrier comes back after the injection has returned and its checkpoint has passed.
        if (carrierOff) {
            Log(CString(_T("[TC Inject Sample] : Turning ON Carrier Gas during TC Inject.\n")));
            SetValveB(-1, 1);
        }
        return Checkpoint() ? 0 : -1;
    }

    int GoToNextState() override { return GoShapeC(); }

    // Mode 37 continues with the TNb detection, every other mode with the TC detection.
    CState1* GetNextState() override {
        return wait_for_detector::WithNextDetection(Machine(), ModeIs({37}) ? wait_for_detector::kTNb
                                                                            : wait_for_detector::kTC);
    }

private:
    // Decides two steps of Prepare together, the furnace temperature and the setpoints, so a mode
    // added here gets both.
    bool UsesFurnace() const { return ModeIs({17, 21, 23, 24, 29, 30}) || ModeIn(32, 37); }

    // Used by both phases, so the detail line stays the same from Prepare to Run.
    UINT DetailText() const {
        return ModeIs({23, 24, 29}) ? 2608 : ModeIs({30}) ? 3084 : ModeIs({37}) ? 3083 : 2607;
    }
};

} // namespace

// The class is local to this source, so other code obtains the state through this function and
// owns the result.
std::unique_ptr<CState1> MakeStateTCInjectSample() {
    return std::make_unique<CStateTCInjectSample>();
}
