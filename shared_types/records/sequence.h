#pragma once

// Stored sequences (the operator's list of samples to analyse) and the table
// of predefined sample IDs with their descriptions.
#include "platform/core/cstring.h"
#include "platform/core/datetime.h"
#include "platform/core/object.h"
#include "shared_types/records/method_enums.h"
#include "shared_types/records/owned_list.h"

class RecordImage;

class CTOCSequenceRow : public CObject {
    DECLARE_SERIAL(CTOCSequenceRow)
public:
    CTOCSequenceRow();
    CTOCSequenceRow(const CTOCSequenceRow& other);
    CTOCSequenceRow& operator=(const CTOCSequenceRow& other);
    ~CTOCSequenceRow() override;

    void Initialize();
    // Loading takes the release 1.23 path while TOCGenUtil::GetUpgradeFromV123 is on.
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);
    // The layout of release 1.23 (no sample mass). Returns 0.
    int ReadFromV123(CArchive& ar);

    CString strSmplID;
    unsigned short usReps;
    CString strPrimaryMthNm;
    CString strAltMthNm1; // empty: none
    CString strAltMthNm2;
    SmplType smplType;
    CString strCustID;
    SmplPriority nSmplPriority;
    // Also carries the "ADIL=", "MDIL=" and "IRMSVol=" instructions.
    CString strComments;
    // For a calibration row: the kind of standard it stands for (16, 17 or
    // 19); SMPL_TYPE_NONE otherwise.
    SmplType calibStdType;
    double dSampleMass; // grams; negative when not given

private:
    void ExchangeFields(RecordImage& image, bool release123);
};

class CTOCSequence : public CObject {
    DECLARE_SERIAL(CTOCSequence)
public:
    CTOCSequence();
    CTOCSequence(const CTOCSequence& other);
    CTOCSequence& operator=(const CTOCSequence& other);
    ~CTOCSequence() override;

    // The header fields to their defaults; the rows stay.
    void Initialize();
    // Initialize, then deletes every row.
    void CleanUp();
    int ValidateData() const;

    // Loading first releases the rows; a stored null row fails the load.
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);
    // Returns 1, having read only the version, for an image newer than
    // release 1.23's layout; 0 otherwise.
    int ReadFromV123(CArchive& ar);

    // The display name of a sample type; `stdNo` counts only for standards.
    static CString GetSampleTypeFromEnum(SmplType type, int stdNo);

    CString strSeqNm;
    CString strInstrumentID;
    INT nSeqValue; // stored and copied only
    CString strCreatedBy;
    COleDateTime oleDtsCreatedDts;
    CString strLastModifiedBy;
    COleDateTime oleDtsLastModifiedDts;
    OwnedList<CTOCSequenceRow> lstRows;

private:
    void CopyHeader(const CTOCSequence& other);
};

class CTOCSampleIDRow : public CObject {
    DECLARE_SERIAL(CTOCSampleIDRow)
public:
    CTOCSampleIDRow();
    CTOCSampleIDRow(const CTOCSampleIDRow& other);
    CTOCSampleIDRow& operator=(const CTOCSampleIDRow& other);
    ~CTOCSampleIDRow() override;

    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    CString strSmplID;
    CString strDescription;
};

class CTOCSampleID : public CObject {
    DECLARE_SERIAL(CTOCSampleID)
public:
    CTOCSampleID();
    CTOCSampleID(const CTOCSampleID& other);
    CTOCSampleID& operator=(const CTOCSampleID& other);
    ~CTOCSampleID() override;

    void Initialize() {}
    void CleanUp();
    int ValidateData() const;
    // 1 with the ID in `duplicate` when two rows carry the same non-empty ID
    // (exact, case-sensitive); else 0 and `duplicate` unchanged.
    int FindDuplicate(CString& duplicate) const;

    // Loading first releases the rows; a stored null row fails the load.
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    OwnedList<CTOCSampleIDRow> lstRows;
};
