/*
 * Supplies the defaults, copying and archive layout of the detection settings. Each Serialize
 * wraps its archive in a RecordImage and passes it to the record's Exchange, where a single field
 * list fixes the order for loading and storing alike. Fields that came with a later layout are
 * tied there to a version number, so the sequence and the numbers together are the file format.
 * Constructors start from Initialize and then set what it leaves alone. The CO2 detector also has
 * a separate reader for its older layouts, which picks one of two coefficient sets and sets the
 * detector type to match.
 */
#include "shared_types/records/detection_settings.h"

#include "shared_types/records/record_image.h"

// The 1 is the schema number of the serialization macro; the layout versions that Exchange tests,
// such as 42 or 74, are counted separately.
IMPLEMENT_SERIAL(CTOCCnfgCO2Detector, CObject, 1)
IMPLEMENT_SERIAL(CTOCLinearizationInfo, CObject, 1)
IMPLEMENT_SERIAL(CTOCCnfgTNbModule, CObject, 1)
IMPLEMENT_SERIAL(CTOCCnfgPeakSettings, CObject, 1)
IMPLEMENT_SERIAL(CTOCCnfgRWRBSettings, CObject, 1)

struct CTOCCnfgCO2Detector::Coefficients {
    // Entry i of both arrays forms one coefficient: mantissa 3.0 with exponent -6 stands for
    // 0.000003.
    double mantissa[6];
    INT exponent[6];
};

namespace {

// Mantissa and exponent pairs in their archive order.
void ExchangeCoefficients(RecordImage& image, double (&mantissa)[6], INT (&exponent)[6]) {
    // The pairs are interleaved, mantissa 0, exponent 0, mantissa 1 and so on, so the two arrays
    // cannot be exchanged one after the other.
    for (int i = 0; i < 6; ++i) {
        image(mantissa[i], exponent[i]);
    }
}

} // namespace

CTOCCnfgCO2Detector::CTOCCnfgCO2Detector() {
    Initialize(*this);
    // Initialize leaves the type alone, so it has to be set here. The coefficients are those of
    // Initialize, not the Golay set of ResetDefaults: coefficient 0 starts at 3.0e-6, and a reset
    // makes it 3.5e-6.
    sDetectorType = kGolayCell;
}

CTOCCnfgCO2Detector::CTOCCnfgCO2Detector(const CTOCCnfgCO2Detector& other) = default;
CTOCCnfgCO2Detector& CTOCCnfgCO2Detector::operator=(const CTOCCnfgCO2Detector& other) = default;
CTOCCnfgCO2Detector::~CTOCCnfgCO2Detector() = default;

// Spreads the arrays over the twelve separate members. Breakpoint, limits and detector type are
// left to the caller.
void CTOCCnfgCO2Detector::SetCoefficients(const Coefficients& set) {
    m_dMantissaCoeff0 = set.mantissa[0];
    m_nExponentCoeff0 = set.exponent[0];
    m_dMantissaCoeff1 = set.mantissa[1];
    m_nExponentCoeff1 = set.exponent[1];
    m_dMantissaCoeff2 = set.mantissa[2];
    m_nExponentCoeff2 = set.exponent[2];
    m_dMantissaCoeff3 = set.mantissa[3];
    m_nExponentCoeff3 = set.exponent[3];
    m_dMantissaCoeff4 = set.mantissa[4];
    m_nExponentCoeff4 = set.exponent[4];
    m_dMantissaCoeff5 = set.mantissa[5];
    m_nExponentCoeff5 = set.exponent[5];
}

