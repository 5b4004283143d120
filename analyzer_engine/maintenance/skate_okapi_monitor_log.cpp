// The parameter log of the solid-state NDIR monitor. Every text is written
// as data: nothing of it is taken as a format.
#include <atomic>
#include <mutex>

#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/maintenance/skate_okapi_monitor.h"
#include "analyzer_engine/signal/toc_raw_signal_data_handler.h"
#include "analyzer_engine/state_machine/diagnostic_files.h"
#include "platform/os/clock.h"
#include "platform/os/directory.h"
#include "platform/os/file.h"
#include "shared_types/settings/file_path.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

using diagnostic_files::PathKind;

// Also the result of a failed write, not just of a failed open.
constexpr int kOpenFailed = -3;

std::mutex& LogLock() {
    static std::mutex lock;
    return lock;
}

// Atomic because the limit is set without taking the log lock, possibly while another thread is
// writing.
std::atomic<DWORD>& SizeLimit() {
    static std::atomic<DWORD> limit{CSkateOkapiMonitor::kDefaultLogSizeLimit};
    return limit;
}

bool LoggingOn() {
    return CTOCQ750IniConfig::GetInstance()->EnableSkateOkapiDataLogging;
}

// Gives 0 when the file cannot be opened. As the limit is never 0, such a file is not rotated.
std::uint64_t FileLength(const std::string& path) {
    platform::File file;
    std::uint64_t length = 0;
    if (file.Open(path, platform::FileAccess::Read, platform::FileShare::DenyNone,
                  platform::FileCreation::OpenExisting)) {
        file.GetLength(length);
        file.Close();
    }
    return length;
}

// Checks the path and, past the size limit, moves the log aside (one older
// file is kept). Caller holds the log lock.
int OpenLocked() {
    const std::string path = CSkateOkapiMonitor::GetParameterLogPath().ToUtf8();
    switch (diagnostic_files::Inspect(path)) {
    case PathKind::Folder:
        return -2;
    case PathKind::ReadOnlyFile:
        return kOpenFailed;
    case PathKind::File:
        // Tested before a write, not after it, so the log may pass the limit by one text. With the
        // default of 1,048,576 bytes a file of 1,048,570 still takes a row and is moved aside at
        // the next opening.
        if (FileLength(path) >= SizeLimit().load()) {
            const std::string older = path + ".old";
            // Removed first so that the name is free for the move.
            platform::DeleteFile(older);
            platform::MoveFile(path, older);
        }
        return 0;
    case PathKind::Missing:
        // A log that does not exist yet is no failure; nothing is created here.
        return 0;
    }
    return kOpenFailed;
}

// Open, write and close as one step; the open's code, or -3 when the write
// fails.
int WriteLocked(const CString& text) {
    // Covers the check, the rotation and the append, so no other thread can move the file between
    // them. The mutex is not recursive, so callers must not hold it.
    std::lock_guard held(LogLock());
    const int opened = OpenLocked();
    if (opened != 0) {
        // Turns the folder code -2 into -3 as well; only OpenParameterLog passes -2 on.
        return kOpenFailed;
    }
    return diagnostic_files::Append(CSkateOkapiMonitor::GetParameterLogPath().ToUtf8(), text.ToUtf8(), true)
               ? 0
               : kOpenFailed;
}

CString NowText() {
    CString text;
    TOCGenUtil::FormatDateTime(platform::Clock::GetLocalTime(), text);
    return text;
}

const CString kRule = _T("======================================================================\n");

} // namespace

CString CSkateOkapiMonitor::GetParameterLogPath() {
    return CFilePath::GetApplicationPath() + CFilePath::GetRelativeSkateOkapiParamLogDatabasePath();
}

void CSkateOkapiMonitor::SetParameterLogSizeLimit(DWORD bytes) {
    // Zero selects the default, which keeps the limit above 0 as FileLength's failure value
    // requires.
    SizeLimit().store(bytes == 0 ? kDefaultLogSizeLimit : bytes);
}

int CSkateOkapiMonitor::OpenParameterLog() {
    std::lock_guard held(LogLock());
    return OpenLocked();
}

int CSkateOkapiMonitor::CloseParameterLog() {
    return 0;
}

int CSkateOkapiMonitor::LogReplicateHeader(int sampleNumber, int replicateNumber, int analysisModeCode) {
    if (!LoggingOn()) {
        return 0;
    }
    if (CSignalDataHandler::GetInstance() == nullptr) {
        return -1;
    }
    CString line;
    line.Format(_T("%s\nSample# = %d, Replicate# = %d, Mode = %s\n"), NowText(), sampleNumber,
                replicateNumber, GetAnalysisModeText(analysisModeCode));
    // Joined into one text and written by one call, so a row from another thread cannot land
    // inside the header. The column order must match the row built in LogDetectorParameters.
    const CString header =
        kRule + line + kRule +
        _T("Time\tRelative Humidity(%)\tCell Pressure(PSI)\tDetector Temp(C)\tGas Temp(C)\n") +
        _T("----\t-------------------\t-------------------\t----------------\t-----------\n");
    return WriteLocked(header);
}

int CSkateOkapiMonitor::LogDetectorParameters(float relativeHumidity, float cellPressure,
                                              float detectorTemperature, float gasTemperature) {
    if (!LoggingOn()) {
        return 0;
    }
    CTOCRawSignalDataHandler* raw = CTOCRawSignalDataHandler::GetInstance();
    if (CSignalDataHandler::GetInstance() == nullptr || raw == nullptr) {
        return -1;
    }
    // Asked only after the null test above. Outside a detection nothing is written and the call
    // still counts as a success.
    if (raw->IsInDetectionState() == 0) {
        return 0;
    }
    const platform::SystemTime now = platform::Clock::GetLocalTime();
    CString row;
    // At 9:05:03 the values 45.6, 14.7, 25.3 and 30 give "09:05:03 - ", 45.6, 14.7, 25.30 and
    // 30.00, separated by tabs.
    row.Format(_T("%02d:%02d:%02d - \t%.1f\t%.1f\t%.2f\t%.2f\n"), now.wHour, now.wMinute, now.wSecond,
               static_cast<double>(relativeHumidity), static_cast<double>(cellPressure),
               static_cast<double>(detectorTemperature), static_cast<double>(gasTemperature));
    return WriteLocked(row);
}
