// The record class and the settings service of every stored page.
#include <cstddef>
#include <type_traits>

#include "analyzer_engine/core_interface/core_interface_pages.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "local_records/settings/device_host_config_general_service.h"
#include "local_records/settings/device_wide_services.h"
#include "local_records/settings/sample_intro_services.h"
#include "local_records/settings/unnamed_config_services.h"

namespace unnamed_pages {
namespace {

// Calls a service's read or store whatever form of user it takes.
template <class Service, class Record, class User>
int Invoke(int (Service::*method)(User, Record*, CString&), CObject& record, const CString& user, CString& error) {
    // The service is looked up on each call and not when the page is made, so PageOf can describe
    // a page whose service does not exist yet.
    Service* service = Service::GetInstance();
    if (service == nullptr) {
        // This result is positive and leaves the error text alone, unlike the -1 with a text that
        // the facade's own methods give. A caller that tests only for negative results would take
        // it for success, so it has to compare with kNoService and supply the text.
        return kNoService;
    }
    // The local copy lets a service method take its user by value or by non-const reference, and
    // whatever the method does to it stays away from the caller's string.
    CString acting = user;
    // User is deduced from the service method's signature, so the choice is made at compile time
    // for each method. In the pointer form the text belongs to the local copy and is valid only
    // until the call returns.
    if constexpr (std::is_same_v<User, LPCTSTR>) {
        // The cast is unchecked. The record must already be known to be of this class, which is
        // what the page's isA is there to establish before read or store is called.
        return (service->*method)(acting.GetString(), static_cast<Record*>(&record), error);
    } else {
        return (service->*method)(acting, static_cast<Record*>(&record), error);
    }
}

// A null record gives false, since a dynamic cast of null is null. A record of a class derived
// from Record passes as well.
template <class Record> bool IsA(const CObject* record) {
    return dynamic_cast<const Record*>(record) != nullptr;
}

// Record is used for isA alone. Invoke deduces its record class from the method pointer, so the
// compiler does not compare the two, and a new entry must name the very class its read and store
// methods take.
template <class Record, auto Read, auto Store> Page Make() {
    Page page;
    page.isA = &IsA<Record>;
    // Read is a template argument and needs no capture, which is what allows the lambda to become
    // the plain function pointer that Page holds.
    page.read = [](CObject& record, const CString& user, CString& error) {
        return Invoke(Read, record, user, error);
    };
    // A literal nullptr for Store has the type nullptr_t, and the page keeps its null store
    // pointer. The test must be made at compile time, because Invoke cannot be instantiated with
    // nullptr as its method.
    if constexpr (!std::is_same_v<decltype(Store), std::nullptr_t>) {
        page.store = [](CObject& record, const CString& user, CString& error) {
            return Invoke(Store, record, user, error);
        };
    }
    return page;
}

} // namespace

// Builds the page afresh on each call and keeps no state. For UCT_CnfgCO2Trap, for example, isA
// tests for CTOCCnfgCO2Trap, read ends in GetCnfgCO2Trap and store in UpdateCnfgCO2Trap. The type
// comes as a plain int, so values outside the enumeration can arrive and end in the default case.
Page PageOf(int type) {
    switch (type) {
    case UCT_CnfgAtLineAS:
        return Make<CTOCCnfgAtLineAS, &CCnfgAtLineASService::GetCnfgAtLineAS,
                    &CCnfgAtLineASService::UpdateCnfgAtLineAS>();
    case UCT_CnfgMnlSyringe:
        return Make<CTOCCnfgMnlSyringe, &CCnfgMnlSyringeService::GetCnfgMnlSyringe,
                    &CCnfgMnlSyringeService::UpdateCnfgMnlSyringe>();
    // Both types lead to the same page. Whichever one is asked for, the record must be the header
    // class, as the read and the store work on the set of pumps and not on a single one.
    case UCT_CnfgSyringePump:
    case UCT_CnfgSyringePumpHeader:
        return Make<CTOCCnfgSyringePumpHeader, &CCnfgSyringePumpService::FindAllSyringePumps,
                    &CCnfgSyringePumpService::UpdateCnfgSyringePumps>();
    case UCT_CnfgCO2Detector:
        return Make<CTOCCnfgCO2Detector, &CCnfgCO2DetectorService::GetCnfgCO2Detector,
                    &CCnfgCO2DetectorService::UpdateCnfgCO2Detector>();
    case UCT_CnfgTNbModule:
        return Make<CTOCCnfgTNbModule, &CCnfgTNbModuleService::GetCnfgTNbModule,
                    &CCnfgTNbModuleService::UpdateCnfgTNbModule>();
    case UCT_CnfgPOCModule:
        return Make<CTOCCnfgPOCModule, &CCnfgPOCModuleService::GetCnfgPOCModule,
                    &CCnfgPOCModuleService::UpdateCnfgPOCModule>();
    case UCT_CnfgCO2Trap:
        return Make<CTOCCnfgCO2Trap, &CCnfgCO2TrapService::GetCnfgCO2Trap, &CCnfgCO2TrapService::UpdateCnfgCO2Trap>();
    case UCT_CnfgHeatedZones:
        return Make<CTOCCnfgHeatedZones, &CCnfgHeatedZonesService::GetCnfgHeatedZones,
                    &CCnfgHeatedZonesService::UpdateCnfgHeatedZones>();
    // The store of this page takes a flag of its own: the update calls it.
    case UCT_CnfgAutoStartup:
        return Make<CTOCCnfgAutoStartup, &CCnfgAutoStartupService::GetCnfgAutoStartup, nullptr>();
    case UCT_CnfgPreferences:
        return Make<CTOCCnfgPreferences, &CCnfgPreferencesService::GetCnfgPreferences,
                    &CCnfgPreferencesService::UpdateCnfgPreferences>();
    case UCT_CnfgReminders:
        return Make<CTOCCnfgReminders, &CCnfgRemindersService::GetCnfgReminders,
                    &CCnfgRemindersService::UpdateCnfgReminders>();
    case UCT_CnfgLIMSSettings:
        return Make<CTOCCnfgLIMSSettings, &CCnfgLIMSSettingsService::GetCnfgLIMSSettings,
                    &CCnfgLIMSSettingsService::UpdateCnfgLIMSSettings>();
    case UCT_CnfgSipper:
        return Make<CTOCCnfgSipper, &CCnfgSipperService::GetCnfgSipper, &CCnfgSipperService::UpdateCnfgSipper>();
    case UCT_CnfgXyzAS:
        return Make<CTOCCnfgXyzAS, &CCnfgXyzASService::GetCnfgXyzAS, &CCnfgXyzASService::UpdateCnfgXyzAS>();
    case UCT_CnfgRotaryAS:
        return Make<CTOCCnfgRotaryAS, &CCnfgRotaryASService::GetCnfgRotaryAS,
                    &CCnfgRotaryASService::UpdateCnfgRotaryAS>();
    // The EPC and EFC module pages share one service but have their own record classes and
    // methods, so isA still tells them apart. UCT_CnfgEPCEFCSettings further down is a separate
    // page with a service of its own.
    case UCT_CnfgEpcModules:
        return Make<CTOCCnfgEpcModules, &CCnfgEpcEfcService::GetCnfgEpcSettings,
                    &CCnfgEpcEfcService::UpdateCnfgEpcSettings>();
    case UCT_CnfgEfcModules:
        return Make<CTOCCnfgEfcModules, &CCnfgEpcEfcService::GetCnfgEfcSettings,
                    &CCnfgEpcEfcService::UpdateCnfgEfcSettings>();
    case UCT_CnfgGeneralOption:
        return Make<CTOCCnfgGeneralOption, &CTOCCnfgGeneralOptionService::GetCnfgGeneralOption,
                    &CTOCCnfgGeneralOptionService::UpdateCnfgGeneralOption>();
    case UCT_CnfgDTSSettings:
        return Make<CTOCCnfgDTSSettings, &CCnfgDTSSettingService::GetCnfgDTSSettings,
                    &CCnfgDTSSettingService::UpdateCnfgDTSSettings>();
    case UCT_DeviceConfigGeneralSettings:
        return Make<CDeviceConfigGeneralSettings, &CDeviceHostConfigGeneralService::GetDeviceConfigGeneralSettings,
                    &CDeviceHostConfigGeneralService::UpdateDeviceConfigGeneralSettings>();
    case UCT_CnfgSolids:
        return Make<CTOCCnfgSolids, &CCnfgSolidsService::GetCnfgSolids, &CCnfgSolidsService::UpdateCnfgSolids>();
    case UCT_CnfgDrainSettings:
        return Make<CTOCCnfgDrainSettings, &CCnfgDrainSettingService::GetCnfgDrainSettings,
                    &CCnfgDrainSettingService::UpdateCnfgDrainSettings>();
    case UCT_CnfgEPCEFCSettings:
        return Make<CTOCCnfgEPCEFCSettings, &CCnfgEPCEFCSettingService::GetCnfgEPCEFCSettings,
                    &CCnfgEPCEFCSettingService::UpdateCnfgEPCEFCSettings>();
    case UCT_CnfgPeakSettings:
        return Make<CTOCCnfgPeakSettings, &CCnfgPeakSettingService::GetCnfgPeakSettings,
                    &CCnfgPeakSettingService::UpdateCnfgPeakSettings>();
    case UCT_CnfgPrinterSettings:
        return Make<CTOCCnfgPrinterSettings, &CCnfgPrinterSettingService::GetCnfgPrinterSettings,
                    &CCnfgPrinterSettingService::UpdateCnfgPrinterSettings>();
    case UCT_CnfgRWRBSettings:
        return Make<CTOCCnfgRWRBSettings, &CCnfgRWRBSettingsService::GetCnfgRWRBSettings,
                    &CCnfgRWRBSettingsService::UpdateCnfgRWRBSettings>();
    case UCT_DeviceConfigOtherSettings:
        return Make<CDeviceConfigOtherSettings, &CDeviceConfigOtherSettingsService::GetDeviceConfigOtherSettings,
                    &CDeviceConfigOtherSettingsService::UpdateDeviceConfigOtherSettings>();
    case UCT_CnfgCSVSettings:
        return Make<CTOCCnfgCSVSettings, &CCnfgCSVSettingsService::GetCnfgCSVSettings,
                    &CCnfgCSVSettingsService::UpdateCnfgCSVSettings>();
    case UCT_EFCCarrierGasMode:
        return Make<CEFCCarrierGasMode, &CEFCCarrierGasModeService::GetEFCCarrierGasMode,
                    &CEFCCarrierGasModeService::UpdateEFCCarrierGasMode>();
    case UCT_CnfgSolidsRingdown:
        return Make<CTOCCnfgSolidsRingdown, &CCnfgSolidsRingdownService::GetCnfgSolidsRingdown,
                    &CCnfgSolidsRingdownService::UpdateCnfgSolidsRingdown>();
    // An unlisted type gives a page with all three pointers null. Callers must test isA before
    // they call through the page, and store separately, since it can be null on a page that does
    // exist.
    default:
        return {};
    }
}

} // namespace unnamed_pages
