/*
 * Declares eight records of one shape: defaults on construction, memberwise copies, and a
 * Serialize that opens a RecordImage for Exchange. Exchange is public and takes the image by
 * reference, so code that already has an image open can move a record through it directly. The
 * fields are public and no method here checks their ranges or their agreement with each other, so
 * whoever sets them has to do so. A new field needs a default in Initialize and, in Exchange, a
 * version from which it is present.
 */
#pragma once

// System configuration pages: automatic start-up and shut-down, CSV output,
// data transfer to the RSX PC, the oxidation mode of the next start, LIMS
// export and import, preferences, the report printer's port and reminders.
#include "platform/core/cstring.h"
#include "platform/core/datetime.h"
#include "platform/core/object.h"
#include "shared_types/records/enums.h"
#include "shared_types/status/time_span_ext.h"

// A forward declaration is enough, since the records only take the image by reference.
class RecordImage;

// Clock times are 12-hour spans (hours 1 to 12) with an AM/PM value, 0 AM and 1 PM.
class CTOCCnfgAutoStartup : public CObject {
    DECLARE_SERIAL(CTOCCnfgAutoStartup)
public:
    CTOCCnfgAutoStartup();
    CTOCCnfgAutoStartup(const CTOCCnfgAutoStartup& other);
    CTOCCnfgAutoStartup& operator=(const CTOCCnfgAutoStartup& other);
    ~CTOCCnfgAutoStartup() override;

    // Static, so the object to reset is passed in; it writes every field and can also reset an
    // object already in use.
    static void Initialize(CTOCCnfgAutoStartup& settings);
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    CTimeSpanExt ctspWakeupTime;
    INT nWakeupAMPM;
    // Before record version 6, never was also the way to disable the start-up; bEnableStartup is
    // derived from it when such a record is loaded.
    Occurrence nWakeupOccurrence;
    BOOL bRunCleanUpReplicates;
    BOOL bPrimeReagents;
    CTimeSpanExt ctspShutdownTime;
    INT nShutdownAMPM;
    // Hours.
    WORD wInactivityTimeout;
    // Minutes.
    WORD wReagentPurgeTime;
    CString strMethodName;
    WORD wRepsPerChamber;
    BOOL bEnableStartup;
    // For records before version 6 this comes from a separate shut-down occurrence, which is not
    // kept as a field.
    BOOL bEnableShutdown;
    // Independent of bShutdownOnInactivity: the record can hold both, either or neither.
    BOOL bShutdownAtTime;
    BOOL bShutdownOnInactivity;
    // Present from record version 27, the flow rate from 64; older records get 5.0.
    float fShutdownPressure;
    float fShutdownFlowRate;
};

// Shares its export fields with CTOCCnfgLIMSSettings, but the two store them in a different order
// and under different versions, so their archive forms are not interchangeable.
class CTOCCnfgCSVSettings : public CObject {
    DECLARE_SERIAL(CTOCCnfgCSVSettings)
public:
    CTOCCnfgCSVSettings();
    CTOCCnfgCSVSettings(const CTOCCnfgCSVSettings& other);
    CTOCCnfgCSVSettings& operator=(const CTOCCnfgCSVSettings& other);
    ~CTOCCnfgCSVSettings() override;

    static void Initialize(CTOCCnfgCSVSettings& settings);
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    DelimitedFormat nCSVOutputFormat;
    BOOL bEnableCSVOutput;
    CString strCSVExportPath;
    CString strCSVFileName;
    ExportFrequency nCSVOutputFrequency;
    BOOL bAppend;
    BOOL bWithoutDateTimeStamp;
    BOOL bIncludeHeader;
    BOOL bIncludeStatistics;
};

class CTOCCnfgDTSSettings : public CObject {
    DECLARE_SERIAL(CTOCCnfgDTSSettings)
public:
    CTOCCnfgDTSSettings();
    CTOCCnfgDTSSettings(const CTOCCnfgDTSSettings& other);
    CTOCCnfgDTSSettings& operator=(const CTOCCnfgDTSSettings& other);
    ~CTOCCnfgDTSSettings() override;

    // An ordinary member here, unlike the static Initialize of some of the other records.
    void Initialize();
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    BOOL bEnableDTS;
    CString strRSXPCAddress;
    DWORD dwRSXPort;
    // Seconds.
    DWORD dwFailedRetryInterval;
    DWORD dwPollingRetryInterval;
    DWORD dwFileCheckInterval;
    // Nothing in the record keeps this and bConnectByName opposite, so code that switches from one
    // to the other should set both.
    BOOL bConnectByIPAddress;
    BOOL bConnectByName;
    CString strRSXPCName;
    BOOL bEnableAutoPrint;
    // 0 landscape, 1 portrait.
    INT nAutoPrintOrientation;
};

