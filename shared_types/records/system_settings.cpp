/*
 * Gives eight settings records their default values and their archive form. Each default
 * constructor runs Initialize, so an object has defined values before anything is loaded into it.
 * Serialize wraps the archive in a RecordImage and passes it to Exchange, which serves both
 * loading and storing. The order of the calls in Exchange, and of the fields within a call, is the
 * layout of the record, so moving a field breaks records already stored. Later fields are tied to
 * a record version; for an older record they take a fall-back, are derived from other fields or
 * stay as they are.
 */
#include "shared_types/records/system_settings.h"

#include "shared_types/records/record_image.h"

// The 1 is the MFC schema number, the same for all eight classes. Layout changes do not raise it;
// Exchange tells them apart by the version it asks the RecordImage about. The macro also needs the
// default constructor, because an object read through a pointer is created with it first.
IMPLEMENT_SERIAL(CTOCCnfgAutoStartup, CObject, 1)
IMPLEMENT_SERIAL(CTOCCnfgCSVSettings, CObject, 1)
IMPLEMENT_SERIAL(CTOCCnfgDTSSettings, CObject, 1)
IMPLEMENT_SERIAL(CTOCCnfgGeneralOption, CObject, 1)
IMPLEMENT_SERIAL(CTOCCnfgLIMSSettings, CObject, 1)
IMPLEMENT_SERIAL(CTOCCnfgPreferences, CObject, 1)
IMPLEMENT_SERIAL(CTOCCnfgPrinterSettings, CObject, 1)
IMPLEMENT_SERIAL(CTOCCnfgReminders, CObject, 1)

CTOCCnfgAutoStartup::CTOCCnfgAutoStartup() {
    Initialize(*this);
}

CTOCCnfgAutoStartup::CTOCCnfgAutoStartup(const CTOCCnfgAutoStartup& other) = default;
CTOCCnfgAutoStartup& CTOCCnfgAutoStartup::operator=(const CTOCCnfgAutoStartup& other) = default;
CTOCCnfgAutoStartup::~CTOCCnfgAutoStartup() = default;

void CTOCCnfgAutoStartup::Initialize(CTOCCnfgAutoStartup& settings) {
    // With the AM/PM value 0 below, this is 06:00. It is only a preset, as bEnableStartup begins
    // FALSE.
    settings.ctspWakeupTime = CTimeSpanExt(6, 0, 0);
    settings.nWakeupAMPM = 0;
    settings.nWakeupOccurrence = OCCURS_WEEKDAYS_ONLY;
    settings.bRunCleanUpReplicates = FALSE;
    settings.bPrimeReagents = FALSE;
    // With the AM/PM value 1 below, this is 20:00 and not 08:00; change the two together.
    settings.ctspShutdownTime = CTimeSpanExt(8, 0, 0);
    settings.nShutdownAMPM = 1;
    // One hour, whereas the 15 for the purge time below is in minutes.
    settings.wInactivityTimeout = 1;
    settings.wReagentPurgeTime = 15;
    settings.strMethodName.Empty();
    settings.wRepsPerChamber = 1;
    settings.bEnableStartup = FALSE;
    settings.bEnableShutdown = FALSE;
    settings.bShutdownAtTime = FALSE;
    settings.bShutdownOnInactivity = FALSE;
    settings.fShutdownPressure = 5.0f;
    settings.fShutdownFlowRate = 5.0f;
}

void CTOCCnfgAutoStartup::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

