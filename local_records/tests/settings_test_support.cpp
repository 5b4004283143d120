/*
 * Ends the life of the settings singletons after a test, so that the next one builds its services
 * anew below its own root.
 */
#include "settings_test_support.h"

#include "local_records/settings/device_wide_services.h"
#include "local_records/settings/instrument_log_setting_service.h"
#include "local_records/settings/maintenance_services.h"
#include "local_records/settings/sample_intro_services.h"
#include "local_records/settings/unnamed_config_services.h"

namespace settings_test {
namespace {

// The fold over the comma operator calls the static Release of the listed types from left to
// right.
template <class... Service> void ReleaseAll() {
    (Service::Release(), ...);
}

} // namespace

// TearDown calls this whether or not a test built a given service, so Release has to cope with one
// that was never built. A service left off the list would keep its state for the following test,
// so add new ones here.
void SettingsTest::ReleaseServices() {
    ReleaseAll<CCnfgAtLineASService, CCnfgAutoStartupService, CCnfgCO2DetectorService, CCnfgCO2TrapService,
               CCnfgCSVSettingsService, CCnfgDrainSettingService, CCnfgDTSSettingService, CCnfgEpcEfcService,
               CCnfgEPCEFCSettingService, CCnfgHeatedZonesService, CCnfgLIMSSettingsService,
               CCnfgMnlSyringeService, CCnfgPeakSettingService, CCnfgPOCModuleService,
               CCnfgPreferencesService, CCnfgPrinterSettingService, CCnfgRemindersService,
               CCnfgRotaryASService, CCnfgRWRBSettingsService, CCnfgSipperService, CCnfgSolidsRingdownService,
               CCnfgSolidsService, CCnfgSyringePumpService, CCnfgTNbModuleService, CCnfgXyzASService,
               CTOCCnfgGeneralOptionService, CDeviceConfigOtherSettingsService, CEFCCarrierGasModeService,
               CTimeZoneInfoRegistryService, CSystemInfoService, CTOCLeakTestService, CTOCSelfTestService,
               CTOCInstrumentLogSettingService>();
}

} // namespace settings_test
