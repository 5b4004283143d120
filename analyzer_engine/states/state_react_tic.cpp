// The ReactTIC state: identity and texts. Its work and its next state are
// added with its phase of the analysis; until then a visit fails.
#include "analyzer_engine/states/analysis_state.h"
#include "analyzer_engine/states/state_factories.h"

namespace {

class CStateReactTIC final : public CAnalysisState {
public:
    CStateReactTIC() : CAnalysisState(kRowReactTIC) {}

    int GoToNextState() override { return GoShapeB(); }
};

} // namespace

std::unique_ptr<CState1> MakeStateReactTIC() {
    return std::make_unique<CStateReactTIC>();
}