// Moves the fields common to both layouts, then the part that differs from version 6 on, then two
// later additions that follow either layout.
void CTOCCnfgAutoStartup::Exchange(RecordImage& image) {
    image(ctspWakeupTime, nWakeupAMPM, nWakeupOccurrence, bRunCleanUpReplicates, bPrimeReagents,
          ctspShutdownTime, nShutdownAMPM, wInactivityTimeout);
    if (image.Has(6)) {
        image(wReagentPurgeTime);
        // The method name lies between the purge time and the replicates, but only from version
        // 16. Versions 6 to 15 go straight on to the replicates and get an empty name, so this
        // step cannot be merged with its neighbours.
        image.Since(16, strMethodName, CString());
        image(wRepsPerChamber, bEnableStartup, bEnableShutdown, bShutdownAtTime, bShutdownOnInactivity);
    } else {
        // The older layout had an occurrence for the shut-down too, and
        // "Never" stood for a disabled start-up or shut-down.
        Occurrence shutdownOccurrence = bEnableShutdown ? OCCURS_EVERY_DAY : OCCURS_NEVER;
        // The old layout keeps a full occurrence here, but only never or not never survives a
        // load: weekdays only sets bEnableShutdown to TRUE, and storing that again in this layout
        // writes every day. The method name and the two shut-down condition flags have no place
        // here, so a load leaves them unchanged.
        image(shutdownOccurrence, wReagentPurgeTime, wRepsPerChamber);
        // Only a load may derive the flags. When storing, a FALSE bEnableStartup with a weekday
        // occurrence would otherwise turn TRUE in the object being saved.
        if (image.IsLoading()) {
            bEnableStartup = nWakeupOccurrence != OCCURS_NEVER;
            bEnableShutdown = shutdownOccurrence != OCCURS_NEVER;
        }
    }
    // Loading version 30, for example, reads the pressure and sets the flow rate to 5.0. The
    // fall-backs repeat the values in Initialize, so change both places together.
    image.Since(27, fShutdownPressure, 5.0f).Since(64, fShutdownFlowRate, 5.0f);
}

CTOCCnfgCSVSettings::CTOCCnfgCSVSettings() {
    Initialize(*this);
}

CTOCCnfgCSVSettings::CTOCCnfgCSVSettings(const CTOCCnfgCSVSettings& other) = default;
CTOCCnfgCSVSettings& CTOCCnfgCSVSettings::operator=(const CTOCCnfgCSVSettings& other) = default;
CTOCCnfgCSVSettings::~CTOCCnfgCSVSettings() = default;

void CTOCCnfgCSVSettings::Initialize(CTOCCnfgCSVSettings& settings) {
    settings.nCSVOutputFormat = DELIMITED_TAB;
    settings.bEnableCSVOutput = FALSE;
    settings.strCSVExportPath.Empty();
    settings.strCSVFileName.Empty();
    settings.nCSVOutputFrequency = EXPORT_ONCE_PER_SAMPLE;
    // This default and the next match what CTOCCnfgLIMSSettings uses, there also as fall-backs for
    // older records.
    settings.bAppend = TRUE;
    settings.bWithoutDateTimeStamp = TRUE;
    settings.bIncludeHeader = FALSE;
    settings.bIncludeStatistics = FALSE;
}

void CTOCCnfgCSVSettings::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgCSVSettings::Exchange(RecordImage& image) {
    image(nCSVOutputFormat, bEnableCSVOutput, strCSVExportPath, strCSVFileName, nCSVOutputFrequency, bAppend,
          bWithoutDateTimeStamp);
    // Both flags arrived in version 56, as in the LIMS record. FALSE keeps an older configuration
    // without header and statistics.
    image.Since(56, bIncludeHeader, FALSE).Since(56, bIncludeStatistics, FALSE);
}

CTOCCnfgDTSSettings::CTOCCnfgDTSSettings() {
    Initialize();
}

CTOCCnfgDTSSettings::CTOCCnfgDTSSettings(const CTOCCnfgDTSSettings& other) = default;
CTOCCnfgDTSSettings& CTOCCnfgDTSSettings::operator=(const CTOCCnfgDTSSettings& other) = default;
CTOCCnfgDTSSettings::~CTOCCnfgDTSSettings() = default;

void CTOCCnfgDTSSettings::Initialize() {
    bEnableDTS = FALSE;
    // The unspecified IP address, which names no particular PC; the transfer itself starts
    // disabled.
    strRSXPCAddress = _T("0.0.0.0");
    dwRSXPort = 2000;
    // 300 seconds, so five minutes between retries.
    dwFailedRetryInterval = 300;
    dwPollingRetryInterval = 300;
    dwFileCheckInterval = 300;
    bConnectByIPAddress = TRUE;
    bConnectByName = FALSE;
    strRSXPCName.Empty();
    bEnableAutoPrint = TRUE;
    nAutoPrintOrientation = 0;
}

