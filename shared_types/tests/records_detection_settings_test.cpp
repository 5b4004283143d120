/*
 * Checks the detector, linearization, module, peak and reagent water records: defaults, resets,
 * copies, and images of the current and older versions. The Fill functions name the fields of a
 * record once, and the shared helpers use them to set fields to test values before storing,
 * loading or resetting. Current images start with version 84 and then hold the fields in a fixed
 * order. Older images lack some fields or hold extra ones, so the version decides what is read. A
 * few fields are exempt from reset, storage or copying, and these have checks of their own.
 */
#include "shared_types/records/detection_settings.h"

#include "record_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace record_test;

// Lists the fields in the order of the stored image: six pairs of mantissa and exponent, the
// breakpoint, the limits and the detector type. A field missing here would go unnoticed by the
// tests that use this function.
void FillCO2(CTOCCnfgCO2Detector& r, Filler& f) {
    f(r.m_dMantissaCoeff0, r.m_nExponentCoeff0, r.m_dMantissaCoeff1, r.m_nExponentCoeff1, r.m_dMantissaCoeff2,
      r.m_nExponentCoeff2, r.m_dMantissaCoeff3, r.m_nExponentCoeff3, r.m_dMantissaCoeff4, r.m_nExponentCoeff4,
      r.m_dMantissaCoeff5, r.m_nExponentCoeff5, r.m_dLinearBreakpoint);
    // The limits come in groups of four: alarm low, warning low, warning high, alarm high.
    f(r.m_fRelativeHumidityAlarmLow, r.m_fRelativeHumidityWarningLow, r.m_fRelativeHumidityWarningHigh,
      r.m_fRelativeHumidityAlarmHigh, r.m_fCellPressureAlarmLow, r.m_fCellPressureWarningLow,
      r.m_fCellPressureWarningHigh, r.m_fCellPressureAlarmHigh, r.m_fDetectorTempAlarmLow,
      r.m_fDetectorTempWarningLow, r.m_fDetectorTempWarningHigh, r.m_fDetectorTempAlarmHigh,
      r.m_fGasTempAlarmLow, r.m_fGasTempWarningLow, r.m_fGasTempWarningHigh, r.m_fGasTempAlarmHigh,
      r.sDetectorType);
}
void FillLinearization(CTOCLinearizationInfo& r, Filler& f) {
    f(r.nLinearizationKind, r.fLinearizationValue0, r.fLinearizationValue1, r.fLinearizationValue2,
      r.fLinearizationValue3, r.fLinearizationValue4, r.fLinearizationValue5, r.fLinearizationValue6,
      r.fLinearizationValue7, r.nLinearizationOption);
}
void FillTNb(CTOCCnfgTNbModule& r, Filler& f) {
    f(r.m_dMantissaCoeff0, r.m_nExponentCoeff0, r.m_dMantissaCoeff1, r.m_nExponentCoeff1, r.m_dMantissaCoeff2,
      r.m_nExponentCoeff2, r.m_dMantissaCoeff3, r.m_nExponentCoeff3, r.m_dLinearBreakpoint,
      r.m_wNOxTempValue);
}
// The order follows the stored image, from the first flag to the three TC fields that end it.
void FillPeak(CTOCCnfgPeakSettings& r, Filler& f) {
    f(r.bUseReturnToBaseline, r.bUseD1V, r.nMinPeakWidth, r.dwReserved, r.nReserved1, r.nMinReturnToBaseline,
      r.nPeakStartMinimum, r.nPeakMaxWindowStart, r.nPeakMaxWindowEnd, r.nNoisePeakToPeak,
      r.nReturnToNoiseMultiplier, r.nScalePeakWidthAt80PctReturn, r.nCutoffCounterEndOfPeak,
      r.bUseReturnToNoise, r.nReserved2, r.nPeakStartD1VThreshold, r.fSignalToNoiseRatio,
      r.sReturnToBaselinePct, r.fReagentWaterWeighingFactor, r.nTCPeakStartMinimum, r.nTCPeakMaxWindowStart,
      r.nTCPeakMaxWindowEnd);
    // These two exist in memory only and never reach the image, so they are passed separately from
    // the stored fields.
    f.Memory(r.nFixedPeakParam1, r.nFixedPeakParam2);
}
void FillRWRB(CTOCCnfgRWRBSettings& r, Filler& f) {
    f(r.fReagentWaterWeightingFactor, r.dReagentBlankFixedVolume);
}

