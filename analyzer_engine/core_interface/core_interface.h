#pragma once

// The facade of the instrument core's commands. Only the debug trace entry
// exists so far.
#include <functional>

#include "platform/core/cstring.h"
#include "shared_types/records/run_log.h"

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
};
