/*
 * Builds ready-filled settings records, one inline function per record type, so several sources
 * can include the header without clashing at link time. Each call returns a fresh record by value,
 * so changing one copy leaves the others alone. Fields that a function does not assign keep
 * whatever the record's construction gives them. Some functions take defaulted arguments for the
 * values a caller may want to vary.
 */
#pragma once

// The settings the fake device holds for the system settings dialogs' tests.
#include "shared_types/records/device_config.h"
#include "shared_types/records/module_settings.h"
#include "shared_types/records/system_settings.h"

namespace system_records {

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
    record.bEnableLIMSExport = FALSE;
    record.strLIMSExportDir = _T("\\Hard Disk\\LIMS");
    record.strLIMSFileName = _T("lims");
    record.nLIMSExportFrequency = EXPORT_ONCE_PER_SEQUENCE;
    record.bEnableLIMSImport = TRUE;
    // Backslashes are doubled in the literal, so the four at the start give the two that open a
    // network share path.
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
    record.dwRSXPort = 2000;
    record.dwFailedRetryInterval = 120;
    record.dwPollingRetryInterval = 60;
    record.dwFileCheckInterval = 30;
    record.bEnableAutoPrint = TRUE;
    record.nAutoPrintOrientation = 0;
    return record;
}

inline CTOCCnfgAutoStartup AutoStartup() {
    CTOCCnfgAutoStartup record;
    // Initialize runs before the assignments; run after them, it could overwrite the values set
    // here.
    CTOCCnfgAutoStartup::Initialize(record);
    record.bEnableStartup = TRUE;
    record.bRunCleanUpReplicates = TRUE;
    record.bPrimeReagents = TRUE;
    record.bEnableShutdown = TRUE;
    record.bShutdownAtTime = TRUE;
    record.bShutdownOnInactivity = FALSE;
    record.ctspWakeupTime = CTimeSpanExt(0, 30, 0);
    record.nWakeupAMPM = 0;
    return record;
}

inline CTOCCnfgEPCEFCSettings EpcEfc() {
    CTOCCnfgEPCEFCSettings record;
    record.EPCEFCAcceptanceCriteriaInPct = 40;
    record.CheckEFCDelayInSec = 20;
    // 250.5 has an exact binary form, so it compares equal as float or as double.
    record.fMinEFCHighErrorLimit = 250.5f;
    return record;
}

inline CTOCCnfgGeneralOption NextBoot(WORD letter = 'C') {
    CTOCCnfgGeneralOption record;
    record.wNextBootOxidationMode = letter;
    return record;
}

inline CTOCCnfgPrinterSettings Printer(int baudRate = 9600, int parity = 2) {
    CTOCCnfgPrinterSettings record;
    record.nBaudRate = baudRate;
    // The cast checks nothing, so a number outside the enumeration is not stopped here.
    record.nParity = static_cast<ParityType>(parity);
    record.nDataBits = 8;
    return record;
}

inline CTOCCnfgReminders Reminders() {
    CTOCCnfgReminders record;
    record.bRecalibrationReminder = TRUE;
    record.recalibrationFrequency = REMIND_EVERY_MONTH;
    record.bFreshReagentReminder = FALSE;
    record.reagentFrequency = REMIND_EVERY_DAY;
    // A leap day, with an afternoon hour and one-digit minutes and seconds; in a year without that
    // day COleDateTime would mark the value invalid.
    record.oleLastReagentRenewal = COleDateTime(2028, 2, 29, 13, 5, 9);
    return record;
}

// The static addresses are filled whatever dhcp holds, so passing another value changes one field
// only.
inline CNetworkSettings Network(DWORD dhcp = 0) {
    CNetworkSettings record;
    record.dwEnableDHCP = dhcp;
    record.strIPAddress = _T("192.168.10.20");
    record.strDefaultGateway = _T("192.168.10.1");
    record.strSubnetMask = _T("255.255.255.0");
    record.strDNS = _T("192.168.10.2");
    record.strWINS = _T("0.0.0.0");
    record.strDeviceName = _T("QXLAB-7");
    record.nCRSLPort = 5001;
    record.nLLSLPort = 5002;
    return record;
}

} // namespace system_records
