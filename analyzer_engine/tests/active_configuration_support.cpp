/*
 * Puts a named configuration into a test's flash-store tree and makes it the active one. Storing
 * sets the oxidation mode and creates the folders first, then writes the record, then activates it
 * by name. Releasing drops both service singletons.
 */
#include "analyzer_engine/tests/active_configuration_support.h"

#include <gtest/gtest.h>

#include "local_records/records/config_service.h"
#include "local_records/settings/active_service.h"
#include "local_records/settings/device_ini_configs.h"

namespace engine_test {

// The record is taken by value, so the default name given below never reaches the caller. A failed
// ASSERT leaves only this function, and the calling test runs on unless it checks for the failure.
void StoreActiveConfiguration(const std::filesystem::path& root, TOCConfigStruct config) {
    CTOCDeviceIniConfigs::GetInstance()->SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
    for (const char* folder : {"Configs", "Active"}) {
        std::filesystem::create_directories(root / "NAND_FLASH/qxctoc/Database/W" / folder);
    }
    CConfigService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
    CActiveService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
    CString error;
    if (config.strName.IsEmpty()) {
        config.strName = _T("Heaters");
    }
    CConfigService* configs = CConfigService::GetInstance();
    ASSERT_NE(nullptr, configs);
    // Zero means the name is already stored, so a second call with the same name updates that
    // record.
    if (configs->IsConfigExists(config.strName, error) != 0) {
        ASSERT_EQ(0, configs->CreateConfig(_T("tester"), &config, 0, CString(), error)) << error.ToUtf8();
    } else {
        ASSERT_EQ(0, configs->UpdateConfig(_T("tester"), config.strName.GetString(), 0, 0, CString(), &config,
                                           error))
            << error.ToUtf8();
    }
    ASSERT_EQ(0, CActiveService::GetInstance()->SetActiveConfiguration(
                     _T("tester"), config.strName.GetString(), 0, CString(), error))
        << error.ToUtf8();
}

void ReleaseConfigurationServices() {
    CActiveService::Release();
    CConfigService::Release();
}

} // namespace engine_test
