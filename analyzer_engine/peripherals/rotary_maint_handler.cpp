/*
 * Runs sampler commands on one thread and a status poller on another. A command claims the busy
 * mark, is looked up in a table and calls the sampler; if it fails, its text is stored and a
 * failure flag is published, which tells clients to ask for the text. The poller runs while the
 * client count is above zero and replaces the published record on each round. Both threads write
 * that record under the publish lock, and the pending mark stops a poll round from wiping the
 * failure flag. The poller does not take the client lock, so it can be joined by a caller that
 * holds it.
 */
#include "analyzer_engine/peripherals/rotary_maint_handler.h"

#include <algorithm>
#include <system_error>

#include "analyzer_engine/bus/single_instance.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "platform/os/clock.h"
#include "shared_types/status/status_struct.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kAnotherOperationText = 2500;
constexpr UINT kMaintThreadText = 2111;
constexpr UINT kUnableToPerformText = 2157;
constexpr UINT kInvalidServiceText = 2805;
constexpr UINT kMonitorThreadText = 2109;
constexpr DWORD kPollMs = 1000;
constexpr DWORD kNoticeMs = 2000;

CString Load(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

int Activity(bool take, CString& error) {
    return take ? CCoreInterface::SetActivityToController(CRotaryMaintHandler::kPollingActivity, error)
                : CCoreInterface::ResetActivityToController(CRotaryMaintHandler::kPollingActivity, error);
}

struct Operation {
    int code;
    UINT nameText;
    int (*run)(CRotarySampler& sampler, int value, CString& error);
};

// Keeps the low 16 bits without a range check: 65537 becomes 1 and -1 becomes 65535.
WORD Low16(int value) {
    return static_cast<WORD>(static_cast<unsigned>(value) & 0xFFFF);
}

// Just 1 switches on; any other value, 2 included, switches off.
BOOL OnWhenOne(int value) {
    return value == 1 ? TRUE : FALSE;
}

// Each row ties a code to the text id of its name, used in the failure message, and to the sampler
// call. A code without a row is reported as an invalid service. The lambdas capture nothing, which
// lets them convert to plain function pointers.
constexpr Operation kOperations[] = {
    {CRotaryMaintHandler::kGoToVial, 22,
     [](CRotarySampler& s, int v, CString& e) { return s.GoToVialPos(Low16(v), e); }},
    {CRotaryMaintHandler::kNeedleDown, 2684,
     [](CRotarySampler& s, int v, CString& e) { return s.NeedleDown(Low16(v), e); }},
    {CRotaryMaintHandler::kTestAllVials, 2327,
     [](CRotarySampler& s, int, CString& e) { return s.TestAllVials(e); }},
    {CRotaryMaintHandler::kAbort, 191, [](CRotarySampler& s, int, CString& e) { return s.AbortMovement(e); }},
    {CRotaryMaintHandler::kHomeNeedle, 2940,
     [](CRotarySampler& s, int, CString& e) { return s.HomeNeedle(e); }},
    {CRotaryMaintHandler::kHomeTrayTheta, 2939,
     [](CRotarySampler& s, int, CString& e) { return s.HomeTrayTheta(e); }},
    {CRotaryMaintHandler::kHomeTrayX, 2941,
     [](CRotarySampler& s, int, CString& e) { return s.HomeTrayX(e); }},
    {CRotaryMaintHandler::kRetractTray, 2528,
     [](CRotarySampler& s, int, CString& e) { return s.RetractTray(e); }},
    {CRotaryMaintHandler::kExtendTray, 2763,
     [](CRotarySampler& s, int, CString& e) { return s.ExtendTray(e); }},
    {CRotaryMaintHandler::kWashPump, 3043,
     [](CRotarySampler& s, int v, CString& e) { return s.SetWashPump(OnWhenOne(v), e); }},
    {CRotaryMaintHandler::kWastePump, 1915,
     [](CRotarySampler& s, int v, CString& e) { return s.SetWastePump(OnWhenOne(v), e); }},
    {CRotaryMaintHandler::kStirrer, 2413,
     [](CRotarySampler& s, int v, CString& e) { return s.SetStirrerStatus(OnWhenOne(v), e); }},
    {CRotaryMaintHandler::kStirrerSpeed, 2453,
     [](CRotarySampler& s, int v, CString& e) { return s.SetStirrerSpeed(Low16(v), e); }},
};

const Operation* FindOperation(int code) {
    const auto found = std::find_if(std::begin(kOperations), std::end(kOperations),
                                    [code](const Operation& operation) { return operation.code == code; });
    return found == std::end(kOperations) ? nullptr : found;
}

RotaryAsInfo Published() {
    return CTOCHardwareResource::GetStatusStruct()->GetRotaryAutoSamplerInfo();
}

void Publish(RotaryAsInfo info) {
    CTOCHardwareResource::GetStatusStruct()->SetRotaryAutoSamplerInfo(info);
}

// No exception leaves a thread: it ends in the thread's exception file.
template <class Body> int Guarded(LPCTSTR threadName, LPCTSTR fileBaseName, Body body) {
    // An exception that escaped a std::thread body would end the whole process through
    // std::terminate. A caught one makes the result 0.
    try {
        return body();
    } catch (...) {
        try {
            CCoreInterface::LogExceptionFileGenerate(threadName, fileBaseName, 0, 0, 0);
        } catch (...) {
            // Not even the file could be written; the thread still ends quietly.
        }
    }
    return 0;
}

} // namespace

