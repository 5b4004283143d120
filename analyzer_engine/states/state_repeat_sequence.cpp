// The Repeat Seq state: clears the errors and flags of the finished run,
// marks the new run as started, primes the syringe when the configuration
// asks for it and hands over to Wait Spl, which takes the first row again.
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/analysis_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "shared_types/records/named_config.h"

namespace {

constexpr int kGasSaverActivity = 58;

class CStateRepeatSequence final : public CAnalysisState {
public:
    CStateRepeatSequence() : CAnalysisState(kRowRepeatSequence) {}

    int Prepare() override {
        SetDefaultStateImage();
        SetExtraTime(0);
        ShowPreparing();
        ShowDetail(2570);
        CSystemErrorHandler::ClearAllSystemErrors();
        RunFlags::gasSaverEntering.store(false);
        CString error;
        const int result = CCoreInterface::ResetActivityToController(kGasSaverActivity, error);
        RunFlags::cleanUpRun.store(false);
        RunFlags::sequenceEndClaimed.store(false);
        CStateMachineController1::SetRunStartedFlag();
        return result;
    }

    int Run() override {
        PausePoint();
        if (!ActiveConfig().bPerformSyringePrime) {
            return 0;
        }
        CString error;
        CTOCHardwareResource::SyringePrime(1, error);
        return Checkpoint() ? 0 : -1;
    }

    int GoToNextState() override { return GoShapeC(); }
    CState1* GetNextState() override { return StateOfRow(kRowWaitToPrepSample); }
};

} // namespace

std::unique_ptr<CState1> MakeStateRepeatSequence() {
    return std::make_unique<CStateRepeatSequence>();
}
