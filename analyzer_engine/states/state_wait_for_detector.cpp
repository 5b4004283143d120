// The Wait for Detector state: takes the detector once the other machine has
// given it back, then enters the detection the state before it asked for.
#include "analyzer_engine/states/state_wait_for_detector.h"

#include <atomic>

#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/analysis_state.h"
#include "analyzer_engine/states/state_factories.h"

namespace {

// Passes a machine from waiting to a detection picked in advance. The choice arrives through
// WithNextDetection, Run blocks until the detector lock is held, and GoToNextState turns the
// choice into a state and then clears it. The choice has to be stored before GoToNextState runs,
// or the machine ends in Standby. It is kept in an atomic, so it can be stored or read from
// another thread than the one running the state.
class CStateWaitForDetector final : public CAnalysisState {
public:
    CStateWaitForDetector() : CAnalysisState(kRowWaitForDetector) {}

    void SetNextDetection(int detection) { m_nextDetection.store(detection); }
    int NextDetection() const { return m_nextDetection.load(); }

    int Prepare() override {
        ShowPreparing();
        ShowDetail(2839);
        return IsAbortRequested() ? -1 : 0;
    }

    int Run() override {
        ShowRunning();
        ShowDetail(1930);
        if (IsAbortRequested()) {
            return -1;
        }
        // Waiting and taking are one step, so the other machine cannot take
        // the detector between them.
        if (CStateMachineController1::WaitAndAcquireLockForDetector(Id()) < 0) {
            return -1;
        }
        // An abort can arrive during the wait, so the flag is read again once the lock is held.
        return IsAbortRequested() ? -1 : 0;
    }

    int GoToNextState() override {
        int result = -1;
        if (!IsAbortRequested()) {
            CState1* next = GetNextState();
            result = next == Machine().GetStandbyState() ? GoToStandbyByRule() : ChangeState(next);
        }
        // The choice serves a single visit. It is cleared on the aborted path too, so a later
        // visit with no fresh store goes to Standby instead of repeating an old detection.
        m_nextDetection.store(wait_for_detector::kNone);
        return result;
    }

    CState1* GetNextState() override {
        switch (m_nextDetection.load()) {
        case wait_for_detector::kTIC:
            return StateOfRow(kRowDetectTIC);
        case wait_for_detector::kTOC:
            return StateOfRow(kRowDetectTOC);
        case wait_for_detector::kTC:
            return StateOfRow(kRowDetectTC);
        case wait_for_detector::kPOC:
            return StateOfRow(kRowDetectPOC);
        case wait_for_detector::kTNb:
            return StateOfRow(kRowDetectTNb);
        // The values are matched whole, not as a mask: 3, which is kTIC and kTOC together, fits no
        // case and leads to Standby just as kNone does.
        default:
            return Machine().GetStandbyState();
        }
    }

private:
    std::atomic<int> m_nextDetection{wait_for_detector::kNone};
};

} // namespace

namespace wait_for_detector {

CState1* WithNextDetection(CStateMachine1& machine, int detection) {
    CState1* state = machine.GetStateByRow(kRowWaitForDetector);
    // Another class may be registered for this row. The cast then gives null, nothing is stored,
    // and the caller still gets the state to enter.
    if (auto* wait = dynamic_cast<CStateWaitForDetector*>(state)) {
        wait->SetNextDetection(detection);
    }
    return state;
}

int NextDetection(const CStateMachine1& machine) {
    const auto* wait = dynamic_cast<const CStateWaitForDetector*>(machine.GetStateByRow(kRowWaitForDetector));
    return wait != nullptr ? wait->NextDetection() : kNone;
}

} // namespace wait_for_detector

std::unique_ptr<CState1> MakeStateWaitForDetector() {
    return std::make_unique<CStateWaitForDetector>();
}