CRotaryMaintHandler* CRotaryMaintHandler::GetInstance() {
    return SingleInstance<CRotaryMaintHandler>::Get();
}

void CRotaryMaintHandler::Release() {
    SingleInstance<CRotaryMaintHandler>::Release();
}

// Both threads use this object, and destroying a std::thread that is still joinable ends the
// process, so both are joined here. Setting the count to 0 ends the poll loop at its next check,
// so the wait can last a poll interval or, for a failed command, its notice time.
CRotaryMaintHandler::~CRotaryMaintHandler() {
    {
        std::lock_guard lock(m_clientLock);
        m_clients.clear();
        m_clientCount.store(0);
        if (m_pollerThread.joinable()) {
            m_pollerThread.join();
        }
    }
    std::lock_guard lock(m_threadLock);
    if (m_maintThread.joinable()) {
        m_maintThread.join();
    }
}

int CRotaryMaintHandler::PerformRotaryMaint(RotaryMaintInfoStruct request, const CString& sessionUser,
                                            const CString& sessionRequester, CString& error) {
    bool idle = false;
    // Test and claim are one atomic step, so of two simultaneous callers one gets the mark and the
    // other is refused.
    if (!m_busy.compare_exchange_strong(idle, true)) {
        error = Load(kAnotherOperationText);
        return -1;
    }
    request.strUser = sessionUser;
    request.strRequester = sessionRequester;
    std::lock_guard lock(m_threadLock);
    // The previous operation has cleared the busy mark as its last step.
    if (m_maintThread.joinable()) {
        m_maintThread.join();
    }
    try {
        // The request is captured by copy, because the thread outlives this call and its
        // parameters.
        m_maintThread = std::thread([this, request] { ThreadProcRotaryMaint(request); });
    } catch (const std::system_error&) {
        error = Load(kMaintThreadText);
        // No thread exists to clear the mark, so it is given back here; otherwise later requests
        // would be refused for good.
        m_busy.store(false);
        return -1;
    }
    return 0;
}

int CRotaryMaintHandler::ThreadProcRotaryMaint(const RotaryMaintInfoStruct& request) {
    const int result = Guarded(_T("CRotaryMaintHandler::ThreadProcRotaryMaint"),
                               _T("RotaryMaintThreadException"), [&] { return RunOperation(request); });
    // Placed after Guarded, so the mark is also cleared when the operation throws. As a failed
    // operation waits in NotifyMaintFailure first, new requests are still refused during that
    // time.
    m_busy.store(false);
    return result;
}

int CRotaryMaintHandler::RunOperation(const RotaryMaintInfoStruct& request) {
    const Operation* operation = FindOperation(request.nOperation);
    if (operation == nullptr) {
        SetLastFailure(Load(kInvalidServiceText), CString());
        NotifyMaintFailure();
        return 0;
    }
    CString error;
    const int result = operation->run(*CRotarySampler::GetInstance(), request.nValue, error);
    if (result != 0) {
        CString text;
        // The loaded text is the format string; it receives the operation's name, the user and the
        // sampler's error, in that order.
        text.Format(Load(kUnableToPerformText), Load(operation->nameText), request.strUser, error);
        // Stored before the notice goes out, so that a client reacting to the flag finds the text
        // in place.
        SetLastFailure(text, request.strRequester);
        NotifyMaintFailure();
    }
    return result;
}

void CRotaryMaintHandler::SetLastFailure(const CString& text, const CString& requester) {
    std::lock_guard lock(m_failureLock);
    m_lastFailure = text;
    m_lastFailureRequester = requester;
}

void CRotaryMaintHandler::NotifyMaintFailure() {
    {
        std::lock_guard lock(m_publishLock);
        RotaryAsInfo info = Published();
        // The cast lets the counter wrap from 255 to 0.
        info.byUpdateCounter = static_cast<BYTE>(info.byUpdateCounter + 1);
        // Set while the publish lock is held, so a poll round publishes either before this notice
        // or after it with the mark visible.
        m_pending.store(true);
        info.byStatus = kFailurePendingFlags;
        Publish(info);
    }
    // Waits with the lock released, so the poller can go on publishing meanwhile.
    platform::Clock::Sleep(kNoticeMs);
}

int CRotaryMaintHandler::GetRotaryMaintLastError(int, CString& text, const CString& requester) {
    std::lock_guard lock(m_failureLock);
    // A query from another requester consumes nothing, so the text waits for its owner.
    if (requester != m_lastFailureRequester) {
        text.Empty();
        return 0;
    }
    text = m_lastFailure;
    m_lastFailure.Empty();
    m_lastFailureRequester.Empty();
    // With the mark gone, the next poll round publishes the ordinary polling flags again.
    m_pending.store(false);
    return 0;
}

