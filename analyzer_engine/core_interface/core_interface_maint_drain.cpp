// The operator's chamber drain and rinse: both run on threads of the
// hardware macros; the commands schedule them and estimate how long they
// take. The activity that keeps a drain apart (40) ends with the drain
// thread or the stop; a rinse's (45) with the rinse thread.
#include <atomic>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/core_interface/core_interface_maint.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/syringe_command.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "platform/os/thread.h"
#include "shared_types/archive/core_datatypes.h"
#include "shared_types/records/module_settings.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/status/status_struct.h"

namespace {

constexpr int kDrainActivity = 40;
constexpr int kRinseActivity = 45;
constexpr int kMinimumDrainMs = 15000;
constexpr int kLongDrainExtraMs = 3000;
constexpr int kDefaultPressurizeSeconds = 5;
constexpr int kDefaultSyringeSize = 25000;
constexpr int kFullStroke = 48000;
constexpr int kCombustion = 2;
// A drain thread that has not ended this long after its estimate has hung;
// its activity is left to the stop.
constexpr DWORD kDrainWatchMarginMs = 60000;

// Each manual drain and each stop takes the next number; a drain's watcher
// releases activity 40 only while its drain is still the latest.
std::atomic<unsigned> g_drainGeneration{0};

int PressurizeMs() {
    CString ignored;
    const auto* settings = dynamic_cast<const CTOCCnfgDrainSettings*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgDrainSettings, ignored));
    const int seconds =
        settings != nullptr ? static_cast<int>(settings->DrainPressurizeTimeInSec) : kDefaultPressurizeSeconds;
    return seconds * 1000;
}

// The wait past the pressurize time that makes a drain last at least 15 s.
int ExtraDrainMs(int drainMs) {
    return drainMs <= kMinimumDrainMs ? kMinimumDrainMs - drainMs : kLongDrainExtraMs;
}

// Releases activity 40 when the drain thread of `generation` has ended.
void WatchDrain(int chamber, DWORD timeoutMs, unsigned generation) {
    const platform::Thread watcher("ManualDrainWatch", [chamber, timeoutMs, generation]() -> DWORD {
        const int drained = CTOCHardwareResource::WaitTillChamberDrained(chamber, timeoutMs);
        if (drained != -1 && g_drainGeneration.load() == generation) {
            CString ignored;
            CCoreInterface::ResetActivityToController(kDrainActivity, ignored);
        }
        return 0;
    });
    (void)watcher;
}

CTOCStatusStruct* Status() {
    return CLifeLineDataHandler::GetInstance()->GetStatusStruct();
}

void EndRinse() {
    if (CTOCStatusStruct* status = Status()) {
        status->SetManualRinseStatus(0);
    }
    CString ignored;
    CCoreInterface::ResetActivityToController(kRinseActivity, ignored);
}

} // namespace

int CCoreInterface::ManualDrain(int chamber, CString /*user*/, int& estimatedMs, CString& error) {
    if (chamber < CCoreDatatypes::CHAMBER_1 || chamber > CCoreDatatypes::CHAMBER_BOTH) {
        error = maint::BadDataText();
        return -1;
    }
    const int drainMs = PressurizeMs();
    const int extraMs = ExtraDrainMs(drainMs);
    const unsigned generation = g_drainGeneration.fetch_add(1) + 1;
    const int result =
        CTOCHardwareResource::ScheduleChamberDrain(chamber, false, static_cast<UINT>(extraMs), true, false);
    estimatedMs = drainMs + extraMs;
    if (result == 0) {
        WatchDrain(chamber, static_cast<DWORD>(estimatedMs) + kDrainWatchMarginMs, generation);
    }
    return result;
}

int CCoreInterface::StopDrain(int chamber, CString /*user*/, CString& error) {
    if (chamber < CCoreDatatypes::CHAMBER_1 || chamber > CCoreDatatypes::CHAMBER_BOTH) {
        error = maint::BadDataText();
        return -1;
    }
    g_drainGeneration.fetch_add(1);
    const int result = CTOCHardwareResource::StopChamberDrain(chamber);
    CString ignored;
    ResetActivityToController(kDrainActivity, ignored);
    return result;
}

int CCoreInterface::ManualRinse(int chamber, CString /*user*/, int& estimatedMs, CString& error) {
    if (chamber < CCoreDatatypes::CHAMBER_1 || chamber > CCoreDatatypes::CHAMBER_2) {
        error = maint::BadDataText();
        EndRinse();
        return -1;
    }
    const auto volume = static_cast<int>(CTOCQ750IniConfig::GetInstance()->ManualRinseVolume * 1000.0F);
    if (CTOCStatusStruct* status = Status()) {
        status->SetManualRinseStatus(1);
    }
    if (CTOCHardwareResource::GetOxidationMode() == kCombustion && chamber == CCoreDatatypes::CHAMBER_2) {
        error = _T("Chamber 2 has no rinse in combustion mode");
        EndRinse();
        return -1;
    }
    const int extraMs = ExtraDrainMs(PressurizeMs());
    TOCConfigStruct config;
    GetActiveConfig(config);
    const int size = config.syringeSizeActive > 0 ? static_cast<int>(config.syringeSizeActive) : kDefaultSyringeSize;
    const int steps = static_cast<int>(static_cast<long long>(volume) * kFullStroke / size);
    CString ignored;
    const auto* pump = dynamic_cast<const CTOCCnfgSyringePump*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgSyringePump, ignored));
    const double aspirate = pump != nullptr ? pump->sRinseAspirateSpeedpct : 0;
    const double dispense = pump != nullptr ? pump->sRinseDispenseSpeedpct : 0;
    {
        // Estimated before the rinse thread builds its own commands.
        CSingleLock lock(&CSyringeCommand::Lock(), TRUE);
        estimatedMs = static_cast<int>(CSyringeCommand::GetMoveTime(steps, aspirate) +
                                       CSyringeCommand::GetMoveTime(steps, dispense)) +
                      extraMs;
    }
    const int result = CTOCHardwareResource::ScheduleChamberRinse(chamber, extraMs);
    CHardware::GetInstance()->SetHeaterFanPWM(chamber == CCoreDatatypes::CHAMBER_1 ? 0 : 1, volume, ignored);
    if (result != 0) {
        EndRinse();
    }
    return result;
}