void CTOCCnfgCO2Detector::Initialize(CTOCCnfgCO2Detector& detector) {
    // Read in pairs by position: coefficient 1 is 3.0e-11 and coefficient 4 is -3.0e-19.
    detector.SetCoefficients({{3.0, 3.0, 1.0, 3.0, -3.0, 4.0}, {-6, -11, -14, -19, -19, -24}});
    detector.m_dLinearBreakpoint = 0.0;
    // Each group of four limits rises from alarm low through warning low and warning high to alarm
    // high, here 2, 5, 20, 40. Keep that order when changing a value.
    detector.m_fRelativeHumidityAlarmLow = 2.0f;
    detector.m_fRelativeHumidityWarningLow = 5.0f;
    detector.m_fRelativeHumidityWarningHigh = 20.0f;
    detector.m_fRelativeHumidityAlarmHigh = 40.0f;
    detector.m_fCellPressureAlarmLow = 0.1f;
    detector.m_fCellPressureWarningLow = 0.2f;
    detector.m_fCellPressureWarningHigh = 25.0f;
    detector.m_fCellPressureAlarmHigh = 30.0f;
    detector.m_fDetectorTempAlarmLow = 5.0f;
    detector.m_fDetectorTempWarningLow = 10.0f;
    detector.m_fDetectorTempWarningHigh = 50.0f;
    detector.m_fDetectorTempAlarmHigh = 60.0f;
    detector.m_fGasTempAlarmLow = 5.0f;
    detector.m_fGasTempWarningLow = 10.0f;
    detector.m_fGasTempWarningHigh = 40.0f;
    detector.m_fGasTempAlarmHigh = 50.0f;
}

void CTOCCnfgCO2Detector::ResetDefaults(CTOCCnfgCO2Detector& detector) {
    static const Coefficients kSolidState = {{1.5, 9.0, 4.0, 1.3, 4.5, 1.1}, {1, 5, 4, 0, 0, 0}};
    static const Coefficients kGolay = {{3.5, -2.0, 4.9, 1.5, 0.0, 0.0}, {-6, -5, -11, -16, 0, 0}};
    // Any type other than kGolayCell gets the solid-state set, whose coefficient 0 is 1.5 with
    // exponent 1, or 15.
    detector.SetCoefficients(detector.sDetectorType == kGolayCell ? kGolay : kSolidState);
}

int CTOCCnfgCO2Detector::ReadFromV123(CArchive& ar) {
    RecordImage image(ar);
    // Leaves before a field is touched, so on a return of 1 the record still holds its earlier
    // values.
    if (image.Version() > 61) {
        return 1;
    }
    // Layouts up to 60 hold the Golay-cell set only; 61 holds both sets
    // behind a selector, 0 for the solid-state set and 1 for the Golay cell.
    INT selector = 1;
    // Indexed by the selector: 0 is the solid-state set, 1 the Golay set.
    Coefficients sets[2] = {};
    if (image.Version() == 61) {
        image(selector);
        // Both sets are read whichever one is selected, because the breakpoint lies behind them in
        // the image.
        ExchangeCoefficients(image, sets[0].mantissa, sets[0].exponent);
        ExchangeCoefficients(image, sets[1].mantissa, sets[1].exponent);
    } else {
        ExchangeCoefficients(image, sets[1].mantissa, sets[1].exponent);
    }
    // Taken even when the selector turns out to name neither set; coefficients and type then stay
    // while the breakpoint changes. The humidity, pressure and temperature limits are not touched
    // by this reader.
    image(m_dLinearBreakpoint);
    // A selector that names neither set takes neither.
    if (selector == 0 || selector == 1) {
        SetCoefficients(sets[selector]);
        // The selector counts the other way round from the type constants: selector 0 becomes
        // kSolidState, which is 1, and selector 1 becomes kGolayCell, which is 0. It must not be
        // assigned directly.
        sDetectorType = selector == 0 ? kSolidState : kGolayCell;
    }
    return 0;
}

