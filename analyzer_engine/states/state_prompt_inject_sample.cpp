// The PromptInjectSample state: identity and texts. Its work and its next state are
// added with its phase of the analysis; until then a visit fails.
#include "analyzer_engine/states/analysis_state.h"
#include "analyzer_engine/states/state_factories.h"

namespace {

class CStatePromptInjectSample final : public CAnalysisState {
public:
    CStatePromptInjectSample() : CAnalysisState(kRowPromptInjectSample) {}

    int GoToNextState() override { return GoShapeA(); }
};

} // namespace

std::unique_ptr<CState1> MakeStatePromptInjectSample() {
    return std::make_unique<CStatePromptInjectSample>();
}
