/*
 * Puts the process-wide run-context singletons into a known state for one test and takes them down
 * again afterwards. Set-up picks wet chemistry through `UseMode`, which drops the old services,
 * creates the mode's folders and hands the mode to the services, and then routes the run log into
 * a list guarded by a mutex. Teardown runs in a fixed order: background watchers end first, then
 * the handlers, the static run state and the services go, and the log hook is removed last before
 * the base fixture. A test can call `UseMode` again to change mode midway.
 */
#pragma once

// The run context on a fresh flash-store root: the device, the page services,
// the method, sequence and active-selection services in one oxidation mode,
// the run log captured, and every run-context singleton released afterwards.
#include <mutex>
#include <string>
#include <vector>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_audit_log_handler.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/run_context/sample_results_handler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/run_context/wake_up_run.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/tests/engine_test_support.h"
#include "local_records/records/audit_policy_service.h"
#include "local_records/records/config_service.h"
#include "local_records/records/method_service.h"
#include "local_records/records/sequence_service.h"
#include "local_records/settings/active_service.h"
#include "local_records/settings/device_wide_services.h"
#include "local_records/settings/record_file_frame.h"
#include "local_records/settings/sample_intro_services.h"
#include "local_records/settings/unnamed_config_services.h"

namespace engine_test {

class RunContextTest : public EngineTest {
    // Upper bound in milliseconds, so one minute, that teardown waits for the watchers.
    static constexpr DWORD kWatcherEndMs = 60000;

protected:
    void SetUp() override {
        EngineTest::SetUp();
        UseMode(OXIDATION_MODE_WET_CHEMISTRY);
        // The callback captures this fixture, so teardown has to clear it before the object dies.
        // The lock is there because text can be logged from a thread other than the one reading
        // the list.
        CCoreInterface::SetRunLogService([this](const CString& text, RunLogType type) {
            std::lock_guard lock(m_runLogLock);
            m_runLog.push_back({text.ToUtf8(), type});
        });
    }

    void TearDown() override {
        // A status poll may have started a cover or door watcher, which
        // reads the active configuration released below.
        CStateMachineController1::StopRotaryCoverHandler();
        CStateMachineController1::StopSolidDoorHandler();
        // EXPECT rather than ASSERT: a timeout is reported, yet the releases below still run. An
        // ASSERT would return here and leave the singletons to the next test.
        EXPECT_TRUE(CStateMachineController1::WaitForWatchersToEnd(kWatcherEndMs));
        CTOCActiveRunParamsHandler::Release();
        CActiveSeqHandler::Release();
        CSampleResultsHandler::Release();
        CActiveConfigHandler::Release();
        CActiveAuditLogHandler::ResetForTesting();
        CTOCStateUtil::ResetRunState();
        // The wake-up run lives in static variables that outlast the fixture, so its flag,
        // replicate total and method are cleared by hand.
        WakeUpRun::bWakeUpRunActive.store(0);
        WakeUpRun::nWakeUpTotalRepl.store(0);
        WakeUpRun::SetWakeUpMethod(nullptr);
        ReleaseServices();
        CTOCHardwareResource::SetOxidationMode(0);
        // Cleared only after the releases, so anything they log still finds a live list.
        CCoreInterface::SetRunLogService(nullptr);
        EngineTest::TearDown();
    }

    // Every service, the device and the macros in the mode, with the mode's
    // database folders made.
    void UseMode(TOCOxidationMode mode) {
        // Services from the earlier mode go first, so a second call starts with none of them left
        // over.
        ReleaseServices();
        CTOCDeviceIniConfigs::GetInstance()->SetOxidationMode(mode);
        CTOCHardwareResource::SetOxidationMode(mode);
        // Folders that already exist are no error and keep their files, so returning to a mode
        // finds the records stored there before.
        for (const char* folder : {"UnNamedConfig", "Methods", "Sequences", "Active", "Configs", "LocalUsers"}) {
            std::filesystem::create_directories(Host(ModeFolder(mode) + "/" + folder));
        }
        SetModes<CCnfgAtLineASService, CCnfgRotaryASService, CCnfgSipperService, CCnfgSolidsRingdownService,
                 CCnfgSolidsService, CCnfgXyzASService, CCnfgSyringePumpService, CCnfgAutoStartupService,
                 CCnfgEpcEfcService, CCnfgCO2DetectorService, CCnfgCO2TrapService, CCnfgCSVSettingsService,
                 CCnfgDrainSettingService, CCnfgDTSSettingService, CCnfgEPCEFCSettingService,
                 CCnfgHeatedZonesService, CCnfgLIMSSettingsService, CCnfgMnlSyringeService, CCnfgPeakSettingService,
                 CCnfgPOCModuleService, CCnfgPreferencesService, CCnfgPrinterSettingService, CCnfgRemindersService,
                 CCnfgRWRBSettingsService, CCnfgTNbModuleService, CDeviceConfigOtherSettingsService, CMethodService,
                 CActiveService, CConfigService, CSequenceService, CLocalAuditPolicyService>(mode);
    }

