// Records of the maintenance side: counters, temperatures, instrument logs,
// leak test, self test and system information.
#include "shared_types/records/maintenance.h"
#include "shared_types/tests/status_test_support.h"

#include <gtest/gtest.h>

namespace {

using record_test::Bytes;
using record_test::Filler;
using record_test::ImageWriter;
using status_test::LoadImage;
using status_test::StoreImage;

// Checks how the maintenance records are stored, loaded, copied and initialised. Five record types
// go through shared templates, which receive a fill function that passes the record's fields to a
// Filler. Counters, log settings and leak test results are instead compared with images written
// out by hand, which fixes the order and width of each stored value. Storing a loaded record again
// and comparing the two images stands in for comparing field by field.
void FillHeaterTemp(CTOCHeaterTemp& r, Filler& f) {
    f(r.wChamber1Temp, r.wChamber2Temp, r.wTCFurnaceTemp, r.wPOCFurnaceTemp, r.wReserved1, r.wReserved2);
}

// Fields reach the tests through these fill functions, so a field added to a record has to be
// added here too, or the Filler will not touch it.
void FillLogEntry(CTOCInstrumentLogStruct& r, Filler& f) {
    f(r.m_strUserID, r.eLogType, r.nEntryCode, r.m_strComment, r.dtDateTime);
}

void FillLeakTestSettings(CTOCLeakTestSettings& r, Filler& f) {
    f(r.fLossPassPct, r.fLossWarnPct, r.fLossFailPct, r.ctsLossDuration, r.fTestPressure, r.fR2Pass,
      r.fR2Warn, r.fR2Fail, r.ctsCorrelationDuration, r.nCorrelationCycles, r.fRSD, r.fFlowDiffPassPct,
      r.fFlowDiffWarnPct, r.fFlowDiffFailPct);
    // The loop needs a reference: with a plain int the Filler would get a copy and the record's
    // array would stay unchanged.
    for (int& reserved : r.anReserved) {
        f(reserved);
    }
}

void FillSelfTest(CTOCSelfTest& r, Filler& f) {
    for (CString& text : r.astrItemText) {
        f(text);
    }
    for (SelfTestStatus& status : r.aeItemStatus) {
        f(status);
    }
    f(r.strResult, r.dtTestDate);
}

void FillSystemInfo(CTOCSystemInfo& r, Filler& f) {
    f(r.m_strFirmwareVer, r.m_strWinCEVer, r.m_strTOCQ750Unit, r.m_strADSBoard, r.m_strProcBoard,
      r.m_strTouchscreen, r.m_strNDIR, r.m_strSyringePump, r.m_strValveManifold, r.m_strFurnace,
      r.m_strPOCModule, r.m_strTNbModule, r.m_strEPCEFCFirmwareVer, r.m_strCO2FirmwareVer,
      r.m_strTNbFirmwareVer, r.m_strSyringePumpFirmwareVer);
}

TEST(MaintenanceRecordsTest, VersionedRecordsStoreLoadAndCopyEveryField) {
    record_test::ExpectRecordBasics<CTOCHeaterTemp>(FillHeaterTemp);
    record_test::ExpectRecordBasics<CTOCInstrumentLogStruct>(FillLogEntry);
    record_test::ExpectRecordBasics<CTOCLeakTestSettings>(FillLeakTestSettings);
    record_test::ExpectRecordBasics<CTOCSelfTest>(FillSelfTest);
    record_test::ExpectRecordBasics<CTOCSystemInfo>(FillSystemInfo);
}

// Each rule ties a field to the version number at which its handling changes. A FALLBACK_RULE also
// names a value, here an empty string, while a KEEP_RULE names just the field. Within one record
// the thresholds differ: 44, 45 and 71 for the system information.
TEST(MaintenanceRecordsTest, VersionThresholds) {
    record_test::ExpectVersionRules<CTOCSystemInfo>(
        FillSystemInfo, {
                            FALLBACK_RULE(CTOCSystemInfo, 44, m_strEPCEFCFirmwareVer, CString()),
                            KEEP_RULE(CTOCSystemInfo, 45, m_strCO2FirmwareVer),
                            KEEP_RULE(CTOCSystemInfo, 45, m_strTNbFirmwareVer),
                            FALLBACK_RULE(CTOCSystemInfo, 71, m_strSyringePumpFirmwareVer, CString()),
                        });
    record_test::ExpectVersionRules<CTOCSelfTest>(FillSelfTest, {
                                                                    KEEP_RULE(CTOCSelfTest, 39, strResult),
                                                                    KEEP_RULE(CTOCSelfTest, 39, dtTestDate),
                                                                });
}

TEST(MaintenanceRecordsTest, Defaults) {
    const CTOCLeakTestSettings settings;
    EXPECT_EQ(1.0F, settings.fLossPassPct);
    EXPECT_EQ(3.0F, settings.fLossFailPct);
    EXPECT_EQ(30, settings.ctsLossDuration.GetTotalSeconds());
    EXPECT_EQ(20.0F, settings.fTestPressure);
    EXPECT_EQ(0.995F, settings.fR2Pass);
    EXPECT_EQ(0.99F, settings.fR2Fail);
    EXPECT_EQ(10, settings.ctsCorrelationDuration.GetTotalSeconds());
    EXPECT_EQ(2, settings.nCorrelationCycles);
    EXPECT_EQ(5.0F, settings.fFlowDiffFailPct);
    EXPECT_EQ(0, settings.anReserved[7]);

    const CTOCSelfTest selfTest;
    EXPECT_EQ(SELF_TEST_ABORTED, selfTest.aeItemStatus[14]);
    EXPECT_TRUE(selfTest.strResult.IsEmpty());
    // An OLE date counts days from 30 December 1899, so 40000 falls in July 2009. The check shows
    // that the constructor sets a recent date rather than zero, without depending on the exact
    // clock time.
    EXPECT_GT(selfTest.dtTestDate.m_dt, 40000.0);

    const CTOCInstrumentLogStruct entry;
    EXPECT_EQ(INST_LOG_OPERATOR, entry.eLogType);
    EXPECT_EQ(0, entry.nEntryCode);
    EXPECT_GT(entry.dtDateTime.m_dt, 40000.0);

    EXPECT_EQ(0xFEEE, CTOCHeaterTemp::ms_wINVALID_TEMP);
}

TEST(MaintenanceRecordsTest, CountersIgnoreTypesOutOfRangeAndWrap) {
    CTOCCounterData counters;
    for (int type = 0; type < CT_COUNTER_COUNT; ++type) {
        EXPECT_EQ(0U, counters.GetCounterVal(static_cast<TOCCounterTypes>(type)));
    }
    // The counters are unsigned 32-bit values, so one step past 0xFFFFFFFF gives 0 rather than
    // stopping at the maximum.
    counters.SetCounterVal(CT_AUDIT_TRAIL_ENTRIES, 0xFFFFFFFFU);
    counters.IncrementCounterVal(CT_AUDIT_TRAIL_ENTRIES);
    EXPECT_EQ(0U, counters.GetCounterVal(CT_AUDIT_TRAIL_ENTRIES));
    // 52 is the last valid type, as the record stores 53 counters; 53 in the loop below is the
    // first one outside.
    counters.IncrementCounterVal(static_cast<TOCCounterTypes>(52));
    EXPECT_EQ(1U, counters.GetCounterVal(static_cast<TOCCounterTypes>(52)));
    counters.ResetVal(static_cast<TOCCounterTypes>(52));
    EXPECT_EQ(0U, counters.GetCounterVal(static_cast<TOCCounterTypes>(52)));

    // The image taken before the loop reveals stray writes: a call with a bad type that changed
    // some other counter would alter the stored bytes, even though reading the bad type still
    // gives 0.
    const Bytes before = StoreImage(counters);
    for (int outside : {53, -1, 1000, static_cast<int>(0x80000000)}) {
        const auto type = static_cast<TOCCounterTypes>(outside);
        counters.SetCounterVal(type, 7);
        counters.IncrementCounterVal(type);
        counters.ResetVal(type);
        EXPECT_EQ(0U, counters.GetCounterVal(type));
    }
    EXPECT_EQ(before, StoreImage(counters));
}

TEST(MaintenanceRecordsTest, CounterImageAndStoredCounts) {
    CTOCCounterData counters;
    ImageWriter expected;
    // The image begins with two 32-bit integers, 84 and the number of counters. The counters
    // follow in type order, which makes 8 + 53 * 4 = 220 bytes.
    expected(LONG{84}, LONG{53});
    for (int type = 0; type < CT_COUNTER_COUNT; ++type) {
        // Each counter gets its own value, 1000 plus its type, so two swapped positions would show
        // in the image.
        counters.SetCounterVal(static_cast<TOCCounterTypes>(type), 1000U + type);
        expected(DWORD{1000U + type});
    }
    const Bytes image = StoreImage(counters);
    EXPECT_EQ(expected.Take(), image);
    CTOCCounterData loaded;
    LoadImage(loaded, image);
    EXPECT_EQ(image, StoreImage(loaded));
    const CTOCCounterData copy(loaded);
    EXPECT_EQ(image, StoreImage(copy));

    // Count 40: counters 0 to 39 are read and the rest keep their values.
    ImageWriter shorter;
    shorter(LONG{84}, LONG{40});
    for (int i = 0; i < 40; ++i) {
        shorter(DWORD{5U});
    }
    // Loads into a record that is already filled, which makes untouched counters visible: 39
    // becomes 5, while 40 keeps 1040 from the earlier load.
    LoadImage(loaded, shorter.Take());
    EXPECT_EQ(5U, loaded.GetCounterVal(static_cast<TOCCounterTypes>(39)));
    EXPECT_EQ(1040U, loaded.GetCounterVal(static_cast<TOCCounterTypes>(40)));
    EXPECT_EQ(1052U, loaded.GetCounterVal(static_cast<TOCCounterTypes>(52)));

    // Count 60: the first 53 values are read.
    ImageWriter longer;
    longer(LONG{84}, LONG{60});
    for (int i = 0; i < 60; ++i) {
        longer(DWORD{9U});
    }
    // The stored count exceeds the 53 counters the record holds, so the last seven values must not
    // be written into it.
    LoadImage(loaded, longer.Take());
    EXPECT_EQ(9U, loaded.GetCounterVal(static_cast<TOCCounterTypes>(52)));

    // Cuts the image at each length from 0 to 219, inside a value as well as between two. Loading
    // has to throw each time, including for an empty image, instead of returning a partly read
    // record as if it were complete. A new record per length keeps the cases independent.
    for (std::size_t length = 0; length < image.size(); ++length) {
        CTOCCounterData truncated;
        EXPECT_THROW(LoadImage(truncated, Bytes(image.begin(), image.begin() + static_cast<long>(length))),
                     CArchiveException);
    }
}

TEST(MaintenanceRecordsTest, InstrumentLogSettingIsThreeIntegersWithoutVersion) {
    CTOCInstrumentLogSetting setting;
    EXPECT_EQ(ImageWriter()(LONG{50}, LONG{50}, LONG{50}).Take(), StoreImage(setting));
    // Three different limits, so that a mix-up between the fields would show after loading.
    setting.nMaxMaintenanceLogCount = 10;
    setting.nMaxOperatorLogCount = 20;
    setting.nMaxServiceLogCount = 30;
    const Bytes image = StoreImage(setting);
    // Three 32-bit integers take 12 bytes, which leaves no room for a version or a count in front.
    EXPECT_EQ(12U, image.size());
    CTOCInstrumentLogSetting loaded;
    LoadImage(loaded, image);
    EXPECT_EQ(20, loaded.nMaxOperatorLogCount);
    EXPECT_EQ(30, loaded.nMaxServiceLogCount);
    // Initialize has to bring back the default of 50 even after other limits were loaded, and
    // reports success with 0.
    EXPECT_EQ(0, loaded.Initialize());
    EXPECT_EQ(50, loaded.nMaxServiceLogCount);
}

TEST(MaintenanceRecordsTest, LeakTestResultHoldsZonesThenDateAndStatus) {
    CTOCLeakTestStruct result;
    for (int zone = 0; zone < CTOCLeakTestStruct::kZoneCount; ++zone) {
        EXPECT_TRUE(result.astrZoneStatus[zone].IsEmpty());
        EXPECT_EQ(TEST_RESULT_PASSED, result.aeZoneResult[zone]);
    }
    // Unlike the self test and the log entry, a new leak test result starts with the default date,
    // not a recent one.
    EXPECT_EQ(COleDateTime(), result.dtTestDate);

    ImageWriter expected;
    for (int zone = 0; zone < CTOCLeakTestStruct::kZoneCount; ++zone) {
        result.astrZoneStatus[zone] = CString(("zone " + std::to_string(zone)).c_str());
        // Cycles through the values 0, 1 and 2, so neighbouring zones differ: zone 1 gets 1, zone
        // 2 gets 2 and zone 3 gets 0 again.
        result.aeZoneResult[zone] = static_cast<TestResult>(zone % 3);
        // Text and result alternate zone by zone; storing all texts first and then all results
        // would give a different image.
        expected(result.astrZoneStatus[zone], LONG{zone % 3});
    }
    result.dtTestDate = COleDateTime(2024, 5, 6, 7, 8, 9);
    result.strStatus = u"Failed";
    expected(result.dtTestDate, result.strStatus);
    const Bytes image = StoreImage(result);
    EXPECT_EQ(expected.Take(), image);

    CTOCLeakTestStruct loaded;
    LoadImage(loaded, image);
    EXPECT_EQ(image, StoreImage(loaded));
    CTOCLeakTestStruct assigned;
    // Declared first and assigned afterwards, so this runs the assignment operator and not the
    // copy constructor.
    assigned = loaded;
    EXPECT_EQ(image, StoreImage(assigned));

    // Initialize clears the zones only.
    loaded.Initialize();
    // Zone 3 held the text "zone 3" until the call, while the date and overall status checked
    // below must survive it. Code that reuses a result has to reset those two itself.
    EXPECT_TRUE(loaded.astrZoneStatus[3].IsEmpty());
    EXPECT_EQ(TEST_RESULT_PASSED, loaded.aeZoneResult[2]);
    EXPECT_EQ(result.dtTestDate, loaded.dtTestDate);
    EXPECT_EQ(CString(u"Failed"), loaded.strStatus);
}

} // namespace
