// The Prime Sample state: primes the sample line in the solids modes.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/mode_groups.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/states/scheduling_state.h"
#include "analyzer_engine/states/state_factories.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

// Primes the sample syringe once and then passes on to aspirating sample and reagents. Run first
// makes sure that a row, a method and an introduction device configuration exist, and gives up
// with -1 if one is missing. GetNextState names a successor only when the solids module is present
// and the analysis mode is a solids mode.
class CStatePrimeSample final : public CSchedulingState {
public:
    CStatePrimeSample() : CSchedulingState(kRowPrimeSample) {}

    // The base furnace set point: this state sends none of its own.
    int GetTCFurnaceTemperature(short* temperature) override { return CState1::GetTCFurnaceTemperature(temperature); }

    int Prepare() override { return PreparingCheckpoint(4088) ? 0 : -1; }

    int Run() override {
        if (!Checkpoint()) {
            return -1;
        }
        if (Row() == nullptr || Method() == nullptr) {
            return -1;
        }
        ShowRunning();
        ShowDetail(4090);
        if (CTOCHardwareResource::GetSampleIntroDeviceConfig() == nullptr) {
            return -1;
        }
        // Tested again right before the syringe is used, so an abort that arrived during the
        // checks does not start a priming.
        if (IsAbortRequested()) {
            return -1;
        }
        CString error;
        CTOCHardwareResource::SamplePrimeSyringe(MachineID(), error);
        // The visit's result depends on the abort flag alone.
        return IsAbortRequested() ? -1 : 0;
    }

    int GoToNextState() override { return GoShapeB(); }

    CState1* GetNextState() override {
        const bool solids =
            CTOCQ750IniConfig::GetInstance()->SolidsModulePresent && IsIn(AnalysisMode(), sm_mode::kSolids);
        return solids ? StateOfRow(kRowAspirateSampleAndReagents) : nullptr;
    }
};

} // namespace

std::unique_ptr<CState1> MakeStatePrimeSample() {
    return std::make_unique<CStatePrimeSample>();
}
