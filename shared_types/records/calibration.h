#pragma once

// The calibration of a method: pass/fail criteria, one calibration analysis
// per primary analysis mode with its standards and their replicates, and the
// calibration summaries with snapshots of the settings in force. Also the
// named list of calibration analyses and the notice of a new calibration
// version for the RSX PC. The records hold data only; the curve figures and
// checks are computed elsewhere. Volumes in microlitres, concentrations in ppb.
#include "platform/core/cstring.h"
#include "platform/core/datetime.h"
#include "platform/core/object.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/enums.h"
#include "shared_types/records/method_enums.h"
#include "shared_types/records/owned_list.h"
#include "shared_types/util/analysis_mode.h"

class RecordImage;

class TOCMthCalibPassFail : public CObject {
    DECLARE_SERIAL(TOCMthCalibPassFail)
public:
    TOCMthCalibPassFail();
    TOCMthCalibPassFail(const TOCMthCalibPassFail& other);
    TOCMthCalibPassFail& operator=(const TOCMthCalibPassFail& other);
    ~TOCMthCalibPassFail() override;

    // The defaults; the solids mode (3) prompts on a first QC 1, QC 2 or
    // check-standard failure where the others rerun.
    void Initialize(TOCOxidationMode mode);

    // The six comparison selectors are held for the run only: storing writes
    // 0 for each (after setting them to 0), loading discards the stored value.
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    BOOL bRF;
    float fRFLow;
    float fRFHigh;
    CalibFailure cfRFFailure;
    BOOL bR2;
    float fR2Low;
    float fR2High;
    CalibFailure cfR2Failure;
    BOOL bOffsetArea;
    INT nOffsetAreaLow;
    INT nOffsetAreaHigh;
    CalibFailure cfOffsetAreaFailure;
    BOOL bOffsetMass;
    float fOffsetMassLow;
    float fOffsetMassHigh;
    CalibFailure cfOffsetMassFailure;
    BOOL bRgntBlank;
    INT nRgntBlankLow;
    INT nRgntBlankHigh;
    CalibFailure cfRgntBlankFailure;
    BOOL bQCBlank;
    INT nQCBlankLow;
    INT nQCBlankHigh;
    CalibFailure cfQCBlankFailure;
    INT nChkStdTargetSel;
    double dChkStdThreshold; // percent of the target
    CalibFailure cfChkStd1stFailure;
    CalibFailure cfChkStd2ndFailure;
    double dQC1Target;
    INT nQC1TargetSel;
    double dQC1Threshold;
    CalibFailure cfQC11stFailure;
    CalibFailure cfQC12ndFailure;
    double dQC2Target;
    INT nQC2TargetSel;
    double dQC2Threshold;
    CalibFailure cfQC21stFailure;
    CalibFailure cfQC22ndFailure;
    double dQC3Target;
    INT nQC3TargetSel;
    double dQC3Threshold;
    CalibFailure cfQC31stFailure;
    CalibFailure cfQC32ndFailure;
    double dQC4Target;
    INT nQC4TargetSel;
    double dQC4Threshold;
    CalibFailure cfQC41stFailure;
    CalibFailure cfQC42ndFailure;
    double dSSTTarget;
    INT nSSTTargetSel;
    double dSSTThreshold;
    CalibFailure cfSST1stFailure;
    CalibFailure cfSST2ndFailure;
};

// One replicate of a calibration standard.
class TOCMthCalibAnaStdRepl : public CObject {
    DECLARE_SERIAL(TOCMthCalibAnaStdRepl)
public:
    TOCMthCalibAnaStdRepl();
    // Copies every archived field; the run mark starts at 0.
    TOCMthCalibAnaStdRepl(const TOCMthCalibAnaStdRepl& other);
    // Copies every archived field; the target keeps its run mark.
    TOCMthCalibAnaStdRepl& operator=(const TOCMthCalibAnaStdRepl& other);
    ~TOCMthCalibAnaStdRepl() override;

    // Storing and loading set the run mark to 0.
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    INT nReplNo; // 1-based
    double dArea;
    COleDateTime oleDtsRepl;
    double dReplValue1;
    double dReplValue2;
    // Also set on replicates added to fill a standard up to its count.
    BOOL bExcluded;
    INT nReplInt1;
    INT nReplInt2;
    INT nReplInt3;
    CString strRawFileName;
    BOOL bOutlierExcluded;

    // Held in memory only.
    INT nRunMark;

private:
    void CopyArchivedFields(const TOCMthCalibAnaStdRepl& other);
};

// One standard of a calibration analysis. Owns its replicates.
class TOCMthCalibAnaStd : public CObject {
    DECLARE_SERIAL(TOCMthCalibAnaStd)
public:
    TOCMthCalibAnaStd();
    TOCMthCalibAnaStd(const TOCMthCalibAnaStd& other);
    TOCMthCalibAnaStd& operator=(const TOCMthCalibAnaStd& other);
    ~TOCMthCalibAnaStd() override;

