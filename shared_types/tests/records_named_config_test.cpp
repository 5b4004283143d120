/*
 * Checks the large named configuration record against images built by hand. Fill lists the fields
 * in stored order, and DefaultImage writes the reset values in that same order, so the two must
 * change together. Since a new record carries the current time, StoreWithDates fixes both dates
 * before an image is compared. The remaining tests cover what depends on the oxidation mode, the
 * sample introduction device or the version of the image.
 */
#include "shared_types/records/named_config.h"

#include "record_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace record_test;

// The calls to f are split only for reading; together they form one unbroken sequence in image
// order.
void Fill(TOCConfigStruct& r, Filler& f) {
    f(r.strName, r.syringeSizeActive, r.siActvIntroDevice, r.bUsePOCModule, r.wPOCReactorTemp, r.bUseCO2Trap,
      r.bUseTNbModule, r.seqRunType, r.bUseEFCModule, r.bUseAttachedPrinter, r.bUseAttachedKeyboard,
      r.bEnableUserNotice, r.bEnableAutoRepeatOfSeq, r.ctspAutoRepeatSeq, r.wTICStandbyTemp,
      r.wTOCTCStandbyTemp, r.bEnablePriming, r.m_fStandBySystemPressure, r.m_fStandbyFlowrate,
      r.m_bEnableChamber1, r.m_bEnableChamber2, r.bBuiltInInputInternalRelay1, r.bBuiltInInputInternalRelay2,
      r.BuiltInInputInternalRelay1Purpose, r.BuiltInInputInternalRelay2Purpose,
      r.BuiltInInputInternalRelay1InputFreq, r.BuiltInInputInternalRelay2InputFreq,
      r.bBuiltInOutputInternalRelay1, r.bBuiltInOutputInternalRelay2, r.BuiltInOutputInternalRelay1Purpose,
      r.BuiltInOutputInternalRelay2Purpose, r.dReserved1, r.dReserved2, r.dReserved3, r.dReserved4,
      r.BuiltInOutputInternalRelay1Action, r.BuiltInOutputInternalRelay2Action, r.ResetBuiltInAlarmsAfter);
    // Relays 3 to 6 repeat the same five fields: switch, purpose, low, high, action. DefaultImage
    // relies on this when it writes them in a loop.
    f(r.bExpansionOutputExternalRelay3, r.ExpansionOutputExternalRelay3Purpose,
      r.dExpansionOutputExternalRelay3Low, r.dExpansionOutputExternalRelay3High,
      r.ExpansionOutputExternalRelay3Action);
    f(r.bExpansionOutputExternalRelay4, r.ExpansionOutputExternalRelay4Purpose,
      r.dExpansionOutputExternalRelay4Low, r.dExpansionOutputExternalRelay4High,
      r.ExpansionOutputExternalRelay4Action);
    f(r.bExpansionOutputExternalRelay5, r.ExpansionOutputExternalRelay5Purpose,
      r.dExpansionOutputExternalRelay5Low, r.dExpansionOutputExternalRelay5High,
      r.ExpansionOutputExternalRelay5Action);
    f(r.bExpansionOutputExternalRelay6, r.ExpansionOutputExternalRelay6Purpose,
      r.dExpansionOutputExternalRelay6Low, r.dExpansionOutputExternalRelay6High,
      r.ExpansionOutputExternalRelay6Action);
    f(r.ResetExpansionAlarmsAfter, r.outputFrequencyOutput, r.reservedOutput1, r.reservedOutput2);
    f(r.bAnalogOutputLine1, r.outputDataFormatLine1, r.dMinRenge1, r.dMaxRenge1);
    f(r.bAnalogOutputLine2, r.outputDataFormatLine2, r.dMinRenge2, r.dMaxRenge2);
    f(r.bAnalogOutputLine3, r.outputDataFormatLine3, r.dMinRenge3, r.dMaxRenge3);
    f(r.bAnalogOutputLine4, r.outputDataFormatLine4, r.dMinRenge4, r.dMaxRenge4);
    f(r.strCreatedBy, r.oleDtsCreatedDts, r.strLastModifiedBy, r.oleDtsLastModifiedDts, r.bUseCSVOutput,
      r.strCSVOutputPath, r.bEnableRinse, r.dRinseVolumeAtStart, r.bPerformSyringePrime, r.bWithSolidsCRDS);
}

TEST(NamedConfigRecord, StoresLoadsAndCopiesEveryField) {
    ExpectRecordBasics<TOCConfigStruct>(Fill);
}

