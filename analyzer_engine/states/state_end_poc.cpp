// The End POC state: the POC result of the replicate, the chamber
// temperature back, and the detector lock for the other machine.
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/states/end_detection_state.h"
#include "analyzer_engine/states/state_factories.h"

namespace {

// Calculates and shows the POC result, then restores the chamber and frees the detector if the
// replicate came from the POC detection. Two mode groups shape each step: the POC-only modes have
// to publish, so their abort check is switched off, while the acid modes keep it on and continue
// to acid injection.
constexpr auto kDetectPOC = static_cast<STATES_ENUM>(36);

bool IsPOCOnlyMode(int mode) {
    return mode == 6 || mode == 19;
}

// Modes in which acid injection follows the POC detection.
bool GoesOnToAcid(int mode) {
    return mode == 4 || mode == 7 || mode == 17 || mode == 20 || mode == 21;
}

class CStateEndPOC final : public CEndDetectionState {
public:
    CStateEndPOC() : CEndDetectionState(kRowEndPOC) {}

    int Prepare() override {
        ShowPreparing();
        ShowDetail(2880);
        // The check starts off and is switched back on just for the acid modes.
        SetAbortCheck(false);
        const int mode = Mode();
        if (GoesOnToAcid(mode)) {
            SetAbortCheck(true);
        }
        if (IsPOCOnlyMode(mode)) {
            if (SetEndValves() < 0) {
                return -1;
            }
            // Set again once the end valves have been handled, so the check is off when Run
            // begins.
            SetAbortCheck(false);
        }
        return IsAbortRequested() ? -1 : 0;
    }

    int Run() override {
        if (AbortUnlessPublishing() < 0) {
            return -1;
        }
        ShowRunning();
        ShowDetail(2626);
        int result = CTOCStateUtil::CalculateSmplInfoPerReplicateForPOC(&Machine());
        if (AbortUnlessPublishing() < 0) {
            return -1;
        }
        // Any negative code is reduced to -1 before it is shown and returned.
        result = result < 0 ? -1 : result;
        ShowReplicateResult(result);
        if (CameFrom(kDetectPOC)) {
            // Acid modes go on using the chamber, so its temperature is left as it is.
            if (!GoesOnToAcid(Mode())) {
                SetChamberTemperature(0, 0);
            }
            if (IsAbortRequested()) {
                return -1;
            }
            ReleaseDetector();
        }
        return result;
    }

    int GoToNextState() override { return GoShapeC(); }

    CState1* GetNextState() override {
        const int mode = Mode();
        if (GoesOnToAcid(mode)) {
            return StateOfRow(kRowInjectAcid);
        }
        // Modes in neither group have no next row here and get null.
        return IsPOCOnlyMode(mode) ? StateOfRow(kRowCalculateData) : nullptr;
    }

private:
    // Called before and after the calculation. POC-only modes get 0 each time, so an abort cannot
    // stop their result from being published.
    int AbortUnlessPublishing() {
        if (IsPOCOnlyMode(Mode())) {
            SetAbortCheck(false);
            return 0;
        }
        return IsAbortRequested() ? -1 : 0;
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateEndPOC() {
    return std::make_unique<CStateEndPOC>();
}
