/*
 * Gives the macros the live status structure, the oxidation mode and the temperature offsets of
 * the heaters. The mode has two sources: a value stored for this process comes first, and the
 * device settings answer only while that value is 0. The stored mode is atomic, so it can be set
 * on one thread and read on another without a lock. The offsets are looked up afresh in the heated
 * zones block on each call.
 */
#include <atomic>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "local_records/settings/device_ini_configs.h"
#include "shared_types/status/status_struct.h"

namespace {

// A mode chosen for this process in place of the device settings' one; 0
// when none was chosen.
std::atomic<int> g_oxidationMode{0};

} // namespace

CTOCStatusStruct* CTOCHardwareResource::GetStatusStruct() {
    return CLifeLineDataHandler::GetInstance()->GetStatusStruct();
}

// Loads the stored mode once, so the value tested is the value returned. SetOxidationMode(0)
// therefore brings the device settings back into force; without those the answer is 0.
int CTOCHardwareResource::GetOxidationMode() {
    const int chosen = g_oxidationMode.load();
    if (chosen != 0) {
        return chosen;
    }
    const CTOCDeviceIniConfigs* device = CTOCDeviceIniConfigs::GetInstance();
    return device != nullptr ? static_cast<int>(device->GetOxidationMode()) : 0;
}

void CTOCHardwareResource::SetOxidationMode(int mode) {
    g_oxidationMode.store(mode);
}

short CTOCHardwareResource::GetHeaterOffsetTemp(int heater) {
    CString error;
    auto* zones = dynamic_cast<CTOCCnfgHeatedZones*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(HeatedZonesSettings, error));
    if (zones == nullptr) {
        return 0;
    }
    // Heater 3 has no offset here and gets 0, like an unknown number or a missing block.
    switch (heater) {
    case 0:
        return zones->m_sOffsetTempChamber1;
    case 1:
        return zones->m_sOffsetTempChamber2;
    case 2:
        return zones->m_sOffsetTempPOCReactor;
    case 4:
        return zones->m_sOffsetTempTCFurnace;
    default:
        return 0;
    }
}
