// Reading and changing the configuration pages without a name: the stored
// page is the truth, the core's snapshot follows it after every change.
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/core_interface/core_interface_pages.h"
#include "analyzer_engine/core_interface/page_audit_bits.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "local_records/settings/unnamed_config_services.h"
#include "shared_types/records/named_config.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kServiceNotAvailable = 243;
// The text of a record that is missing or of another class than the page's.
constexpr UINT kBadData = 9860;
constexpr int kCombustion = 2;

CString Text(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

// The page's read or store, with a missing service as a failure.
int Served(int result, CString& error) {
    if (result == unnamed_pages::kNoService) {
        error = Text(kServiceNotAvailable);
        return -1;
    }
    return result;
}

// The automatic start-up page: re-planned at once unless a run is active.
int StoreAutoStartup(CObject& record, const CString& user, CString& error) {
    CCnfgAutoStartupService* service = CCnfgAutoStartupService::GetInstance();
    if (service == nullptr) {
        return unnamed_pages::kNoService;
    }
    const bool idle = CStateMachineController1::IsStateMachineRunning() == 0;
    const int result =
        service->UpdateCnfgAutoStartup(user.GetString(), static_cast<CTOCCnfgAutoStartup*>(&record), idle, error);
    if (idle && result >= 0) {
        CString ignored;
        CCoreInterface::ScheduleStartupShutdown(ignored);
    }
    return result;
}

// The NOx furnace follows the TNb page in combustion mode: its temperature
// when the active configuration has the module, else off.
int ApplyTNbPage(const CTOCCnfgTNbModule& page, CString& error) {
    if (CTOCHardwareResource::GetOxidationMode() != kCombustion) {
        return 0;
    }
    const TOCConfigStruct* active = CTOCHardwareResource::GetActiveConfig();
    const WORD setpoint = active != nullptr && active->bUseTNbModule != 0 ? page.m_wNOxTempValue : 0;
    return CHardware::GetInstance()->SetNOxFurnaceSetpoint(setpoint, 0, error);
}

// The snapshot takes the page and then rereads every stored page, so that
// it holds what the files hold. The reread also publishes the preferences'
// replicate counts and hands the printer page to the line settings.
int RefreshSnapshot(CObject* record, UnnamedConfigType type, CString& error) {
    CUnnamedActiveConfigHandler* snapshot = CUnnamedActiveConfigHandler::GetInstance();
    CString ignored;
    snapshot->UpdateUnnamedConfigStruct(record, type, ignored);
    return snapshot->LoadAllConfigs(error);
}

} // namespace

int CCoreInterface::GetStoredUnnamedConfigStruct(CObject* record, UnnamedConfigType type, CString& error) {
    const unnamed_pages::Page page = unnamed_pages::PageOf(type);
    if (page.read == nullptr) {
        return 0;
    }
    if (!page.isA(record)) {
        error = Text(kBadData);
        return -1;
    }
    const int result = Served(page.read(*record, GetActiveUserID(), error), error);
    if (type == UCT_CnfgPrinterSettings) {
        UpdatePrinterSettings();
    }
    if (type == UCT_CnfgSolidsRingdown && result < 0) {
        static_cast<CTOCCnfgSolidsRingdown*>(record)->fTargetC12Conc = CTOCQ750IniConfig::GetInstance()->TargetCO2Conc;
    }
    return result;
}

int CCoreInterface::UpdateUnnamedConfigStruct(CObject* record, UnnamedConfigType type, CString reason,
                                              CString& error) {
    const unnamed_pages::Page page = unnamed_pages::PageOf(type);
    if (page.isA != nullptr && !page.isA(record)) {
        error = Text(kBadData);
        return -1;
    }
    const CString user = GetActiveUserID();
    int stored = 0;
    if (type == UCT_CnfgAutoStartup) {
        stored = Served(StoreAutoStartup(*record, user, error), error);
    } else if (page.store != nullptr) {
        stored = page.store(*record, user, error);
        // Without their service these pages still reach the snapshot.
        const bool optional = type == UCT_CnfgEfcModules || type == UCT_CnfgDTSSettings ||
                              type == UCT_DeviceConfigGeneralSettings;
        stored = optional && stored == unnamed_pages::kNoService ? 0 : Served(stored, error);
    }
    if (type == UCT_CnfgCO2Detector) {
        CSystemErrorHandler::ClearExtendedSystemError(CSystemErrorHandler::kDetectorTypeChanged);
    }
    if (stored != 0) {
        return stored;
    }
    // A stored page reaches the snapshot even when taking it into effect
    // fails, so that the files and the core never disagree.
    int applied = 0;
    CString appliedError;
    if (type == UCT_CnfgTNbModule) {
        applied = ApplyTNbPage(static_cast<const CTOCCnfgTNbModule&>(*record), appliedError);
    }
    // The change is described against the snapshot, so before it is refreshed.
    if (const DWORD bit = page_audit::BitOf(type); bit != page_audit::kNoBit) {
        AuditCommand(0, static_cast<TOCQ750AuditPermissionsEnum>(bit), GetUnnamedCnfgLogText(1, reason, record, type),
                     reason, GetUnnamedCnfgLogDesc(record, type));
    }
    const int refreshed = RefreshSnapshot(record, type, error);
    if (applied != 0) {
        error = appliedError;
        return applied;
    }
    return refreshed;
}
