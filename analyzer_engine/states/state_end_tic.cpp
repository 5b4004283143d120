// The End TIC state: the TIC result of the replicate, the set points back,
// the detector lock for the other machine, and in the TIC-then-NPOC modes
// the remote start before the NPOC part of the replicate.
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/states/end_detection_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

// A STATES_ENUM value, not a row number: Detect TIC is 38 here but row 16 in the builder table.
// Run asks CameFrom with it, so an entry from another state skips the set points, the chamber
// temperature and the detector release.
constexpr auto kDetectTIC = static_cast<STATES_ENUM>(38);
// The remote-start point between the TIC and the NPOC part of a replicate.
constexpr int kRemoteStartBeforeNpoc = 4;

// One list drives three decisions: the calibrated flow in GetEFCSetpoint, the chamber and furnace
// steps of Prepare, and the way on to the TC reclaim row. A mode added here changes all three.
bool IsTCReclaimMode(int mode) {
    return IsIn(mode, {17, 21, 32, 33, 34, 35, 36});
}

// Modes whose TIC result is published even through an abort.
bool KeepsResultsThroughAbort(int mode) {
    return IsIn(mode, sm_mode::kTICPublished);
}

// Row analyses without a TIC result.
bool HasNoTICResult(int rowMode) {
    // Takes the row analysis mode of the machine, not the Mode() number the other lists are tested
    // with. 32 stands both here and in IsTCReclaimMode, but is compared with a different value.
    return IsIn(rowMode, {3, 5, 14, 26, 32});
}

// Prepare sets temperatures and end valves, Run calculates the TIC result and then gives back what
// detection held, and GetNextState picks the row by mode. Modes that keep their results through an
// abort skip the abort tests at the start of Run and in GoToNextState.
class CStateEndTIC final : public CEndDetectionState {
public:
    CStateEndTIC() : CEndDetectionState(kRowEndTIC) {}

    int GetEPCSetpoint(float* setpoint) override { return MethodPressure(setpoint); }
    int GetTCFurnaceTemperature(short* temperature) override { return MethodDetectTemperature(temperature); }

    // Starts from the standby flow and replaces it with the calibration's total flow only in a TC
    // reclaim mode whose calibration record exists and has bUseEFC set. Mode 17 can thus get
    // dTotalFlowrate, while mode 4 stays at standby. Without a method it returns -1 and leaves the
    // output untouched.
    int GetEFCSetpoint(float* setpoint) override {
        const TOCMethodStruct* method = Method();
        if (method == nullptr) {
            return -1;
        }
        const TOCConfigStruct config = ActiveConfig();
        float value = config.m_fStandbyFlowrate;
        if (IsTCReclaimMode(Mode())) {
            // A method with bUseForAllModes at 1 keeps its one calibration under pamAnaMode;
            // otherwise the primary TOC record is read.
            const TOCMthCalibAnaStruct* calib =
                method->GetMthCalibAnaStruct(method->bUseForAllModes == 1 ? method->pamAnaMode : PRIMARY_TOC);
            if (calib != nullptr && calib->bUseEFC != 0) {
                value = calib->dTotalFlowrate;
            }
        }
        if (setpoint != nullptr) {
            *setpoint = value;
        }
        return 0;
    }

    int Prepare() override {
        ShowPreparing();
        ShowDetail(2852);
        SetAbortCheck(false);
        const int mode = Mode();
        // Only the reclaim modes turn the abort check back on, and they ask for an abort after
        // each temperature step.
        if (IsTCReclaimMode(mode)) {
            SetAbortCheck(true);
            SetChamberTemperature(0, 0);
            if (IsAbortRequested()) {
                return -1;
            }
            SetTCFurnaceTemperature();
            if (IsAbortRequested()) {
                return -1;
            }
        }
        // SetEndValves acts inside the condition: it is called only for the two mode groups, and
        // other modes pass with the valves untouched.
        if ((IsIn(mode, sm_mode::kTICWithoutNPOCReaction) || IsTCReclaimMode(mode)) && SetEndValves() < 0) {
            return -1;
        }
        return 0;
    }

    int Run() override {
        UpdateStateImage(0, 0, 4, IsWet() ? 6 : IsCombustion() ? 1 : 0, 1);
        const int mode = Mode();
        if (KeepsResultsThroughAbort(mode)) {
            SetAbortCheck(false);
        } else if (IsAbortRequested()) {
            return -1;
        }
        ShowRunning();
        ShowDetail(2623);
        int result = 0;
        // A failed calculation is only remembered here. Returning at once would skip the set
        // points and the detector release below.
        if (!HasNoTICResult(Machine().GetActiveRowAnalysisMode())) {
            result = CTOCStateUtil::CalculateSmplInfoPerReplicateForTIC(&Machine()) < 0 ? -1 : 0;
        }
        if (CameFrom(kDetectTIC)) {
            SetEPCAndEFCSetpoints();
            if (IsAbortRequested()) {
                return -1;
            }
            // Modes 7 and 27 go on without this chamber temperature call; 28 and 47, which also
            // lead to the persulfate row, do make it.
            if (mode != 7 && mode != 27) {
                SetChamberTemperature(0, 0);
                if (IsAbortRequested()) {
                    return -1;
                }
            }
            ReleaseDetector();
        }
        if (IsIn(mode, {27, 28, 47}) && IsWet()) {
            if (SetValveA(0, 1, 0) < 0 || SetValveB(-1, 1) < 0) {
                return -1;
            }
            PausePoint();
            // The wait's own result becomes the result of Run unless the TIC calculation has
            // already failed.
            const int remoteStart = WaitForRemoteStarts(ActiveConfig(), kRemoteStartBeforeNpoc);
            PausePoint();
            // A failed TIC calculation fails the state here as well.
            return result < 0 ? -1 : remoteStart;
        }
        return result;
    }

    int GoToNextState() override {
        if (!KeepsResultsThroughAbort(Mode()) && IsAbortRequested()) {
            return -1;
        }
        return GoShapeC();
    }

    // The mode lists do not overlap, so the order of the tests is free. A mode in none of them
    // gets null.
    CState1* GetNextState() override {
        const int mode = Mode();
        if (IsIn(mode, {4, 8, 20, 23, 24, 26, 31})) {
            return StateOfRow(kRowCalculateData);
        }
        if (IsIn(mode, {7, 28, 47})) {
            return StateOfRow(kRowInjectPersulfate);
        }
        if (IsTCReclaimMode(mode)) {
            return StateOfRow(kRowTCReclaimSample);
        }
        if (mode == 27) {
            // With the BDD controller, mode 27 goes straight to the TOC reaction and passes over
            // the persulfate injection.
            return StateOfRow(CTOCQ750IniConfig::GetInstance()->UseBDDController ? kRowReactTOC
                                                                                 : kRowInjectPersulfate);
        }
        if (mode == 46) {
            return IsLastReplicate() ? SniffOrPulse() : StateOfRow(kRowCalculateData);
        }
        return nullptr;
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateEndTIC() {
    return std::make_unique<CStateEndTIC>();
}
