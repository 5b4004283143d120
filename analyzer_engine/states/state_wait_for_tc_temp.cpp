// The WaitForTCTemp state: identity and texts. Its work and its next state are
// added with its phase of the analysis; until then a visit fails.
#include "analyzer_engine/states/analysis_state.h"
#include "analyzer_engine/states/state_factories.h"

namespace {

class CStateWaitForTCTemp final : public CAnalysisState {
public:
    CStateWaitForTCTemp() : CAnalysisState(kRowWaitForTCTemp) {}

    int GoToNextState() override { return GoShapeA(); }
};

} // namespace

std::unique_ptr<CState1> MakeStateWaitForTCTemp() {
    return std::make_unique<CStateWaitForTCTemp>();
}
