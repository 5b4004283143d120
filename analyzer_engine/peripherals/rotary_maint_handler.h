#pragma once

// The rotary autosampler's maintenance screen: single sampler operations,
// one at a time on a thread of their own, with the text of a failed one kept
// for the requester who asked for it; and, while at least one client
// watches, a poller that publishes the sampler's registers every second in
// the live status record.
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"

// One maintenance request as the panel sends it.
struct RotaryMaintInfoStruct {
    int nOperation = 0;
    int nValue = 0;
    CString strUser;      // shown in the failure text
    CString strRequester; // the client identifier of the poller and the last-error query
};

template <class T> class SingleInstance;

class CRotaryMaintHandler {
public:
    // Operation codes.
    static constexpr int kGoToVial = 1;
    static constexpr int kNeedleDown = 2;
    static constexpr int kTestAllVials = 3;
    static constexpr int kAbort = 4;
    static constexpr int kHomeNeedle = 5;
    static constexpr int kHomeTrayTheta = 6;
    static constexpr int kHomeTrayX = 7;
    static constexpr int kRetractTray = 8;
    static constexpr int kExtendTray = 9;
    static constexpr int kWashPump = 10;
    static constexpr int kWastePump = 11;
    static constexpr int kStirrer = 12;
    static constexpr int kStirrerSpeed = 13;

    // The activity the poller holds while it runs.
    static constexpr int kPollingActivity = 32;
    // Flags byte of the published sampler info.
    static constexpr BYTE kPollingFlags = 0;
    static constexpr BYTE kFailurePendingFlags = 8;
    static constexpr BYTE kPollerStoppedFlags = 15;

    static CRotaryMaintHandler* GetInstance();
    // Stops the poller, waits for both threads and deletes the handler.
    static void Release();

    // Starts the operation on its own thread. The user and requester are
    // those of the caller's session: the ones inside the request are not
    // trusted. 0 started, -1 refused (another runs, or no thread).
    int PerformRotaryMaint(RotaryMaintInfoStruct request, const CString& sessionUser,
                           const CString& sessionRequester, CString& error);
    // Adds (start non-zero) or removes a poller client; the first client
    // starts the poller, which ends within a second after the last stops.
    // 0, or -1 when the activity is refused or the poller cannot start.
    int StartRotaryStatusPolling(int start, const CString& requester, CString& error);
    // The last failure text, handed only to the requester whose operation
    // failed (and then forgotten); empty for anyone else. Always 0.
    int GetRotaryMaintLastError(int ignored, CString& text, const CString& requester);
    int AddPollerClient(const CString& requester);
    void RemovePollerClient(const CString& requester);

    int GetPollerClientCount() const { return m_clientCount.load(); }
    bool IsBusy() const { return m_busy.load(); }
    bool IsFailurePending() const { return m_pending.load(); }

    CRotaryMaintHandler(const CRotaryMaintHandler&) = delete;
    CRotaryMaintHandler& operator=(const CRotaryMaintHandler&) = delete;

private:
    CRotaryMaintHandler() = default;
    ~CRotaryMaintHandler();

    friend class SingleInstance<CRotaryMaintHandler>;

    int ThreadProcRotaryMaint(const RotaryMaintInfoStruct& request);
    int RunOperation(const RotaryMaintInfoStruct& request);
    int ThreadProcRotaryPoller();
    int Poll();
    void NotifyMaintFailure();
    void SetLastFailure(const CString& text, const CString& requester);
    void ForgetLastFailure(const CString& requester);
    void AddClientLocked(const CString& requester);
    void ClearLastFailureText();
    // Publishes a fresh snapshot with the flags byte and the counter byte
    // moved on by `counterStep`; with `keepPendingMark` a pending failure's
    // published flags stay.
    void PublishSnapshot(BYTE flags, int counterStep, bool keepPendingMark);

    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_pending{false};
    std::atomic<int> m_clientCount{0};
    std::atomic<bool> m_pollerRunning{false};

    std::mutex m_clientLock; // the client list, and the poller's start and stop
    std::vector<CString> m_clients;

    std::mutex m_failureLock;
    CString m_lastFailure;
    CString m_lastFailureRequester;

    std::mutex m_publishLock; // read-modify-write of the published info

    std::mutex m_threadLock; // the maintenance thread object
    std::thread m_maintThread;
    std::thread m_pollerThread; // under m_clientLock
};