    // The defaults, dated now; the replicates stay.
    void Initialize();
    // Initialize, then deletes every replicate.
    void CleanUp();
    // Clears the statistics and deletes the replicates; number,
    // concentration, mass and replicate count stay.
    void CleanUpCalibData();
    // 1 when no replicate is null.
    int ValidateData() const;

    // Loading appends the stored replicates to those held.
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    INT nStdNo;
    double dConc;
    double dMass1; // solids: the amount of the standard
    INT nNoOfRepls;
    double dAvgArea;
    double dStdDev;
    double RelStdDev; // percent
    double dStdVolume;
    COleDateTime oleDtsStd;
    OwnedList<TOCMthCalibAnaStdRepl> lstReplicates;

private:
    void CopyFields(const TOCMthCalibAnaStd& other);
};

// The calibration of one primary analysis mode. Owns its standards.
class TOCMthCalibAnaStruct : public CObject {
    DECLARE_SERIAL(TOCMthCalibAnaStruct)
public:
    TOCMthCalibAnaStruct();
    TOCMthCalibAnaStruct(const TOCMthCalibAnaStruct& other);
    TOCMthCalibAnaStruct& operator=(const TOCMthCalibAnaStruct& other);
    ~TOCMthCalibAnaStruct() override;

    // The defaults; the standards stay.
    void Initialize();
    // Initialize, then deletes every standard.
    void CleanUp();
    // Clears the results of the mode and of every standard; the settings stay.
    void CleanUpCalibData();
    // 1 when no standard is null.
    int ValidateData() const;

    // Loading appends the stored standards to those held.
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    PrimaryAnalysisMode amaMode;
    INT nCalibVersion;
    CString strCalibLabel;
    double dRF;
    double dR2;
    INT nOffsetArea;
    double dOffsetMass;
    INT nRgntBlank;
    INT nQCBlank;
    double dStockConcDilution;
    BOOL bEnableCalibPassFail;
    BOOL bEnableReagentWater;
    short sNoOfRgntBlank;
    INT nCalibCode;
    CString strCalibFlag;
    INT nAddlFlowRateMultiplier;
    float dTotalFlowrate;
    BOOL bUseEFC;
    INT strSubtractionOption; // 0 subtract RW, else subtract the offset
    INT strRegressionType;    // 0 weighted, else unweighted
    OwnedList<TOCMthCalibAnaStd> lstStandards;
    INT strSampleType; // 0 subtract RB, else subtract the sample offset

private:
    void CopyFields(const TOCMthCalibAnaStruct& other);
};

// One calibration version of a method, with the settings in force then.
class TOCMthCalibSummary : public CObject {
    DECLARE_SERIAL(TOCMthCalibSummary)
public:
    TOCMthCalibSummary();
    TOCMthCalibSummary(const TOCMthCalibSummary& other);
    TOCMthCalibSummary& operator=(const TOCMthCalibSummary& other);
    ~TOCMthCalibSummary() override;

    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    COleDateTime oleDtsCalib;
    INT nTICCalibCnt;
    INT nTOCCalibCnt;
    INT nPOCCalibCnt;
    INT nTCCalibCnt;
    INT nTNbCalibCnt;
    double dSummaryValue;
    INT nMajorVersion;
    CString strReleaseType; // "Maj" or "Min"
    CString strSummaryFlag;
    CTOCCnfgCO2Detector cnfgCO2Detector;
    CTOCCnfgTNbModule cnfgTNbModule;
    float fBaseFlowrate;
    CTOCCnfgPeakSettings cnfgPeakSettings;
    CTOCCnfgRWRBSettings cnfgRWRBSettings;
    CTOCLinearizationInfo linearizationInfo;
};

// A named list of calibration analyses. Owns them.
class CTOCCalibStruct : public CObject {
    DECLARE_SERIAL(CTOCCalibStruct)
public:
    CTOCCalibStruct();
    CTOCCalibStruct(const CTOCCalibStruct& other);
    // Replaces the name and the analyses with copies of the other's.
    CTOCCalibStruct& operator=(const CTOCCalibStruct& other);
    ~CTOCCalibStruct() override;

    // Empties the name and deletes every analysis (the argument is not used).
    void Initialize(CTOCCalibStruct& unused);
    void CleanUp();

    // Loading appends the stored analyses to those held.
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    CString strCalibName;
    OwnedList<TOCMthCalibAnaStruct> lstCalibAna;
};

// The notice of a new calibration version that the uplink sends.
class CTOCCalibVerDateUpdate : public CObject {
    DECLARE_SERIAL(CTOCCalibVerDateUpdate)
public:
    CTOCCalibVerDateUpdate();
    CTOCCalibVerDateUpdate(const CTOCCalibVerDateUpdate& other);
    CTOCCalibVerDateUpdate& operator=(const CTOCCalibVerDateUpdate& other);
    ~CTOCCalibVerDateUpdate() override;

    void Initialize();
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    CString strResultRef;
    INT nFirstRowID;
    INT nLastRowID;
    CString strMethodName;
    COleDateTime oleDtsCalib;
};
