#pragma once

// Configuration pages that govern detection: the CO2 detector with its
// linearization and self-test limits, the linearization summary carried with
// results, the TNb module, peak detection, and reagent water and blank.
// A linearization coefficient is a mantissa and a power-of-ten exponent.
#include "platform/core/object.h"
#include "shared_types/records/enums.h"

class RecordImage;

class CTOCCnfgCO2Detector : public CObject {
    DECLARE_SERIAL(CTOCCnfgCO2Detector)
public:
    static constexpr short kGolayCell = 0;
    static constexpr short kSolidState = 1;

    CTOCCnfgCO2Detector();
    CTOCCnfgCO2Detector(const CTOCCnfgCO2Detector& other);
    CTOCCnfgCO2Detector& operator=(const CTOCCnfgCO2Detector& other);
    ~CTOCCnfgCO2Detector() override;

    // Coefficients, breakpoint and limits to their defaults; the detector type stays.
    static void Initialize(CTOCCnfgCO2Detector& detector);
    // The factory coefficients of the record's detector type; nothing else changes.
    static void ResetDefaults(CTOCCnfgCO2Detector& detector);

    double GetActiveMantissaCoeff0() const { return m_dMantissaCoeff0; }
    double GetActiveMantissaCoeff1() const { return m_dMantissaCoeff1; }
    double GetActiveMantissaCoeff2() const { return m_dMantissaCoeff2; }
    double GetActiveMantissaCoeff3() const { return m_dMantissaCoeff3; }
    double GetActiveMantissaCoeff4() const { return m_dMantissaCoeff4; }
    double GetActiveMantissaCoeff5() const { return m_dMantissaCoeff5; }
    int GetActiveExponentCoeff0() const { return m_nExponentCoeff0; }
    int GetActiveExponentCoeff1() const { return m_nExponentCoeff1; }
    int GetActiveExponentCoeff2() const { return m_nExponentCoeff2; }
    int GetActiveExponentCoeff3() const { return m_nExponentCoeff3; }
    int GetActiveExponentCoeff4() const { return m_nExponentCoeff4; }
    int GetActiveExponentCoeff5() const { return m_nExponentCoeff5; }

    // Reads an image of the older detector layouts (versions up to 61).
    // Returns 1, having read only the version, when the image is newer; 0 otherwise.
    int ReadFromV123(CArchive& ar);

    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    double m_dMantissaCoeff0;
    INT m_nExponentCoeff0;
    double m_dMantissaCoeff1;
    INT m_nExponentCoeff1;
    double m_dMantissaCoeff2;
    INT m_nExponentCoeff2;
    double m_dMantissaCoeff3;
    INT m_nExponentCoeff3;
    double m_dMantissaCoeff4;
    INT m_nExponentCoeff4;
    double m_dMantissaCoeff5;
    INT m_nExponentCoeff5;
    double m_dLinearBreakpoint;
    float m_fRelativeHumidityAlarmLow;
    float m_fRelativeHumidityWarningLow;
    float m_fRelativeHumidityWarningHigh;
    float m_fRelativeHumidityAlarmHigh;
    float m_fCellPressureAlarmLow;
    float m_fCellPressureWarningLow;
    float m_fCellPressureWarningHigh;
    float m_fCellPressureAlarmHigh;
    float m_fDetectorTempAlarmLow;
    float m_fDetectorTempWarningLow;
    float m_fDetectorTempWarningHigh;
    float m_fDetectorTempAlarmHigh;
    float m_fGasTempAlarmLow;
    float m_fGasTempWarningLow;
    float m_fGasTempWarningHigh;
    float m_fGasTempAlarmHigh;
    // kGolayCell or kSolidState.
    short sDetectorType;

private:
    struct Coefficients;
    void SetCoefficients(const Coefficients& set);
};

class CTOCLinearizationInfo : public CObject {
    DECLARE_SERIAL(CTOCLinearizationInfo)
public:
    CTOCLinearizationInfo();
    CTOCLinearizationInfo(const CTOCLinearizationInfo& other);
    CTOCLinearizationInfo& operator=(const CTOCLinearizationInfo& other);
    ~CTOCLinearizationInfo() override;