// The image of a reset record, its two dates fixed, from the table of defaults.
Bytes DefaultImage(SyringeSize syringe, SampleIntro intro, WORD ticStandby, WORD tcStandby) {
    // Upper limit of the ranges of the expansion relays and the analog lines; their lower limit is
    // 0.0.
    const double million = 1000000.0;
    const COleDateTime when(44000.5);
    ImageWriter w;
    // Only the four parameters vary with the mode; the other values are the same after each reset.
    // Of the switches in this group, the user notice and the two chambers start on.
    w(INT(84), CString(), syringe, intro, BOOL(0), WORD(200), BOOL(0), BOOL(0), INT(1), BOOL(0), BOOL(0),
      BOOL(0), BOOL(1), BOOL(0), CTimeSpan(0), ticStandby, tcStandby, BOOL(0), 20.0f, 30.0f, BOOL(1),
      BOOL(1));
    // The two built-in inputs differ in purpose, 1 and 2, while the two outputs share purpose 3.
    // The four zeros of type double are the reserved fields.
    w(BOOL(0), BOOL(0), INT(1), INT(2), INT(1), INT(1), BOOL(0), BOOL(0), INT(3), INT(3), 0.0, 0.0, 0.0, 0.0,
      INT(3), INT(3), INT(1));
    // One pass per expansion relay, 3 to 6, each writing the five values in the order Fill uses.
    for (int relay = 3; relay <= 6; ++relay) {
        w(BOOL(0), INT(8), 0.0, million, INT(3));
    }
    w(INT(1), INT(1), INT(0), INT(0));
    for (int line = 1; line <= 4; ++line) {
        w(BOOL(0), INT(2), 0.0, million);
    }
    // The rinse volume is 5000.0 after a reset although rinsing itself is off.
    w(CString(), when, CString(), when, BOOL(0), CString(), BOOL(0), 5000.0, BOOL(0), BOOL(0));
    return w.Take();
}

// Changes the record it is given: both dates are overwritten and stay so. Checks on the real dates
// therefore have to come before this call.
Bytes StoreWithDates(TOCConfigStruct& record) {
    record.oleDtsCreatedDts = record.oleDtsLastModifiedDts = COleDateTime(44000.5);
    return Store(record);
}

TEST(NamedConfigRecord, ConstructorGivesTheWetChemistryDefaults) {
    TOCConfigStruct record;
    // Read after the constructor has run, so the created date normally lies slightly earlier. The
    // absolute difference accepts either direction within one second.
    const COleDateTime before = COleDateTime::GetCurrentTime();
    EXPECT_LE(std::abs((record.oleDtsCreatedDts - before).GetTotalSeconds()), 1.0);
    // Exact equality: a constructor that read the clock once for each date could fail here.
    EXPECT_EQ(record.oleDtsCreatedDts, record.oleDtsLastModifiedDts);
    EXPECT_EQ(StoreWithDates(record), DefaultImage(SYRINGE_10ML, SI_SIPPER, 90, 90));
}

