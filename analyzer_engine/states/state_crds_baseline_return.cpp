// The CRDS Baseline Return state: waits the CRDS settings' baseline return
// delay, so that the analyser is back at its baseline before the pulse.
#include "analyzer_engine/states/crds_measurement.h"
#include "analyzer_engine/states/crds_state.h"
#include "analyzer_engine/states/state_factories.h"

namespace {

class CStateCRDSBaselineReturn final : public CCRDSState {
public:
    CStateCRDSBaselineReturn() : CCRDSState(kRowCRDSBaselineReturn) {}

    int Run() override {
        BeginVisit();
        if (IsAbortRequested()) {
            return -1;
        }
        const DWORD delay = crds_measurement::ReadRingdownTimes().baselineMs;
        CString line;
        line.Format(_T(" Starts waiting for RingdownSniffReturnToBaselineDelayTime = %d MS\n"),
                    static_cast<int>(delay));
        Log(line);
        SetDetailedStateMessage(CString(_T("Waiting for CRDS return to Baseline")));
        if (delay != 0) {
            WaitWithAbortCheck(delay);
        }
        if (IsAbortRequested()) {
            return -1;
        }
        EndVisit();
        return 0;
    }

    int GoToNextState() override { return GoShapeC(); }
    CState1* GetNextState() override { return StateOfRow(kRowCRDSPulse); }
};

} // namespace

std::unique_ptr<CState1> MakeStateCRDSBaselineReturn() {
    return std::make_unique<CStateCRDSBaselineReturn>();
}
