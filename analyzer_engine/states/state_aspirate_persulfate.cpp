// The Asp Pers state: draws the persulfate after the injection of the
// externally sparged wet NPOC modes.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/states/replicate_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "shared_types/records/method.h"

namespace {

class CStateAspiratePersulfate final : public CReplicateState {
public:
    CStateAspiratePersulfate() : CReplicateState(kRowAspiratePersulfate, Furnace::kBase) {}

    int Prepare() override {
        Image(6, 2, 0, 0, 0);
        if (!PreparingCheckpoint(2865)) {
            return -1;
        }
        // The checkpoint is reached only if the flow and carrier opened, and either failure makes
        // Prepare return -1.
        return OpenFlowAndCarrier(0) < 0 || !Checkpoint() ? -1 : 0;
    }

    int Run() override {
        ShowRunning();
        ShowDetail(2641);
        const TOCMethodStruct* method = Machine().GetActiveMethod();
        // The volume comes from the active method, so without one nothing is drawn.
        if (method == nullptr || !Checkpoint()) {
            return -1;
        }
        CString error;
        // The cast drops a fraction of the volume: 250.9 is drawn as 250.
        CTOCHardwareResource::AspiratePersulfate(static_cast<int>(method->dRgntPersulphateVolume), error);
        if (!Checkpoint()) {
            return -1;
        }
        Image(7, 6, 0, 0, 0);
        return 0;
    }

    int GoToNextState() override { return GoShapeA(); }

    CState1* GetNextState() override {
        // A missing method or a mode other than 1, 28 or 47 yields no next state. The method is
        // tested before the mode.
        return Machine().GetActiveMethod() != nullptr && ModeIs({1, 28, 47})
                   ? StateOfRow(kRowInjectPersulfate)
                   : nullptr;
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateAspiratePersulfate() {
    return std::make_unique<CStateAspiratePersulfate>();
}
