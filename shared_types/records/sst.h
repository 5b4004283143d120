#pragma once

// System suitability test data as a tree: a header holds details, a detail
// elements, an element replicate entries. Each level owns the next; copies
// are deep, and loading appends to the lists already held. The system gives
// the values no further meaning than their order and defaults.
#include "platform/core/cstring.h"
#include "platform/core/object.h"
#include "shared_types/records/owned_list.h"

class RecordImage;

class CTOCSSTSampleElementRepl : public CObject {
    DECLARE_SERIAL(CTOCSSTSampleElementRepl)
public:
    CTOCSSTSampleElementRepl();
    CTOCSSTSampleElementRepl(const CTOCSSTSampleElementRepl& other);
    void operator=(const CTOCSSTSampleElementRepl& other);
    ~CTOCSSTSampleElementRepl() override;

    void Initialize();
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    double m_dValue1;
    INT m_nValue2;
    double m_dValue3;
    INT m_nValue4;
    CString m_strText5;
};

class CTOCSSTSampleElement : public CObject {
    DECLARE_SERIAL(CTOCSSTSampleElement)
public:
    CTOCSSTSampleElement();
    CTOCSSTSampleElement(const CTOCSSTSampleElement& other);
    void operator=(const CTOCSSTSampleElement& other);
    ~CTOCSSTSampleElement() override;

    // The fields other than the list.
    void Initialize();
    // Initialize, then release the list.
    void CleanUp();
    int ValidateData() const;
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    double m_dValue1;
    INT m_nValue2;
    INT m_nValue3;
    double m_dValue4;
    double m_dValue5;
    INT m_nValue6;
    OwnedList<CTOCSSTSampleElementRepl> m_listRepl;
};

class CTOCSSTSampleDetail : public CObject {
    DECLARE_SERIAL(CTOCSSTSampleDetail)
public:
    CTOCSSTSampleDetail();
    CTOCSSTSampleDetail(const CTOCSSTSampleDetail& other);
    void operator=(const CTOCSSTSampleDetail& other);
    ~CTOCSSTSampleDetail() override;

    void Initialize();
    void CleanUp();
    int ValidateData() const;
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    double m_dValue1;
    INT m_nValue2;
    INT m_nValue3;
    OwnedList<CTOCSSTSampleElement> m_listElements;
};

class CTOCSSTSampleHeader : public CObject {
    DECLARE_SERIAL(CTOCSSTSampleHeader)
public:
    CTOCSSTSampleHeader();
    CTOCSSTSampleHeader(const CTOCSSTSampleHeader& other);
    void operator=(const CTOCSSTSampleHeader& other);
    ~CTOCSSTSampleHeader() override;

    void Initialize();
    void CleanUp();
    int ValidateData() const;
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    INT m_nValue1;
    INT m_nValue2;
    OwnedList<CTOCSSTSampleDetail> m_listDetails;
};