    // Modes other than combustion and solids fall through to "/Database/W"; wet chemistry's
    // methods are thus under "/Database/W/Methods".
    static std::string ModeFolder(TOCOxidationMode mode) {
        return std::string(kApplicationFolder) +
               (mode == OXIDATION_MODE_COMBUSTION ? "/Database/C"
                : mode == OXIDATION_MODE_SOLIDS ? "/Database/S"
                                                 : "/Database/W");
    }

    static CTOCStatusStruct& Status() { return *CLifeLineDataHandler::GetInstance()->GetStatusStruct(); }
    static CUnnamedActiveConfigHandler& Snapshot() { return *CUnnamedActiveConfigHandler::GetInstance(); }

    // Stores a method file under the method's own name, as the method
    // editor leaves it.
    static void StoreMethod(TOCMethodStruct method) {
        // The file lands in the database folder of the current mode, so call `UseMode` first when
        // another mode is wanted. A method named "A" becomes "\Methods\A.mth". A failed ASSERT
        // leaves only this helper, and the test body carries on.
        CString error;
        const CString path = CTOCDeviceIniConfigs::GetInstance()->GetDBPath() + _T("\\Methods\\") + method.strName +
                             _T(".mth");
        ASSERT_EQ(0, record_file::Store(path, nullptr, method, error)) << error.ToUtf8();
    }

    std::vector<std::string> RunLogTexts() {
        // The mutex is not recursive, so this walks the list itself instead of calling `RunLog`
        // with the lock held.
        std::lock_guard lock(m_runLogLock);
        std::vector<std::string> texts;
        for (const auto& [text, type] : m_runLog) {
            texts.push_back(text);
        }
        return texts;
    }

    // Returns a copy made under the lock, in logging order; entries added later do not show up in
    // it.
    std::vector<std::pair<std::string, RunLogType>> RunLog() {
        std::lock_guard lock(m_runLogLock);
        return m_runLog;
    }

private:
    // The comma fold makes one call per listed service, from left to right.
    template <class... Services> static void SetModes(TOCOxidationMode mode) {
        (Services::SetOxidationMode(mode), ...);
    }
    template <class... Services> static void ReleaseAll() { (Services::Release(), ...); }

    static void ReleaseServices() {
        // The snapshot handler goes with the services, so fetch `Snapshot()` again after `UseMode`
        // instead of keeping a reference.
        CUnnamedActiveConfigHandler::Release();
        // A service added to the list in `UseMode` belongs here too, or its instance would outlive
        // the test.
        ReleaseAll<CCnfgAtLineASService, CCnfgRotaryASService, CCnfgSipperService, CCnfgSolidsRingdownService,
                   CCnfgSolidsService, CCnfgXyzASService, CCnfgSyringePumpService, CCnfgAutoStartupService,
                   CCnfgEpcEfcService, CCnfgCO2DetectorService, CCnfgCO2TrapService, CCnfgCSVSettingsService,
                   CCnfgDrainSettingService, CCnfgDTSSettingService, CCnfgEPCEFCSettingService,
                   CCnfgHeatedZonesService, CCnfgLIMSSettingsService, CCnfgMnlSyringeService, CCnfgPeakSettingService,
                   CCnfgPOCModuleService, CCnfgPreferencesService, CCnfgPrinterSettingService, CCnfgRemindersService,
                   CCnfgRWRBSettingsService, CCnfgTNbModuleService, CDeviceConfigOtherSettingsService,
                   CTOCCnfgGeneralOptionService, CMethodService, CActiveService, CConfigService, CSequenceService,
                   CLocalAuditPolicyService>();
    }

    std::mutex m_runLogLock;
    std::vector<std::pair<std::string, RunLogType>> m_runLog;
};

} // namespace engine_test
