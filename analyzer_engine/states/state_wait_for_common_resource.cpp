// The WaitForCommonResource state: identity and texts. Its work and its next state are
// added with its phase of the analysis; until then a visit fails.
#include "analyzer_engine/states/analysis_state.h"
#include "analyzer_engine/states/state_factories.h"

namespace {

class CStateWaitForCommonResource final : public CAnalysisState {
public:
    CStateWaitForCommonResource() : CAnalysisState(kRowWaitForCommonResource) {}

    int GoToNextState() override { return GoShapeA(); }
};

} // namespace

std::unique_ptr<CState1> MakeStateWaitForCommonResource() {
    return std::make_unique<CStateWaitForCommonResource>();
}
