// The Inject Persulfate state: adds the method's persulfate to a sample
// already in the chamber.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/states/replicate_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "shared_types/records/method.h"

namespace {

class CStateInjectPersulfate final : public CReplicateState {
public:
    CStateInjectPersulfate() : CReplicateState(kRowInjectPersulfate, Furnace::kBase) {}

    int GetChamberTemperature(short* temperature) override {
        const TOCMethodStruct* method = Method();
        if (method == nullptr) {
            return -1;
        }
        if (temperature != nullptr && ModeIs({7, 27, 28, 47})) {
            *temperature = static_cast<short>(method->wTOCTCReactTemp + 1);
        }
        return 0;
    }

    int Prepare() override {
        ShowPreparing();
        ShowDetail(2848);
        if (IsAbortRequested()) {
            return -1;
        }
        PausePoint();
        const TOCMethodStruct* method = Method();
        if (method == nullptr || Row() == nullptr) {
            return -1;
        }
        if (ModeIs({7, 27, 28, 47})) {
            const double reagents = method->dRgntPersulphateVolume + method->dRgntAcidVolume;
            const double volume = IsReagentBlank() ? reagents
                                  : IsSampleRow()  ? SampleVolume() + reagents
                                                   : reagents + method->dSmplVolumePerRepl;
            SetChamberTemperature(volume, 0);
            if (IsAbortRequested()) {
                return -1;
            }
            PausePoint();
        }
        SetValveA(0, 1, 0);
        if (IsAbortRequested()) {
            return -1;
        }
        PausePoint();
        SetValveB(-1, 1);
        PausePoint();
        if (IsAbortRequested()) {
            return -1;
        }
        PausePoint();
        if (ModeIs({7, 27})) {
            SetEPCAndEFCSetpoints();
            if (IsAbortRequested()) {
                return -1;
            }
            PausePoint();
        }
        return 0;
    }

    int Run() override {
        ShowRunning();
        ShowDetail(2618);
        if (IsAbortRequested()) {
            return -1;
        }
        PausePoint();
        const TOCMethodStruct* method =
            CTOCActiveRunParamsHandler::GetInstance()->GetActiveMethodForStateMC(MachineID());
        if (method == nullptr || IsAbortRequested()) {
            return -1;
        }
        PausePoint();
        CString error;
        CTOCHardwareResource::InjectPersulfate(ChamberPort(),
                                               static_cast<int>(method->dRgntPersulphateVolume), error);
        if (IsAbortRequested()) {
            return -1;
        }
        PausePoint();
        if (ModeIs({27})) {
            SetValveB(-1, 0);
            if (IsAbortRequested()) {
                return -1;
            }
            PausePoint();
            SetValveA(0, 1, 0);
            if (IsAbortRequested()) {
                return -1;
            }
            PausePoint();
        }
        return 0;
    }

    int GoToNextState() override { return GoShapeC(); }

    CState1* GetNextState() override { return ModeIs({7, 27, 28, 47}) ? StateOfRow(kRowReactTOC) : nullptr; }
};

} // namespace

std::unique_ptr<CState1> MakeStateInjectPersulfate() {
    return std::make_unique<CStateInjectPersulfate>();
}
