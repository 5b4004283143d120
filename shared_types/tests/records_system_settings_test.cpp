/*
 * Pins the stored form, the defaults and the version handling of eight settings records. Each Fill
 * function hands a record's fields to a Filler, and the shared helper templates use it to work
 * with values other than the defaults. Expected bytes are composed by hand with ImageWriter, so a
 * change of field order, width or default fails here. Further tests cover fields that old images
 * lack and a setting that is interpreted on reading.
 */
#include "shared_types/records/system_settings.h"

#include "record_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace record_test;

// The fields stand in the order in which the image holds them after the version, as the default
// image further down shows. A new field has to be added here too, or the helpers that use this
// function give it no test value.
void FillAutoStartup(CTOCCnfgAutoStartup& r, Filler& f) {
    f(r.ctspWakeupTime, r.nWakeupAMPM, r.nWakeupOccurrence, r.bRunCleanUpReplicates, r.bPrimeReagents,
      r.ctspShutdownTime, r.nShutdownAMPM, r.wInactivityTimeout, r.wReagentPurgeTime, r.strMethodName,
      r.wRepsPerChamber, r.bEnableStartup, r.bEnableShutdown, r.bShutdownAtTime, r.bShutdownOnInactivity,
      r.fShutdownPressure, r.fShutdownFlowRate);
}
void FillCSV(CTOCCnfgCSVSettings& r, Filler& f) {
    f(r.nCSVOutputFormat, r.bEnableCSVOutput, r.strCSVExportPath, r.strCSVFileName, r.nCSVOutputFrequency,
      r.bAppend, r.bWithoutDateTimeStamp, r.bIncludeHeader, r.bIncludeStatistics);
}
void FillDTS(CTOCCnfgDTSSettings& r, Filler& f) {
    f(r.bEnableDTS, r.strRSXPCAddress, r.dwRSXPort, r.dwFailedRetryInterval, r.dwPollingRetryInterval,
      r.dwFileCheckInterval, r.bConnectByIPAddress, r.bConnectByName, r.strRSXPCName, r.bEnableAutoPrint,
      r.nAutoPrintOrientation);
}
void FillGeneralOption(CTOCCnfgGeneralOption& r, Filler& f) {
    f(r.wNextBootOxidationMode);
}
void FillLIMS(CTOCCnfgLIMSSettings& r, Filler& f) {
    f(r.nLIMSOutputFormat, r.bEnableLIMSExport, r.strLIMSExportDir, r.strLIMSFileName, r.nLIMSExportFrequency,
      r.bEnableLIMSImport, r.strLIMSImportDir, r.bAppend, r.bWithoutDateTimeStamp, r.bIncludeHeader,
      r.bIncludeStatistics, r.strLIMSUserName, r.strLIMSPassword);
}
void FillPreferences(CTOCCnfgPreferences& r, Filler& f) {
    f(r.volUnit, r.concUnit, r.wNumberOfReps, r.wNumberOfCalibReps, r.bClearLogAtStartOfSequence,
      r.ThresholdFreeSpaceInKB, r.dMinSmplVolWithReagents);
}
void FillPrinter(CTOCCnfgPrinterSettings& r, Filler& f) {
    f(r.nSleepValue, r.nBaudRate, r.nDataBits, r.nParity, r.nStopBits, r.nFlowControl, r.dwInputBufferSize,
      r.dwOutputBufferSize);
}
// The renewal date is filled like the other fields, but a reset treats it differently, so this
// record has its own test for defaults instead of an ExpectDefaults call.
void FillReminders(CTOCCnfgReminders& r, Filler& f) {
    f(r.bRecalibrationReminder, r.recalibrationFrequency, r.bFreshReagentReminder, r.reagentFrequency,
      r.oleLastReagentRenewal);
}