void CRotaryMaintHandler::ForgetLastFailure(const CString& requester) {
    std::lock_guard lock(m_failureLock);
    if (requester == m_lastFailureRequester) {
        m_lastFailure.Empty();
        m_lastFailureRequester.Empty();
    }
}

int CRotaryMaintHandler::AddPollerClient(const CString& requester) {
    std::lock_guard lock(m_clientLock);
    AddClientLocked(requester);
    return 0;
}

// The caller must hold m_clientLock. A requester is listed once however often it is added, so a
// single removal is enough.
void CRotaryMaintHandler::AddClientLocked(const CString& requester) {
    if (std::find(m_clients.begin(), m_clients.end(), requester) == m_clients.end()) {
        m_clients.push_back(requester);
    }
    // The atomic copy of the list's size lets the poll loop test for clients without the client
    // lock.
    m_clientCount.store(static_cast<int>(m_clients.size()));
}

// Does not wait for the poller, which sees the count of 0 after its current sleep; a later start
// joins it.
void CRotaryMaintHandler::RemovePollerClient(const CString& requester) {
    std::lock_guard lock(m_clientLock);
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), requester), m_clients.end());
    m_clientCount.store(static_cast<int>(m_clients.size()));
}

int CRotaryMaintHandler::StartRotaryStatusPolling(int start, const CString& requester, CString& error) {
    if (start == 0) {
        RemovePollerClient(requester);
        ForgetLastFailure(requester);
        return 0;
    }
    std::lock_guard lock(m_clientLock);
    // Both tests are needed: a poller ended by an exception can leave clients behind, and one
    // whose clients have gone may still be finishing. In either case a new poller is started.
    if (m_clientCount.load() != 0 && m_pollerRunning.load()) {
        AddClientLocked(requester);
        return 0;
    }
    // A poller whose last client just left still holds the activity until
    // it has published its stop: let it finish first. It never takes the
    // client lock, so it can be waited for under it.
    if (m_pollerThread.joinable()) {
        m_pollerThread.join();
    }
    if (Activity(true, error) != 0) {
        return -1;
    }
    // Drops clients left by a poller that ended through an exception, so that they cannot keep the
    // new one running.
    m_clients.clear();
    // Must precede the thread's start: with a count of 0 the poll loop would end at once.
    AddClientLocked(requester);
    // Set before the thread exists; set afterwards, it could overwrite the false that a quickly
    // ending poller stores.
    m_pollerRunning.store(true);
    try {
        m_pollerThread = std::thread([this] { ThreadProcRotaryPoller(); });
    } catch (const std::system_error&) {
        m_pollerRunning.store(false);
        m_clients.clear();
        m_clientCount.store(0);
        error = Load(kMonitorThreadText);
        // The release has its own error text, so that the thread failure's text reaches the
        // caller.
        CString ignored;
        Activity(false, ignored);
        return -1;
    }
    return 0;
}

void CRotaryMaintHandler::ClearLastFailureText() {
    std::lock_guard lock(m_failureLock);
    m_lastFailure.Empty();
}

void CRotaryMaintHandler::PublishSnapshot(BYTE flags, int counterStep, bool keepPendingMark) {
    RotaryAsInfo info;
    // The sampler is read before the publish lock is taken, so a slow read does not hold up a
    // failure notice.
    CRotarySampler::GetInstance()->GetStatusSnapshot(info);
    info.byStatus = flags;
    info.byUpdateCounter = static_cast<BYTE>(info.byUpdateCounter + counterStep);
    std::lock_guard lock(m_publishLock);
    // A failure noticed while the registers were read keeps its mark.
    if (keepPendingMark && m_pending.load()) {
        info.byStatus = Published().byStatus;
    }
    Publish(info);
}

int CRotaryMaintHandler::ThreadProcRotaryPoller() {
    const int result = Guarded(_T("CRotaryMaintHandler::ThreadProcRotaryPoller"),
                               _T("RotaryPollerThreadException"), [&] { return Poll(); });
    CString ignored;
    // Runs after Guarded, so the activity is given back after an exception too.
    Activity(false, ignored);
    // Ended by an exception, it may leave clients behind: the next start
    // then runs a new poller.
    m_pollerRunning.store(false);
    return result;
}

int CRotaryMaintHandler::Poll() {
    ClearLastFailureText();
    // Passes false so that the polling flags replace whatever was published. With a failure still
    // pending, true would copy the stopped flags of an earlier poller and keep them through later
    // rounds.
    PublishSnapshot(kPollingFlags, 0, false);
    while (m_clientCount.load() != 0) {
        platform::Clock::Sleep(kPollMs);
        // This also runs once after the last client has left during the sleep; the stop flags
        // below then replace it.
        PublishSnapshot(kPollingFlags, 0, true);
    }
    ClearLastFailureText();
    // The counter moves on by one here, unlike in the polling rounds, and a pending failure does
    // not hold back the stopped flags.
    PublishSnapshot(kPollerStoppedFlags, 1, false);
    return 0;
}