void CTOCCnfgCO2Detector::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgCO2Detector::Exchange(RecordImage& image) {
    // Same interleaved order as ExchangeCoefficients, but with one set and no selector; the
    // two-set layout 61 is handled by ReadFromV123.
    image(m_dMantissaCoeff0, m_nExponentCoeff0, m_dMantissaCoeff1, m_nExponentCoeff1, m_dMantissaCoeff2,
          m_nExponentCoeff2, m_dMantissaCoeff3, m_nExponentCoeff3, m_dMantissaCoeff4, m_nExponentCoeff4,
          m_dMantissaCoeff5, m_nExponentCoeff5, m_dLinearBreakpoint);
    image.SinceKeep(65, m_fRelativeHumidityAlarmLow, m_fRelativeHumidityWarningLow,
                    m_fRelativeHumidityWarningHigh, m_fRelativeHumidityAlarmHigh, m_fCellPressureAlarmLow,
                    m_fCellPressureWarningLow, m_fCellPressureWarningHigh, m_fCellPressureAlarmHigh,
                    m_fDetectorTempAlarmLow, m_fDetectorTempWarningLow, m_fDetectorTempWarningHigh,
                    m_fDetectorTempAlarmHigh, m_fGasTempAlarmLow, m_fGasTempWarningLow, m_fGasTempWarningHigh,
                    m_fGasTempAlarmHigh);
    // Images before version 74 carry no detector type; Golay cell is the value given for them.
    image.Since(74, sDetectorType, kGolayCell);
}

CTOCLinearizationInfo::CTOCLinearizationInfo() {
    Initialize(*this);
}

CTOCLinearizationInfo::CTOCLinearizationInfo(const CTOCLinearizationInfo& other) = default;
CTOCLinearizationInfo& CTOCLinearizationInfo::operator=(const CTOCLinearizationInfo& other) = default;
CTOCLinearizationInfo::~CTOCLinearizationInfo() = default;

void CTOCLinearizationInfo::Initialize(CTOCLinearizationInfo& info) {
    // Every field of this record starts at zero, the kind and the option included.
    info.nLinearizationKind = 0;
    info.fLinearizationValue0 = info.fLinearizationValue1 = info.fLinearizationValue2 = 0.0f;
    info.fLinearizationValue3 = info.fLinearizationValue4 = info.fLinearizationValue5 = 0.0f;
    info.fLinearizationValue6 = info.fLinearizationValue7 = 0.0f;
    info.nLinearizationOption = 0;
}

void CTOCLinearizationInfo::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCLinearizationInfo::Exchange(RecordImage& image) {
    image(nLinearizationKind, fLinearizationValue0, fLinearizationValue1, fLinearizationValue2,
          fLinearizationValue3, fLinearizationValue4, fLinearizationValue5, fLinearizationValue6,
          fLinearizationValue7);
    // The option joined the layout at version 74 and therefore comes last, behind the eight
    // values.
    image.SinceKeep(74, nLinearizationOption);
}

CTOCCnfgTNbModule::CTOCCnfgTNbModule() {
    Initialize(*this);
}

CTOCCnfgTNbModule::CTOCCnfgTNbModule(const CTOCCnfgTNbModule& other) = default;
CTOCCnfgTNbModule& CTOCCnfgTNbModule::operator=(const CTOCCnfgTNbModule& other) = default;
CTOCCnfgTNbModule::~CTOCCnfgTNbModule() = default;

void CTOCCnfgTNbModule::Initialize(CTOCCnfgTNbModule& module) {
    module.m_dMantissaCoeff0 = 0.0;
    module.m_nExponentCoeff0 = 0;
    // The one coefficient that is not zero: 1.0 with exponent -4, or 0.0001.
    module.m_dMantissaCoeff1 = 1.0;
    module.m_nExponentCoeff1 = -4;
    module.m_dMantissaCoeff2 = 0.0;
    module.m_nExponentCoeff2 = 0;
    module.m_dMantissaCoeff3 = 0.0;
    module.m_nExponentCoeff3 = 0;
    module.m_dLinearBreakpoint = 0.0;
    module.m_wNOxTempValue = 200;
}

