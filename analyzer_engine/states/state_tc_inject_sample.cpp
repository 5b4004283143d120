// The TCInjectSample state: identity and texts. Its work and its next state are
// added with its phase of the analysis; until then a visit fails.
#include "analyzer_engine/states/analysis_state.h"
#include "analyzer_engine/states/state_factories.h"

namespace {

class CStateTCInjectSample final : public CAnalysisState {
public:
    CStateTCInjectSample() : CAnalysisState(kRowTCInjectSample) {}

    int GoToNextState() override { return GoShapeC(); }
};

} // namespace

std::unique_ptr<CState1> MakeStateTCInjectSample() {
    return std::make_unique<CStateTCInjectSample>();
}
