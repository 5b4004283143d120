/*
 * Builds the record that each row's probe starts with, afresh on every call, so no test sees
 * another's edits. Most values differ from the defaults a dialog shows after a failed fetch, which
 * lets a test tell the two apart. The fields the tests edit must not already hold the edited
 * value, or the probes would take an unedited record for a changed one.
 */
#pragma once

// The settings the fake device holds for the data-sharing dialogs' tests.
#include "shared_types/records/system_settings.h"

namespace share_records {

inline CTOCCnfgCSVSettings Csv() {
    CTOCCnfgCSVSettings record;
    record.nCSVOutputFormat = DELIMITED_COMMA;
    record.bEnableCSVOutput = TRUE;
    record.strCSVExportPath = _T("\\Hard Disk\\CSV");
    record.strCSVFileName = _T("results");
    record.nCSVOutputFrequency = EXPORT_ONCE_PER_REPLICATE;
    record.bAppend = FALSE;
    record.bWithoutDateTimeStamp = FALSE;
    record.bIncludeHeader = TRUE;
    record.bIncludeStatistics = TRUE;
    return record;
}

inline CTOCCnfgLIMSSettings Lims() {
    CTOCCnfgLIMSSettings record;
    record.nLIMSOutputFormat = DELIMITED_SPACE;
    // Off, so that one tap on the export box is a change.
    record.bEnableLIMSExport = FALSE;
    record.strLIMSExportDir = _T("\\Hard Disk\\LIMS");
    record.strLIMSFileName = _T("lims");
    record.nLIMSExportFrequency = EXPORT_ONCE_PER_SEQUENCE;
    record.bEnableLIMSImport = TRUE;
    record.strLIMSImportDir = _T("\\\\lims-host\\tables");
    record.strLIMSUserName = _T("operator");
    return record;
}

inline CTOCCnfgDTSSettings Dts() {
    CTOCCnfgDTSSettings record;
    record.bEnableDTS = TRUE;
    record.bConnectByIPAddress = TRUE;
    record.bConnectByName = FALSE;
    record.strRSXPCAddress = _T("192.168.1.20");
    record.strRSXPCName = _T("rsx-pc");
    // Must stay other than 2001, the port the test types.
    record.dwRSXPort = 2000;
    record.dwFailedRetryInterval = 120;
    record.dwPollingRetryInterval = 60;
    record.dwFileCheckInterval = 30;
    record.bEnableAutoPrint = TRUE;
    record.nAutoPrintOrientation = 0;
    return record;
}

} // namespace share_records
