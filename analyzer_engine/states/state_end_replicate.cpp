// The EndReplicate state: identity and texts. Its work and its next state are
// added with its phase of the analysis; until then a visit fails.
#include "analyzer_engine/states/analysis_state.h"
#include "analyzer_engine/states/state_factories.h"

namespace {

class CStateEndReplicate final : public CAnalysisState {
public:
    CStateEndReplicate() : CAnalysisState(kRowEndReplicate) {}

    int GoToNextState() override { return GoShapeB(); }
};

} // namespace

std::unique_ptr<CState1> MakeStateEndReplicate() {
    return std::make_unique<CStateEndReplicate>();
}