void CTOCCnfgDTSSettings::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgDTSSettings::Exchange(RecordImage& image) {
    image(bEnableDTS, strRSXPCAddress, dwRSXPort, dwFailedRetryInterval, dwPollingRetryInterval,
          dwFileCheckInterval);
    // The fall-backs make a record from before version 40 connect by address, the only way it has
    // a field for.
    image.Since(40, bConnectByIPAddress, TRUE)
        .Since(40, bConnectByName, FALSE)
        .Since(40, strRSXPCName, CString());
    // The orientation has no fall-back: loading version 60 reads the auto-print flag but leaves
    // the orientation at whatever the object held, which is 0 if it was just constructed.
    image.Since(58, bEnableAutoPrint, TRUE).SinceKeep(73, nAutoPrintOrientation);
}

CTOCCnfgGeneralOption::CTOCCnfgGeneralOption() {
    Initialize();
}

CTOCCnfgGeneralOption::CTOCCnfgGeneralOption(const CTOCCnfgGeneralOption& other) = default;
CTOCCnfgGeneralOption& CTOCCnfgGeneralOption::operator=(const CTOCCnfgGeneralOption& other) = default;
CTOCCnfgGeneralOption::~CTOCCnfgGeneralOption() = default;

void CTOCCnfgGeneralOption::Initialize() {
    wNextBootOxidationMode = kWetChemical;
}

TOCOxidationMode CTOCCnfgGeneralOption::GetNextBootOxidationMode() const {
    // Testing for combustion alone makes wet chemistry the result for a damaged or unset code such
    // as 0, so callers get one of two modes and need no error path.
    return wNextBootOxidationMode == kCombustion ? OXIDATION_MODE_COMBUSTION : OXIDATION_MODE_WET_CHEMISTRY;
}

void CTOCCnfgGeneralOption::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgGeneralOption::Exchange(RecordImage& image) {
    // The code is moved as it is, without a check; GetNextBootOxidationMode deals with unknown
    // values when it is read.
    image(wNextBootOxidationMode);
}

CTOCCnfgLIMSSettings::CTOCCnfgLIMSSettings() {
    Initialize(*this);
}

CTOCCnfgLIMSSettings::CTOCCnfgLIMSSettings(const CTOCCnfgLIMSSettings& other) = default;
CTOCCnfgLIMSSettings& CTOCCnfgLIMSSettings::operator=(const CTOCCnfgLIMSSettings& other) = default;
CTOCCnfgLIMSSettings::~CTOCCnfgLIMSSettings() = default;

void CTOCCnfgLIMSSettings::Initialize(CTOCCnfgLIMSSettings& settings) {
    settings.nLIMSOutputFormat = DELIMITED_TAB;
    settings.bEnableLIMSExport = FALSE;
    settings.strLIMSExportDir.Empty();
    settings.strLIMSFileName.Empty();
    settings.nLIMSExportFrequency = EXPORT_ONCE_PER_SAMPLE;
    settings.bEnableLIMSImport = FALSE;
    settings.strLIMSImportDir.Empty();
    settings.bAppend = TRUE;
    settings.bWithoutDateTimeStamp = TRUE;
    settings.bIncludeHeader = FALSE;
    settings.bIncludeStatistics = FALSE;
    settings.strLIMSUserName.Empty();
    settings.strLIMSPassword.Empty();
}

void CTOCCnfgLIMSSettings::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgLIMSSettings::Exchange(RecordImage& image) {
    // The format was added in version 17 but stands at the front of the record, so this call has
    // to come before the unversioned fields.
    image.Since(17, nLIMSOutputFormat, DELIMITED_TAB);
    image(bEnableLIMSExport, strLIMSExportDir, strLIMSFileName, nLIMSExportFrequency, bEnableLIMSImport,
          strLIMSImportDir);
    // The append and stamp flags are versioned here, while the CSV record has them
    // unconditionally. A version 55 record holds these two but not the header and statistics flags
    // of the next line.
    image.Since(54, bAppend, TRUE).Since(54, bWithoutDateTimeStamp, TRUE);
    image.Since(56, bIncludeHeader, FALSE).Since(56, bIncludeStatistics, FALSE);
    // No fall-back is given, so loading a record older than version 59 into an object in use
    // leaves its user name and password in place.
    image.SinceKeep(59, strLIMSUserName, strLIMSPassword);
}