void CTOCCnfgTNbModule::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgTNbModule::Exchange(RecordImage& image) {
    image(m_dMantissaCoeff0, m_nExponentCoeff0, m_dMantissaCoeff1, m_nExponentCoeff1, m_dMantissaCoeff2,
          m_nExponentCoeff2);
    // Coefficient 3 joined at version 42, between coefficient 2 and the breakpoint, which is why
    // the list is split here. In older images the breakpoint follows coefficient 2 directly.
    image.Since(42, m_dMantissaCoeff3, 0.0).Since(42, m_nExponentCoeff3, 0);
    image(m_dLinearBreakpoint);
    // The 200 repeats the default in Initialize; change both together.
    image.Since(51, m_wNOxTempValue, 200);
}

CTOCCnfgPeakSettings::CTOCCnfgPeakSettings() {
    Initialize();
    // Not part of the reset; a record that no image has filled starts at zero.
    nTCPeakStartMinimum = 0;
    nTCPeakMaxWindowStart = 0;
    nTCPeakMaxWindowEnd = 0;
}

CTOCCnfgPeakSettings::CTOCCnfgPeakSettings(const CTOCCnfgPeakSettings& other) : CObject(other) {
    CopyStoredFields(other);
    // CopyStoredFields skips these two, so without these lines a new copy would hold indeterminate
    // values. They repeat the numbers in Initialize.
    nFixedPeakParam1 = 2;
    nFixedPeakParam2 = 9;
}

CTOCCnfgPeakSettings& CTOCCnfgPeakSettings::operator=(const CTOCCnfgPeakSettings& other) {
    CopyStoredFields(other);
    return *this;
}

CTOCCnfgPeakSettings::~CTOCCnfgPeakSettings() = default;

// Copy constructor and assignment both rely on this list. A stored field added to Exchange has to
// be added here too, or copies lose it.
void CTOCCnfgPeakSettings::CopyStoredFields(const CTOCCnfgPeakSettings& other) {
    bUseReturnToBaseline = other.bUseReturnToBaseline;
    bUseD1V = other.bUseD1V;
    nMinPeakWidth = other.nMinPeakWidth;
    dwReserved = other.dwReserved;
    nReserved1 = other.nReserved1;
    nMinReturnToBaseline = other.nMinReturnToBaseline;
    nPeakStartMinimum = other.nPeakStartMinimum;
    nPeakMaxWindowStart = other.nPeakMaxWindowStart;
    nPeakMaxWindowEnd = other.nPeakMaxWindowEnd;
    nNoisePeakToPeak = other.nNoisePeakToPeak;
    nReturnToNoiseMultiplier = other.nReturnToNoiseMultiplier;
    nScalePeakWidthAt80PctReturn = other.nScalePeakWidthAt80PctReturn;
    nCutoffCounterEndOfPeak = other.nCutoffCounterEndOfPeak;
    bUseReturnToNoise = other.bUseReturnToNoise;
    nReserved2 = other.nReserved2;
    nPeakStartD1VThreshold = other.nPeakStartD1VThreshold;
    fSignalToNoiseRatio = other.fSignalToNoiseRatio;
    sReturnToBaselinePct = other.sReturnToBaselinePct;
    fReagentWaterWeighingFactor = other.fReagentWaterWeighingFactor;
    nTCPeakStartMinimum = other.nTCPeakStartMinimum;
    nTCPeakMaxWindowStart = other.nTCPeakMaxWindowStart;
    nTCPeakMaxWindowEnd = other.nTCPeakMaxWindowEnd;
}

