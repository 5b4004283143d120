// The device debug log: one text file that every part of the core traces
// into, one line per call, serialised by one lock so that lines of different
// threads never interleave.
#include <optional>

#include "analyzer_engine/state_machine/diagnostic_files.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"

#include "local_records/settings/device_ini_configs.h"
#include "platform/os/critical_section.h"
#include "platform/os/file.h"
#include "platform/os/hosting_settings.h"
#include "platform/os/thread.h"
#include "shared_types/settings/file_path.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

using diagnostic_files::PathKind;

// The log stops at this size so that it cannot fill the flash store of the
// records; a hosting setting, read when the log is initialised.
constexpr const char* kCapSetting = "DebugLogCapBytes";
constexpr DWORD kDefaultCapBytes = 64u * 1024 * 1024;
constexpr UINT kWetChemicalText = 1912;
constexpr UINT kCombustionText = 2284;
constexpr UINT kUnsupportedText = 1964;

// InitializeDebugFile holds this lock while WriteBanner takes it again through WriteToDebugFile,
// so it must allow re-entry by the thread that owns it.
struct DebugLog {
    CCriticalSection lock;
    CString path;
    std::optional<platform::File> keptFile; // open while KeepCommandLogOpen
    CString lastMessage{_T("<<No debug message sent yet!>>")};
    ULONGLONG cap = kDefaultCapBytes;
    bool closingLineWritten = false;
};

DebugLog& Log() {
    static DebugLog log;
    return log;
}

// Resolves the path on first use, so a line traced before InitializeDebugFile still finds its
// file. Called with the log's lock held.
std::string PathOf(DebugLog& log) {
    if (log.path.IsEmpty()) {
        log.path = CFilePath::GetCommandDatabasePath();
    }
    return log.path.ToUtf8();
}

// For thread 0xa3c at five past two the prefix is "14:05:00 - Thread Id[00000a3c] - ".
std::string LinePrefix() {
    CString prefix;
    prefix.Format(_T("%s - Thread Id[%08x] - "), diagnostic_files::ClockText(), platform::CurrentThreadId());
    return prefix.ToUtf8();
}

// Seeks before each write because the file is opened with DenyNone: another handle may have
// extended it since the last line.
bool WriteAtEnd(platform::File& file, const std::string& bytes) {
    return file.Seek(0, platform::SeekOrigin::End) && file.Write(bytes.data(), bytes.size());
}

// Appends the line to an open file unless the cap is reached; the first line
// refused by the cap is replaced by one closing line.
int AppendCapped(DebugLog& log, platform::File& file, const std::string& line) {
    std::uint64_t length = 0;
    if (!file.GetLength(length)) {
        return -1;
    }
    // A line that exactly fills the cap is still written: with a cap of 1000 and a length of 940,
    // 60 bytes pass and 61 are refused with -4.
    if (length + line.size() > log.cap) {
        if (!log.closingLineWritten) {
            // Set before the write, so a closing line that fails is not tried again. The closing
            // line itself is not checked against the cap and may run past it.
            log.closingLineWritten = true;
            WriteAtEnd(file, LinePrefix() + "Debug log size cap reached; further lines are not written.\n");
        }
        return -4;
    }
    return WriteAtEnd(file, line) ? 0 : -1;
}

// Uses the kept handle or opens one for this line alone. Both paths open with OpenExisting, so a
// deleted log is not recreated here. Called with the log's lock held.
int AppendLine(DebugLog& log, const std::string& path, const std::string& line, bool keepOpen) {
    if (keepOpen) {
        if (!log.keptFile) {
            log.keptFile.emplace();
            if (!log.keptFile->Open(path, platform::FileAccess::Write, platform::FileShare::DenyNone,
                                    platform::FileCreation::OpenExisting)) {
                // An empty optional makes the next call try the open again; a left-over object
                // would be taken for an open file.
                log.keptFile.reset();
                return -1;
            }
        }
        return AppendCapped(log, *log.keptFile, line);
    }
    platform::File file;
    if (!file.Open(path, platform::FileAccess::Write, platform::FileShare::DenyNone,
                   platform::FileCreation::OpenExisting)) {
        return -1;
    }
    const int result = AppendCapped(log, file, line);
    // A failed close turns even a successful append into -1; otherwise the append's own result,
    // including -4, is passed on.
    return file.CloseAfterAppend() ? result : -1;
}

