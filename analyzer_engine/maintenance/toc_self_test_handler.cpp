// Start, run, abort, results, saving and printing of the self test.
#include "analyzer_engine/maintenance/toc_self_test_handler.h"

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/maintenance/maintenance_wait.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/maintenance_services.h"
#include "platform/os/clock.h"
#include "report_printer/printer_service.h"
#include "shared_types/status/status_struct.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

// PerformSelfTest claims this activity, and the worker releases it when it ends. The busy and
// no-thread exits start no worker, so they release it themselves.
constexpr int kSelfTestActivity = 48;
constexpr DWORD kFinalRecordShownMs = 3000;
constexpr UINT kBusyText = 423;
constexpr UINT kAlreadyStartedText = 428;
constexpr UINT kNoThreadText = 2225;
// This and the passed text below judge the record as a whole. The item texts come from constants
// of the same names in the other source file's unnamed namespace, with other ids: 2043 for aborted
// and 413 for passed.
constexpr UINT kAbortedText = 429;
constexpr UINT kFailedText = 430;
constexpr UINT kPassedText = 431;
constexpr UINT kNoPrinterText = 435;
constexpr UINT kNoRecordText = 433;

CString Text(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

bool StateMachineBusy() {
    // Only 1 and 2 count as busy; 0, a negative value or a higher one lets the caller go on.
    const int running = CStateMachineController1::IsStateMachineRunning();
    return running == 1 || running == 2;
}

// Codes an item may end with and still count as not failed.
bool IsNotFailure(int code) {
    // A positive code counts as a failure just as -2 does, since nothing above zero is listed
    // here.
    return code == 0 || code == CTOCSelfTestHandler::kAborted || code == CTOCSelfTestHandler::kNotRun ||
           code == CTOCSelfTestHandler::kNotEnabled;
}

} // namespace

CTOCSelfTestHandler::CTOCSelfTestHandler() {
    m_results.Initialize();
}

CTOCSelfTestHandler* CTOCSelfTestHandler::GetInstance() {
    // The object is never deleted, so the pointer that the worker lambda captures stays valid for
    // the whole run.
    static CTOCSelfTestHandler* handler = new CTOCSelfTestHandler();
    return handler;
}

int CTOCSelfTestHandler::PerformSelfTest(CString user, CString& error) {
    {
        std::lock_guard held(m_lock);
        // Kept for the worker, which needs the user only at the end, when SaveSelfTestResults
        // stores the record.
        m_user = user;
    }
    if (const int result = CCoreInterface::SetActivityToController(kSelfTestActivity, error); result != 0) {
        return result;
    }
    CString ignored;
    if (StateMachineBusy()) {
        error = Text(kBusyText);
        CCoreInterface::ResetActivityToController(kSelfTestActivity, ignored);
        return -4;
    }
    int idle = 0;
    // The exchange tests and sets in one step, so of two callers arriving together just one sees 0
    // and goes on to create a thread.
    if (!m_running.compare_exchange_strong(idle, 1)) {
        error = Text(kAlreadyStartedText);
        // The running test holds activity 48 itself.
        return -1;
    }
    CHardware::GetInstance()->SetValveBStates(-1, -1, -1, -1, -1, 0, -1, -1, ignored);
    // Held until the return, so the new worker waits at its first use of the lock until m_worker
    // is assigned and checked.
    std::lock_guard held(m_lock);
    m_worker =
        platform::Thread("CTOCSelfTestHandler::CurrentStatusProc", [this] { return CurrentStatusProc(); });
    if (!m_worker.IsValid()) {
        // No worker exists to clear the flag on this path; left at 1, it would make each later
        // start end in "already started".
        m_running.store(0);
        error = Text(kNoThreadText);
        CCoreInterface::ResetActivityToController(kSelfTestActivity, ignored);
        return -1;
    }
    return 0;
}

int CTOCSelfTestHandler::AbortSelfTest(CString /*user*/, CString& /*error*/) {
    // Sets a flag that the worker reads between items, so the item in progress still finishes,
    // including its waits. With no run active the request has no effect, because the next worker
    // clears it at its start.
    m_abortRequest.store(1);
    return 0;
}

int CTOCSelfTestHandler::GetCurSelfTestResults(CString /*user*/, CTOCSelfTest& results, CString& /*error*/) {
    std::lock_guard held(m_lock);
    // Copies only the codes and texts; the caller's date and overall result stay as they were.
    // During a run the items still to come show their initialized state.
    for (int i = 0; i < kItemCount; ++i) {
        results.aeItemStatus[i] = m_results.aeItemStatus[i];
        results.astrItemText[i] = m_results.astrItemText[i];
    }
    return 0;
}

int CTOCSelfTestHandler::GetLastSelfTestResults(CString user, CTOCSelfTest& results, CString& error) {
    CTOCSelfTestService* service = CTOCSelfTestService::GetInstance();
    if (service == nullptr) {
        error = Text(kNoRecordText);
        return -2;
    }
    return service->GetLastTestResult(user, results, error);
}

