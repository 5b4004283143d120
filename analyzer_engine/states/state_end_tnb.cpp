// The End TNb state: the TNb result of the replicate, the furnace and set
// points back, and the detector lock for the other machine.
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/states/end_detection_state.h"
#include "analyzer_engine/states/state_factories.h"

namespace {

// Compared with the state the machine came from; the set points and the detector are given back
// only after this detection.
constexpr auto kDetectTNb = static_cast<STATES_ENUM>(39);
// In this mode the abort check is switched off and Prepare sets the valves; in other modes the
// check is on and the valves are left alone.
constexpr int kTNbMode = 37;

// Prepare brings the furnace to the method's detect temperature, Run calculates the TNb result and
// releases the detector, and the way on is the Calculate Data row in every mode.
class CStateEndTNb final : public CEndDetectionState {
public:
    CStateEndTNb() : CEndDetectionState(kRowEndTNb) {}

    int GetEPCSetpoint(float* setpoint) override { return MethodPressure(setpoint); }
    int GetTCFurnaceTemperature(short* temperature) override { return MethodDetectTemperature(temperature); }

    int Prepare() override {
        ShowPreparing();
        ShowDetail(2878);
        if (Mode() == kTNbMode) {
            SetAbortCheck(false);
            if (SetValveA(0, 1, 1) < 0 || SetValveB(-1, 1) < 0) {
                return -1;
            }
        } else {
            SetAbortCheck(true);
        }
        if (IsAbortRequested()) {
            return -1;
        }
        SetTCFurnaceTemperature();
        return IsAbortRequested() ? -1 : 0;
    }

    int Run() override {
        // Applies the rule of Prepare again, so Run does not depend on the setting left behind:
        // false for mode 37, true for 38.
        SetAbortCheck(Mode() != kTNbMode);
        if (IsAbortRequested()) {
            return -1;
        }
        ShowRunning();
        ShowDetail(2622);
        // A failed calculation does not end Run here; its result is returned after the set points
        // and the detector have been dealt with.
        const int result = CTOCStateUtil::CalculateSmplInfoPerReplicateForTNb(&Machine());
        if (IsAbortRequested()) {
            return -1;
        }
        SetDetailedStateMessage(CString("Will release the Detector lock..."));
        if (CameFrom(kDetectTNb)) {
            SetEPCAndEFCSetpoints();
            ReleaseDetector();
        }
        return result;
    }

    int GoToNextState() override { return GoShapeC(); }

    CState1* GetNextState() override { return StateOfRow(kRowCalculateData); }
};

} // namespace

std::unique_ptr<CState1> MakeStateEndTNb() {
    return std::make_unique<CStateEndTNb>();
}
