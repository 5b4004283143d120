// The commands of the core that run control calls: counters, activities,
// thread exception files, the automatic start-up scheduler, the result
// header and the run-started marker.
#include <mutex>

#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/sample_results_handler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "local_records/settings/auto_startup_scheduler.h"
#include "local_records/settings/unnamed_config_services.h"
#include "shared_types/status/activity_controller.h"
#include "shared_types/status/status_struct.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

struct Services {
    std::mutex lock;
    CCoreInterface::ClearLogService clearLog;
    CCoreInterface::CounterService counter;
};

Services& Core() {
    static Services services;
    return services;
}

// Copies the controller's mask into the status record, so that the panel
// sees every running activity.
void PublishActivities() {
    CTOCHardwareResource::GetStatusStruct()->SetOngoingActivityMask(
        CActivityController::GetInstance()->GetActivityMask());
}

} // namespace

int CCoreInterface::ClearLog() {
    ClearLogService service;
    {
        std::lock_guard lock(Core().lock);
        service = Core().clearLog;
    }
    if (service) {
        service();
    }
    return 0;
}

void CCoreInterface::SetClearLogService(ClearLogService service) {
    std::lock_guard lock(Core().lock);
    Core().clearLog = std::move(service);
}

int CCoreInterface::IncrementCounter(int counter, CString text) {
    CounterService service;
    {
        std::lock_guard lock(Core().lock);
        service = Core().counter;
    }
    return service ? service(counter, text) : 0;
}

void CCoreInterface::SetCounterService(CounterService service) {
    std::lock_guard lock(Core().lock);
    Core().counter = std::move(service);
}

int CCoreInterface::SetActivityToController(int activity, CString& error) {
    const int result = CActivityController::GetInstance()->SetActivity(
        static_cast<CActivityController::ACTIVITY_MASK>(activity), error);
    PublishActivities();
    return result;
}

int CCoreInterface::ResetActivityToController(int activity, CString& error) {
    CActivityController::GetInstance()->ResetActivity(
        static_cast<CActivityController::ACTIVITY_MASK>(activity), error);
    PublishActivities();
    return 0;
}

int CCoreInterface::LogExceptionFileGenerate(CString threadName, CString fileBaseName, int raise,
                                             UINT textId1, UINT textId2) {
    CStateMachineController1::WriteThreadExceptionFile(threadName, fileBaseName, CString());
    if (raise == 1) {
        const platform::SystemTime now = platform::Clock::GetLocalTime();
        CString reason;
        reason.Format(
            _T("\nReason(s): Thread exception occurred at %s for some unexpected error"),
            TOCGenUtil::FormatDateTime(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond));
        CSystemErrorHandler::RaiseExtendedSystemError(TOCGenUtil::LoadStringW(textId1) + reason,
                                                      TOCGenUtil::LoadStringW(textId2) + reason, RUNLOG_ERROR,
                                                      0, CSystemErrorHandler::kThreadException);
    }
    return 0;
}

int CCoreInterface::ScheduleStartupShutdown(CString& error) {
    CCnfgAutoStartupService* service = CCnfgAutoStartupService::GetInstance();
    if (service == nullptr) {
        return -1;
    }
    CTOCCnfgAutoStartup settings;
    const int result = service->GetCnfgAutoStartup(_T(""), &settings, error);
    if (result != 0) {
        return result;
    }
    CTOCAutoStartupScheduler* scheduler = CTOCAutoStartupScheduler::GetInstance();
    const int shutdown = scheduler->ScheduleShutdown(settings);
    return shutdown != 0 ? shutdown : scheduler->ScheduleStartup(settings);
}

int CCoreInterface::StopAutoStartScheduler(CString& /*error*/) {
    CTOCAutoStartupScheduler::GetInstance()->StopThreads();
    return 0;
}

int CCoreInterface::SetResultHeader(CString& /*error*/) {
    return CSampleResultsHandler::GetInstance()->SetResultHeader();
}

int CCoreInterface::GetResultHeader(CTOCResultHeader& header, CString& error) {
    return CSampleResultsHandler::GetInstance()->GetResultHeader(&header, error);
}

int CCoreInterface::ResetRunStartedFlag() {
    return CStateMachineController1::ResetRunStartedFlag();
}

int CCoreInterface::GetLastRunTerminationStatus() {
    return CStateMachineController1::GetLastRunTerminationStatus();
}
