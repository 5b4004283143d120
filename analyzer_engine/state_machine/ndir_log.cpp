// The NDIR signal log: the raw points of the CO2 detector's buffered reads,
// rotated by size; rotated files are moved to the storage card by a worker.
#include <algorithm>
#include <vector>

#include "analyzer_engine/core_interface/file_cleanup_handler.h"
#include "analyzer_engine/state_machine/diagnostic_files.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "platform/os/critical_section.h"
#include "platform/os/directory.h"
#include "platform/os/thread.h"
#include "shared_types/settings/file_path.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

using diagnostic_files::PathKind;

constexpr int kRotationCharacters = 0x200000;
constexpr int kMaxPointsPerRead = 15;

// Counters and the list of rotated files are shared by the detector's reader
// and the movers, hence one lock; movers run one at a time so that two never
// copy and delete the same file.
struct NdirLog {
    CCriticalSection lock;
    CCriticalSection moverLock;
    CString path;
    int characterCount = 0;
    int rotationNumber = 0;
    unsigned totalPoints = 0;
    std::vector<CString> rotatedFiles;
    std::vector<platform::Thread> movers;
};

NdirLog& Log() {
    static NdirLog log;
    return log;
}

CString PathOf(NdirLog& log) {
    if (log.path.IsEmpty()) {
        log.path = CFilePath::GetNDIRLogsDatabasePath();
    }
    return log.path;
}

CString FileNameOf(const CString& path) {
    const int slash = path.ReverseFind(_T('\\'));
    return slash < 0 ? path : path.Mid(slash + 1);
}

// Copies rotated files to the storage card, newest first, and deletes each
// one only after its copy succeeded; the first failed copy ends the pass and
// leaves the rest for the next rotation.
DWORD MoveRotatedFiles() {
    NdirLog& log = Log();
    CSingleLock moving(&log.moverLock, TRUE);
    std::vector<CString> entries;
    {
        CSingleLock guard(&log.lock, TRUE);
        entries = log.rotatedFiles;
    }
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        const CString destination =
            CFilePath::GetStorageCardNDIRLogsDatabasePath() + _T("\\") + FileNameOf(*entry);
        if (CFileCleanupHandler::CopyFileToDestination(*entry, destination, 0) == 0) {
            break;
        }
        if (CFileCleanupHandler::RemoveOneFile(*entry, 0, 0) != 0) {
            CSingleLock guard(&log.lock, TRUE);
            std::erase(log.rotatedFiles, *entry);
        }
    }
    return 0;
}

// Renames the full log to its rotated name and starts a mover. Called with
// the log's lock held.
void Rotate(NdirLog& log) {
    CString rotated;
    rotated.Format(_T("%s_%s_%d"), PathOf(log), TOCGenUtil::GetTimeStamp(), log.rotationNumber);
    if (!platform::MoveFile(PathOf(log).ToUtf8(), rotated.ToUtf8())) {
        return; // keep writing into the full file; the next write tries again
    }
    ++log.rotationNumber;
    log.characterCount = 0;
    log.rotatedFiles.push_back(rotated);
    std::erase_if(log.movers, [](const platform::Thread& mover) { return mover.Wait(0); });
    platform::Thread mover("NDIRLogMover", &MoveRotatedFiles);
    if (mover.IsValid()) {
        log.movers.push_back(mover);
    }
}

// Appends to the log (rotating it first when full); false when the log is
// missing, not writable or the write fails. Called with the log's lock held.
bool AppendToLog(NdirLog& log, const CString& text) {
    if (diagnostic_files::Inspect(PathOf(log).ToUtf8()) != PathKind::File) {
        return false;
    }
    if (log.characterCount > kRotationCharacters) {
        Rotate(log);
    }
    return diagnostic_files::Append(PathOf(log).ToUtf8(), text.ToUtf8(), true);
}

} // namespace

void CStateMachineController1::InitializeNDIRLog() {
    NdirLog& log = Log();
    CSingleLock guard(&log.lock, TRUE);
    log.path = CFilePath::GetNDIRLogsDatabasePath();
    log.totalPoints = 0;
    log.characterCount = 0;
    log.rotatedFiles.clear();
    CTOCQ750IniConfig* settings = CTOCQ750IniConfig::GetInstance();
    if (!settings->EnableNDIRSignalDataLog) {
        return;
    }
    const std::string path = log.path.ToUtf8();
    const PathKind kind = diagnostic_files::Inspect(path);
    if (kind == PathKind::Folder || kind == PathKind::ReadOnlyFile || !diagnostic_files::CreateEmpty(path)) {
        settings->EnableNDIRSignalDataLog = false;
    }
}

void CStateMachineController1::WriteToNDIRLog(CString text) {
    if (!CTOCQ750IniConfig::GetInstance()->EnableNDIRSignalDataLog) {
        return;
    }
    NdirLog& log = Log();
    CSingleLock guard(&log.lock, TRUE);
    CString line;
    line.Format(_T("\n%s - %s"), diagnostic_files::ClockText(), text);
    if (AppendToLog(log, line)) {
        log.characterCount += line.GetLength() + 1;
    }
}

void CStateMachineController1::WriteNDIRSignalBufferToLog(const CWordArray& registers, int requestedCount) {
    if (!CTOCQ750IniConfig::GetInstance()->EnableNDIRSignalDataLog) {
        return;
    }
    NdirLog& log = Log();
    CSingleLock guard(&log.lock, TRUE);
    const int size = static_cast<int>(registers.GetSize());
    const int points = size > 0 ? registers[0] : 0;
    log.totalPoints += static_cast<unsigned>(points);
    CString line;
    if (size < points + 1) {
        line.Format(_T("Mismatch in number of actual points returned. nRegisterArraySize = [%d], ")
                    _T("nNumberOfSignal = [%d]\n"),
                    size, points);
        WriteToNDIRLog(line);
    }
    if (points > kMaxPointsPerRead) {
        line.Format(_T(" Detector returned an invalid signal buffer length of [%d] .\n"), points);
        WriteToNDIRLog(line);
        return;
    }
    const int count = std::max(0, std::min({requestedCount, points, size - 1}));
    line.Format(_T("SignalCount=%d,TotalSignalCount=%u"), count, log.totalPoints);
    WriteToNDIRLog(line);
    CString values;
    int characters = 0;
    for (int index = 1; index <= count; ++index) {
        CString value;
        value.Format(_T("\n%d"), static_cast<int>(registers[index]));
        values += value;
        characters += value.GetLength() + 1;
    }
    values += _T("\n");
    characters += 2;
    if (AppendToLog(log, values)) {
        log.characterCount += characters;
    }
}

bool CStateMachineController1::WaitForNDIRLogMovers(DWORD ms) {
    std::vector<platform::Thread> movers;
    {
        NdirLog& log = Log();
        CSingleLock guard(&log.lock, TRUE);
        movers = log.movers;
    }
    const DWORD start = platform::Clock::GetTickCount();
    for (const platform::Thread& mover : movers) {
        const DWORD elapsed = platform::Clock::GetTickCount() - start;
        if (!mover.Wait(ms > elapsed ? ms - elapsed : 0)) {
            return false;
        }
    }
    return true;
}
