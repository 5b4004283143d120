// The InjectSampleAndReagents state: identity and texts. Its work and its next state are
// added with its phase of the analysis; until then a visit fails.
#include "analyzer_engine/states/analysis_state.h"
#include "analyzer_engine/states/state_factories.h"

namespace {

class CStateInjectSampleAndReagents final : public CAnalysisState {
public:
    CStateInjectSampleAndReagents() : CAnalysisState(kRowInjectSampleAndReagents) {}

    int GoToNextState() override { return GoShapeC(); }
};

} // namespace

std::unique_ptr<CState1> MakeStateInjectSampleAndReagents() {
    return std::make_unique<CStateInjectSampleAndReagents>();
}
