#pragma once

// Records of the maintenance side: usage counters, heater temperatures, the
// instrument logs and their size limits, the leak-test criteria and result,
// the self-test result and the versions and serial numbers of the parts.
#include "platform/core/cstring.h"
#include "platform/core/datetime.h"
#include "platform/core/object.h"
#include "platform/os/wintypes.h"
#include "shared_types/status/time_span_ext.h"

class RecordImage;

// The usage counters, one per value. The names are the keys of the
// system-counters report; the values without a name are counted all the same.
enum TOCCounterTypes : INT {
    CT_POWER_UP = 0,
    CT_AUTO_WAKE_UP = 1,
    CT_AUTO_SHUTDOWN = 2,
    CT_SEQS_STARTED = 3,
    CT_SEQS_COMPLETED = 4,
    CT_SEQS_PAUSED = 5,
    CT_SEQ_AUTO_ABORTED = 6,
    CT_SEQ_MANUAL_ABORTED = 7,
    CT_TIC_SAMPLES = 8,
    CT_TOC_SAMPLES = 9,
    CT_TC_SAMPLES = 10,
    CT_POC_SAMPLES = 11,
    CT_TNb_SAMPLES = 12,
    CT_ALT_METHOD_UTILIZED = 13,
    CT_AUTO_DILUTION_PERFORMED = 14,
    CT_CALIBRATIONS_PERFORMED = 15,
    CT_CALIBRATIONS_FAILED = 16,
    CT_CHECK_STD_PERFORMED = 17,
    CT_CHECK_STD_FAILED = 18,
    CT_QC1_SAMPLES_TAKEN = 19,
    CT_QC1_FAILED = 20,
    CT_QC2_SAMPLES_TAKEN = 21,
    CT_QC2_FAILED = 22,
    CT_QC3_SAMPLES_TAKEN = 23,
    CT_QC3_FAILED = 24,
    CT_QC4_SAMPLES_TAKEN = 25,
    CT_QC4_FAILED = 26,
    CT_UNNAMED_27 = 27,
    CT_SST_FAILED = 28,
    CT_CYRINGE_PUMP_CYCLES = 29,
    CT_CYRINGE_VALVE_CYCLES = 30,
    CT_INTERNAL_INPUT_RELAY_1_ACTUATION = 31,
    CT_INTERNAL_INPUT_RELAY_2_ACTUATION = 32,
    CT_INTERNAL_OUTPUT_RELAY_1_ACTUATION = 33,
    CT_INTERNAL_OUTPUT_RELAY_2_ACTUATION = 34,
    CT_EXPANSION_I_O_OUTPUT_RELAY_3_ACTUATION = 35,
    CT_EXPANSION_I_O_OUTPUT_RELAY_4_ACTUATION = 36,
    CT_EXPANSION_I_O_OUTPUT_RELAY_5_ACTUATION = 37,
    CT_EXPANSION_I_O_OUTPUT_RELAY_6_ACTUATION = 38,
    CT_USER_LOGINS_DEVICE = 39,
    CT_USER_LOGINS_PC = 40,
    CT_SWITCHING_USERS = 41,
    CT_AUDIT_TRAIL_ENTRIES = 42,
    // 43 to 52 have no named event.
    CT_COUNTER_COUNT = 53
};

enum InstLogType : INT { INST_LOG_MAINTENANCE = 0, INST_LOG_OPERATOR = 1, INST_LOG_SERVICE = 2 };

enum TestResult : INT { TEST_RESULT_PASSED = 0, TEST_RESULT_WARNING = 1, TEST_RESULT_FAILED = 2 };

enum SelfTestStatus : INT {
    SELF_TEST_PASSED = 0,
    SELF_TEST_FAILED = -2,
    SELF_TEST_ABORTED = -3,
    SELF_TEST_NOT_PRESENT = -8
};

class CTOCCounterData : public CObject {
    DECLARE_SERIAL(CTOCCounterData)
public:
    CTOCCounterData();
    CTOCCounterData(const CTOCCounterData& other);
    CTOCCounterData& operator=(const CTOCCounterData& other);
    ~CTOCCounterData() override;

    void Initialize();
    // A type outside 0 to 52 reads 0 and changes nothing.
    DWORD GetCounterVal(TOCCounterTypes type) const;
    void SetCounterVal(TOCCounterTypes type, DWORD value);
    // Wraps from 4294967295 to 0.
    void IncrementCounterVal(TOCCounterTypes type);
    void ResetVal(TOCCounterTypes type);

    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

private:
    static bool IsValid(TOCCounterTypes type);

    DWORD m_adwCounter[CT_COUNTER_COUNT];
};

// Serves both for set points and for present temperatures.
class CTOCHeaterTemp : public CObject {
    DECLARE_SERIAL(CTOCHeaterTemp)
public:
    static constexpr WORD ms_wINVALID_TEMP = 0xFEEE;

    CTOCHeaterTemp();
    CTOCHeaterTemp(const CTOCHeaterTemp& other);
    CTOCHeaterTemp& operator=(const CTOCHeaterTemp& other);
    ~CTOCHeaterTemp() override;