// Leaves the three TC fields as they are: after InitializeForCombustion, a plain Initialize still
// leaves 30, 50 and 240 in them.
void CTOCCnfgPeakSettings::Initialize() {
    bUseReturnToBaseline = FALSE;
    bUseD1V = TRUE;
    nMinPeakWidth = 20;
    dwReserved = 2000;
    nReserved1 = 4;
    nMinReturnToBaseline = 80;
    nPeakStartMinimum = 5;
    nPeakMaxWindowStart = 10;
    nPeakMaxWindowEnd = 90;
    nNoisePeakToPeak = 2;
    nReturnToNoiseMultiplier = 15;
    nScalePeakWidthAt80PctReturn = 6;
    nCutoffCounterEndOfPeak = 4;
    bUseReturnToNoise = TRUE;
    nReserved2 = 1;
    nPeakStartD1VThreshold = 1;
    fSignalToNoiseRatio = 5.0f;
    sReturnToBaselinePct = 99;
    fReagentWaterWeighingFactor = 1.0f;
    nFixedPeakParam1 = 2;
    nFixedPeakParam2 = 9;
}

void CTOCCnfgPeakSettings::InitializeForCombustion() {
    // Has to run first, as it would overwrite five of the values set below. The peak window, for
    // example, goes from 10 to 90 there to 30 to 180 here.
    Initialize();
    nMinReturnToBaseline = 90;
    nPeakStartMinimum = 10;
    nPeakMaxWindowStart = 30;
    nPeakMaxWindowEnd = 180;
    nReturnToNoiseMultiplier = 2;
    nTCPeakStartMinimum = 30;
    nTCPeakMaxWindowStart = 50;
    nTCPeakMaxWindowEnd = 240;
}

void CTOCCnfgPeakSettings::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgPeakSettings::Exchange(RecordImage& image) {
    image(bUseReturnToBaseline, bUseD1V, nMinPeakWidth, dwReserved);
    // The pair must be passed over in older images, or every later field would be read two values
    // too early. Version 52 drops the pair and adds the three TC fields at the end: an image of
    // version 51 has the pair and no TC fields, one of version 52 the reverse.
    if (!image.Has(52)) {
        // Two values that older layouts kept here and that nothing uses.
        INT dropped[2] = {0, 0};
        image(dropped[0], dropped[1]);
    }
    image(nReserved1, nMinReturnToBaseline, nPeakStartMinimum, nPeakMaxWindowStart, nPeakMaxWindowEnd,
          nNoisePeakToPeak, nReturnToNoiseMultiplier, nScalePeakWidthAt80PctReturn, nCutoffCounterEndOfPeak,
          bUseReturnToNoise);
    // The additions follow in ascending version order, 46, 47, 48 and 52, each behind the fields
    // of the layout before it.
    image.SinceKeep(46, nReserved2).SinceKeep(47, nPeakStartD1VThreshold);
    image.SinceKeep(48, fSignalToNoiseRatio, sReturnToBaselinePct, fReagentWaterWeighingFactor);
    image.SinceKeep(52, nTCPeakStartMinimum, nTCPeakMaxWindowStart, nTCPeakMaxWindowEnd);
}

CTOCCnfgRWRBSettings::CTOCCnfgRWRBSettings() {
    Initialize(*this);
}

CTOCCnfgRWRBSettings::CTOCCnfgRWRBSettings(const CTOCCnfgRWRBSettings& other) = default;
CTOCCnfgRWRBSettings& CTOCCnfgRWRBSettings::operator=(const CTOCCnfgRWRBSettings& other) = default;
CTOCCnfgRWRBSettings::~CTOCCnfgRWRBSettings() = default;

void CTOCCnfgRWRBSettings::Initialize(CTOCCnfgRWRBSettings& settings) {
    settings.fReagentWaterWeightingFactor = 1.0f;
    settings.dReagentBlankFixedVolume = 5000.0;
}

void CTOCCnfgRWRBSettings::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCCnfgRWRBSettings::Exchange(RecordImage& image) {
    // Neither field depends on the version, so both are expected in every image.
    image(fReagentWaterWeightingFactor, dReagentBlankFixedVolume);
}