CTOCCnfgPreferences::CTOCCnfgPreferences() {
    Initialize(*this);
}

CTOCCnfgPreferences::CTOCCnfgPreferences(const CTOCCnfgPreferences& other) = default;
CTOCCnfgPreferences& CTOCCnfgPreferences::operator=(const CTOCCnfgPreferences& other) = default;
CTOCCnfgPreferences::~CTOCCnfgPreferences() = default;

void CTOCCnfgPreferences::Initialize(CTOCCnfgPreferences& preferences) {
    preferences.volUnit = VOL_UNIT_ML;
    preferences.concUnit = CONC_UNIT_PPM;
    preferences.wNumberOfReps = 3;
    preferences.wNumberOfCalibReps = 3;
    preferences.bClearLogAtStartOfSequence = FALSE;
    preferences.ThresholdFreeSpaceInKB = 1024;
    preferences.dMinSmplVolWithReagents = 1800.0;
}

void CTOCCnfgPreferences::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgPreferences::Exchange(RecordImage& image) {
    image(volUnit, concUnit, wNumberOfReps, wNumberOfCalibReps, bClearLogAtStartOfSequence);
    // The fall-backs equal the defaults in Initialize: 1024 KB, which is 1 MB, and 1800.0. A
    // version 50 record brings its own threshold and gets the fall-back volume.
    image.Since(41, ThresholdFreeSpaceInKB, 1024).Since(55, dMinSmplVolWithReagents, 1800.0);
}

CTOCCnfgPrinterSettings::CTOCCnfgPrinterSettings() {
    Initialize();
}

CTOCCnfgPrinterSettings::CTOCCnfgPrinterSettings(const CTOCCnfgPrinterSettings& other) = default;
CTOCCnfgPrinterSettings& CTOCCnfgPrinterSettings::operator=(const CTOCCnfgPrinterSettings& other) = default;
CTOCCnfgPrinterSettings::~CTOCCnfgPrinterSettings() = default;

void CTOCCnfgPrinterSettings::Initialize() {
    nSleepValue = 200;
    nBaudRate = 9600;
    nDataBits = 8;
    nParity = PARITY_NONE;
    nStopBits = 0;
    nFlowControl = FLOW_NONE;
    dwInputBufferSize = 255;
    dwOutputBufferSize = 255;
}

void CTOCCnfgPrinterSettings::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgPrinterSettings::Exchange(RecordImage& image) {
    // No field depends on a version, so the layout is fixed; a further field would need a version
    // test to keep existing records readable.
    image(nSleepValue, nBaudRate, nDataBits, nParity, nStopBits, nFlowControl, dwInputBufferSize,
          dwOutputBufferSize);
}

// The date is set here because Initialize leaves it alone. Without this initializer it would not
// start at the current time, and with it in Initialize every reset to the defaults would lose the
// recorded renewal.
CTOCCnfgReminders::CTOCCnfgReminders() : oleLastReagentRenewal(COleDateTime::GetCurrentTime()) {
    Initialize(*this);
}

CTOCCnfgReminders::CTOCCnfgReminders(const CTOCCnfgReminders& other) = default;
CTOCCnfgReminders& CTOCCnfgReminders::operator=(const CTOCCnfgReminders& other) = default;
CTOCCnfgReminders::~CTOCCnfgReminders() = default;

void CTOCCnfgReminders::Initialize(CTOCCnfgReminders& reminders) {
    reminders.bRecalibrationReminder = FALSE;
    reminders.recalibrationFrequency = REMIND_EVERY_WEEK;
    reminders.bFreshReagentReminder = FALSE;
    reminders.reagentFrequency = REMIND_EVERY_2_WEEKS;
}

void CTOCCnfgReminders::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgReminders::Exchange(RecordImage& image) {
    // The renewal date is part of the record, so a load replaces the construction time set above.
    image(bRecalibrationReminder, recalibrationFrequency, bFreshReagentReminder, reagentFrequency,
          oleLastReagentRenewal);
}
