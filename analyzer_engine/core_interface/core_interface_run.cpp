// The services of the core that every thread uses: counters, activities,
// thread exception files, the result header and the run-started marker.
#include <mutex>

#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/sample_results_handler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "local_records/credentials/builtin_ids.h"
#include "local_records/records/counter_service.h"
#include "shared_types/status/activity_controller.h"
#include "shared_types/status/status_struct.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kNoCounterServiceText = 2367;
constexpr UINT kCounterFailedText = 2777;

// A function-local static is built on the first call, and the language makes that safe between
// threads, so the lock can also be used while other files' static objects are still being set up.
// It guards the function object in CounterReplacement.
std::mutex& CounterLock() {
    static std::mutex lock;
    return lock;
}

// The counter service set in place of the device's own; empty: none.
CCoreInterface::CounterService& CounterReplacement() {
    // To be read or assigned only with CounterLock held, since a std::function must not be copied
    // in one thread while another assigns it.
    static CCoreInterface::CounterService service;
    return service;
}

// Copies the controller's mask into the status record, so that the panel
// sees every running activity.
void PublishActivities() {
    CTOCHardwareResource::GetStatusStruct()->SetOngoingActivityMask(
        CActivityController::GetInstance()->GetActivityMask());
}

} // namespace

// A replacement takes over the whole call: its result goes back as it is and nothing is logged
// here. Otherwise the device's service counts; a result of 0 or more is a success, while a
// negative one, or the -1 left by a missing service, is written to the run log before it is
// returned.
int CCoreInterface::IncrementCounter(int counter, CString error) {
    // The function is copied under the lock and called outside it, so that a slow replacement does
    // not hold up other threads and one that calls SetCounterService does not lock itself out.
    CounterService replacement;
    {
        std::lock_guard lock(CounterLock());
        replacement = CounterReplacement();
    }
    if (replacement) {
        return replacement(counter, error);
    }
    int result = -1;
    if (CTOCCounterService* service = CTOCCounterService::GetInstance(); service != nullptr) {
        result =
            service->IncrementCounter(builtin_ids::UserId(), static_cast<TOCCounterTypes>(counter), error);
        if (result >= 0) {
            return result;
        }
    } else {
        error = TOCGenUtil::LoadStringW(kNoCounterServiceText);
    }
    // Both failures meet here: a missing service brings its own text, a negative result whatever
    // text the service left. The general message goes on the first line and the reason on the
    // second.
    AddLog(TOCGenUtil::LoadStringW(kCounterFailedText) + _T("\n") + error, RUNLOG_ERROR, 0);
    return result;
}

// An empty function brings the device's own counter service back. A call that has already copied
// the earlier replacement still finishes with that one.
void CCoreInterface::SetCounterService(CounterService service) {
    std::lock_guard lock(CounterLock());
    CounterReplacement() = std::move(service);
}

int CCoreInterface::SetActivityToController(int activity, CString& error) {
    const int result = CActivityController::GetInstance()->SetActivity(
        static_cast<CActivityController::ACTIVITY_MASK>(activity), error);
    // The mask is published only when the controller took the activity with 0; on another result
    // the status record is left alone and the result goes to the caller.
    if (result == 0) {
        PublishActivities();
    }
    return result;
}

// The answer is 0 whatever the controller returns, and the mask is published either way. The
// overload with a result parameter takes a failed release into account.
int CCoreInterface::ResetActivityToController(int activity, CString& error) {
    CActivityController::GetInstance()->ResetActivity(
        static_cast<CActivityController::ACTIVITY_MASK>(activity), error);
    PublishActivities();
    return 0;
}

// Folds the release into the result of earlier work: a failed release turns 0 into -1, while an
// earlier failure such as -3 stays -3. A successful release leaves result and error as they were.
void CCoreInterface::ResetActivityToController(int activity, CString& error, int& result) {
    CString releaseError;
    if (CActivityController::GetInstance()->ResetActivity(
            static_cast<CActivityController::ACTIVITY_MASK>(activity), releaseError) != 0) {
        if (result != 0) {
            error += _T("\n");
        } else {
            result = -1;
            error.Empty();
        }
    }
    PublishActivities();
}

// The exception file is written on every call. Only a raise of exactly 1 brings up a system error
// as well; other nonzero values do not.
int CCoreInterface::LogExceptionFileGenerate(CString location, CString namePrefix, int raise, UINT messageId,
                                             UINT /*unused*/) {
    CStateMachineController1::WriteThreadExceptionFile(location, namePrefix, CString());
    if (raise == 1) {
        CString text;
        text.Format(_T("%s\nReason(s): Thread exception occurred at %s for some unexpected error"),
                    TOCGenUtil::LoadStringW(messageId).GetString(), location.GetString());
        CSystemErrorHandler::RaiseExtendedSystemError(text, text, RUNLOG_ERROR, 0,
                                                      CSystemErrorHandler::kThreadException);
    }
    return 0;
}

int CCoreInterface::SetResultHeader(CString& /*error*/) {
    return CSampleResultsHandler::GetInstance()->SetResultHeader();
}

int CCoreInterface::GetResultHeader(CTOCResultHeader& header, CString& error) {
    return CSampleResultsHandler::GetInstance()->GetResultHeader(&header, error);
}

int CCoreInterface::GetSampleRepl(CTOCSmplReplDetails* details, AnalysisMode& mode, CString& error) {
    CSampleResultsHandler* results = CSampleResultsHandler::GetInstance();
    const int result = results->GetSampleRepl(details, error);
    // The mode is written only when the replicate was read, so a value the caller preset survives
    // a failure.
    if (result == 0) {
        mode = results->GetSampleAnalysisMode();
    }
    return result;
}

int CCoreInterface::GetPulseResultsData(CRingdownPulseResultsData* data, CString& error) {
    return CSampleResultsHandler::GetInstance()->GetPulseResultsData(data, error);
}

int CCoreInterface::GetSniffResultsData(CRingdownSniffResultsData* data, CString& error) {
    return CSampleResultsHandler::GetInstance()->GetSniffResultsData(data, error);
}

int CCoreInterface::ResetRunStartedFlag() {
    return CStateMachineController1::ResetRunStartedFlag();
}

int CCoreInterface::GetLastRunTerminationStatus() {
    return CStateMachineController1::GetLastRunTerminationStatus();
}