TEST(DetectionSettingsRecords, StoreLoadAndCopyEveryField) {
    ExpectRecordBasics<CTOCCnfgCO2Detector>(FillCO2);
    ExpectRecordBasics<CTOCLinearizationInfo>(FillLinearization);
    ExpectRecordBasics<CTOCCnfgTNbModule>(FillTNb);
    ExpectRecordBasics<CTOCCnfgPeakSettings>(FillPeak);
    ExpectRecordBasics<CTOCCnfgRWRBSettings>(FillRWRB);
}

// The expected image of a detector record with default coefficients and limits. The type is a
// parameter because Initialize leaves it alone, so the image after a reset depends on the type
// held before. The limits follow as four floats per quantity, for example 2, 5, 20 and 40 for
// relative humidity.
Bytes CO2Defaults(SHORT type) {
    return ImageWriter()(INT(84), 3.0, INT(-6), 3.0, INT(-11), 1.0, INT(-14), 3.0, INT(-19), -3.0, INT(-19),
                         4.0, INT(-24), 0.0)(2.0f, 5.0f, 20.0f, 40.0f, 0.1f, 0.2f, 25.0f, 30.0f, 5.0f, 10.0f,
                                             50.0f, 60.0f, 5.0f, 10.0f, 40.0f, 50.0f, type)
        .Take();
}

TEST(DetectionSettingsRecords, FreshRecordsHoldTheirDefaults) {
    CTOCCnfgCO2Detector co2;
    EXPECT_EQ(Store(co2), CO2Defaults(0));
    CTOCLinearizationInfo linearization;
    EXPECT_EQ(Store(linearization),
              ImageWriter()(INT(84), INT(0), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, INT(0)).Take());
    CTOCCnfgTNbModule tnb;
    // Of the four coefficients only the second is not zero: 1.0 with exponent -4. The temperature
    // value closes the image as a WORD, not an INT.
    EXPECT_EQ(
        Store(tnb),
        ImageWriter()(INT(84), 0.0, INT(0), 1.0, INT(-4), 0.0, INT(0), 0.0, INT(0), 0.0, WORD(200)).Take());
    CTOCCnfgPeakSettings peak;
    // The three TC peak fields are not part of the reset and start at zero.
    EXPECT_EQ(Store(peak), ImageWriter()(INT(84), INT(0), INT(1), INT(20), DWORD(2000), INT(4), INT(80),
                                         INT(5), INT(10), INT(90), INT(2), INT(15), INT(6), INT(4), INT(1),
                                         INT(1), INT(1), 5.0f, SHORT(99), 1.0f, INT(0), INT(0), INT(0))
                               .Take());
    // Checked on the members themselves, since the image compared above does not contain them.
    EXPECT_EQ(peak.nFixedPeakParam1, 2);
    EXPECT_EQ(peak.nFixedPeakParam2, 9);
    CTOCCnfgRWRBSettings rwrb;
    EXPECT_EQ(Store(rwrb), ImageWriter()(INT(84), 1.0f, 5000.0).Take());
}

TEST(DetectionSettingsRecords, InitializeRestoresTheDefaults) {
    CTOCCnfgCO2Detector co2;
    Filler f1(1);
    FillCO2(co2, f1);
    // Remembered before the reset, because the expected image needs the filled type rather than
    // the default 0.
    const SHORT type = co2.sDetectorType;
    CTOCCnfgCO2Detector::Initialize(co2);
    EXPECT_EQ(Store(co2), CO2Defaults(type)) << "the detector type stays";

    // Takes the record by value and stores it while still fresh, so the defaults need not be
    // listed again. It suits only records whose reset restores each stored field, which is why the
    // detector and peak records are handled outside it.
    const auto expectReset = [](auto record, auto fill, auto reset) {
        const Bytes fresh = Store(record);
        Filler filler(1);
        fill(record, filler);
        reset(record);
        EXPECT_EQ(Store(record), fresh);
    };
    expectReset(CTOCLinearizationInfo(), FillLinearization, CTOCLinearizationInfo::Initialize);
    expectReset(CTOCCnfgTNbModule(), FillTNb, CTOCCnfgTNbModule::Initialize);
    expectReset(CTOCCnfgRWRBSettings(), FillRWRB, CTOCCnfgRWRBSettings::Initialize);

    CTOCCnfgPeakSettings peak;
    Filler f2(1);
    FillPeak(peak, f2);
    // Initialize does not touch these three, so they are zeroed by hand to match a fresh record;
    // otherwise the filled values would make the images differ.
    peak.nTCPeakStartMinimum = peak.nTCPeakMaxWindowStart = peak.nTCPeakMaxWindowEnd = 0;
    peak.Initialize();
    CTOCCnfgPeakSettings fresh;
    EXPECT_EQ(Store(peak), Store(fresh));
    EXPECT_EQ(peak.nFixedPeakParam1, 2);
    EXPECT_EQ(peak.nFixedPeakParam2, 9);
}

