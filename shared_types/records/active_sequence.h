#pragma once

// The running sequence: the expanded, numbered rows that the analyser works
// through in a run, and the instructions that an operator writes into a
// row's comments (additional and manual dilution, actual sample volume).
#include "platform/core/cstring.h"
#include "platform/core/datetime.h"
#include "platform/core/object.h"
#include "shared_types/records/method_enums.h"
#include "shared_types/records/owned_list.h"
#include "shared_types/util/analysis_mode.h"

class RecordImage;

class CTOCActiveSequenceRow : public CObject {
    DECLARE_SERIAL(CTOCActiveSequenceRow)
public:
    CTOCActiveSequenceRow();
    CTOCActiveSequenceRow(const CTOCActiveSequenceRow& other);
    CTOCActiveSequenceRow& operator=(const CTOCActiveSequenceRow& other);
    ~CTOCActiveSequenceRow() override;

    // Loading takes the release 1.23 path while TOCGenUtil::GetUpgradeFromV123 is on.
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);
    // The layout of release 1.23 (no sample mass, no row integer). Returns 0.
    int ReadFromV123(CArchive& ar);

    // Parse "ADIL=<n>" (2 to 100) and "MDIL=<n>" (1 to 100) at the very start
    // of a comment, the prefix in any case: 0 with the factor; -1 for an
    // empty text; -2 when the prefix does not start the text; -3 with the
    // factor when it is out of range.
    static int GetSampleAdditionalDilutionFactor(int& factor, CString text);
    static int GetSampleManualDilutionFactor(int& factor, CString text);
    // The same on the row's comments; true when the parse gave 0.
    bool GetSampleAditionalDilutionFactor(int& factor) const;
    bool GetSampleManualDilutionFactor(int& factor) const;
    // The volume of "IRMSVol=<millilitres>" at the start of the comments, in
    // microlitres. True only for a positive finite volume; `volume` is 0 otherwise.
    bool GetActualSmplVolume(float& volume) const;
    bool IsDiffernceMode() const;

    INT nSeqRowID; // negative for some added rows (shown as "-")
    INT nVialNum;
    CString strSmplID;
    unsigned short usReps;
    INT nDilutionFactor; // 0 when not diluted
    CString strPrimaryMthNm;
    CString strAltMthNm1;
    CString strAltMthNm2;
    SmplType smplType;
    INT nStdNo; // 0 stands for reagent water on a standard row
    CString strCustID;
    SmplPriority nSmplPriority;
    AnalysisMode anaMode;
    BOOL bLastStdOfCurve;
    BOOL bLastRowOfCalib;
    unsigned short usGroupPos;
    unsigned short usOperatorInserted;
    BOOL bCalibStart;
    CString strComments;
    unsigned short usRgntBlankSource; // 2 for a reagent blank of its own
    double dSampleMass;               // grams
    INT nRowValue;                    // stored and copied only

private:
    void ExchangeFields(RecordImage& image, bool release123);
};

class CTOCActiveSequence : public CObject {
    DECLARE_SERIAL(CTOCActiveSequence)
public:
    CTOCActiveSequence();
    CTOCActiveSequence(const CTOCActiveSequence& other);
    CTOCActiveSequence& operator=(const CTOCActiveSequence& other);
    ~CTOCActiveSequence() override;

    // The header fields to their defaults; the rows stay.
    void Initialize();
    // Initialize, then deletes every row.
    void CleanUp();
    int ValidateData() const;

    // Loading appends the stored rows to those held (load into an empty
    // record); a stored null row fails the load.
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);
    // Returns 1, having read only the version, for an image newer than
    // release 1.23's layout; 0 otherwise.
    int ReadFromV123(CArchive& ar);
    // One row in release 1.23's layout behind its object tag; null for a null tag.
    CObject* ReadObject(CArchive& ar, const CRuntimeClass* expectedClass);

    // "1" to "999", "S1" to "S16" (1001 to 1016), "Rinse" (2000), "Std#1" to
    // "Std#3" (2001 to 2003), "QC#1" to "QC#4" (2004 to 2007); "-" otherwise.
    static CString GetVialNoString(int vial);

    CString strSeqNm;
    CString strInstrumentID;
    INT nSeqValue;
    INT nCurrentSmplNo;
    INT nActvSeqChangeCnt;
    CString strCreatedBy;
    COleDateTime oleDtsCreatedDts;
    CString strLastModifiedBy;
    COleDateTime oleDtsLastModifiedDts;
    OwnedList<CTOCActiveSequenceRow> lstRows;

private:
    void CopyHeader(const CTOCActiveSequence& other);
    void ExchangeHeader(RecordImage& image);
};
