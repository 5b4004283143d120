// The settings the macros keep their own copy of. A reload replaces a copy
// whole under the lock, so a macro on another thread reads either the old
// settings or the new ones, never a mix.
#include <mutex>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "shared_types/records/sample_intro_settings.h"

namespace {

// One lock guards all three copies. The settings are worked out from the same pump record as
// syringe, so the two are replaced together and must stay a pair.
struct Configs {
    std::mutex lock;
    CTOCCnfgSyringePump syringe;
    CTOCHardwareResource::SyringeSettings settings;
    CTOCCnfgSolids solids;
};

// Built on the first call, which C++ makes safe between threads, so the copies exist however early
// a macro asks for them.
Configs& Held() {
    static Configs configs;
    return configs;
}

// Gives null both when the handler has no block and when the block is of another record type, so
// callers need only one test.
template <class Record> const Record* SnapshotBlock(UnnamedConfigType type) {
    CString ignored;
    return dynamic_cast<const Record*>(CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(type, ignored));
}

CTOCHardwareResource::SyringeSettings SettingsOf(const CTOCCnfgSyringePump& pump,
                                                 const CTOCCnfgSyringePumpHeader& header) {
    CTOCHardwareResource::SyringeSettings settings;
    const int size = pump.syringesizePump;
    // A full stroke is 48000 steps: size 1000 gives 48 steps per uL, size 2500 gives 19.2. Size 0
    // gives a rate of 0 in place of a division by zero.
    settings.fStepsPerMicroliter = size == 0 ? 0.0f : 48000.0f / static_cast<float>(size);
    settings.nSampleAspirateSpeedPct = pump.sSmplAspirateSpeedpct;
    settings.nSampleDispenseSpeedPct = pump.sSmplDispenseSpeedpct;
    settings.nWasteDispenseSpeedPct = pump.sWasteFlushSpeedpct;
    settings.nReagentRinseAspirateSpeedPct = pump.sReagentAspirateSpeedpct;
    // Volumes are whole microlitres; a value no int holds counts as none.
    auto whole = [](double ul) { return ul >= 0.0 && ul < 2147483647.0 ? static_cast<int>(ul) : 0; };
    // The fraction is cut off, so 250.7 becomes 250; -3 and a NaN both become 0.
    settings.nAcidPrimeVolume = whole(pump.dVolToAcidBottle);
    settings.nPersulfatePrimeVolume = whole(pump.dVolToPsulfBottle);
    settings.nSyringeFlushVolume = whole(pump.dSyringeFlushVol);
    // The record holds seconds and the syringe commands take milliseconds: 2 becomes 2000.
    settings.nSyringeDelayMs = pump.sDelayAfterAspDisp * 1000;
    settings.nBubbleStepsConstant = header.nBubbleAspirateMotorSteps;
    return settings;
}

} // namespace

// Needs both the pump block and its header. If either is missing it returns -1 and the copies held
// so far stay in use.
int CTOCHardwareResource::UpdateSyringeConfigs() {
    const auto* pump = SnapshotBlock<CTOCCnfgSyringePump>(UCT_CnfgSyringePump);
    const auto* header = SnapshotBlock<CTOCCnfgSyringePumpHeader>(UCT_CnfgSyringePumpHeader);
    if (pump == nullptr || header == nullptr) {
        return -1;
    }
    // Worked out before the lock is taken, so that macros waiting for the settings are held up
    // only for the two assignments.
    const SyringeSettings settings = SettingsOf(*pump, *header);
    {
        std::lock_guard lock(Held().lock);
        Held().syringe = *pump;
        Held().settings = settings;
    }
    CString line;
    line.Format(_T("[INFORMATION] UpdateSyringeConfigs is updating the Syringe Speeds for %s syringe\n")
                    _T("\tSample Aspirate Speed Pct=%d\n\tSample Dispense Speed Pct=%d\n")
                    _T("\tWaste/Wash Dispense Speed Pct=%d\n\tReagent/Rinse Aspirate=%d\n\t\n\n"),
                CTOCCnfgSyringePump::GetSyringeName(pump->syringesizePump), settings.nSampleAspirateSpeedPct,
                settings.nSampleDispenseSpeedPct, settings.nWasteDispenseSpeedPct,
                settings.nReagentRinseAspirateSpeedPct);
    WriteDebugLine(line);
    return 0;
}

// Returns a copy made under the lock, so a macro keeps the same values to its end even if a reload
// comes meanwhile.
CTOCHardwareResource::SyringeSettings CTOCHardwareResource::GetSyringeSettings() {
    std::lock_guard lock(Held().lock);
    return Held().settings;
}

// Puts both syringe copies back to their default-constructed state; the solids copy is left alone.
void CTOCHardwareResource::ForgetSyringeConfigs() {
    std::lock_guard lock(Held().lock);
    Held().syringe = CTOCCnfgSyringePump();
    Held().settings = SyringeSettings();
}

void CTOCHardwareResource::GetSyringeConfig(CTOCCnfgSyringePump& settings) {
    std::lock_guard lock(Held().lock);
    settings = Held().syringe;
}

// Without a block the old copy stays, and the caller is not told.
void CTOCHardwareResource::UpdateSolidsModuleConfigs() {
    if (const auto* block = SnapshotBlock<CTOCCnfgSolids>(UCT_CnfgSolids)) {
        std::lock_guard lock(Held().lock);
        Held().solids = *block;
    }
}

void CTOCHardwareResource::GetSolidsModuleConfig(CTOCCnfgSolids& settings) {
    std::lock_guard lock(Held().lock);
    settings = Held().solids;
}
