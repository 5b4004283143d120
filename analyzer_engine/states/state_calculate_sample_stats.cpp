// The CalculateSampleStats state: identity and texts. Its work and its next state are
// added with its phase of the analysis; until then a visit fails.
#include "analyzer_engine/states/analysis_state.h"
#include "analyzer_engine/states/state_factories.h"

namespace {

class CStateCalculateSampleStats final : public CAnalysisState {
public:
    CStateCalculateSampleStats() : CAnalysisState(kRowCalculateSampleStats) {}

    int GoToNextState() override { return GoShapeA(); }
};

} // namespace

std::unique_ptr<CState1> MakeStateCalculateSampleStats() {
    return std::make_unique<CStateCalculateSampleStats>();
}
