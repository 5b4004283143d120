// The later steps of the core's start (active items, default methods, the
// automatic start-up scheduler, the state machines) and the releases at the
// end.
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/local_modbus.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/peripherals/xy_sampler.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/sample_results_handler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/signal/toc_raw_signal_data_handler.h"
#include "analyzer_engine/signal/toc_raw_tnb_signal_data_handler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "local_records/export/lims_import_service.h"
#include "local_records/records/audit_log_service.h"
#include "local_records/records/audit_policy_service.h"
#include "local_records/records/config_service.h"
#include "local_records/records/counter_service.h"
#include "local_records/records/file_cleanup_service.h"
#include "local_records/records/instrument_log_service.h"
#include "local_records/records/local_user_service.h"
#include "local_records/records/method_service.h"
#include "local_records/records/raw_signal_data_service.h"
#include "local_records/records/run_log_service.h"
#include "local_records/records/sample_id_service.h"
#include "local_records/records/sequence_service.h"
#include "local_records/settings/active_service.h"
#include "local_records/settings/auto_startup_scheduler.h"
#include "local_records/settings/device_host_config_general_service.h"
#include "local_records/settings/device_wide_services.h"
#include "local_records/settings/instrument_log_setting_service.h"
#include "local_records/settings/maintenance_services.h"
#include "local_records/settings/network_service.h"
#include "local_records/settings/sample_intro_services.h"
#include "local_records/settings/unnamed_config_services.h"
#include "report_printer/printer_service.h"
#include "shared_types/records/system_settings.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

// Carries the core through the later part of its start and through its end. The start steps
// restore the active sequence and method, look up the two default methods, hand the stored
// start-up page to the scheduler and initialise the state machine. At the end, CoreCleanup stops
// and awaits the background threads before releasing the hardware, handlers and modules they use,
// and ServiceCleanup releases the record and settings services. The steps share singletons, so
// none may run after the release of one it needs.
constexpr UINT kDefaultSSTMethodText = 2378;
constexpr UINT kDefaultCleanUpMethodText = 3069;
constexpr UINT kNullUserText = 2656;
constexpr UINT kSchedulerNotStartedText = 2098;
// A watcher notices its stop within one check period (3 s) plus a bus read.
constexpr DWORD kWatcherEndMs = 30000;

// The name is loaded before the service is checked, so the caller gets the text even when the
// result is -1 for a missing service. Otherwise the service's own answer is passed on unchanged.
int MethodExists(UINT nameText, CString& name) {
    name = TOCGenUtil::LoadStringW(nameText);
    CMethodService* service = CMethodService::GetInstance();
    if (service == nullptr) {
        return -1;
    }
    CString ignored;
    return service->IsMethodExists(name, ignored);
}

CString Enabled(BOOL on, LPCTSTR what) {
    return CString(what) + (on ? _T(" Enabled") : _T(" Disabled"));
}

// The hours are printed as stored, with no conversion to a 12-hour clock; the half of the day
// comes from the separate flag alone. A span of 7 h 5 min with flag 0 gives "07:05:00 AM", and any
// flag other than 0 gives PM.
CString ClockTime(const CTimeSpanExt& time, INT ampm) {
    CString text;
    text.Format(_T("%02d:%02d:%02d %s"), static_cast<int>(time.GetHours()), static_cast<int>(time.GetMinutes()),
                static_cast<int>(time.GetSeconds()), ampm == 0 ? _T("AM") : _T("PM"));
    return text;
}

void TraceAutoStartup(const CTOCCnfgAutoStartup& page) {
    CString text;
    // The five %s and the closing %d take the arguments strictly in order, so a new setting needs
    // its place in both the format and the list.
    text.Format(_T("[ScheduleStartupShutdown] CTOCCnfgAutoStartup settings details:\n\t\t%s\n\t\t%s\n\t\t%s\n\t\t%s")
                _T("\n\t\t%s\n\t\t%d hr(s)\n\n"),
                Enabled(page.bEnableStartup, _T("Auto-Startup")), ClockTime(page.ctspWakeupTime, page.nWakeupAMPM),
                Enabled(page.bEnableShutdown, _T("Auto-Shutdown")),
                ClockTime(page.ctspShutdownTime, page.nShutdownAMPM),
                Enabled(page.bShutdownOnInactivity, _T("Inactivity-Timeout")),
                static_cast<int>(page.wInactivityTimeout));
    CCoreInterface::WriteToDebugFile(text);
}

