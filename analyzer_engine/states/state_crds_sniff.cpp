// The CRDS Sniff state: measures a sniff and, when it gives a usable split,
// sets the Solids-EFC sample split from it for the run's pulses.
#include "analyzer_engine/states/crds_measurement.h"
#include "analyzer_engine/states/crds_state.h"
#include "analyzer_engine/states/state_factories.h"

namespace {

class CStateCRDSSniff final : public CCRDSState {
public:
    CStateCRDSSniff() : CCRDSState(kRowCRDSSniff) {}

    int Run() override {
        BeginVisit();
        // A failed sniff or one without data sets no split: the next
        // sample sniffs again. The macros raise their own system errors.
        crds_measurement::Sniff([this] { return IsAbortRequested(); });
        if (IsAbortRequested()) {
            return -1;
        }
        EndVisit();
        return 0;
    }

    int GoToNextState() override { return GoShapeC(); }
    CState1* GetNextState() override { return StateOfRow(kRowCRDSBaselineReturn); }
};

} // namespace

std::unique_ptr<CState1> MakeStateCRDSSniff() {
    return std::make_unique<CStateCRDSSniff>();
}
