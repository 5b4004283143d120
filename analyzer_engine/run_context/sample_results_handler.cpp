/*
 * Holds the results of the current run in one shared object and passes them between threads by
 * copying. Setters copy a record in and getters copy it out under that record's lock, so a reader
 * gets no pointer to the stored record itself. Sample headers are the exception: they are appended
 * by pointer to the result header's list. SetResultHeader must come before a run's first sample is
 * added, because it empties that list.
 */
#include "analyzer_engine/run_context/sample_results_handler.h"

#include <mutex>

#include "analyzer_engine/core_interface/core_interface.h"
#include "local_records/settings/device_ini_configs.h"
#include "platform/os/clock.h"
#include "shared_types/records/crds_results.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/result.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kResultHeaderText = 2529;

// A local static is built on first use, so the lock is ready even if another static object asks
// for the handler during start-up.
std::mutex& InstanceLock() {
    static std::mutex lock;
    return lock;
}

CSampleResultsHandler*& Instance() {
    static CSampleResultsHandler* instance = nullptr;
    return instance;
}

// Copies `from` into `to` under `lock`; a null record is ignored.
template <class Record> int CopyUnder(CCriticalSection& lock, Record* to, const Record* from) {
    // A null on either side returns before the lock is taken. The result is 0 here too, so it does
    // not tell a caller whether anything was copied.
    if (to == nullptr || from == nullptr) {
        return 0;
    }
    CSingleLock held(&lock, TRUE);
    *to = *from;
    return 0;
}

} // namespace

// The four records are created here and never replaced, so the methods use them without a null
// check.
CSampleResultsHandler::CSampleResultsHandler()
    : m_pResultHeader(std::make_unique<CTOCResultHeader>()),
      m_pSmplReplDetails(std::make_unique<CTOCSmplReplDetails>()),
      m_pPulseResults(std::make_unique<CRingdownPulseResultsData>()),
      m_pSniffResults(std::make_unique<CRingdownSniffResultsData>()) {}

CSampleResultsHandler::~CSampleResultsHandler() {
    // The locks are still alive here, since members are destroyed only after the destructor's
    // body.
    CleanUpData();
}

CSampleResultsHandler* CSampleResultsHandler::GetInstance() {
    std::lock_guard lock(InstanceLock());
    if (Instance() == nullptr) {
        Instance() = new CSampleResultsHandler;
    }
    return Instance();
}

// A pointer fetched earlier is invalid after this, and the next GetInstance creates a new, empty
// handler. The lock is held during the delete, so a concurrent GetInstance waits for it to finish.
void CSampleResultsHandler::Release() {
    std::lock_guard lock(InstanceLock());
    delete Instance();
    Instance() = nullptr;
}

int CSampleResultsHandler::SetResultHeader() {
    CString instrument;
    if (CTOCDeviceIniConfigs* device = CTOCDeviceIniConfigs::GetInstance()) {
        instrument = device->GetInstrumentId();
    }
    const CString user = CCoreInterface::GetActiveUserID();
    const platform::SystemTime now = platform::Clock::GetLocalTime();
    // Instrument, user and time are fetched before the lock is taken, so readers do not wait for
    // those calls. Cleanup precedes the assignments, so whatever it resets is filled again.
    CSingleLock held(&m_csHeaderLock, TRUE);
    m_pResultHeader->Cleanup();
    m_pResultHeader->strInstrumentID = instrument;
    m_pResultHeader->strUserID = user;
    m_pResultHeader->oleDtsStart = COleDateTime(now);
    m_pResultHeader->strComments = TOCGenUtil::LoadStringW(kResultHeaderText);
    // Built from the same time value as the start stamp, so name and stamp agree. Without a device
    // configuration the instrument is empty and the name ends in a dash.
    m_pResultHeader->strResultName = _T("Result-") +
                                     TOCGenUtil::FormatDateTime(now.wYear, now.wMonth, now.wDay, now.wHour,
                                                                now.wMinute, now.wSecond) +
                                     _T("-") + instrument;
    return 0;
}

int CSampleResultsHandler::GetResultHeader(CTOCResultHeader* header, CString& /*error*/) {
    return CopyUnder(m_csHeaderLock, header, m_pResultHeader.get());
}

int CSampleResultsHandler::AddSmplToResult(CTOCSmplResultsHeader* sample) {
    if (sample != nullptr) {
        CSingleLock held(&m_csHeaderLock, TRUE);
        m_pResultHeader->lstSmplResults.AddTail(sample);
    }
    return 0;
}

int CSampleResultsHandler::SetSampleRepl(const CTOCSmplReplDetails* details) {
    return CopyUnder(m_csDetailsLock, m_pSmplReplDetails.get(), details);
}

int CSampleResultsHandler::GetSampleRepl(CTOCSmplReplDetails* details, CString& /*error*/) {
    return CopyUnder(m_csDetailsLock, details, m_pSmplReplDetails.get());
}

int CSampleResultsHandler::SetPulseResultsData(const CRingdownPulseResultsData* data) {
    return CopyUnder(m_csPulseLock, m_pPulseResults.get(), data);
}

int CSampleResultsHandler::GetPulseResultsData(CRingdownPulseResultsData* data, CString& /*error*/) {
    return CopyUnder(m_csPulseLock, data, m_pPulseResults.get());
}

int CSampleResultsHandler::SetSniffResultsData(const CRingdownSniffResultsData* data) {
    return CopyUnder(m_csSniffLock, m_pSniffResults.get(), data);
}

int CSampleResultsHandler::GetSniffResultsData(CRingdownSniffResultsData* data, CString& /*error*/) {
    return CopyUnder(m_csSniffLock, data, m_pSniffResults.get());
}

// The locks are taken one after another, never nested, so no lock order has to be kept. A reader
// may therefore find one record empty and another still filled. The sample analysis mode is not
// reset.
void CSampleResultsHandler::CleanUpData() {
    // Under the locks: a reader copying a list while it
    // is emptied would follow freed elements.
    {
        CSingleLock held(&m_csHeaderLock, TRUE);
        m_pResultHeader->Cleanup();
    }
    {
        CSingleLock held(&m_csDetailsLock, TRUE);
        m_pSmplReplDetails->Cleanup();
    }
    {
        CSingleLock held(&m_csPulseLock, TRUE);
        m_pPulseResults->CleanUp();
    }
    CSingleLock held(&m_csSniffLock, TRUE);
    m_pSniffResults->CleanUp();
}