TEST(SystemSettingsRecords, StoreLoadAndCopyEveryField) {
    ExpectRecordBasics<CTOCCnfgAutoStartup>(FillAutoStartup);
    ExpectRecordBasics<CTOCCnfgCSVSettings>(FillCSV);
    ExpectRecordBasics<CTOCCnfgDTSSettings>(FillDTS);
    ExpectRecordBasics<CTOCCnfgGeneralOption>(FillGeneralOption);
    ExpectRecordBasics<CTOCCnfgLIMSSettings>(FillLIMS);
    ExpectRecordBasics<CTOCCnfgPreferences>(FillPreferences);
    ExpectRecordBasics<CTOCCnfgPrinterSettings>(FillPrinter);
    ExpectRecordBasics<CTOCCnfgReminders>(FillReminders);
}

TEST(SystemSettingsRecords, FreshAndResetRecordsHoldTheirDefaults) {
    // The type around each number sets its width in the image: WORD(1) takes two bytes and INT(1)
    // four, so a wrong type shifts everything behind it. Time spans are given in seconds, so 6 *
    // 3600 is six hours and 8 * 3600 is eight.
    ExpectDefaults<CTOCCnfgAutoStartup>(FillAutoStartup, CTOCCnfgAutoStartup::Initialize,
                                        ImageWriter()(INT(84), CTimeSpan(6 * 3600), INT(0), INT(0), BOOL(0),
                                                      BOOL(0), CTimeSpan(8 * 3600), INT(1), WORD(1), WORD(15),
                                                      CString(), WORD(1), BOOL(0), BOOL(0), BOOL(0), BOOL(0),
                                                      5.0f, 5.0f)
                                            .Take());
    ExpectDefaults<CTOCCnfgCSVSettings>(FillCSV, CTOCCnfgCSVSettings::Initialize,
                                        ImageWriter()(INT(84), INT(1), BOOL(0), CString(), CString(), INT(1),
                                                      BOOL(1), BOOL(1), BOOL(0), BOOL(0))
                                            .Take());
    // Initialize is a member function called on the record here, so a lambda adapts it to the
    // callable taking a record that the helper expects. The classes whose Initialize takes the
    // record as an argument can pass the function directly.
    ExpectDefaults<CTOCCnfgDTSSettings>(
        FillDTS, [](CTOCCnfgDTSSettings& r) { r.Initialize(); },
        ImageWriter()(INT(84), BOOL(0), CString(_T("0.0.0.0")), DWORD(2000), DWORD(300), DWORD(300),
                      DWORD(300), BOOL(1), BOOL(0), CString(), BOOL(1), INT(0))
            .Take());
    // The mode is stored as the character code of a letter in a WORD. GetNextBootOxidationMode
    // turns this default 'W' into the wet chemistry mode.
    ExpectDefaults<CTOCCnfgGeneralOption>(
        FillGeneralOption, [](CTOCCnfgGeneralOption& r) { r.Initialize(); },
        ImageWriter()(INT(84), WORD('W')).Take());
    ExpectDefaults<CTOCCnfgLIMSSettings>(FillLIMS, CTOCCnfgLIMSSettings::Initialize,
                                         ImageWriter()(INT(84), INT(1), BOOL(0), CString(), CString(), INT(1),
                                                       BOOL(0), CString(), BOOL(1), BOOL(1), BOOL(0), BOOL(0),
                                                       CString(), CString())
                                             .Take());
    // The last two values, 1024 and 1800.0, must agree with the fallbacks that the version rules
    // expect for old images. Changing a default here means deciding about those fallbacks as well.
    ExpectDefaults<CTOCCnfgPreferences>(
        FillPreferences, CTOCCnfgPreferences::Initialize,
        ImageWriter()(INT(84), INT(0), INT(0), WORD(3), WORD(3), BOOL(0), DWORD(1024), 1800.0).Take());
    ExpectDefaults<CTOCCnfgPrinterSettings>(
        FillPrinter, [](CTOCCnfgPrinterSettings& r) { r.Initialize(); },
        ImageWriter()(INT(84), INT(200), INT(9600), INT(8), INT(0), INT(0), INT(0), DWORD(255), DWORD(255))
            .Take());
}