class CTOCCnfgGeneralOption : public CObject {
    DECLARE_SERIAL(CTOCCnfgGeneralOption)
public:
    // The mode is kept as a character code in a WORD: 87 for this one, 67 for the next.
    static constexpr WORD kWetChemical = 'W';
    static constexpr WORD kCombustion = 'C';

    CTOCCnfgGeneralOption();
    CTOCCnfgGeneralOption(const CTOCCnfgGeneralOption& other);
    CTOCCnfgGeneralOption& operator=(const CTOCCnfgGeneralOption& other);
    ~CTOCCnfgGeneralOption() override;

    void Initialize();
    // Combustion for 'C'; wet chemistry for any other value.
    TOCOxidationMode GetNextBootOxidationMode() const;
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    // Can hold any value after a load, so read it through GetNextBootOxidationMode instead of
    // comparing it with kWetChemical: a 0 would fail that comparison yet counts as wet chemistry.
    WORD wNextBootOxidationMode;
};

class CTOCCnfgLIMSSettings : public CObject {
    DECLARE_SERIAL(CTOCCnfgLIMSSettings)
public:
    CTOCCnfgLIMSSettings();
    CTOCCnfgLIMSSettings(const CTOCCnfgLIMSSettings& other);
    CTOCCnfgLIMSSettings& operator=(const CTOCCnfgLIMSSettings& other);
    ~CTOCCnfgLIMSSettings() override;

    static void Initialize(CTOCCnfgLIMSSettings& settings);
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    // First in the archive although it exists only from version 17; older records get
    // tab-delimited.
    DelimitedFormat nLIMSOutputFormat;
    BOOL bEnableLIMSExport;
    CString strLIMSExportDir;
    CString strLIMSFileName;
    ExportFrequency nLIMSExportFrequency;
    BOOL bEnableLIMSImport;
    CString strLIMSImportDir;
    BOOL bAppend;
    BOOL bWithoutDateTimeStamp;
    BOOL bIncludeHeader;
    BOOL bIncludeStatistics;
    // Present, with the password, from version 59; loading an older record leaves both as they
    // were.
    CString strLIMSUserName;
    // The import share's password as the record carries it; the services that
    // store and send this record keep it secret.
    CString strLIMSPassword;
};

class CTOCCnfgPreferences : public CObject {
    DECLARE_SERIAL(CTOCCnfgPreferences)
public:
    CTOCCnfgPreferences();
    CTOCCnfgPreferences(const CTOCCnfgPreferences& other);
    CTOCCnfgPreferences& operator=(const CTOCCnfgPreferences& other);
    ~CTOCCnfgPreferences() override;

    static void Initialize(CTOCCnfgPreferences& preferences);
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    VolUnits volUnit;
    ConcUnits concUnit;
    WORD wNumberOfReps;
    WORD wNumberOfCalibReps;
    BOOL bClearLogAtStartOfSequence;
    // Present from version 41; the default of 1024 is 1 MB.
    DWORD ThresholdFreeSpaceInKB;
    double dMinSmplVolWithReagents;
};

// The one multi-field record besides CTOCCnfgReminders whose layout does not vary with the
// version.
class CTOCCnfgPrinterSettings : public CObject {
    DECLARE_SERIAL(CTOCCnfgPrinterSettings)
public:
    CTOCCnfgPrinterSettings();
    CTOCCnfgPrinterSettings(const CTOCCnfgPrinterSettings& other);
    CTOCCnfgPrinterSettings& operator=(const CTOCCnfgPrinterSettings& other);
    ~CTOCCnfgPrinterSettings() override;

    void Initialize();
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    INT nSleepValue;
    // The rate itself, e.g. 9600.
    INT nBaudRate;
    INT nDataBits;
    ParityType nParity;
    INT nStopBits;
    FlowControlType nFlowControl;
    DWORD dwInputBufferSize;
    DWORD dwOutputBufferSize;
};

class CTOCCnfgReminders : public CObject {
    DECLARE_SERIAL(CTOCCnfgReminders)
public:
    CTOCCnfgReminders();
    CTOCCnfgReminders(const CTOCCnfgReminders& other);
    CTOCCnfgReminders& operator=(const CTOCCnfgReminders& other);
    ~CTOCCnfgReminders() override;

    // The defaults; the renewal date stays.
    static void Initialize(CTOCCnfgReminders& reminders);
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    BOOL bRecalibrationReminder;
    ReminderFrequency recalibrationFrequency;
    BOOL bFreshReagentReminder;
    ReminderFrequency reagentFrequency;
    // Starts at the moment of construction, not at an empty date, until a load or a caller
    // replaces it.
    COleDateTime oleLastReagentRenewal;
};
