// The WaitForDetector state: identity and texts. Its work and its next state are
// added with its phase of the analysis; until then a visit fails.
#include "analyzer_engine/states/analysis_state.h"
#include "analyzer_engine/states/state_factories.h"

namespace {

class CStateWaitForDetector final : public CAnalysisState {
public:
    CStateWaitForDetector() : CAnalysisState(kRowWaitForDetector) {}

    int GoToNextState() override { return GoShapeB(); }
};

} // namespace

std::unique_ptr<CState1> MakeStateWaitForDetector() {
    return std::make_unique<CStateWaitForDetector>();
}