TEST(SystemSettingsRecords, RemindersStartAtTheCurrentDateAndResetKeepsIt) {
    // The clock is read before the record is built, so the two times may fall on either side of a
    // second boundary. The tolerance of one second allows for that.
    const COleDateTime now = COleDateTime::GetCurrentTime();
    CTOCCnfgReminders reminders;
    EXPECT_LE(std::abs((reminders.oleLastReagentRenewal - now).GetTotalSeconds()), 1.0);
    Filler filler(1);
    FillReminders(reminders, filler);
    // Saved after filling and before the reset, because Initialize must leave this date alone
    // while the other four fields return to 0, 1, 0 and 2. Setting the current time again would
    // lose the record of the last renewal.
    const COleDateTime renewal = reminders.oleLastReagentRenewal;
    CTOCCnfgReminders::Initialize(reminders);
    EXPECT_EQ(Store(reminders), ImageWriter()(INT(84), BOOL(0), INT(1), BOOL(0), INT(2), renewal).Take());
}

TEST(SystemSettingsRecords, OlderImagesGiveTheDefaultsOfLaterFields) {
    using Auto = CTOCCnfgAutoStartup;
    // The number in a rule is the first version whose images hold the field. For an older image
    // FALLBACK_RULE expects the given value, while KEEP_RULE expects whatever the record held
    // before loading. The two enable flags have no rule here because images before 6 derive them
    // from other values, which has its own test.
    ExpectVersionRules<Auto>(FillAutoStartup, {
                                                  FALLBACK_RULE(Auto, 16, strMethodName, CString()),
                                                  KEEP_RULE(Auto, 6, bShutdownAtTime),
                                                  KEEP_RULE(Auto, 6, bShutdownOnInactivity),
                                                  FALLBACK_RULE(Auto, 27, fShutdownPressure, 5.0f),
                                                  FALLBACK_RULE(Auto, 64, fShutdownFlowRate, 5.0f),
                                              });
    using CSV = CTOCCnfgCSVSettings;
    ExpectVersionRules<CSV>(FillCSV, {
                                         FALLBACK_RULE(CSV, 56, bIncludeHeader, 0),
                                         FALLBACK_RULE(CSV, 56, bIncludeStatistics, 0),
                                     });
    using DTS = CTOCCnfgDTSSettings;
    // The thresholds build on each other. An image of version 50 holds the three connection fields
    // that came with 40, gives 1 for bEnableAutoPrint, which came with 58, and leaves
    // nAutoPrintOrientation, which came with 73, as it was.
    ExpectVersionRules<DTS>(FillDTS, {
                                         FALLBACK_RULE(DTS, 40, bConnectByIPAddress, 1),
                                         FALLBACK_RULE(DTS, 40, bConnectByName, 0),
                                         FALLBACK_RULE(DTS, 40, strRSXPCName, CString()),
                                         FALLBACK_RULE(DTS, 58, bEnableAutoPrint, 1),
                                         KEEP_RULE(DTS, 73, nAutoPrintOrientation),
                                     });
    using LIMS = CTOCCnfgLIMSSettings;
    // The output format is the first field after the version in a current image but arrived with
    // 17, so a version 16 image starts with bEnableLIMSExport instead. The reader has to look at
    // the version before it reads any field. User name and password are kept, so loading an image
    // older than 59 does not clear those already in the record.
    ExpectVersionRules<LIMS>(FillLIMS, {
                                           FALLBACK_RULE(LIMS, 17, nLIMSOutputFormat, DELIMITED_TAB),
                                           FALLBACK_RULE(LIMS, 54, bAppend, 1),
                                           FALLBACK_RULE(LIMS, 54, bWithoutDateTimeStamp, 1),
                                           FALLBACK_RULE(LIMS, 56, bIncludeHeader, 0),
                                           FALLBACK_RULE(LIMS, 56, bIncludeStatistics, 0),
                                           KEEP_RULE(LIMS, 59, strLIMSUserName),
                                           KEEP_RULE(LIMS, 59, strLIMSPassword),
                                       });
    using Prefs = CTOCCnfgPreferences;
    // An image of version 50 supplies its own threshold, since that field came with 41, but still
    // gets 1800.0 for the minimum volume, which came with 55.
    ExpectVersionRules<Prefs>(FillPreferences, {
                                                   FALLBACK_RULE(Prefs, 41, ThresholdFreeSpaceInKB, 1024),
                                                   FALLBACK_RULE(Prefs, 55, dMinSmplVolWithReagents, 1800.0),
                                               });
}

