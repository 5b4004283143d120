// The Inject Acid state: adds the method's acid to a sample already in the
// chamber.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/states/replicate_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "shared_types/records/method.h"

namespace {

class CStateInjectAcid final : public CReplicateState {
public:
    CStateInjectAcid() : CReplicateState(kRowInjectAcid, Furnace::kMethodDetect) {}

    int GetChamberTemperature(short* temperature) override {
        const TOCMethodStruct* method = Method();
        if (method == nullptr) {
            return -1;
        }
        if (temperature != nullptr && ModeIs({4, 7, 17, 20, 21})) {
            *temperature = static_cast<short>(method->wTICReactTemp + 1);
        }
        return 0;
    }

    int Prepare() override {
        ShowPreparing();
        ShowDetail(2850);
        if (ModeIs({17, 21})) {
            SetTCFurnaceTemperature();
        }
        PausePoint();
        if (IsWet()) {
            SetValveA(0, 1, 0);
            if (IsAbortRequested()) {
                return -1;
            }
            PausePoint();
            SetValveB(-1, 1);
            if (IsAbortRequested()) {
                return -1;
            }
        } else {
            BankA(0, 1, 0, -1, 1, 0, -1, -1);
            BankB(-1, 0, 1, -1, -1, -1, -1, -1);
        }
        PausePoint();
        if (IsAbortRequested()) {
            return -1;
        }
        PausePoint();
        if (ModeIs({4, 7, 17, 20, 21})) {
            const TOCMethodStruct* method = Method();
            if (method == nullptr || Row() == nullptr) {
                return -1;
            }
            const double acid = method->dRgntAcidVolume;
            const double volume = IsReagentBlank() ? acid
                                  : IsSampleRow()  ? SampleVolume() + acid
                                                   : acid + method->dSmplVolumePerRepl;
            SetChamberTemperature(volume, 0);
        }
        if (IsAbortRequested()) {
            return -1;
        }
        PausePoint();
        return 0;
    }

    int Run() override {
        ShowRunning();
        ShowDetail(2620);
        const TOCMethodStruct* method = Method();
        if (method == nullptr || IsAbortRequested()) {
            return -1;
        }
        PausePoint();
        Image(4, 4, 4, 0, 0);
        CString error;
        CTOCHardwareResource::InjectAcid(ChamberPort(), static_cast<int>(method->dRgntAcidVolume), error);
        Image(1, 7, 4, 0, 0);
        if (IsAbortRequested()) {
            return -1;
        }
        PausePoint();
        return 0;
    }

    int GoToNextState() override { return GoShapeB(); }

    CState1* GetNextState() override {
        return ModeIs({4, 7, 17, 20, 21}) ? StateOfRow(kRowReactTIC) : nullptr;
    }
};

} // namespace

std::unique_ptr<CState1> MakeStateInjectAcid() {
    return std::make_unique<CStateInjectAcid>();
}
