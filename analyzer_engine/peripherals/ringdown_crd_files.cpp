// The data files of the CRDS sniff and pulse sequences, one per text, named
// by the local time to the second, in the oxidation mode's "Ringdown" folder.
#include "analyzer_engine/peripherals/ringdown_crd.h"

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/state_machine/diagnostic_files.h"
#include "platform/os/clock.h"
#include "platform/os/directory.h"
#include "shared_types/settings/file_path.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

using diagnostic_files::PathKind;

constexpr int kWetMode = 1;
constexpr int kCombustionMode = 2;

bool IsFolder(const CString& path) {
    return diagnostic_files::Inspect(path.ToUtf8()) == PathKind::Folder;
}

// "-YYYYMMDD;hhmmss" of the local time.
CString TimeSuffix() {
    const platform::SystemTime now = platform::Clock::GetLocalTime();
    CString suffix;
    suffix.Format(_T("-%d%02d%02d;%02d%02d%02d"), static_cast<int>(now.wYear), static_cast<int>(now.wMonth),
                  static_cast<int>(now.wDay), static_cast<int>(now.wHour), static_cast<int>(now.wMinute),
                  static_cast<int>(now.wSecond));
    return suffix;
}

} // namespace

BOOL CRingdownCRD::ConfirmDestDir(const CString& folder) {
    if (IsFolder(folder)) {
        return TRUE;
    }
    for (int slash = folder.Find(_T('\\'), 1); slash >= 0; slash = folder.Find(_T('\\'), slash + 1)) {
        const CString prefix = folder.Left(slash + 1);
        if (prefix.IsEmpty() || prefix == CString(_T("\\")) || IsFolder(prefix)) {
            continue;
        }
        if (!platform::CreateDirectory(prefix.ToUtf8())) {
            return FALSE;
        }
    }
    return TRUE;
}

// A second text within the same second is added to the file rather than
// replacing the first, so no data is lost.
int CRingdownCRD::WriteToRingdownDebugFile(const CString& text, RINGDOWN_CRDS_MACROS macro) {
    if (CTOCQ750IniConfig::GetInstance()->RingdownDebugLogEnabled == 0) {
        return 1;
    }
    CSingleLock lock(&m_fileLock, TRUE);
    CString folder;
    switch (CTOCHardwareResource::GetOxidationMode()) {
    case kCombustionMode:
        folder = CFilePath::GetCombustionModeDatabasePath();
        break;
    case kWetMode:
        folder = CFilePath::GetWetModeDatabasePath();
        break;
    default:
        return -1;
    }
    folder += CFilePath::GetRelativeRingdownDatabasePath() + _T("\\");
    if (!ConfirmDestDir(folder)) {
        return -1;
    }
    CString name;
    switch (macro) {
    case RINGDOWN_SNIFF_MACRO:
        name = _T("SniffDataLog");
        break;
    case RINGDOWN_PULSE_MACRO:
        name = _T("PulseDataLog");
        break;
    default:
        return -1;
    }
    const std::string path = (folder + name + TimeSuffix()).ToUtf8();
    switch (diagnostic_files::Inspect(path)) {
    case PathKind::Folder:
        return -2;
    case PathKind::ReadOnlyFile:
        return -3;
    case PathKind::Missing:
    case PathKind::File:
        break;
    }
    return diagnostic_files::Append(path, text.ToUtf8(), true) ? 0 : -1;
}
