// The run log and the instrument logs as the core writes them: entries are
// stamped with the active user and the run log's change is published so
// that the panel reloads it.
#include <mutex>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "local_records/records/instrument_log_service.h"
#include "local_records/records/run_log_service.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/status/status_struct.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kServiceNotAvailableText = 243;

std::mutex& ServiceLock() {
    static std::mutex lock;
    return lock;
}

// An empty function means that nobody listens. It is read and replaced only with ServiceLock held.
CCoreInterface::RunLogService& Observer() {
    static CCoreInterface::RunLogService service;
    return service;
}

void TraceRunLogEntry(const CString& text) {
    const CString rule = _T("=======================================================\n");
    CCoreInterface::WriteToDebugFile(_T("\n") + rule + _T("\t\t[Run Log Message] - ") + text + _T("\n") + rule +
                                     _T("\n"));
}

} // namespace

// The observer hears of each entry, even when there is no log service. Without the service the
// entry goes no further and the answer is still 0, so a missing log does not fail the work that
// wanted to write to it.
int CCoreInterface::AddLog(CString text, RunLogType type, int clearFirst) {
    {
        // The observer is called with the lock held. It must not call AddLog or SetRunLogService,
        // directly or through a failing IncrementCounter, since a std::mutex cannot be taken twice
        // by one thread.
        std::lock_guard lock(ServiceLock());
        if (Observer()) {
            Observer()(text, type);
        }
    }
    CTOCRunLogService* service = CTOCRunLogService::GetInstance();
    if (service == nullptr) {
        return 0;
    }
    // Clearing comes before the entry is added; the other way round it would remove the new entry
    // too.
    if (clearFirst != 0) {
        service->ClearLog();
    }
    if (CTOCQ750IniConfig::GetInstance()->EnableRunLogLoggingToCommandsLog) {
        TraceRunLogEntry(text);
    }
    const CString user = GetActiveUserID();
    CTOCRunLogStruct entry;
    // The caller gets the result of building the entry. The entry goes to the service whatever
    // that result is, and the service's own error text is dropped.
    const int result = entry.CreateLog(0, type, COleDateTime::GetCurrentTime(), user, text);
    CString ignored;
    service->AddLog(type, user, entry, ignored);
    // The change count moves only after the entry has gone to the service, so that a panel
    // reloading on the change finds it there.
    CTOCHardwareResource::GetStatusStruct()->UpdateRunLogChangeCnt();
    return result;
}

void CCoreInterface::SetRunLogService(RunLogService service) {
    std::lock_guard lock(ServiceLock());
    Observer() = std::move(service);
}

// The caller's entry is changed: its time is overwritten with the current one, so a time set
// beforehand is lost. The entry is filed under the active user.
int CCoreInterface::AddInstrumentLog(CTOCInstrumentLogStruct& entry, CString& error) {
    CTOCInstrumentLogService* service = CTOCInstrumentLogService::GetInstance();
    if (service == nullptr) {
        error = TOCGenUtil::LoadStringW(kServiceNotAvailableText);
        return -1;
    }
    entry.dtDateTime = COleDateTime::GetCurrentTime();
    return service->AddLog(GetActiveUserID(), entry, error);
}
