// The Inject Acid state: adds the method's acid to a sample already in the
// chamber.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/states/replicate_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "shared_types/records/method.h"

namespace {

// Prepare opens the flow and sets temperatures, Run injects the acid, and only the POC-after-TIC
// modes have a next row, React TIC.
class CStateInjectAcid final : public CReplicateState {
public:
    CStateInjectAcid() : CReplicateState(kRowInjectAcid, Furnace::kMethodDetect) {}

    int GetChamberTemperature(short* temperature) override {
        return ModeTemperature(sm_mode::kPOCAfterTIC, &TOCMethodStruct::wTICReactTemp, 1, temperature);
    }

    int Prepare() override {
        ShowPreparing();
        ShowDetail(2850);
        if (ModeIs(sm_mode::kCombustionTICPOCNPOC)) {
            SetTCFurnaceTemperature();
        }
        PausePoint();
        // Wet analyses open flow and carrier through the shared helper, which can fail; the others
        // set the two valve banks directly. Both paths then meet the same checkpoint.
        if (IsWet()) {
            if (OpenFlowAndCarrier(0) < 0 || IsAbortRequested()) {
                return -1;
            }
        } else {
            BankA(0, 1, 0, -1, 1, 0, -1, -1);
            BankB(-1, 0, 1, -1, -1, -1, -1, -1);
        }
        PausePoint();
        if (!Checkpoint()) {
            return -1;
        }
        if (ModeIs(sm_mode::kPOCAfterTIC)) {
            const TOCMethodStruct* method = Method();
            // Both the method and the row must be present before the heating step; without either
            // the state fails.
            if (method == nullptr || Row() == nullptr) {
                return -1;
            }
            // The acid volume is passed in as well, because the acid itself is only injected in
            // Run.
            SetChamberTemperature(ChamberLiquidVolume(method->dRgntAcidVolume), 0);
        }
        return Checkpoint() ? 0 : -1;
    }

    int Run() override {
        ShowRunning();
        ShowDetail(2620);
        const TOCMethodStruct* method = Method();
        if (method == nullptr || !Checkpoint()) {
            return -1;
        }
        Image(4, 4, 4, 0, 0);
        CString error;
        // The cast drops any fraction of the volume: 250.9 is injected as 250.
        CTOCHardwareResource::InjectAcid(ChamberPort(), static_cast<int>(method->dRgntAcidVolume), error);
        Image(1, 7, 4, 0, 0);
        return Checkpoint() ? 0 : -1;
    }

    int GoToNextState() override { return GoShapeB(); }

    // Outside the POC-after-TIC modes there is no next row and the answer is null.
    CState1* GetNextState() override {
        return ModeIs(sm_mode::kPOCAfterTIC) ? StateOfRow(kRowReactTIC) : nullptr;
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateInjectAcid() {
    return std::make_unique<CStateInjectAcid>();
}
