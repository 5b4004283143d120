#include "device_host/program/factory_records.h"

#include "device_host/program/factory_store.h"

#include <algorithm>
#include <functional>

#include "local_records/records/config_service.h"
#include "local_records/records/method_service.h"
#include "local_records/settings/active_service.h"
#include "local_records/settings/device_host_config_general_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/record_file_frame.h"
#include "local_records/settings/sample_intro_services.h"
#include "local_records/settings/unnamed_config_services.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/sample_intro_settings.h"

namespace factory_records {

namespace {

using factory_store::Failed;
using factory_store::FileExists;
using factory_store::kFactoryUser;

// GetDeviceInstrumentID: no identifier assigned yet.
constexpr int kNoInstrumentId = -999;

// The services open their files in the database of the mode they were given
// before their instance was made: each mode gets fresh instances.
template <class... Services> void ForMode(TOCOxidationMode mode) {
    (Services::Release(), ...);
    (Services::SetOxidationMode(mode), ...);
}

template <class... Services> void ReleaseAll() {
    (Services::Release(), ...);
}

// A settings page at its defaults: without one the device logs an error at
// every start (automatic start-up) or every run (preferences).
template <class Service, class Page> int StorePage(const char* what, std::string& error) {
    Page page;
    Page::Initialize(page);
    return factory_store::StoreRecord(Service::GetInstance()->GetRecordFilePath(), page, what, error);
}

// Each syringe with the factory's speeds, except that no sample dispense
// speed exceeds what the run checks allow outside solids: the speeds that
// go with the larger syringes (up to 100 %) would refuse every wet run.
int StoreSyringes(int maxDispenseSpeed, std::string& error) {
    CCnfgSyringePumpService* service = CCnfgSyringePumpService::GetInstance();
    if (FileExists(service->GetRecordFilePath())) {
        return 0;
    }
    CTOCCnfgSyringePumpHeader syringes;
    CTOCCnfgSyringePumpHeader::CreateDefaultSyringes(syringes);
    for (POSITION at = syringes.lstSyringePumps.GetHeadPosition(); at != nullptr;) {
        CTOCCnfgSyringePump* pump = syringes.lstSyringePumps.GetNext(at);
        pump->sSmplDispenseSpeedpct =
            static_cast<short>(std::min<int>(pump->sSmplDispenseSpeedpct, maxDispenseSpeed));
    }
    CString user = kFactoryUser;
    CString text;
    if (service->UpdateCnfgSyringePumps(user, &syringes, text) != 0) {
        return Failed(error, "syringe pumps", text);
    }
    return 0;
}

// The configuration's defaults with the instrument's syringe (for both
// modes: the pump does not change with the oxidation mode) and its rotary
// autosampler, which the sequences' vial numbers of a tray follow.
int StoreDefaultConfig(TOCOxidationMode mode, std::string& error) {
    const CString name(kDefaultConfigName);
    CString text;
    CConfigService* configs = CConfigService::GetInstance();
    if (configs->IsConfigExists(name, text) != 0) {
        TOCConfigStruct config;
        config.Initialize(mode);
        config.strName = name;
        config.syringeSizeActive = static_cast<SyringeSize>(kInstrumentSyringeUl);
        config.siActvIntroDevice = SI_ROTARY_AS;
        // The combustion instrument is fitted with its TNb module.
        config.bUseTNbModule = mode == OXIDATION_MODE_COMBUSTION ? TRUE : FALSE;
        if (configs->CreateConfig(kFactoryUser, &config, 0, CString(), text) != 0) {
            return Failed(error, "configuration", text);
        }
    }
    CActiveService* active = CActiveService::GetInstance();
    CString activeName;
    if (active->GetActiveConfigurationName(activeName, text) == 0) {
        return 0;
    }
    if (active->SetActiveConfiguration(kFactoryUser, name.GetString(), 0, CString(), text) != 0) {
        return Failed(error, "active configuration", text);
    }
    return 0;
}

// The TNb module's linearisation as the factory calibrates it on the
// instrument's detector, whose signal above its baseline grows in
// proportion to the nitrogen in the cell: y = x. The record's own defaults
// (no first coefficient) would make every nitrogen peak's area 0.
int StoreTNbModule(std::string& error) {
    CCnfgTNbModuleService* service = CCnfgTNbModuleService::GetInstance();
    if (FileExists(service->GetRecordFilePath())) {
        return 0;
    }
    CTOCCnfgTNbModule module;
    CTOCCnfgTNbModule::Initialize(module);
    module.m_dMantissaCoeff0 = 1.0;
    module.m_nExponentCoeff0 = 0;
    module.m_dMantissaCoeff1 = 0.0;
    module.m_nExponentCoeff1 = 0;
    CString text;
    if (service->UpdateCnfgTNbModule(kFactoryUser, &module, text) != 0) {
        return Failed(error, "TNb module", text);
    }
    return 0;
}

// A method at the defaults of the mode, stored under its plain name: the
// device looks these two up by name, so they carry no creation stamp as the
// methods an operator creates do.
int StoreMethod(TOCOxidationMode mode, const char* nameText,
                const std::function<void(TOCMethodStruct&)>& adjust, std::string& error) {
    const CString name(nameText);
    CString text;
    CMethodService* methods = CMethodService::GetInstance();
    if (methods->IsMethodExists(name, text) == 0) {
        return 0;
    }
    TOCMethodStruct method;
    method.Initialize(mode);
    method.strName = name;
    method.strCreatedBy = kFactoryUser;
    method.strLastModifiedBy = kFactoryUser;
    adjust(method);
    if (record_file::Store(methods->GetMethodFolder() + name + _T(".mth"), nullptr, method, text) != 0) {
        return Failed(error, nameText, text);
    }
    return 0;
}

} // namespace

int LayOut(TOCOxidationMode mode, int maxDispenseSpeed, std::string& error) {
    CTOCDeviceIniConfigs::GetInstance()->SetOxidationMode(mode);
    ForMode<CCnfgSyringePumpService, CCnfgAutoStartupService, CCnfgPreferencesService, CConfigService,
            CActiveService, CMethodService, CCnfgTNbModuleService>(mode);
    // The system suitability test calibrates on organic carbon, which its
    // rows need of a method that serves all modes; the clean-up method keeps
    // every default.
    int result = StoreSyringes(maxDispenseSpeed, error);
    if (result == 0) {
        result = StorePage<CCnfgAutoStartupService, CTOCCnfgAutoStartup>("automatic start-up", error);
    }
    if (result == 0) {
        result = StorePage<CCnfgPreferencesService, CTOCCnfgPreferences>("preferences", error);
    }
    if (result == 0) {
        result = StoreDefaultConfig(mode, error);
    }
    if (result == 0 && mode == OXIDATION_MODE_COMBUSTION) {
        result = StoreTNbModule(error);
    }
    if (result == 0) {
        result = StoreMethod(
            mode, kSstMethodName, [](TOCMethodStruct& method) { method.pamAnaMode = PRIMARY_TOC; }, error);
    }
    if (result == 0) {
        result = StoreMethod(
            mode, kCleanUpMethodName, [](TOCMethodStruct&) {}, error);
    }
    ReleaseAll<CCnfgSyringePumpService, CCnfgAutoStartupService, CCnfgPreferencesService, CConfigService,
               CActiveService, CMethodService, CCnfgTNbModuleService>();
    return result;
}

int AssignInstrumentId(const std::string& instrumentId, std::string& error) {
    CDeviceHostConfigGeneralService* service = CDeviceHostConfigGeneralService::GetInstance();
    CString present;
    CString text;
    if (service->GetDeviceInstrumentID(kFactoryUser, present, text) != kNoInstrumentId) {
        return 0;
    }
    if (service->SetDeviceInstrumentID(kFactoryUser, CString(instrumentId.c_str()), text) != 0) {
        return Failed(error, "instrument identifier", text);
    }
    return 0;
}

} // namespace factory_records
