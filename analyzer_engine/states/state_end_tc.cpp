// The End TC state: the TC result of the replicate (TOC in the solids NPOC
// modes), the furnace, valves and set points back, and the detector lock
// for the other machine.
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/states/end_detection_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

// Finishes a TC detection: Prepare puts the furnace and valves back, and Run calculates the
// replicate, shows it, restores the set points and frees the detector. Both steps first call
// ApplyAbortRule, which sets the abort check by mode and ends the step if an abort is pending.
// GetNextState mostly leads to the data calculation, with separate routes for the last replicate
// of three modes.
constexpr auto kDetectTC = static_cast<STATES_ENUM>(37);

class CStateEndTC final : public CEndDetectionState {
public:
    CStateEndTC() : CEndDetectionState(kRowEndTC) {}

    int GetEPCSetpoint(float* setpoint) override { return MethodPressure(setpoint); }
    int GetTCFurnaceTemperature(short* temperature) override { return MethodDetectTemperature(temperature); }

    int Prepare() override {
        ShowPreparing();
        ShowDetail(2879);
        if (ApplyAbortRule() < 0) {
            return -1;
        }
        const int mode = Mode();
        if (mode == 17 || mode == 21 || mode == 23 || mode == 24 || IsInRange(mode, 29, 30) ||
            IsInRange(mode, 32, 37)) {
            SetTCFurnaceTemperature();
        }
        if (IsAbortRequested()) {
            return -1;
        }
        // The valves are set in wet modes only, A before B; if A fails, B is not commanded and the
        // step ends.
        if (IsWet() && (SetValveA(0, 1, 0) < 0 || SetValveB(-1, 1) < 0)) {
            return -1;
        }
        if (IsAbortRequested()) {
            return -1;
        }
        if (IsWet() && CTOCQ750IniConfig::GetInstance()->UseBDDController) {
            SetBDDStatus(0, -1, -1, -1, -1, -1);
        }
        return 0;
    }

    int Run() override {
        if (ApplyAbortRule() < 0) {
            return -1;
        }
        ShowRunning();
        ShowDetail(2624);
        const int mode = Mode();
        // These four modes report their result as TOC, so they use the TOC calculation instead of
        // the TC one.
        const bool solidsNpoc = mode == 39 || mode == 41 || mode == 43 || mode == 45;
        const int result = solidsNpoc ? CTOCStateUtil::CalculateSmplInfoPerReplicateForTOC(&Machine())
                                      : CTOCStateUtil::CalculateSmplInfoPerReplicateForTC(&Machine());
        // Tested before the result is shown, so a replicate aborted during the calculation is not
        // displayed.
        if (IsAbortRequested()) {
            return -1;
        }
        ShowReplicateResult(result);
        // The restore and the detector release apply only when the replicate arrived from the
        // detection state.
        if (CameFrom(kDetectTC)) {
            SetEPCAndEFCSetpoints();
            if (IsWet()) {
                SetChamberTemperature(0, 0);
            }
            ReleaseDetector();
        }
        // A failed calculation is reported only here, after the set points are restored and the
        // detector is released, so the failure does not hold up the other machine.
        return result < 0 ? -1 : result;
    }

    int GoToNextState() override { return GoShapeC(); }

    CState1* GetNextState() override {
        const int mode = Mode();
        // Modes 42 and 44 calculate after each earlier replicate and let FirstSniffRule choose
        // after the last. Mode 48 does the same with SniffOrPulse.
        if (mode == 42 || mode == 44) {
            return IsLastReplicate() ? FirstSniffRule() : StateOfRow(kRowCalculateData);
        }
        if (mode == 48) {
            return IsLastReplicate() ? SniffOrPulse() : StateOfRow(kRowCalculateData);
        }
        return StateOfRow(kRowCalculateData);
    }

private:
    // The abort check is off where the replicate must still be published;
    // then an abort ends the step.
    int ApplyAbortRule() {
        const int mode = Mode();
        // Not the same list as in Prepare: modes 23, 24 and 37 get their furnace temperature set
        // there but keep the abort check on here.
        bool off = mode == 17 || mode == 21 || mode == 25 || IsInRange(mode, 29, 30) ||
                   IsInRange(mode, 32, 36) || mode == 48;
        if (IsIn(mode, sm_mode::kSolids)) {
            // Replaces the answer from the mode list, so for solids modes the presence of the
            // module alone decides.
            off = CTOCQ750IniConfig::GetInstance()->SolidsModulePresent;
        }
        SetAbortCheck(!off);
        return IsAbortRequested() ? -1 : 0;
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateEndTC() {
    return std::make_unique<CStateEndTC>();
}
