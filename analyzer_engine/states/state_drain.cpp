// The Drain state: identity and texts. Its work and its next state are
// added with its phase of the analysis; until then a visit fails.
#include "analyzer_engine/states/analysis_state.h"
#include "analyzer_engine/states/state_factories.h"

namespace {

class CStateDrain final : public CAnalysisState {
public:
    CStateDrain() : CAnalysisState(kRowDrain) {}

    int GoToNextState() override { return GoShapeA(); }
};

} // namespace

std::unique_ptr<CState1> MakeStateDrain() {
    return std::make_unique<CStateDrain>();
}
