/*
 * Keeps the peak detection logs as text files that are emptied at start and then only appended to.
 * Each log is a single shared object with its own lock, and it looks up its path anew for every
 * open or truncation. A caller either keeps a log open through Open, Write and Close, or uses
 * Append, which does all three in one locked step. Results are 0 for success and negative codes
 * for the obstacle found.
 */
#include "analyzer_engine/signal/peak_log_file.h"

#include <string>

#include "analyzer_engine/state_machine/diagnostic_files.h"
#include "shared_types/settings/file_path.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

using diagnostic_files::PathKind;

// -1 missing, -2 a folder, -3 read-only, 0 a writable file.
int KindResult(PathKind kind) {
    switch (kind) {
    case PathKind::Missing:
        return -1;
    case PathKind::Folder:
        return -2;
    case PathKind::ReadOnlyFile:
        return -3;
    case PathKind::File:
        break;
    }
    return 0;
}

} // namespace

// Stores only the function; no path is resolved and no file touched until the log is used.
PeakLogFile::PeakLogFile(PathSource path) : m_path(path) {}

// One object per log matters because the lock lives in it: a second object for the same path would
// not be serialised with this one.
PeakLogFile& PeakLogFile::CO2Details() {
    static PeakLogFile log(&CFilePath::GetCO2PeakLogDatabasePath);
    return log;
}

PeakLogFile& PeakLogFile::CO2Summary() {
    static PeakLogFile log(&CFilePath::GetCO2PeakDetectionSummaryLogDatabasePath);
    return log;
}

PeakLogFile& PeakLogFile::N2Details() {
    static PeakLogFile log(&CFilePath::GetN2PeakLogDatabasePath);
    return log;
}

PeakLogFile& PeakLogFile::N2Summary() {
    static PeakLogFile log(&CFilePath::GetN2PeakDetectionSummaryLogDatabasePath);
    return log;
}

int PeakLogFile::InitializePair(PeakLogFile& details, PeakLogFile& summary) {
    CTOCQ750IniConfig* settings = CTOCQ750IniConfig::GetInstance();
    if (!settings->UsePeakDetectionLogs) {
        return 1;
    }
    const int detailsResult = details.Truncate();
    // Only a folder or a read-only file turns the logs off; a failed creation (-4) leaves the
    // setting on. The summary log is still emptied after a failure here.
    if (detailsResult == -2 || detailsResult == -3) {
        settings->UsePeakDetectionLogs = false;
    }
    const int summaryResult = summary.Truncate();
    if (summaryResult == -2 || summaryResult == -3) {
        settings->UsePeakDetectionLogs = false;
        return summaryResult;
    }
    return detailsResult == -2 || detailsResult == -3 ? detailsResult : 0;
}

int PeakLogFile::Truncate() {
    CSingleLock guard(&m_lock, TRUE);
    // Any open handle is dropped before the file is recreated, so the log is closed afterwards and
    // must be opened again for Write.
    m_file.reset();
    const std::string path = m_path().ToUtf8();
    const int kind = KindResult(diagnostic_files::Inspect(path));
    // A missing file (-1) is no obstacle here, since CreateEmpty makes it.
    if (kind == -2 || kind == -3) {
        return kind;
    }
    return diagnostic_files::CreateEmpty(path) ? 0 : -4;
}

int PeakLogFile::Open() {
    CSingleLock guard(&m_lock, TRUE);
    // Dropped before the checks, so a failed Open leaves the log closed even if it was open
    // before.
    m_file.reset();
    const std::string path = m_path().ToUtf8();
    const int kind = KindResult(diagnostic_files::Inspect(path));
    if (kind != 0) {
        return kind;
    }
    platform::File file;
    // OpenExisting never creates a file, and DenyNone lets others read the log while it is open.
    if (!file.Open(path, platform::FileAccess::Write, platform::FileShare::DenyNone,
                   platform::FileCreation::OpenExisting)) {
        return -4;
    }
    m_file.emplace(std::move(file));
    return 0;
}

int PeakLogFile::Close() {
    CSingleLock guard(&m_lock, TRUE);
    if (m_file) {
        m_file->Close();
        m_file.reset();
    }
    return 0;
}

bool PeakLogFile::IsOpen() const {
    CSingleLock guard(&m_lock, TRUE);
    return m_file.has_value();
}

int PeakLogFile::Write(const CString& text) {
    CSingleLock guard(&m_lock, TRUE);
    if (!m_file) {
        return -1;
    }
    const std::string bytes = text.ToUtf8();
    // Seeks to the end before each write, so text added by others meanwhile is not overwritten.
    // The length is in UTF-8 bytes, not characters.
    return m_file->Seek(0, platform::SeekOrigin::End) && m_file->Write(bytes.data(), bytes.size()) ? 0 : -1;
}

int PeakLogFile::Append(const CString& text) {
    CSingleLock guard(&m_lock, TRUE);
    // Open, Write and Close take the same lock again, so it has to let its owning thread re-enter.
    // A log that was already open is reopened here and is closed after the append.
    const int opened = Open();
    if (opened != 0) {
        return opened;
    }
    // The result is kept so that the file is closed even when the write failed.
    const int written = Write(text);
    Close();
    return written;
}
