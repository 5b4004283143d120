#pragma once

// The facade of the instrument core's commands. So far the debug trace, the
// run log, the instrument counters, the activity controller entries, the
// thread exception files, the automatic start-up scheduler calls, the result
// header of a run and the run-started marker.
#include <atomic>
#include <functional>

#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/run_log.h"

class CTOCResultHeader;

class CCoreInterface {
public:
    // Hands the text to the device debug log writer; returns its result (0
    // when no writer is installed).
    static int WriteToDebugFile(CString text);

    // Adds a run-log entry through the installed run-log service; returns 0,
    // also when no service is installed.
    static int AddLog(CString text, RunLogType type, int clearFirst);
    using RunLogService = std::function<void(const CString& text, RunLogType type)>;
    static void SetRunLogService(RunLogService service);
    // Empties the run log through the installed service (nothing without one).
    static int ClearLog();
    using ClearLogService = std::function<void()>;
    static void SetClearLogService(ClearLogService service);

    // Adds one to an instrument counter (0 instrument initialisations, 3 runs
    // started, 5 user pauses, 6 automatic aborts, 7 manual aborts) through
    // the installed counter service; 0 without one.
    static int IncrementCounter(int counter, CString text);
    using CounterService = std::function<int(int counter, const CString& text)>;
    static void SetCounterService(CounterService service);

    // Sets the activity's bit in the activity controller and in the status
    // record's ongoing-activity mask: 0, or non-zero with the refusal text
    // when a running activity blocks it.
    static int SetActivityToController(int activity, CString& error);
    // Clears the bit in both places; 0.
    static int ResetActivityToController(int activity, CString& error);

    // Writes the exception file of a thread that caught an exception; with
    // raise 1 also raises extended system error 0x8002 with the two texts.
    // Returns 0.
    static int LogExceptionFileGenerate(CString threadName, CString fileBaseName, int raise, UINT textId1,
                                        UINT textId2);

    // Programs the automatic start-up and shut-down from the automatic
    // start-up settings; negative when they cannot be read.
    static int ScheduleStartupShutdown(CString& error);
    // Stops the automatic start-up scheduler's threads; 0.
    static int StopAutoStartScheduler(CString& error);

    // Creates the result header of a new run and copies it out.
    static int SetResultHeader(CString& error);
    static int GetResultHeader(CTOCResultHeader& header, CString& error);

    // Deletes the run-started marker file: 1 when one was deleted, else 0.
    static int ResetRunStartedFlag();
    // -1 when the marker file exists (the last run did not end normally).
    static int GetLastRunTerminationStatus();

    // Data transfer to the RSX PC is enabled.
    static inline std::atomic<bool> m_bIsDTSEnabled{false};

    // The user of the request being served, stamped on logs, audit entries
    // and stored records; the device's built-in user until one is set.
    static CString GetActiveUserID();
    static void SetActiveUserID(CString user);

    // Copies the serial settings of the snapshot's printer page into the
    // device settings (the line delay stays). Returns 0.
    static int UpdatePrinterSettings();
};
