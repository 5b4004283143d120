// The AspiratePersulfate state: identity and texts. Its work and its next state are
// added with its phase of the analysis; until then a visit fails.
#include "analyzer_engine/states/analysis_state.h"
#include "analyzer_engine/states/state_factories.h"

namespace {

class CStateAspiratePersulfate final : public CAnalysisState {
public:
    CStateAspiratePersulfate() : CAnalysisState(kRowAspiratePersulfate) {}

    int GoToNextState() override { return GoShapeA(); }
};

} // namespace

std::unique_ptr<CState1> MakeStateAspiratePersulfate() {
    return std::make_unique<CStateAspiratePersulfate>();
}
