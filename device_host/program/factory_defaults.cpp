#include "device_host/program/factory_defaults.h"

#include "device_host/program/factory_store.h"

#include "local_records/records/audit_policy_service.h"
#include "local_records/records/sample_id_service.h"
#include "local_records/settings/active_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/device_wide_services.h"
#include "local_records/settings/instrument_log_setting_service.h"
#include "local_records/settings/lims_settings_service.h"
#include "local_records/settings/maintenance_services.h"
#include "local_records/settings/sample_intro_services.h"
#include "local_records/settings/unnamed_config_services.h"
#include "shared_types/records/users.h"

namespace factory_defaults {

namespace {

using factory_store::Failed;
using factory_store::FileExists;
using factory_store::kFactoryUser;

// Named by its path in a failure.
int StoreRecord(const CString& path, CObject& record, std::string& error) {
    return factory_store::StoreRecord(path, record, path.ToUtf8(), error);
}

// Every auditable kind of operation, with its change lines: what the device
// audits when it knows no policy.
constexpr DWORD kAllAuditItems = 0x3FFFFFF;
constexpr int kAuditWithChangeLines = 2;

// `store` with the service made for `mode`, which is let go after it.
template <class Service, class Store> int WithService(TOCOxidationMode mode, Store store) {
    Service::Release();
    Service::SetOxidationMode(mode);
    const int result = store(*Service::GetInstance());
    Service::Release();
    return result;
}

// A record as its constructor makes it, with the service that keeps it.
template <class ServiceType, class RecordType> struct Page {
    using Service = ServiceType;
    using Record = RecordType;
};

template <class... Pages> int StorePages(TOCOxidationMode mode, std::string& error) {
    int result = 0;
    const auto store = [&](auto page) {
        using Service = typename decltype(page)::Service;
        if (result == 0) {
            result = WithService<Service>(mode, [&](Service& service) {
                typename decltype(page)::Record record;
                return StoreRecord(service.GetRecordFilePath(), record, error);
            });
        }
    };
    (store(Pages{}), ...);
    return result;
}

// The peak settings of the mode: combustion's peaks have windows of their own.
int StorePeakPage(TOCOxidationMode mode, std::string& error) {
    return WithService<CCnfgPeakSettingService>(mode, [&](CCnfgPeakSettingService& service) {
        CTOCCnfgPeakSettings page;
        if (mode == OXIDATION_MODE_COMBUSTION) {
            page.InitializeForCombustion();
        }
        return StoreRecord(service.GetRecordFilePath(), page, error);
    });
}

// The EFC page shares its service with the EPC page.
int StoreEfcPage(TOCOxidationMode mode, std::string& error) {
    return WithService<CCnfgEpcEfcService>(mode, [&](CCnfgEpcEfcService& service) {
        CTOCCnfgEfcModules page;
        return StoreRecord(service.GetEfcFilePath(), page, error);
    });
}

// Its service keeps the share password sealed: the page goes through it.
int StoreLimsPage(TOCOxidationMode mode, std::string& error) {
    return WithService<CCnfgLIMSSettingsService>(mode, [&](CCnfgLIMSSettingsService& service) {
        if (FileExists(service.GetRecordFilePath())) {
            return 0;
        }
        CTOCCnfgLIMSSettings page;
        CString text;
        return service.UpdateCnfgLIMSSettings(kFactoryUser, &page, text) == 0
                   ? 0
                   : Failed(error, service.GetRecordFilePath().ToUtf8(), text);
    });
}

// A self test that never ran: each step untested, no verdict, and no date,
// which the record would otherwise take from the layout's clock.
int StoreSelfTest(TOCOxidationMode mode, std::string& error) {
    return WithService<CTOCSelfTestService>(mode, [&](CTOCSelfTestService& service) {
        CTOCSelfTest never;
        never.dtTestDate.SetStatus(COleDateTime::null);
        return StoreRecord(service.GetRecordFilePath(), never, error);
    });
}

// The next start in wet chemistry. Its service serves every mode.
int StoreGeneralOption(TOCOxidationMode, std::string& error) {
    CTOCCnfgGeneralOptionService::Release();
    CTOCCnfgGeneralOption option;
    const int result =
        StoreRecord(CTOCCnfgGeneralOptionService::GetInstance()->GetRecordFilePath(), option, error);
    CTOCCnfgGeneralOptionService::Release();
    return result;
}

// One local policy, made active, unless an active one is chosen already.
int StoreAuditPolicy(TOCOxidationMode mode, std::string& error) {
    const CString path =
        CTOCDeviceIniConfigs::GetInstance()->GetDBPath() + _T("\\LocalUsers\\LocalAuditPolicy.aud");
    CTOCLocalAuditPolicyHeader policies;
    auto* policy = new CTOCLocalAuditPolicy;
    policy->m_strPolicyName = CString(kAuditPolicyName);
    policy->m_strDescription = _T("Every event, with its changes");
    policy->m_dwAuditBitMask = kAllAuditItems;
    policy->m_nAuditLevel = kAuditWithChangeLines;
    policies.m_list.AddTail(policy);
    if (StoreRecord(path, policies, error) != 0) {
        return -1;
    }
    // The active selection checks the policy against the stored ones.
    CLocalAuditPolicyService::Release();
    CLocalAuditPolicyService::SetOxidationMode(mode);
    const int result = WithService<CActiveService>(mode, [&](CActiveService& active) {
        CString name;
        CString text;
        if (active.GetActiveAuditPolicyName(kFactoryUser, name, text) == 0 ||
            active.SetActiveAuditPolicy(kFactoryUser, CString(kAuditPolicyName), text) == 0) {
            return 0;
        }
        return Failed(error, path.ToUtf8(), text);
    });
    CLocalAuditPolicyService::Release();
    return result;
}

} // namespace

int LayOut(TOCOxidationMode mode, std::string& error) {
    CTOCDeviceIniConfigs::GetInstance()->SetOxidationMode(mode);
    int result = StorePages<
        Page<CCnfgAtLineASService, CTOCCnfgAtLineAS>, Page<CCnfgRotaryASService, CTOCCnfgRotaryAS>,
        Page<CCnfgSipperService, CTOCCnfgSipper>, Page<CCnfgSolidsRingdownService, CTOCCnfgSolidsRingdown>,
        Page<CCnfgSolidsService, CTOCCnfgSolids>, Page<CCnfgXyzASService, CTOCCnfgXyzAS>,
        Page<CCnfgEpcEfcService, CTOCCnfgEpcModules>, Page<CCnfgCO2DetectorService, CTOCCnfgCO2Detector>,
        Page<CCnfgCO2TrapService, CTOCCnfgCO2Trap>, Page<CCnfgCSVSettingsService, CTOCCnfgCSVSettings>,
        Page<CCnfgDrainSettingService, CTOCCnfgDrainSettings>,
        Page<CCnfgDTSSettingService, CTOCCnfgDTSSettings>,
        Page<CCnfgEPCEFCSettingService, CTOCCnfgEPCEFCSettings>,
        Page<CCnfgHeatedZonesService, CTOCCnfgHeatedZones>, Page<CCnfgMnlSyringeService, CTOCCnfgMnlSyringe>,
        Page<CCnfgPOCModuleService, CTOCCnfgPOCModule>,
        Page<CCnfgPrinterSettingService, CTOCCnfgPrinterSettings>,
        Page<CCnfgRemindersService, CTOCCnfgReminders>, Page<CCnfgRWRBSettingsService, CTOCCnfgRWRBSettings>,
        Page<CCnfgTNbModuleService, CTOCCnfgTNbModule>,
        // The system information: its versions are read live.
        Page<CSystemInfoService, CTOCSystemInfo>,
        // How many entries each instrument log keeps, and an empty list of
        // sample IDs.
        Page<CTOCInstrumentLogSettingService, CTOCInstrumentLogSetting>, Page<CSampleIDService, CTOCSampleID>,
        // The device's own settings, in the database root: the other mode
        // finds them laid out.
        Page<CDeviceConfigOtherSettingsService, CDeviceConfigOtherSettings>,
        Page<CEFCCarrierGasModeService, CEFCCarrierGasMode>>(mode, error);
    for (int (*step)(TOCOxidationMode, std::string&) :
         {StorePeakPage, StoreEfcPage, StoreLimsPage, StoreSelfTest, StoreGeneralOption, StoreAuditPolicy}) {
        result = result == 0 ? step(mode, error) : result;
    }
    return result;
}

} // namespace factory_defaults
