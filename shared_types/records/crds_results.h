#pragma once

// Results of the CRDS analyser: the sniff result (concentrations read while
// the gas is sniffed, with the split fractions of the solids gas control) and
// the pulse result (values of the pulse buffer and the tokens computed from
// it), with their elements. Loading appends to the lists already held: load
// into a new or cleaned-up record.
#include "platform/core/collections.h"
#include "platform/core/cstring.h"
#include "platform/core/object.h"
#include "shared_types/records/owned_list.h"

// One labelled value.
class TokenValueWithLabelNumberStruct : public CObject {
    DECLARE_SERIAL(TokenValueWithLabelNumberStruct)
public:
    TokenValueWithLabelNumberStruct();
    TokenValueWithLabelNumberStruct(const TokenValueWithLabelNumberStruct& other);
    TokenValueWithLabelNumberStruct& operator=(const TokenValueWithLabelNumberStruct& other);
    ~TokenValueWithLabelNumberStruct() override;

    void Serialize(CArchive& ar) override;

    CString strLabel;
    double dValue;
    INT nNumber; // position in its source from 0; 1 for the day value of a pulse
};

// A name and a value.
class TokenValueForResultsStruct : public CObject {
    DECLARE_SERIAL(TokenValueForResultsStruct)
public:
    TokenValueForResultsStruct();
    TokenValueForResultsStruct(const TokenValueForResultsStruct& other);
    TokenValueForResultsStruct& operator=(const TokenValueForResultsStruct& other);
    ~TokenValueForResultsStruct() override;

    void Serialize(CArchive& ar) override;

    CString strName;
    double dValue;
};

class CRingdownSniffResultsData : public CObject {
    DECLARE_SERIAL(CRingdownSniffResultsData)
public:
    CRingdownSniffResultsData();
    CRingdownSniffResultsData(const CRingdownSniffResultsData& other);
    CRingdownSniffResultsData& operator=(const CRingdownSniffResultsData& other);
    ~CRingdownSniffResultsData() override;

    // Deletes the concentrations; the other fields stay.
    void CleanUp();
    void Serialize(CArchive& ar) override;

    OwnedList<TokenValueWithLabelNumberStruct> lstConcentrations;
    double dTargetConc;              // ppmV of 12CO2
    double dInitialSplitFraction;    // percent
    double dCalculatedSplitFraction; // percent
    CString strTimeStamp;
};

// One row of pulse-buffer values.
class CRingdownPulseListData : public CObject {
    DECLARE_SERIAL(CRingdownPulseListData)
public:
    CRingdownPulseListData();
    CRingdownPulseListData(const CRingdownPulseListData& other);
    CRingdownPulseListData& operator=(const CRingdownPulseListData& other);
    ~CRingdownPulseListData() override;

    // Deletes the values; the text stays.
    void CleanUp();
    void Serialize(CArchive& ar) override;

    OwnedList<TokenValueWithLabelNumberStruct> lstValues;
    CString strText;
};

// One computed pulse token.
class CRingdownPulseToken : public CObject {
    DECLARE_SERIAL(CRingdownPulseToken)
public:
    CRingdownPulseToken();
    CRingdownPulseToken(const CRingdownPulseToken& other);
    CRingdownPulseToken& operator=(const CRingdownPulseToken& other);
    ~CRingdownPulseToken() override;

    void Initialize();
    // Empties the values.
    void CleanUp();
    void Serialize(CArchive& ar) override;

    CString strTokenName;
    INT nTokenNumber; // from 1
    CList<double, double> lstValues;
};

class CRingdownPulseResultsData : public CObject {
    DECLARE_SERIAL(CRingdownPulseResultsData)
public:
    CRingdownPulseResultsData();
    CRingdownPulseResultsData(const CRingdownPulseResultsData& other);
    CRingdownPulseResultsData& operator=(const CRingdownPulseResultsData& other);
    ~CRingdownPulseResultsData() override;

    void Initialize();
    // Empties the texts and deletes the labelled values and the tokens; the
    // pulse time stays.
    void CleanUp();
    void Serialize(CArchive& ar) override;

    double dPulseTime;
    OwnedList<TokenValueWithLabelNumberStruct> lstLabelledValues;
    CStringArray astrTexts; // column headings of the token values
    OwnedList<CRingdownPulseToken> lstTokens;

private:
    void CopyFrom(const CRingdownPulseResultsData& other);
};