// The fold over the comma operator runs left to right, so the order of the template arguments is
// the order of release. Each type must offer a static Release that can be called without
// arguments.
template <class... Services> void ReleaseInOrder() {
    (Services::Release(), ...);
}

} // namespace

int CCoreInterface::LoadActiveSeq() {
    CActiveSeqHandler::GetInstance()->LoadActiveSeq();
    return 0;
}

int CCoreInterface::LoadActiveMethod() {
    CTOCActiveRunParamsHandler::GetInstance()->RestoreActiveMethodFromDisk();
    return 0;
}

int CCoreInterface::CheckForDefaultSSTMethod() {
    CString name;
    const int result = MethodExists(kDefaultSSTMethodText, name);
    // The member is set whatever the lookup returned, so a filled name does not prove that the
    // method exists; only the result tells that.
    ms_DefaultSSTMethodName = name;
    return result;
}

int CCoreInterface::CheckForDefaultCleanUpMethod() {
    CString name;
    const int result = MethodExists(kDefaultCleanUpMethodText, name);
    ms_DefaultCleanUpMethodName = name;
    return result;
}

int CCoreInterface::ScheduleStartupShutdown(CString& error) {
    WriteToDebugFile(_T("[ScheduleStartupShutdown] Scheduling AutoStartup and shutdown ...\n"));
    CCnfgAutoStartupService* service = CCnfgAutoStartupService::GetInstance();
    CTOCCnfgAutoStartup page;
    // The checks short-circuit, so the page is read only through an existing service and used only
    // after a read that returned 0. A failure is logged as information and still returns 0, so it
    // does not stop the start.
    if (service == nullptr || service->GetCnfgAutoStartup(GetActiveUserID(), &page, error) != 0) {
        AddLog(TOCGenUtil::LoadStringW(kSchedulerNotStartedText), RUNLOG_INFO, 0);
        return 0;
    }
    TraceAutoStartup(page);
    CTOCAutoStartupScheduler* scheduler = CTOCAutoStartupScheduler::GetInstance();
    // Both calls get the whole page whether or not its enable flags are set, so acting on those
    // flags is left to the scheduler.
    scheduler->ScheduleShutdown(page);
    scheduler->ScheduleStartup(page);
    return 0;
}

int CCoreInterface::StopAutoStartScheduler(CString& /*error*/) {
    WriteToDebugFile(_T("DEVICE:: [StopAutoStartScheduler] Stopping AutoStartup and shutdown threads...\n"));
    WriteToDebugFile(_T("DEVICE:: [StopAutoStartScheduler] - before StopThreads \n"));
    // This stops the threads but keeps the scheduler object, which ServiceCleanup releases later.
    CTOCAutoStartupScheduler::GetInstance()->StopThreads();
    WriteToDebugFile(_T("DEVICE:: [StopAutoStartScheduler] - END \n"));
    return 0;
}

int CCoreInterface::InitializeStateMachine() {
    // This overload reports only whether the controller is there. The one taking an error text
    // also runs the controller's own initialisation.
    return CStateMachineController1::GetInstance() == nullptr ? -1 : 0;
}

int CCoreInterface::InitializeStateMachine(CString& error) {
    CStateMachineController1* controller = CStateMachineController1::GetInstance();
    if (controller == nullptr) {
        return -1;
    }
    return controller->InitializeStateMachine(TOCGenUtil::LoadStringW(kNullUserText), error);
}