TEST(SystemSettingsRecords, AutoStartupImagesBefore6DeriveTheEnableFlagsFromTheOccurrences) {
    struct Case {
        INT wakeupOccurrence;
        INT shutdownOccurrence;
        BOOL startup;
        BOOL shutdown;
    };
    // In these cases an occurrence of 2 means switched off, and 0 and 1 both mean switched on. The
    // pair 2/0 therefore gives startup 0 and shutdown 1, and the mixed pairs show that each flag
    // follows its own occurrence.
    const Case cases[] = {{2, 0, 0, 1}, {0, 2, 1, 0}, {1, 1, 1, 1}, {2, 2, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wakeupOccurrence << "/" << c.shutdownOccurrence);
        ImageWriter w;
        w(INT(5), CTimeSpan(7 * 3600), INT(1), c.wakeupOccurrence, BOOL(1), BOOL(1), CTimeSpan(9 * 3600),
          INT(0), WORD(4));
        // The shutdown occurrence sits between the inactivity timeout and the purge time. The
        // current image has no place for it, so it serves only to derive bEnableShutdown and must
        // still be read to keep the following values aligned. No method name stands between the
        // purge time and the replicate count.
        w(c.shutdownOccurrence, WORD(20), WORD(2));
        CTOCCnfgAutoStartup record;
        // Both values differ from the defaults, so the checks below can tell a field left alone
        // from one reset to its default. The pressure behaves differently: it ends at 5.0 for this
        // old image.
        record.strMethodName = _T("kept");
        record.bShutdownAtTime = TRUE;
        Load(record, w.Take());
        EXPECT_EQ(record.ctspWakeupTime, CTimeSpan(7 * 3600));
        EXPECT_EQ(record.nWakeupOccurrence, c.wakeupOccurrence) << "the stored occurrence stays";
        EXPECT_EQ(record.wInactivityTimeout, 4);
        EXPECT_EQ(record.wReagentPurgeTime, 20);
        EXPECT_EQ(record.wRepsPerChamber, 2);
        EXPECT_EQ(record.bEnableStartup, c.startup);
        EXPECT_EQ(record.bEnableShutdown, c.shutdown);
        EXPECT_EQ(record.strMethodName, CString(_T("kept")));
        EXPECT_EQ(record.bShutdownAtTime, TRUE);
        EXPECT_EQ(record.fShutdownPressure, 5.0f);
    }
}

TEST(SystemSettingsRecords, OnlyCombustionSelectsTheCombustionStart) {
    CTOCCnfgGeneralOption option;
    EXPECT_EQ(option.GetNextBootOxidationMode(), OXIDATION_MODE_WET_CHEMISTRY);
    option.wNextBootOxidationMode = 'C';
    EXPECT_EQ(option.GetNextBootOxidationMode(), OXIDATION_MODE_COMBUSTION);
    // The comparison is exact and respects case. A lower-case 'c' is not taken as combustion and
    // falls back to wet chemistry, just as the default 'W' does.
    option.wNextBootOxidationMode = 'c';
    EXPECT_EQ(option.GetNextBootOxidationMode(), OXIDATION_MODE_WET_CHEMISTRY);
}

} // namespace