// The factory coefficients are not the ones a fresh record holds: type 0 starts with 3.5 and -6
// here, while a new record has 3.0 and -6. The set is chosen by the type already in the record, so
// the type must be set before the call.
TEST(DetectionSettingsRecords, ResetDefaultsTakesTheFactorySetOfTheDetectorType) {
    struct Case {
        SHORT type;
        double mantissa[6];
        int exponent[6];
    };
    // Types 1 and -3 expect the same numbers: a negative type gets the same set as type 1, not
    // that of type 0.
    const Case cases[] = {
        {0, {3.5, -2.0, 4.9, 1.5, 0.0, 0.0}, {-6, -5, -11, -16, 0, 0}},
        {1, {1.5, 9.0, 4.0, 1.3, 4.5, 1.1}, {1, 5, 4, 0, 0, 0}},
        {-3, {1.5, 9.0, 4.0, 1.3, 4.5, 1.1}, {1, 5, 4, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CTOCCnfgCO2Detector co2;
        Filler filler(1);
        FillCO2(co2, filler);
        co2.sDetectorType = c.type;
        // Copied before the reset, so it keeps the filled values of the fields that ResetDefaults
        // must leave alone.
        CTOCCnfgCO2Detector expected(co2);
        CTOCCnfgCO2Detector::ResetDefaults(co2);
        // Read through the getters for the active coefficients, so the getters and the reset are
        // checked together.
        const double mantissa[] = {co2.GetActiveMantissaCoeff0(), co2.GetActiveMantissaCoeff1(),
                                   co2.GetActiveMantissaCoeff2(), co2.GetActiveMantissaCoeff3(),
                                   co2.GetActiveMantissaCoeff4(), co2.GetActiveMantissaCoeff5()};
        const int exponent[] = {co2.GetActiveExponentCoeff0(), co2.GetActiveExponentCoeff1(),
                                co2.GetActiveExponentCoeff2(), co2.GetActiveExponentCoeff3(),
                                co2.GetActiveExponentCoeff4(), co2.GetActiveExponentCoeff5()};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(mantissa[i], c.mantissa[i]) << i;
            EXPECT_EQ(exponent[i], c.exponent[i]) << i;
        }
        // Nothing else changes.
        expected.m_dMantissaCoeff0 = co2.m_dMantissaCoeff0,
        expected.m_nExponentCoeff0 = co2.m_nExponentCoeff0;
        expected.m_dMantissaCoeff1 = co2.m_dMantissaCoeff1,
        expected.m_nExponentCoeff1 = co2.m_nExponentCoeff1;
        expected.m_dMantissaCoeff2 = co2.m_dMantissaCoeff2,
        expected.m_nExponentCoeff2 = co2.m_nExponentCoeff2;
        expected.m_dMantissaCoeff3 = co2.m_dMantissaCoeff3,
        expected.m_nExponentCoeff3 = co2.m_nExponentCoeff3;
        expected.m_dMantissaCoeff4 = co2.m_dMantissaCoeff4,
        expected.m_nExponentCoeff4 = co2.m_nExponentCoeff4;
        expected.m_dMantissaCoeff5 = co2.m_dMantissaCoeff5,
        expected.m_nExponentCoeff5 = co2.m_nExponentCoeff5;
        // With the twelve coefficient fields taken over from the reset record, a difference can
        // only come from another stored field, such as the breakpoint, a limit or the type.
        EXPECT_EQ(Store(co2), Store(expected));
    }
}

TEST(DetectionSettingsRecords, OlderImagesGiveTheDefaultsOfLaterFields) {
    using CO2 = CTOCCnfgCO2Detector;
    // Each rule ties a field to a version number. Six of the sixteen limits stand for the whole
    // block at 65, and the detector type follows at 74.
    ExpectVersionRules<CO2>(FillCO2, {
                                         KEEP_RULE(CO2, 65, m_fRelativeHumidityAlarmLow),
                                         KEEP_RULE(CO2, 65, m_fRelativeHumidityAlarmHigh),
                                         KEEP_RULE(CO2, 65, m_fCellPressureWarningLow),
                                         KEEP_RULE(CO2, 65, m_fDetectorTempWarningHigh),
                                         KEEP_RULE(CO2, 65, m_fGasTempAlarmLow),
                                         KEEP_RULE(CO2, 65, m_fGasTempAlarmHigh),
                                         FALLBACK_RULE(CO2, 74, sDetectorType, 0),
                                     });
    using Lin = CTOCLinearizationInfo;
    ExpectVersionRules<Lin>(FillLinearization, {KEEP_RULE(Lin, 74, nLinearizationOption)});
    using TNb = CTOCCnfgTNbModule;
    // The fallback values are those of a fresh record, for example 200 for the temperature value.
    ExpectVersionRules<TNb>(FillTNb, {
                                         FALLBACK_RULE(TNb, 42, m_dMantissaCoeff3, 0.0),
                                         FALLBACK_RULE(TNb, 42, m_nExponentCoeff3, 0),
                                         FALLBACK_RULE(TNb, 51, m_wNOxTempValue, 200),
                                     });
    using Peak = CTOCCnfgPeakSettings;
    // The version numbers rise in the order of the fields in the image, since later fields were
    // added at its end: 46, 47, 48 and then 52 for the TC fields.
    ExpectVersionRules<Peak>(FillPeak, {
                                           KEEP_RULE(Peak, 46, nReserved2),
                                           KEEP_RULE(Peak, 47, nPeakStartD1VThreshold),
                                           KEEP_RULE(Peak, 48, fSignalToNoiseRatio),
                                           KEEP_RULE(Peak, 48, sReturnToBaselinePct),
                                           KEEP_RULE(Peak, 48, fReagentWaterWeighingFactor),
                                           KEEP_RULE(Peak, 52, nTCPeakStartMinimum),
                                           KEEP_RULE(Peak, 52, nTCPeakMaxWindowStart),
                                           KEEP_RULE(Peak, 52, nTCPeakMaxWindowEnd),
                                       });
}

TEST(DetectionSettingsRecords, PeakImagesBefore52SkipTwoValuesAfterTheFourthField) {
    ImageWriter w;
    // The -7 and -8 are the two values to be skipped. Without the skip, -7 would land in
    // nReserved1 and each later field would be read from the wrong place.
    w(INT(51), INT(1), INT(0), INT(21), DWORD(2001), INT(-7), INT(-8));
    w(INT(5), INT(81), INT(6), INT(11), INT(91), INT(3), INT(16), INT(7), INT(5), INT(0), INT(2), INT(3));
    // The image ends here because the three TC fields are present only from version 52 on.
    w(6.0f, SHORT(98), 2.0f);
    CTOCCnfgPeakSettings peak;
    Load(peak, w.Take());
    EXPECT_EQ(peak.bUseReturnToBaseline, 1);
    EXPECT_EQ(peak.dwReserved, 2001u);
    // The first value after the skipped pair; 5 here and 81 in the next field show that exactly
    // two values were passed over.
    EXPECT_EQ(peak.nReserved1, 5);
    EXPECT_EQ(peak.nMinReturnToBaseline, 81);
    EXPECT_EQ(peak.nCutoffCounterEndOfPeak, 5);
    EXPECT_EQ(peak.bUseReturnToNoise, 0);
    EXPECT_EQ(peak.nReserved2, 2);
    EXPECT_EQ(peak.nPeakStartD1VThreshold, 3);
    EXPECT_EQ(peak.fSignalToNoiseRatio, 6.0f);
    EXPECT_EQ(peak.sReturnToBaselinePct, 98);
    EXPECT_EQ(peak.fReagentWaterWeighingFactor, 2.0f);
}

// Neither way of copying takes the two parameters from the source. A new copy gets the defaults 2
// and 9, and an assigned record keeps what it had, 40 and 41. Member-wise copying would break both
// rules.
TEST(DetectionSettingsRecords, PeakCopiesResetTheFixedParametersAndAssignmentsKeepThem) {
    CTOCCnfgPeakSettings source;
    Filler filler(1);
    FillPeak(source, filler);
    CTOCCnfgPeakSettings copy(source);
    EXPECT_EQ(copy.nFixedPeakParam1, 2);
    EXPECT_EQ(copy.nFixedPeakParam2, 9);
    CTOCCnfgPeakSettings assigned;
    assigned.nFixedPeakParam1 = 40;
    assigned.nFixedPeakParam2 = 41;
    assigned = source;
    EXPECT_EQ(assigned.nFixedPeakParam1, 40);
    EXPECT_EQ(assigned.nFixedPeakParam2, 41);
}

// Version 61 holds a selector and two coefficient sets, while the older versions tried hold one
// set and no selector. The sets are told apart by their base: pairs writes base + i with exponent
// -i, so the last pair of the set at 20 is 25 and -5.
TEST(DetectionSettingsRecords, ReadFromV123TakesTheSelectedSetOfOldLayouts) {
    const auto pairs = [](ImageWriter& w, double base) {
        for (int i = 0; i < 6; ++i) {
            w(base + i, INT(-i));
        }
    };
    struct Case {
        INT version;
        INT selector;
        double expectedBase; // 0: coefficients unchanged
        SHORT expectedType;
    };
    // In version 61 selector 0 takes the first set and gives type 1, and selector 1 takes the
    // second and gives type 0. Selector 7 takes neither and leaves coefficients and type alone.
    // Versions 60 and 12 take their only set and give type 0.
    const Case cases[] = {
        {61, 0, 10.0, 1}, {61, 1, 20.0, 0}, {61, 7, 0.0, 5}, {60, 0, 20.0, 0}, {12, 0, 20.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << "/" << c.selector);
        ImageWriter w;
        w(c.version);
        if (c.version == 61) {
            w(c.selector);
            pairs(w, 10.0);
        }
        pairs(w, 20.0);
        // The breakpoint follows the sets in each layout. Reading 123.5 back shows that both sets
        // were consumed, including the one not selected.
        w(123.5);
        Bytes image = w.Take();
        // The memory file works directly on the bytes of image, so image must outlive both the
        // file and the archive.
        CMemFile file(image.data(), static_cast<UINT>(image.size()));
        CArchive ar(&file, CArchive::load);
        CTOCCnfgCO2Detector co2;
        // Type 5 is a value that no valid selector produces, so an unchanged type can be told from
        // one that was set.
        co2.sDetectorType = 5;
        EXPECT_EQ(co2.ReadFromV123(ar), 0);
        EXPECT_EQ(co2.m_dLinearBreakpoint, 123.5);
        EXPECT_EQ(co2.sDetectorType, c.expectedType);
        if (c.expectedBase == 0.0) {
            // 3.0 is the first mantissa of a fresh record, so the coefficients were left alone.
            EXPECT_EQ(co2.GetActiveMantissaCoeff0(), 3.0);
        } else {
            EXPECT_EQ(co2.GetActiveMantissaCoeff0(), c.expectedBase);
            EXPECT_EQ(co2.GetActiveMantissaCoeff5(), c.expectedBase + 5);
            EXPECT_EQ(co2.GetActiveExponentCoeff5(), -5);
        }
    }
}

TEST(DetectionSettingsRecords, ReadFromV123LeavesNewerImagesAfterTheVersion) {
    CTOCCnfgCO2Detector stored;
    Bytes image = Store(stored);
    CMemFile file(image.data(), static_cast<UINT>(image.size()));
    CArchive ar(&file, CArchive::load);
    CTOCCnfgCO2Detector co2;
    // A result of 1 means the image is newer than these layouts and nothing but the version was
    // consumed. The caller can go on with the current layout from here, but must not read the
    // version again.
    EXPECT_EQ(co2.ReadFromV123(ar), 1);
    double mantissa = 0;
    ar >> mantissa;
    EXPECT_EQ(mantissa, 3.0) << "only the version was read";
}

} // namespace