void CCoreInterface::PowerUpAfterActivation() {
    CStateMachineController1* controller = CStateMachineController1::GetInstance();
    CString error;
    // A missing controller is passed over silently. Since nothing is returned, the log entry is
    // the only sign the caller's side gets of a failed power-up.
    if (controller != nullptr && controller->PowerUpIfStartUpFoundNoChamber(error) != 0) {
        AddLog(error, RUNLOG_ERROR, 0);
    }
}

int CCoreInterface::CoreCleanup() {
    // The cover and door watchers read the bus and the modules released below.
    CStateMachineController1::StopRotaryCoverHandler();
    // Both watchers are told to stop before the one wait, so they wind down side by side. With a 3
    // s check period, the 30000 ms limit leaves ample room for a bus read in progress.
    CStateMachineController1::StopSolidDoorHandler();
    CStateMachineController1::WaitForWatchersToEnd(kWatcherEndMs);
    // So do the drain threads and the closers of drains left open.
    CTOCHardwareResource::WaitForDrainThreadsToEnd(kWatcherEndMs);
    // This service and the general option service are released again in ServiceCleanup, so their
    // Release must bear a second call when both cleanups run.
    CTOCAuditLogService::Release();
    CTOCCnfgGeneralOptionService::Release();
    // The driver and the bus may go only after the waits above, because the watcher and drain
    // threads still read through them until they end.
    CHardware::Release();
    CLocalModbus::Release();
    CPrinterService::Release();
    CActiveSeqHandler::Release();
    CSampleResultsHandler::Release();
    CTOCRawSignalDataHandler::Release();
    CTOCRawTNbSignalDataHandler::Release();
    CStateMachineController1::Release();
    CTOCActiveRunParamsHandler::Release();
    CSolidsModule::Release();
    CXYSampler::Release();
    CRotarySampler::Release();
    // Closing the file is a static call that needs no controller instance, so it can come last,
    // after the controller's own release.
    CStateMachineController1::CloseDebugFile();
    return 0;
}

int CCoreInterface::ServiceCleanup() {
    // The list order is the release order: the scheduler, for one, goes well before the service
    // that supplies its start-up page. A service added to the program needs an entry in one of the
    // two lists, or it stays alive after this call.
    ReleaseInOrder<CSequenceService, CConfigService, CMethodService, CCnfgRotaryASService, CCnfgXyzASService,
                   CCnfgSipperService, CTOCAutoStartupScheduler, CSystemInfoService, CTOCInstrumentLogService,
                   CCnfgAtLineASService, CCnfgMnlSyringeService, CCnfgSyringePumpService, CCnfgPOCModuleService,
                   CCnfgHeatedZonesService, CCnfgCO2DetectorService, CCnfgCO2TrapService, CCnfgTNbModuleService,
                   CTOCCnfgGeneralOptionService, CCnfgDTSSettingService, CDeviceHostConfigGeneralService,
                   CCnfgDrainSettingService, CCnfgEPCEFCSettingService, CCnfgPeakSettingService,
                   CCnfgPrinterSettingService, CCnfgRWRBSettingsService, CDeviceConfigOtherSettingsService,
                   CTimeZoneInfoRegistryService, CCnfgCSVSettingsService, CCnfgLIMSSettingsService,
                   CCnfgAutoStartupService, CCnfgRemindersService, CCnfgPreferencesService, CSampleIDService,
                   CTOCRunLogService, CNetworkService, CLocalAuditPolicyService, CActiveService, CTOCAuditLogService,
                   CTOCLeakTestService, CCnfgEpcEfcService, CTOCSelfTestService, CTOCInstrumentLogSettingService,
                   CTOCCounterService, CEFCCarrierGasModeService>();
    // The services the list above does not name would outlive the core.
    ReleaseInOrder<CLocalUserService, CTOCRawSignalDataService, CCnfgSolidsService, CCnfgSolidsRingdownService,
                   CTOCLIMSImportService>();
    // This class is ended by Cleanup and not by Release, so it cannot join the lists above and is
    // called on its own.
    CFileCleanupService::Cleanup();
    return 0;
}