    void Initialize();
    void Cleanup();
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    // A new record marks every temperature invalid until its holder fills it.
    WORD wChamber1Temp = ms_wINVALID_TEMP;
    WORD wChamber2Temp = ms_wINVALID_TEMP;
    WORD wTCFurnaceTemp = ms_wINVALID_TEMP;
    WORD wPOCFurnaceTemp = ms_wINVALID_TEMP;
    // Always 0 in the system.
    WORD wReserved1 = ms_wINVALID_TEMP;
    WORD wReserved2 = ms_wINVALID_TEMP;
};

// Its image is the three maxima, without a format version.
class CTOCInstrumentLogSetting : public CObject {
    DECLARE_SERIAL(CTOCInstrumentLogSetting)
public:
    CTOCInstrumentLogSetting();
    CTOCInstrumentLogSetting(const CTOCInstrumentLogSetting& other);
    CTOCInstrumentLogSetting& operator=(const CTOCInstrumentLogSetting& other);
    ~CTOCInstrumentLogSetting() override;

    int Initialize();
    void Serialize(CArchive& ar) override;

    int nMaxMaintenanceLogCount;
    int nMaxOperatorLogCount;
    int nMaxServiceLogCount;
};

class CTOCInstrumentLogStruct : public CObject {
    DECLARE_SERIAL(CTOCInstrumentLogStruct)
public:
    CTOCInstrumentLogStruct();
    CTOCInstrumentLogStruct(const CTOCInstrumentLogStruct& other);
    CTOCInstrumentLogStruct& operator=(const CTOCInstrumentLogStruct& other);
    ~CTOCInstrumentLogStruct() override;

    int Initialize();
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    CString m_strUserID;
    InstLogType eLogType;
    int nEntryCode;
    CString m_strComment;
    COleDateTime dtDateTime;
};

class CTOCLeakTestSettings : public CObject {
    DECLARE_SERIAL(CTOCLeakTestSettings)
public:
    static constexpr int kReservedCount = 8;

    CTOCLeakTestSettings();
    CTOCLeakTestSettings(const CTOCLeakTestSettings& other);
    CTOCLeakTestSettings& operator=(const CTOCLeakTestSettings& other);
    ~CTOCLeakTestSettings() override;

    void Initialize();
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    float fLossPassPct;
    float fLossWarnPct;
    float fLossFailPct;
    CTimeSpanExt ctsLossDuration;
    float fTestPressure;
    float fR2Pass;
    float fR2Warn;
    float fR2Fail;
    CTimeSpanExt ctsCorrelationDuration;
    int nCorrelationCycles;
    float fRSD;
    float fFlowDiffPassPct;
    float fFlowDiffWarnPct;
    float fFlowDiffFailPct;
    int anReserved[kReservedCount];
};

// The result of a leak test; its image has no format version.
class CTOCLeakTestStruct : public CObject {
    DECLARE_SERIAL(CTOCLeakTestStruct)
public:
    // Manifold sweep, sample sparge valve, TIC vessel, TOC vessel, flow
    // control, TIC carrier flow, TOC carrier flow, TIC/TOC flow match.
    static constexpr int kZoneCount = 8;

    CTOCLeakTestStruct();
    CTOCLeakTestStruct(const CTOCLeakTestStruct& other);
    CTOCLeakTestStruct& operator=(const CTOCLeakTestStruct& other);
    ~CTOCLeakTestStruct() override;

    // Clears the zones; the test date and the status text stay.
    void Initialize();
    void Serialize(CArchive& ar) override;

    CString astrZoneStatus[kZoneCount];
    TestResult aeZoneResult[kZoneCount];
    COleDateTime dtTestDate;
    CString strStatus;
};

class CTOCSelfTest : public CObject {
    DECLARE_SERIAL(CTOCSelfTest)
public:
    // Main board, syringe pump, EPC, CO2 detector, chamber 1 heater, chamber 2
    // heater or TC furnace, EFC, TNb detector, rotary autosampler, XYZ
    // autosampler, POC reactor, external I/O, at-line sampler, serial printer,
    // link to the RSX PC.
    static constexpr int kItemCount = 15;

    CTOCSelfTest();
    CTOCSelfTest(const CTOCSelfTest& other);
    CTOCSelfTest& operator=(const CTOCSelfTest& other);
    ~CTOCSelfTest() override;

    void Initialize();
    void Cleanup();
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    CString astrItemText[kItemCount];
    SelfTestStatus aeItemStatus[kItemCount];
    CString strResult;
    COleDateTime dtTestDate;
};

class CTOCSystemInfo : public CObject {
    DECLARE_SERIAL(CTOCSystemInfo)
public:
    CTOCSystemInfo();
    CTOCSystemInfo(const CTOCSystemInfo& other);
    void operator=(const CTOCSystemInfo& other);
    ~CTOCSystemInfo() override;

    void Initialize();
    void CleanUp();
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    CString m_strFirmwareVer;
    CString m_strWinCEVer;
    CString m_strTOCQ750Unit;
    CString m_strADSBoard;
    CString m_strProcBoard;
    CString m_strTouchscreen;
    CString m_strNDIR;
    CString m_strSyringePump;
    CString m_strValveManifold;
    CString m_strFurnace;
    CString m_strPOCModule;
    CString m_strTNbModule;
    CString m_strEPCEFCFirmwareVer;
    CString m_strCO2FirmwareVer;
    CString m_strTNbFirmwareVer;
    CString m_strSyringePumpFirmwareVer;
};
