// The syringe reserve that the volume checks of a sequence add to every draw.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "shared_types/records/sample_intro_settings.h"

int CTOCHardwareResource::GetMaxConfiguredSyringeVolume() {
    TOCConfigStruct config;
    if (!CActiveConfigHandler::GetInstance()->GetActiveConfig(config) || config.syringeSizeActive <= 0) {
        return 0;
    }
    const int size = config.syringeSizeActive;
    CString ignored;
    const auto* header = dynamic_cast<const CTOCCnfgSyringePumpHeader*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgSyringePumpHeader,
                                                                           ignored));
    const int allowance = header != nullptr ? header->nBubbleAspirateMotorSteps
                                            : CTOCCnfgSyringePumpHeader().nBubbleAspirateMotorSteps;
    // The pump runs the configured syringe: 48000 steps over its volume.
    const auto steps = static_cast<long long>(25000.0 / size * allowance);
    const double stepsPerMicrolitre = 48000.0 / size;
    return static_cast<int>(static_cast<double>(steps) / stepsPerMicrolitre);
}
