#pragma once

// The replicates of a sample: one result per measurement, gathered per
// primary analysis mode, and the autosampler settings that go with a run's
// results.
#include "platform/core/cstring.h"
#include "platform/core/datetime.h"
#include "platform/core/object.h"
#include "shared_types/records/enums.h"
#include "shared_types/records/owned_list.h"
#include "shared_types/util/analysis_mode.h"

class RecordImage;

class CTOCSmplReplResults : public CObject {
    DECLARE_SERIAL(CTOCSmplReplResults)
public:
    static constexpr int kReplicateWordCount = 8;

    CTOCSmplReplResults();
    CTOCSmplReplResults(const CTOCSmplReplResults& other);
    CTOCSmplReplResults& operator=(const CTOCSmplReplResults& other);
    ~CTOCSmplReplResults() override;

    // Every field to its default; the date's value becomes 0, its status stays.
    void Initialize();
    bool IsPassFailResult() const;
    bool IsCalibratedPassFailResult() const;
    CString GetPrimaryAnalysisModeName() const;
    CString GetPercentCarbonText() const;
    CString GetPercentSOMText() const;

    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    INT nReplNum; // from 1; -1 in a pass/fail result
    double dArea;
    double dMass; // micrograms
    double dConc; // ppb
    double dCarbon;
    CString strRawFileName;
    PrimaryAnalysisMode pamMode; // PRIMARY_UNKNOWN (32): no kind
    INT nPeakStart;
    INT nPeakEnd;
    BOOL bOutlier;
    COleDateTime oleDtsRepl;
    double dPercentSOM;
    DWORD dwReplWords[kReplicateWordCount]; // stored and copied only
    BOOL bSOMFlag;
};

class CTOCSmplReplDetails : public CObject {
    DECLARE_SERIAL(CTOCSmplReplDetails)
public:
    CTOCSmplReplDetails();
    CTOCSmplReplDetails(const CTOCSmplReplDetails& other);
    // Replaces the target's replicates with copies of the other's.
    CTOCSmplReplDetails& operator=(const CTOCSmplReplDetails& other);
    ~CTOCSmplReplDetails() override;

    // Both: the texts and numbers to their defaults, dated now, every
    // replicate deleted.
    void Initialize();
    void Cleanup();

    // The list of the kind (1, 2, 4, 8 or 16); null for any other value.
    OwnedList<CTOCSmplReplResults>* GetSampleReplicateResultList(PrimaryAnalysisMode mode);
    const OwnedList<CTOCSmplReplResults>* GetSampleReplicateResultList(PrimaryAnalysisMode mode) const;
    int ValidateData() const;
    bool IsCalibratedPassFailResult() const;

    // Loading first releases the replicates; a stored null replicate fails the load.
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    CString strInstrumentID;
    CString strSmplNm;
    CString strResultName;
    INT nVialNum; // -1 marks a calibration pass/fail result
    COleDateTime oleDtsSmpl;
    INT nDetailValue; // stored and copied only
    OwnedList<CTOCSmplReplResults> lstTIC;
    OwnedList<CTOCSmplReplResults> lstTOC;
    OwnedList<CTOCSmplReplResults> lstTC;
    OwnedList<CTOCSmplReplResults> lstPOC;
    OwnedList<CTOCSmplReplResults> lstTNb;

private:
    void CopyFields(const CTOCSmplReplDetails& other);
};

class CTOCResultOtherDetails : public CObject {
    DECLARE_SERIAL(CTOCResultOtherDetails)
public:
    CTOCResultOtherDetails();
    CTOCResultOtherDetails(const CTOCResultOtherDetails& other);
    CTOCResultOtherDetails& operator=(const CTOCResultOtherDetails& other);
    ~CTOCResultOtherDetails() override;

    int Initialize();
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    SmplTrayTypeRotaryAS rotaryTrayType;
    SmplTrayTypeXYZAS xyzTrayType;
    BOOL bRotarySampleStirring;
};
