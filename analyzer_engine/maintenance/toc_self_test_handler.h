#pragma once

// The instrument self test: fifteen device checks one after another on a
// worker thread, each published in the status record, the whole stored as
// the last self test. An abort request turns the remaining items into
// "Aborted" / "Not Run" records. The current results are kept under the
// handler's lock.
#include <atomic>
#include <mutex>

#include "platform/core/cstring.h"
#include "platform/os/thread.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/maintenance.h"

class CTOCSelfTestHandler {
public:
    static constexpr int kItemCount = CTOCSelfTest::kItemCount;
    static constexpr int kAborted = -6;
    static constexpr int kNotRun = -7;
    static constexpr int kNotEnabled = -8;
    static constexpr int kFailed = -2;

    static CTOCSelfTestHandler* GetInstance();

    // Starts a run; 0, the activity controller's refusal, -4 a state
    // machine busy, -1 a self test already running or no thread.
    int PerformSelfTest(CString user, CString& error);
    int AbortSelfTest(CString user, CString& error);
    int GetCurSelfTestResults(CString user, CTOCSelfTest& results, CString& error);
    int GetLastSelfTestResults(CString user, CTOCSelfTest& results, CString& error);
    // 0, -4 a state machine busy, -2 no printer, no record or not printed.
    int PrintSelfTestResults(CString user, CString& error);

    // The worker's body; 0.
    DWORD CurrentStatusProc();
    // Performs and records one item; its code.
    int PerformSelfTestItem(unsigned item, CString& text, int abortCode);
    // Stamps, judges and stores the current results; 0 or -2.
    int SaveSelfTestResults();
    // The overall text of fifteen codes.
    static CString OverallResult(const CTOCSelfTest& results, bool aborted);

    int TestMainPICBoard(CString& text, int abortCode);
    int TestSyringePump(CString& text, int abortCode);
    int TestEPCModule(CString& text, int abortCode);
    int TestCO2Detector(CString& text, int abortCode);
    int TestChamberHeater(CString& text, int abortCode, int chamber);
    int TestTCHeater(CString& text, int abortCode);
    int TestEFC(CString& text, int abortCode);
    int TestTNbDetector(CString& text, int abortCode);
    int TestRotarySampler(CString& text, int abortCode);
    int TestXYZSampler(CString& text, int abortCode);
    int TestPOCReactor(CString& text, int abortCode);
    int TestExternalIO(CString& text, int abortCode);
    int TestAtLineModule(CString& text, int abortCode);
    int TestDataTransfer(CString& text, int abortCode);

    bool IsRunning() const { return m_running.load() != 0; }
    // True when the last run's thread has ended within ms.
    bool WaitForRun(DWORD ms) const;

    CTOCSelfTestHandler(const CTOCSelfTestHandler&) = delete;
    CTOCSelfTestHandler& operator=(const CTOCSelfTestHandler&) = delete;

private:
    CTOCSelfTestHandler();
    virtual ~CTOCSelfTestHandler() = default;

    // Stores the item's code and text.
    void Record(unsigned item, int code, const CString& text);
    int ItemCode(unsigned item) const;
    // The first lines of every routine: the aborted or not-run result.
    static bool AbortedOrNotRun(int abortCode, CString& text, int& code);
    // A routine's check, unless the abort code makes the item aborted or
    // not run.
    template <class Check> static int UnlessAborted(int abortCode, CString& text, Check check) {
        int code = 0;
        return AbortedOrNotRun(abortCode, text, code) ? code : check();
    }

    std::atomic<int> m_abortRequest{0};
    std::atomic<int> m_lastItemIndex{0};
    std::atomic<int> m_running{0};
    mutable std::mutex m_lock; // the results, the user and the thread handle
    CTOCSelfTest m_results;
    CString m_user;
    platform::Thread m_worker;
};
