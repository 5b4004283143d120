#pragma once

// The two threads that read the detectors: the NDIR (CO2) reader and the TNb
// reader (combustion mode only). Each reads its detector over the instrument
// bus, publishes one point per second in the status record and hands the
// same point to its raw-signal handler. In buffered mode a block of up to 15
// points is read every 5 seconds and released at 1 Hz; in single mode the
// instantaneous signal is read once a second.
//
// The status poller starts the readers, waits for them to come up and stops
// them. A reader is never killed: a wait that times out asks it to stop and
// waits a bounded time; one that still runs is reported and kept, and no
// second reader of that detector starts beside it.
#include <atomic>
#include <mutex>

#include "platform/core/cstring.h"
#include "platform/os/event.h"
#include "platform/os/thread.h"
#include "platform/os/wintypes.h"

class CBufferedSignalHandler {
public:
    // How long a wait that gave up waits for the reader it asked to stop.
    static constexpr DWORD kReaderStopWaitMs = 5000;
    // The stop wait always waits this long, whatever time-out is passed.
    static constexpr DWORD kTerminateWaitMs = 30000;
    // The error texts kept for the status poller, at most this many
    // characters (the oldest are dropped).
    static constexpr int kLastErrorLimit = 4096;

    // The singleton, created on the first call.
    static CBufferedSignalHandler* GetInstance();
    // Stops both readers, waits for them and deletes the singleton: for
    // tests and the end of the process. A reader that does not end keeps it.
    static void Release();

    virtual ~CBufferedSignalHandler();

    // 0 started, -1 when the thread cannot be created or the previous
    // reader still runs.
    int StartNDIRPolling();
    // Combustion mode only; in any other mode 0 without a reader.
    int StartTNbPolling();
    // Clears the keep-polling flag and wakes both readers: 0.
    int StopPolling();

    // 0 when the reader is up (or was not started); -1 with text 2955 (TNb
    // 2958) appended to the last error on time-out.
    int WaitTillNDIRThreadInitialized(DWORD timeoutMs);
    int WaitTillTNbThreadInitialized(DWORD timeoutMs);
    // Waits kTerminateWaitMs for the reader to end: 0 ended (or not
    // started), -1 with text 2960 appended when it still runs.
    int WaitTillNDIRThreadTerminated(DWORD timeoutMs);
    // The same for the TNb reader (-1 with text 2962 when it still runs).
    int WaitTillTNbThreadTerminated(DWORD timeoutMs);

    // The error texts appended so far, each followed by "\n".
    static CString GetLastErrorText();

    // Thread entries: the reader body under a guard that writes the
    // exception file of the thread; the argument is the handler.
    static DWORD NDIRBufferReaderThreadProc(void* handler);
    static DWORD TNbBufferReaderThreadProc(void* handler);

    CBufferedSignalHandler(const CBufferedSignalHandler&) = delete;
    CBufferedSignalHandler& operator=(const CBufferedSignalHandler&) = delete;

private:
    CBufferedSignalHandler();

    // One detector's reader: its members by reference.
    struct Reader {
        std::atomic<bool>& started;
        platform::Thread& thread;
        platform::Event& initialized;
        // Set to wake the reader's sleeps when it is to stop.
        platform::Event& stop;
    };
    Reader NDIRReader() { return {m_bNDIRPollingStarted, m_pNDIRThread, m_eventNDIRThreadInitialized, m_eventNDIRStop}; }
    Reader TNbReader() { return {m_bTNbPollingStarted, m_pTNbThread, m_eventTNbThreadInitialized, m_eventTNbStop}; }

    int StartReader(Reader reader, const char* name, DWORD (*procedure)(void*));
    int WaitReaderInitialized(Reader reader, DWORD timeoutMs, UINT failureText);
    int WaitReaderTerminated(Reader reader, UINT failureText);
    // Asks the reader to stop and waits kReaderStopWaitMs: true when it
    // ended (then it is forgotten).
    bool StopReader(Reader reader);
    // Clears keep-polling and stops both readers: true when both ended.
    bool StopReaders();

    DWORD ThreadProcNDIRBufferReader();
    DWORD ThreadProcTNbBufferReader();
    // The reader body of single mode.
    DWORD SingleNDIRReader();
    // The TNb reader while the module is in use: buffered or single reads.
    void ReadTNbWhileInUse(bool buffered);
    // Whether the calling reader goes on: keep-polling set and no stop asked.
    bool KeepReading() const;
    // Sleeps ms, or less when the reader is asked to stop.
    static void Nap(platform::Event& stop, DWORD ms);
    // Sleeps until 10 s after the device start.
    static void WaitForDeviceStart(platform::Event& stop);

    static void AppendLastError(const CString& text);

    std::atomic<bool> m_bNDIRPollingStarted{false};
    std::atomic<bool> m_bTNbPollingStarted{false};
    // The thread handles outlive the threads, so an ended reader can still
    // be waited on.
    platform::Thread m_pNDIRThread;
    platform::Event m_eventNDIRThreadInitialized{false, false};
    platform::Thread m_pTNbThread;
    platform::Event m_eventTNbThreadInitialized{false, false};
    std::atomic<bool> m_bKeepPolling{false};
    platform::Event m_eventNDIRStop{true, false};
    platform::Event m_eventTNbStop{true, false};
    // Serialises the poller's start, wait and stop calls.
    std::mutex m_controlLock;

    static std::mutex ms_lastErrorLock;
    static CString ms_strLastError;
};