int CTOCSelfTestHandler::PrintSelfTestResults(CString user, CString& error) {
    CTOCDeviceIniConfigs* device = CTOCDeviceIniConfigs::GetInstance();
    const TOCOxidationMode mode = device->GetOxidationMode();
    const CString instrument = device->GetInstrumentId();
    if (StateMachineBusy()) {
        error = Text(kBusyText);
        return -4;
    }
    CPrinterService* printer = CPrinterService::GetInstance();
    if (printer == nullptr) {
        error = Text(kNoPrinterText);
        return -2;
    }
    CTOCSelfTest record;
    CString reason;
    // Prints the stored record, not the results in memory. The reason for a failed load is dropped
    // in favour of the general "no record" text.
    if (GetLastSelfTestResults(user, record, reason) != 0) {
        error = Text(kNoRecordText);
        return -2;
    }
    // The printer service says itself why nothing was printed.
    if (printer->PrintSelfTestResults(mode, user.GetString(), instrument, record, error) != 0) {
        return -2;
    }
    return 0;
}

bool CTOCSelfTestHandler::WaitForRun(DWORD ms) const {
    platform::Thread worker;
    {
        std::lock_guard held(m_lock);
        // The handle is copied so that the wait happens without the lock. The worker needs that
        // lock to record its items, so waiting while holding it would block both threads.
        worker = m_worker;
    }
    return !worker.IsValid() || worker.Wait(ms);
}

void CTOCSelfTestHandler::Record(unsigned item, int code, const CString& text) {
    std::lock_guard held(m_lock);
    // The index is not checked here; PerformSelfTestItem has already turned away items outside the
    // arrays.
    m_results.aeItemStatus[item] = static_cast<SelfTestStatus>(code);
    m_results.astrItemText[item] = text;
}

int CTOCSelfTestHandler::ItemCode(unsigned item) const {
    std::lock_guard held(m_lock);
    return static_cast<int>(m_results.aeItemStatus[item]);
}

DWORD CTOCSelfTestHandler::CurrentStatusProc() {
    CString ignored;
    try {
        {
            std::lock_guard held(m_lock);
            m_results.Initialize();
        }
        CTOCStatusStruct* status = CTOCHardwareResource::GetStatusStruct();
        m_running.store(1);
        m_abortRequest.store(0);
        m_lastItemIndex.store(0);
        CString text;
        bool abortSeen = false;
        for (unsigned item = 0; item < kItemCount; ++item) {
            status->StartSelfTest();
            status->SetSelfTestCounter(static_cast<BYTE>(item));
            int abortCode = 0;
            // Read once per item. With a request during item 4, item 5 gets kAborted (-6) and
            // items 6 to 14 get kNotRun (-7).
            if (m_abortRequest.load() != 0) {
                abortCode = abortSeen ? kNotRun : kAborted;
                abortSeen = true;
            }
            const int code = PerformSelfTestItem(item, text, abortCode);
            CTOCSelfTest copy;
            {
                // The results are copied under the lock and published after it is released, so
                // readers are not held up by the status record.
                std::lock_guard held(m_lock);
                copy = m_results;
            }
            status->SetTOCCurrentSelfTestData(copy);
            status->SetLastSelfTestResultText(text);
            status->SetLastSelfTestStatus(static_cast<SelfTestStatus>(code));
            m_lastItemIndex.store(static_cast<int>(item));
        }
        CTOCSelfTest copy;
        {
            std::lock_guard held(m_lock);
            copy = m_results;
        }
        status->SetTOCCurrentSelfTestData(copy);
        // Keeps the last item's result in the status record for three seconds before the self test
        // is marked as stopped.
        maintenance::Wait(kFinalRecordShownMs);
        status->StopSelfTest();
        status->ResetSelfTestCounter();
        // Must be called without m_lock, which it takes itself; a std::mutex cannot be locked
        // twice by the same thread.
        SaveSelfTestResults();
    } catch (...) {
        CCoreInterface::LogExceptionFileGenerate(_T("CTOCSelfTestHandler::CurrentStatusProc"),
                                                 _T("CurrentStatusProcThreadException"), 0, 0, 0);
    }
    // Also after an exception: a test that can never run again helps no one.
    m_running.store(0);
    // Cleared only after saving, because SaveSelfTestResults reads the request to choose the
    // overall text.
    m_abortRequest.store(0);
    CCoreInterface::RestoreActiveConfig(ignored, false);
    CCoreInterface::ResetActivityToController(kSelfTestActivity, ignored);
    return 0;
}

CString CTOCSelfTestHandler::OverallResult(const CTOCSelfTest& results, bool aborted) {
    // An abort outranks a failure: a run with one item at -2 that was then aborted is stored as
    // aborted.
    if (aborted) {
        return Text(kAbortedText);
    }
    for (int i = 0; i < kItemCount; ++i) {
        // One failing item is enough. Codes 0, -8, 0 give "passed", while 0, -2, -8 give "failed".
        if (!IsNotFailure(static_cast<int>(results.aeItemStatus[i]))) {
            return Text(kFailedText);
        }
    }
    return Text(kPassedText);
}

int CTOCSelfTestHandler::SaveSelfTestResults() {
    CTOCSelfTest record;
    CString user;
    {
        std::lock_guard held(m_lock);
        m_results.dtTestDate = COleDateTime::GetCurrentTime();
        // Stamped and judged under one lock together with the copy below, so the date, overall
        // text and item codes that are stored belong to the same state.
        m_results.strResult = OverallResult(m_results, m_abortRequest.load() != 0);
        record = m_results;
        user = m_user;
    }
    CTOCSelfTestService* service = CTOCSelfTestService::GetInstance();
    CString error;
    if (service == nullptr || service->UpdateTestResult(user, record, error) != 0) {
        return -2;
    }
    return 0;
}
