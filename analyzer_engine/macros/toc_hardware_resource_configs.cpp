// The settings pages the macros keep their own copy of.
#include <mutex>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "shared_types/records/sample_intro_settings.h"

namespace {

struct Configs {
    std::mutex lock;
    CTOCCnfgSyringePump syringe;
    CTOCCnfgSolids solids;
};

Configs& Held() {
    static Configs configs;
    return configs;
}

template <class Record> void CopyFromSnapshot(UnnamedConfigType type, Record& target) {
    CString ignored;
    if (const auto* block = dynamic_cast<const Record*>(
            CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(type, ignored))) {
        std::lock_guard lock(Held().lock);
        target = *block;
    }
}

} // namespace

void CTOCHardwareResource::UpdateSyringeConfigs() {
    CopyFromSnapshot(UCT_CnfgSyringePump, Held().syringe);
}

void CTOCHardwareResource::UpdateSolidsModuleConfigs() {
    CopyFromSnapshot(UCT_CnfgSolids, Held().solids);
}

void CTOCHardwareResource::GetSyringeConfig(CTOCCnfgSyringePump& settings) {
    std::lock_guard lock(Held().lock);
    settings = Held().syringe;
}

void CTOCHardwareResource::GetSolidsModuleConfig(CTOCCnfgSolids& settings) {
    std::lock_guard lock(Held().lock);
    settings = Held().solids;
}