    static void Initialize(CTOCLinearizationInfo& info);
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    INT nLinearizationKind;
    float fLinearizationValue0;
    float fLinearizationValue1;
    float fLinearizationValue2;
    float fLinearizationValue3;
    float fLinearizationValue4;
    float fLinearizationValue5;
    float fLinearizationValue6;
    float fLinearizationValue7;
    INT nLinearizationOption;
};

class CTOCCnfgTNbModule : public CObject {
    DECLARE_SERIAL(CTOCCnfgTNbModule)
public:
    CTOCCnfgTNbModule();
    CTOCCnfgTNbModule(const CTOCCnfgTNbModule& other);
    CTOCCnfgTNbModule& operator=(const CTOCCnfgTNbModule& other);
    ~CTOCCnfgTNbModule() override;

    static void Initialize(CTOCCnfgTNbModule& module);
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    double m_dMantissaCoeff0;
    INT m_nExponentCoeff0;
    double m_dMantissaCoeff1;
    INT m_nExponentCoeff1;
    double m_dMantissaCoeff2;
    INT m_nExponentCoeff2;
    double m_dMantissaCoeff3;
    INT m_nExponentCoeff3;
    double m_dLinearBreakpoint;
    // NOx converter temperature, degrees Celsius.
    WORD m_wNOxTempValue;
};

class CTOCCnfgPeakSettings : public CObject {
    DECLARE_SERIAL(CTOCCnfgPeakSettings)
public:
    CTOCCnfgPeakSettings();
    // A copy takes every stored field; the two fixed parameters get their reset values.
    CTOCCnfgPeakSettings(const CTOCCnfgPeakSettings& other);
    // Assignment takes every stored field and leaves the two fixed parameters.
    CTOCCnfgPeakSettings& operator=(const CTOCCnfgPeakSettings& other);
    ~CTOCCnfgPeakSettings() override;

    // Fields 1 to 19 and the two fixed parameters to their defaults.
    void Initialize();
    // The defaults of combustion mode: Initialize's with the combustion
    // peaks' own windows and thresholds, the TC and TNb peaks' included.
    void InitializeForCombustion();
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    BOOL bUseReturnToBaseline;
    BOOL bUseD1V;
    INT nMinPeakWidth;
    DWORD dwReserved;
    INT nReserved1;
    INT nMinReturnToBaseline;
    INT nPeakStartMinimum;
    INT nPeakMaxWindowStart;
    INT nPeakMaxWindowEnd;
    INT nNoisePeakToPeak;
    INT nReturnToNoiseMultiplier;
    INT nScalePeakWidthAt80PctReturn;
    INT nCutoffCounterEndOfPeak;
    BOOL bUseReturnToNoise;
    INT nReserved2;
    INT nPeakStartD1VThreshold;
    float fSignalToNoiseRatio;
    short sReturnToBaselinePct;
    float fReagentWaterWeighingFactor;
    INT nTCPeakStartMinimum;
    INT nTCPeakMaxWindowStart;
    INT nTCPeakMaxWindowEnd;

    // Held in memory only: neither stored nor copied.
    INT nFixedPeakParam1;
    INT nFixedPeakParam2;

private:
    void CopyStoredFields(const CTOCCnfgPeakSettings& other);
};

class CTOCCnfgRWRBSettings : public CObject {
    DECLARE_SERIAL(CTOCCnfgRWRBSettings)
public:
    CTOCCnfgRWRBSettings();
    CTOCCnfgRWRBSettings(const CTOCCnfgRWRBSettings& other);
    CTOCCnfgRWRBSettings& operator=(const CTOCCnfgRWRBSettings& other);
    ~CTOCCnfgRWRBSettings() override;

    static void Initialize(CTOCCnfgRWRBSettings& settings);
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    float fReagentWaterWeightingFactor;
    double dReagentBlankFixedVolume;
};
