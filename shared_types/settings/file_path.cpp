/*
 * Builds the folder and file paths of the application by joining fixed parts to a root directory
 * taken from the ini configuration. Each fixed part begins with a backslash and ends without one,
 * so parts join directly; a new part must do the same. Full paths grow from root to application
 * folder to database folder, so changing one part moves everything below it. The functions only
 * return strings and neither create nor check a folder.
 */
#include "shared_types/settings/file_path.h"

#include "shared_types/settings/toc_q750_ini_config.h"

// Despite the name, this is the configured root itself, and GetRootDirectoryPath returns it
// unchanged. It is asked for on every call, not cached here.
CString CFilePath::GetRelativeRootDirectoryPath() {
    return CTOCQ750IniConfig::GetInstance()->GetRootDirectoryPath();
}
CString CFilePath::GetRelativeApplicationPath() {
    return _T("\\qxctoc");
}
CString CFilePath::GetRelativeDatabasePath() {
    return _T("\\Database");
}
CString CFilePath::GetWetModeRelativeDatabasePath() {
    return _T("\\W");
}
CString CFilePath::GetCombustionModeRelativeDatabasePath() {
    return _T("\\C");
}
CString CFilePath::GetSolidModeRelativeDatabasePath() {
    return _T("\\S");
}
CString CFilePath::GetBadFilesRelativeDatabasePath() {
    return _T("\\BadFiles");
}
CString CFilePath::GetNDIRLogRelativeDatabasePath() {
    return _T("\\NDIRLog");
}
CString CFilePath::GetRelativeStorageCardPath() {
    return _T("\\Storage Card");
}
// A different folder from \NDIRLog above; the two names are easy to confuse.
CString CFilePath::GetNDIRLogsRelativeDatabasePath() {
    return _T("\\NDIRLOGS");
}
CString CFilePath::GetRecoveredFilesRelativeDatabasePath() {
    return _T("\\Q750RecoveredFiles");
}
CString CFilePath::GetRelativeN2PeakLogDatabasePath() {
    return _T("\\N2PeakLog");
}
CString CFilePath::GetRelativeCO2PeakLogDatabasePath() {
    return _T("\\CO2PeakLog");
}

CString CFilePath::GetRootDirectoryPath() {
    return GetRelativeRootDirectoryPath();
}
// A root of \Disk, for example, gives \Disk\qxctoc. A root that ended in a backslash would give a
// double one.
CString CFilePath::GetApplicationPath() {
    return GetRootDirectoryPath() + GetRelativeApplicationPath();
}
CString CFilePath::GetDatabasePath() {
    return GetApplicationPath() + GetRelativeDatabasePath();
}
// For the root \Disk this is \Disk\qxctoc\Database\W; the combustion and solid modes differ only
// in the last letter.
CString CFilePath::GetWetModeDatabasePath() {
    return GetDatabasePath() + GetWetModeRelativeDatabasePath();
}
CString CFilePath::GetCombustionModeDatabasePath() {
    return GetDatabasePath() + GetCombustionModeRelativeDatabasePath();
}
CString CFilePath::GetSolidModeDatabasePath() {
    return GetDatabasePath() + GetSolidModeRelativeDatabasePath();
}
CString CFilePath::GetRunStartedDatabasePath() {
    return GetDatabasePath() + GetRunStartedRelativeDatabasePath();
}
CString CFilePath::GetRunStartedRelativeDatabasePath() {
    return _T("\\RUNSTARTED");
}
CString CFilePath::GetDTSBufferRelativeDatabasePath() {
    return _T("\\DTSBuffer");
}
// Yields \DTSBuffer\BadFiles, which the caller still has to join to a base folder.
CString CFilePath::GetDTSBufferBadFilesRelativeDatabasePath() {
    return GetDTSBufferRelativeDatabasePath() + GetBadFilesRelativeDatabasePath();
}
CString CFilePath::GetCommandRelativeDatabasePath() {
    return _T("\\Commands");
}
// Sits beside the database folder, directly under the application folder, despite the name.
CString CFilePath::GetCommandDatabasePath() {
    return GetApplicationPath() + GetCommandRelativeDatabasePath();
}
CString CFilePath::GetNDIRLogsDatabasePath() {
    return GetApplicationPath() + GetNDIRLogsRelativeDatabasePath();
}
// Starts at the card, not at the configured root: \Storage Card\NDIRLOGS.
CString CFilePath::GetStorageCardNDIRLogsDatabasePath() {
    return GetRelativeStorageCardPath() + GetNDIRLogsRelativeDatabasePath();
}
CString CFilePath::GetN2PeakLogDatabasePath() {
    return GetApplicationPath() + GetRelativeN2PeakLogDatabasePath();
}
CString CFilePath::GetCO2PeakLogDatabasePath() {
    return GetApplicationPath() + GetRelativeCO2PeakLogDatabasePath();
}
// Starts at the application folder without the root, \qxctoc\N2PeakLog, unlike
// GetN2PeakLogDatabasePath.
CString CFilePath::GetN2PeakLogRelativeDatabasePath() {
    return GetRelativeApplicationPath() + GetRelativeN2PeakLogDatabasePath();
}
CString CFilePath::GetCO2PeakLogRelativeDatabasePath() {
    return GetRelativeApplicationPath() + GetRelativeCO2PeakLogDatabasePath();
}
CString CFilePath::GetN2PeakDetectionSummaryLogDatabasePath() {
    return GetApplicationPath() + _T("\\N2PeakDetectionSummaryLog");
}
CString CFilePath::GetCO2PeakDetectionSummaryLogDatabasePath() {
    return GetApplicationPath() + _T("\\CO2PeakDetectionSummaryLog");
}
// Names a file, not a folder, so nothing can be appended to it as a subfolder.
CString CFilePath::GetStateMemDumpFilePath() {
    return GetApplicationPath() + _T("\\StateMemDump.txt");
}
CString CFilePath::GetRelativeRingdownDatabasePath() {
    return _T("\\Ringdown");
}
CString CFilePath::GetRelativeSkateOkapiParamLogDatabasePath() {
    return _T("\\SkateOkapiParamLog");
}
// Returns \qxctoc\Database\W, with neither the root nor the card's folder in it.
CString CFilePath::GetStorageCardWetModeDatabasePath() {
    return GetRelativeApplicationPath() + GetRelativeDatabasePath() + GetWetModeRelativeDatabasePath();
}
CString CFilePath::GetStorageCardComustionModeDatabasePath() {
    return GetRelativeApplicationPath() + GetRelativeDatabasePath() + GetCombustionModeRelativeDatabasePath();
}
// Returns \Storage Card\Q750RecoveredFiles, so it is not the parent of the two mode paths above.
CString CFilePath::GetStorageCardDatabasePath() {
    return GetRelativeStorageCardPath() + GetRecoveredFilesRelativeDatabasePath();
}
// Fixed, so a change of the configured root does not affect it.
CString CFilePath::GetDiskOnChipDatabasePath() {
    return _T("\\DiskOnChip");
}