// Each case starts from a record with every listed field filled, so a field that the reset forgets
// shows up as a difference in the image.
TEST(NamedConfigRecord, InitializeGivesTheDefaultsOfEachMode) {
    struct Case {
        TOCOxidationMode mode;
        SyringeSize syringe;
        SampleIntro intro;
        WORD ticStandby; // 777: the value before the reset stays
        WORD tcStandby;
    };
    // Solids sets no TIC standby temperature, and the undefined mode 9 sets neither temperature,
    // so 777 remains there. Mode 9 still gets a syringe and an introduction device.
    const Case cases[] = {
        {OXIDATION_MODE_WET_CHEMISTRY, SYRINGE_10ML, SI_SIPPER, 90, 90},
        {OXIDATION_MODE_COMBUSTION, SYRINGE_2_5ML, SI_SIPPER, 90, 680},
        {OXIDATION_MODE_SOLIDS, SYRINGE_NONE, SI_NONE, 777, 680},
        {TOCOxidationMode(9), SYRINGE_NONE, SI_SIPPER, 777, 777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        TOCConfigStruct record;
        Filler filler(1);
        Fill(record, filler);
        // Has to follow Fill, which would otherwise overwrite the marker, and precede Initialize,
        // which is expected to replace it only in some modes.
        record.wTICStandbyTemp = record.wTOCTCStandbyTemp = 777;
        record.Initialize(c.mode);
        EXPECT_EQ(StoreWithDates(record), DefaultImage(c.syringe, c.intro, c.ticStandby, c.tcStandby));
    }
}

// The at-line device gives each relay and each analog line its own purpose or format. The rotary
// device then gives all of them the TOC concentration. Both calls use one record, so the second
// has to overwrite what the first left.
TEST(NamedConfigRecord, ExpansionOutputsFollowTheSampleIntroduction) {
    TOCConfigStruct record;
    record.InitializeExtIOVariables(SI_ATLINE_AS, OXIDATION_MODE_COMBUSTION);
    EXPECT_EQ(record.ExpansionOutputExternalRelay3Purpose, RELAY_ATLINE_1);
    EXPECT_EQ(record.ExpansionOutputExternalRelay4Purpose, 17);
    EXPECT_EQ(record.ExpansionOutputExternalRelay5Purpose, 18);
    EXPECT_EQ(record.ExpansionOutputExternalRelay6Purpose, 19);
    EXPECT_EQ(record.outputDataFormatLine1, FORMAT_CONC_QC1);
    EXPECT_EQ(record.outputDataFormatLine2, 7);
    EXPECT_EQ(record.outputDataFormatLine3, 8);
    EXPECT_EQ(record.outputDataFormatLine4, 9);
    // Switched on between the calls to show that the second one changes the formats but not the
    // switches.
    record.bAnalogOutputLine1 = TRUE;

    record.InitializeExtIOVariables(SI_ROTARY_AS, OXIDATION_MODE_WET_CHEMISTRY);
    for (RelayPurpose purpose :
         {record.ExpansionOutputExternalRelay3Purpose, record.ExpansionOutputExternalRelay4Purpose,
          record.ExpansionOutputExternalRelay5Purpose, record.ExpansionOutputExternalRelay6Purpose}) {
        EXPECT_EQ(purpose, RELAY_CONC_TOC);
    }
    for (OutputDataFormat format : {record.outputDataFormatLine1, record.outputDataFormatLine2,
                                    record.outputDataFormatLine3, record.outputDataFormatLine4}) {
        EXPECT_EQ(format, FORMAT_CONC_TOC);
    }
    EXPECT_EQ(record.bAnalogOutputLine1, TRUE) << "nothing else changes";
}

TEST(NamedConfigRecord, OlderImagesGiveTheDefaultsOfLaterFields) {
    using R = TOCConfigStruct;
    // The fallback for an older image need not equal the reset default: the rinse volume becomes
    // 0.1 for images below version 28, whereas a reset gives 5000.0.
    ExpectVersionRules<R>(Fill, {
                                    FALLBACK_RULE(R, 30, wPOCReactorTemp, 200),
                                    FALLBACK_RULE(R, 15, seqRunType, SEQ_RUN_MULTIPLEXING),
                                    KEEP_RULE(R, 3, bUseEFCModule),
                                    KEEP_RULE(R, 2, bEnablePriming),
                                    FALLBACK_RULE(R, 12, m_fStandBySystemPressure, 20.0f),
                                    FALLBACK_RULE(R, 18, m_fStandbyFlowrate, 30.0f),
                                    FALLBACK_RULE(R, 14, m_bEnableChamber1, 1),
                                    FALLBACK_RULE(R, 14, m_bEnableChamber2, 1),
                                    FALLBACK_RULE(R, 25, bUseCSVOutput, 0),
                                    FALLBACK_RULE(R, 25, strCSVOutputPath, CString()),
                                    FALLBACK_RULE(R, 28, bEnableRinse, 0),
                                    FALLBACK_RULE(R, 28, dRinseVolumeAtStart, 0.1),
                                    FALLBACK_RULE(R, 32, bPerformSyringePrime, 0),
                                    FALLBACK_RULE(R, 80, bWithSolidsCRDS, 0),
                                });
}

TEST(NamedConfigRecord, OldSolidsWithCrdsDeviceLoadsAsSolidsWithTheCrdsFlag) {
    // The flag is a stored field only from version 80. Version 14 lacks it and would fall back to
    // 0; version 84 holds it as FALSE. Both must still end as TRUE, so the conversion of the old
    // device has to win over whatever the flag itself loads as.
    for (INT version : {14, 84}) {
        SCOPED_TRACE(version);
        TOCConfigStruct stored;
        stored.siActvIntroDevice = SI_SOLIDS_CRDS_OLD;
        stored.bWithSolidsCRDS = FALSE;
        TOCConfigStruct loaded;
        Load(loaded, Store(stored, version));
        EXPECT_EQ(loaded.siActvIntroDevice, SI_SOLIDS);
        EXPECT_EQ(loaded.bWithSolidsCRDS, TRUE);
    }
}

// Loading neither clamps nor rejects unknown values: -5 and 0x7fffffff come back unchanged. The
// old solids device tested above is the exception that gets converted.
TEST(NamedConfigRecord, OutOfRangeEnumerationsLoadAsStored) {
    TOCConfigStruct stored;
    stored.siActvIntroDevice = SampleIntro(-5);
    stored.BuiltInInputInternalRelay1Purpose = RelayPurpose(0x7fffffff);
    TOCConfigStruct loaded;
    Load(loaded, Store(stored));
    EXPECT_EQ(loaded.siActvIntroDevice, -5);
    EXPECT_EQ(loaded.BuiltInInputInternalRelay1Purpose, 0x7fffffff);
}

} // namespace
