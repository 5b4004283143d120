#pragma once

// Results at three levels: the run (result header, owning its samples), the
// sample (sample result header, owning one detail per analysis kind) and the
// analysis kind (statistics, verdict and the CRDS results). Also the
// pass/fail results of calibrations and SST runs, stored as sample result
// headers with markers in place of a vial.
#include "platform/core/cstring.h"
#include "platform/core/datetime.h"
#include "platform/core/object.h"
#include "shared_types/records/crds_results.h"
#include "shared_types/records/enums.h"
#include "shared_types/records/method_enums.h"
#include "shared_types/records/owned_list.h"
#include "shared_types/util/analysis_mode.h"

#include <memory>

class RecordImage;

// One analysis kind of a sample. Always owns one sniff and one pulse result;
// the two flags say whether they hold results.
class CTOCSmplResultsDetail : public CObject {
    DECLARE_SERIAL(CTOCSmplResultsDetail)
public:
    CTOCSmplResultsDetail();
    CTOCSmplResultsDetail(const CTOCSmplResultsDetail& other);
    CTOCSmplResultsDetail& operator=(const CTOCSmplResultsDetail& other);
    ~CTOCSmplResultsDetail() override;

    // Every field to its default, with new empty CRDS results.
    void Initialize();
    void Cleanup() {}

    // The verdict's text; empty for values without one.
    static CString GetNotesString(StatusNotes notes);
    CString GetPrimaryAnalysisModeName() const;
    CString GetPercentCarbonText() const;
    CString GetPercentSOMText() const;

    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    CString strText1;
    CString strText2;
    CString strText3;
    PrimaryAnalysisMode pamMode;
    double dAvgArea;
    double dAvgMass; // micrograms
    double dAvgConc; // ppb
    double dCarbon;  // percent; negative when not available
    double dStdDev;
    double dRelStdDev; // percent
    StatusNotes snNotes;
    double dPercentSOM; // negative when not available
    BOOL bSniffResults;
    BOOL bPulseResults;
    std::unique_ptr<CRingdownSniffResultsData> pSniffResults;
    std::unique_ptr<CRingdownPulseResultsData> pPulseResults;
    BOOL bSOMFlag;

private:
    void CopyFields(const CTOCSmplResultsDetail& other);
};

// One sample. Owns its details.
class CTOCSmplResultsHeader : public CObject {
    DECLARE_SERIAL(CTOCSmplResultsHeader)
public:
    CTOCSmplResultsHeader();
    // A deep copy of every field.
    CTOCSmplResultsHeader(const CTOCSmplResultsHeader& other);
    CTOCSmplResultsHeader& operator=(const CTOCSmplResultsHeader& other);
    ~CTOCSmplResultsHeader() override;

    // Every field to its default (dated now); deletes the details.
    void Initialize();
    // Deletes the details; the other fields stay.
    void Cleanup();
    int ValidateData() const;

    bool IsSSTPassFailResult() const;
    bool IsCalibrationPassFailResult() const;
    bool IsPassFailResult() const;

    // Loading first releases the details; a stored null detail fails the load.
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    CString strInstrumentID;
    CString strResultName;
    CString strSmplNm; // "SST Sample" in the pass/fail header of an SST run
    INT nHeaderValue;  // stored and copied only
    INT nRunOrder;     // the running row's number; -1 for a calibration pass/fail result
    INT nNoOfRepl;     // measured, outlier replicates included
    COleDateTime oleDtsSmpl;
    double dSmplVolume;
    CString strSmplType;
    SampleIntro siSampleIntro;
    INT nVialNum; // -1 for a calibration pass/fail result
    double dDilutionFactor;
    CString strCustID;
    CString strComments;
    CString strMethodName;
    AnalysisMode anaMode;
    INT nQCChkStdNo;
    COleDateTime oleDtsCalib;
    CString strUserID;
    INT nReplRequested;
    BOOL bSolid;
    BOOL bSOMFlag;
    OwnedList<CTOCSmplResultsDetail> lstDetails;

private:
    void CopyFields(const CTOCSmplResultsHeader& other);
};

// One run. Owns its samples.
class CTOCResultHeader : public CObject {
    DECLARE_SERIAL(CTOCResultHeader)
public:
    CTOCResultHeader();
    CTOCResultHeader(const CTOCResultHeader& other);
    CTOCResultHeader& operator=(const CTOCResultHeader& other);
    ~CTOCResultHeader() override;

    // The header fields to their defaults (dated now); deletes the samples.
    void Initialize();
    // Deletes the samples; the header fields stay.
    void Cleanup();
    int ValidateData() const;
    // Whether the first sample is a solid sample.
    bool IsSolid() const;

    // Loading appends the stored samples to those held (load into an empty
    // record); a stored null sample fails the load.
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    CString strInstrumentID;
    CString strResultName;
    COleDateTime oleDtsStart;
    COleDateTime oleDtsReset; // set by Initialize only
    CString strUserID;
    CString strComments;
    OwnedList<CTOCSmplResultsHeader> lstSmplResults;

private:
    void CopyHeader(const CTOCResultHeader& other);
};
