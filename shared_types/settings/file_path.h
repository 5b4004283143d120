/*
 * Offers the paths as static functions of a class with no data members, so a caller names the
 * folder or file it wants and gets back a CString by value, without holding an object. The public
 * functions serve the rest of the program; the private ones can be reached just from the class's
 * own members and its one friend. The class keeps no state between calls.
 */
#pragma once

// The fixed folders and files of the device's flash store. Paths begin with a
// backslash and never end with one; the root follows the INI settings.
#include "platform/core/cstring.h"

class CFilePath {
public:
    CFilePath() = default;
    CFilePath(const CFilePath&) = default;
    CFilePath& operator=(const CFilePath&) = default;
    // Virtual, so an object of a derived class can be deleted through a CFilePath pointer. The
    // path functions are static, so a derived class can hide them but not override them.
    virtual ~CFilePath() = default;

    static CString GetRootDirectoryPath();
    static CString GetApplicationPath();
    static CString GetDatabasePath();
    static CString GetWetModeDatabasePath();
    static CString GetCombustionModeDatabasePath();
    static CString GetSolidModeDatabasePath();
    static CString GetRunStartedDatabasePath();
    static CString GetRunStartedRelativeDatabasePath();
    static CString GetDTSBufferRelativeDatabasePath();
    static CString GetDTSBufferBadFilesRelativeDatabasePath();
    static CString GetCommandRelativeDatabasePath();
    static CString GetCommandDatabasePath();
    static CString GetNDIRLogsDatabasePath();
    static CString GetStorageCardNDIRLogsDatabasePath();
    static CString GetN2PeakLogDatabasePath();
    static CString GetCO2PeakLogDatabasePath();
    static CString GetN2PeakLogRelativeDatabasePath();
    static CString GetCO2PeakLogRelativeDatabasePath();
    static CString GetN2PeakDetectionSummaryLogDatabasePath();
    static CString GetCO2PeakDetectionSummaryLogDatabasePath();
    static CString GetStateMemDumpFilePath();
    static CString GetRelativeRingdownDatabasePath();
    static CString GetRelativeSkateOkapiParamLogDatabasePath();
    static CString GetStorageCardWetModeDatabasePath();
    static CString GetStorageCardComustionModeDatabasePath();
    static CString GetStorageCardDatabasePath();
    static CString GetDiskOnChipDatabasePath();

private:
    // Opens the private functions below to this one class. Elsewhere a call to them does not
    // compile, so a path needed outside must come from a public function.
    friend class FilePathTestAccess;

    static CString GetRelativeRootDirectoryPath();
    static CString GetRelativeApplicationPath();
    static CString GetRelativeDatabasePath();
    static CString GetWetModeRelativeDatabasePath();
    static CString GetCombustionModeRelativeDatabasePath();
    static CString GetSolidModeRelativeDatabasePath();
    static CString GetBadFilesRelativeDatabasePath();
    // No path is built from it: the NDIR signal log is "\NDIRLOGS".
    static CString GetNDIRLogRelativeDatabasePath();
    static CString GetRelativeStorageCardPath();
    static CString GetNDIRLogsRelativeDatabasePath();
    static CString GetRecoveredFilesRelativeDatabasePath();
    static CString GetRelativeN2PeakLogDatabasePath();
    static CString GetRelativeCO2PeakLogDatabasePath();
};
