#pragma once

// Small chores that every part of the system shares: texts by number, date
// and time stamps and forms, numeric and address checks, file and folder
// checks, the device's own name and address, network error texts, the
// analysis-mode rules, the debug-trace hook and the suspend request.
#include "platform/core/cstring.h"
#include "platform/core/datetime.h"
#include "platform/os/clock.h"
#include "shared_types/util/analysis_mode.h"

struct hostent;

using SYSTEMTIME = platform::SystemTime;

class TOCGenUtil {
public:
    using WriteToDebugFileFunction = int (*)(CString text);
    // The host's reaction to a suspend request: 0 when the request was taken,
    // else an error code.
    using SuspendFunction = int (*)(int force);

    // Text module: the host program names its module ("device_host_text",
    // "panel_text") once at start; 0 when it was loaded, -1 when not (texts
    // are then empty).
    static int SetResourceModule(const char* moduleName);
    static CString LoadStringW(UINT id);
    static int GetErrorString(DWORD code, CString& text);

    // Socket library and network identity. The host has no library to start,
    // so the first two only count; the others return 0 on success.
    static int InitializeLibrary();
    static int CleanupLibrary();
    static int GetHostName(WCHAR* buffer, int count);
    // The entry stays readable on this thread until its next look-up.
    static int GetHostByName(const WCHAR* name, hostent** entry);
    static int GetSelfAddress(WCHAR* address);

    // Date and time.
    static int GetShortDTS();
    static CString GetTimeStamp();
    static int FormatDateTime(const SYSTEMTIME& time, CString& text);
    static CString FormatDateTime(int year, int month, int day, int hour, int minute);
    static CString FormatDateTime(int year, int month, int day, int hour, int minute, int second);
    static int FormatDateTime(COleDateTime& time, CString& text);
    static CString FormatDateTime(COleDateTime& time);
    static CString GetSTDDateTimeString(COleDateTime time);
    static COleDateTime ParseSTDDateTimeString(CString text);
    static int GetMaxMonthDay(const SYSTEMTIME& date);
    static void Convert24To12Time(SYSTEMTIME& time, AMPM& half);

    // Checks.
    static int IsNumeric(CString text);
    static int ValidateIPAddress(CString text);
    static int ValidateFolderExistence(CString path);
    static int ValidateFileExistence(CString path);

    // Analysis modes.
    static bool IsSolidsAnalysisMode(AnalysisMode mode);
    static bool IsCRDSAnalysisMode(AnalysisMode mode);
    static bool IsDiffernceMode(AnalysisMode mode);
    static CString GetPrimaryAnalysisModeName(PrimaryAnalysisMode mode);
    static PrimaryAnalysisMode GetPrimaryAnalysisMode(CString name);
    static CString GetPercentCarbon(double value);
    static CString GetPercentSOM(double value);

    // Process-wide switches, tracing and power.
    static bool GetUpgradeFromV123();
    static void SetUpgradeFromV123(bool upgrade);
    static void SetWriteToDebugFileFuntionPtr(WriteToDebugFileFunction writer);
    static int WriteToDebugFile(CString text);
    static void LongTrace(CString text);
    // Records the request (see GetSuspendRequestCount) and hands it to the
    // installed suspend function; 0 when none is installed.
    static int Shutdown(CString& error, int force);
    static void SetSuspendFunctionPtr(SuspendFunction suspend);
    static int GetSuspendRequestCount();
};