CString OxidationModeText() {
    switch (CTOCDeviceIniConfigs::GetInstance()->GetOxidationMode()) {
    case OXIDATION_MODE_WET_CHEMISTRY:
        return TOCGenUtil::LoadStringW(kWetChemicalText);
    case OXIDATION_MODE_COMBUSTION:
        return TOCGenUtil::LoadStringW(kCombustionText);
    default:
        return TOCGenUtil::LoadStringW(kUnsupportedText);
    }
}

// Goes through WriteToDebugFile, so each banner line carries the prefix and counts against the
// cap.
void WriteBanner() {
    CString line;
    CStateMachineController1::WriteToDebugFile(
        _T("=======================================================\n"));
    CStateMachineController1::WriteToDebugFile(_T("DEVICE STARTED\n"));
    line.Format(_T("\tInstrumentID:\t\t%s\n"), CTOCDeviceIniConfigs::GetInstance()->GetInstrumentId());
    CStateMachineController1::WriteToDebugFile(line);
    line.Format(_T("\tOxidation Mode:\t\t%s\n"), OxidationModeText());
    CStateMachineController1::WriteToDebugFile(line);
    CStateMachineController1::WriteToDebugFile(
        _T("=======================================================\n"));
}

} // namespace

// Returns 1 when the log is off, 0 when the line is written or the debug port setting ends the
// call, -1 for a missing file or a failed write, -2 for a folder, -3 for a read-only file and -4
// at the cap.
int CStateMachineController1::WriteToDebugFile(CString text) {
    CTOCQ750IniConfig* settings = CTOCQ750IniConfig::GetInstance();
    DebugLog& log = Log();
    CSingleLock guard(&log.lock, TRUE);
    if (!settings->UseCommandsLog) {
        return 1;
    }
    // Stored without the prefix and before the file checks, so GetLastDebugMessage also returns a
    // text whose write then fails.
    log.lastMessage = text;
    if (settings->SendCommandsOutputToDebugPort) {
        return 0;
    }
    const std::string path = PathOf(log);
    const bool keepOpen = settings->KeepCommandLogOpen;
    // Once a handle is kept, the path is no longer inspected for each line.
    if (!keepOpen || !log.keptFile) {
        switch (diagnostic_files::Inspect(path)) {
        case PathKind::Missing:
            return -1;
        case PathKind::Folder:
            return -2;
        case PathKind::ReadOnlyFile:
            if (!keepOpen) {
                return -3;
            }
            // With the file to be kept open, the open in AppendLine decides whether a read-only
            // file is refused.
            break;
        case PathKind::File:
            break;
        }
    }
    return AppendLine(log, path, LinePrefix() + text.ToUtf8(), keepOpen);
}

// Returns 1 when the log is off, -2 or -3 when the path cannot serve as a log, else 0. The lock is
// held throughout, so no other thread's line can land between emptying the file and the end of the
// banner.
int CStateMachineController1::InitializeDebugFile() {
    CTOCQ750IniConfig* settings = CTOCQ750IniConfig::GetInstance();
    DebugLog& log = Log();
    CSingleLock guard(&log.lock, TRUE);
    log.path = CFilePath::GetCommandDatabasePath();
    if (!settings->UseCommandsLog) {
        return 1;
    }
    const std::string path = PathOf(log);
    switch (diagnostic_files::Inspect(path)) {
    case PathKind::Folder:
        // Switching the setting off makes later writes return 1 at once instead of inspecting the
        // bad path again.
        settings->UseCommandsLog = false;
        return -2;
    case PathKind::ReadOnlyFile:
        settings->UseCommandsLog = false;
        return -3;
    // A missing file is no error here, since CreateEmpty below creates it.
    default:
        break;
    }
    // Dropped before the file is emptied, so the next line opens the current path, which may
    // differ from the one the old handle was opened on.
    log.keptFile.reset();
    log.cap = platform::ReadHostingDword(kCapSetting, kDefaultCapBytes);
    log.closingLineWritten = false;
    if (diagnostic_files::CreateEmpty(path)) {
        WriteBanner();
    }
    // Reached only with the log on and no folder or read-only file at the path; a failed creation
    // skips just the banner.
    TOCGenUtil::SetWriteToDebugFileFuntionPtr(&CStateMachineController1::WriteToDebugFile);
    return 0;
}

// Does not switch the log off: a later line opens the file again.
void CStateMachineController1::CloseDebugFile() {
    DebugLog& log = Log();
    CSingleLock guard(&log.lock, TRUE);
    if (log.keptFile) {
        log.keptFile->Close();
        log.keptFile.reset();
    }
}

CString CStateMachineController1::GetLastDebugMessage() {
    DebugLog& log = Log();
    CSingleLock guard(&log.lock, TRUE);
    return log.lastMessage;
}
