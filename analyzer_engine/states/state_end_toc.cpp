// The End TOC state: the TOC result of the replicate, the set points and
// chamber temperature back, and the detector lock for the other machine.
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/states/end_detection_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

constexpr auto kDetectTOC = static_cast<STATES_ENUM>(40);

// Prepare and Run must agree on these modes, so both ask here. End TIC has a function of the same
// name with its own list; the unnamed namespaces keep the two apart.
bool KeepsResultsThroughAbort(int mode) {
    return mode == 7 || mode == 27 || mode == 28 || mode == 47;
}

// Prepare sets valves and switches the BDD, Run calculates the TOC result and gives back set
// points, chamber temperature and detector, and GetNextState chooses between the next calculation
// and the sniff or pulse states.
class CStateEndTOC final : public CEndDetectionState {
public:
    CStateEndTOC() : CEndDetectionState(kRowEndTOC) {}

    int GetEPCSetpoint(float* setpoint) override { return MethodPressure(setpoint); }

    int Prepare() override {
        ShowPreparing();
        ShowDetail(2851);
        if (KeepsResultsThroughAbort(Mode())) {
            SetAbortCheck(false);
            // The valves are set only in the modes that keep their results; the others merely have
            // to pass the abort test.
            if (SetValveA(0, 1, 0) < 0 || SetValveB(-1, 1) < 0) {
                return -1;
            }
        } else if (IsAbortRequested()) {
            return -1;
        }
        if (IsWet() && CTOCQ750IniConfig::GetInstance()->UseBDDController) {
            SetBDDStatus(0, -1, -1, -1, -1, -1);
        }
        return IsAbortRequested() ? -1 : 0;
    }

    int Run() override {
        if (KeepsResultsThroughAbort(Mode())) {
            SetAbortCheck(false);
        } else if (IsAbortRequested()) {
            return -1;
        }
        ShowRunning();
        ShowDetail(2621);
        // The result is held until the end, so a failed calculation still gives the detector back
        // when the state follows Detect TOC.
        const int result = CTOCStateUtil::CalculateSmplInfoPerReplicateForTOC(&Machine());
        if (CameFrom(kDetectTOC)) {
            SetEPCAndEFCSetpoints();
            SetChamberTemperature(0, 0);
            ReleaseDetector();
        }
        return result;
    }

    int GoToNextState() override { return GoShapeC(); }

    // Modes 43, 45 and 47 leave for a sniff or pulse state only on the last replicate; before that
    // they go to Calculate Data like the first group. An unlisted mode gives null.
    CState1* GetNextState() override {
        switch (Mode()) {
        case 7:
        case 27:
        case 28:
        case 39:
        case 41:
            return StateOfRow(kRowCalculateData);
        case 43:
        case 45:
            return IsLastReplicate() ? FirstSniffRule() : StateOfRow(kRowCalculateData);
        case 47:
            return IsLastReplicate() ? SniffOrPulse() : StateOfRow(kRowCalculateData);
        default:
            return nullptr;
        }
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateEndTOC() {
    return std::make_unique<CStateEndTOC>();
}
