// The CRDS Pulse state: the Solids-EFC gets the run's sniff split, then the
// pulse measurement runs with it.
#include "analyzer_engine/states/crds_measurement.h"
#include "analyzer_engine/states/crds_state.h"
#include "analyzer_engine/states/state_factories.h"

namespace {

class CStateCRDSPulse final : public CCRDSState {
public:
    CStateCRDSPulse() : CCRDSState(kRowCRDSPulse) {}

    int Run() override {
        BeginVisit();
        // A failure raised its system error, which aborts the run; the next
        // abort check sees it.
        const int result = crds_measurement::Pulse();
        if (IsAbortRequested()) {
            return -1;
        }
        EndVisit();
        return result < 0 ? 0 : result;
    }

    int GoToNextState() override { return GoShapeC(); }
    CState1* GetNextState() override { return StateOfRow(kRowCRDSPulseResponse); }
};

} // namespace

std::unique_ptr<CState1> MakeStateCRDSPulse() {
    return std::make_unique<CStateCRDSPulse>();
}
