#pragma once

// The parsed replies of the CRDS analyser's text commands. They live inside
// the instrument core only; their archive forms keep them consistent with the
// other records should they ever be stored. None carries a class tag or a
// format version, and loading appends to the lists already held.
#include "platform/core/collections.h"
#include "platform/core/cstring.h"
#include "platform/core/object.h"

// A reply field "name=value".
class TokenValueStruct : public CObject {
public:
    TokenValueStruct() = default;
    TokenValueStruct(const TokenValueStruct& other);
    TokenValueStruct& operator=(const TokenValueStruct& other);
    ~TokenValueStruct() override = default;

    void Serialize(CArchive& ar) override;

    CString m_strToken;
    CString m_strValue;
};

// A name with a list of texts.
class TokenValuelistStruct : public CObject {
public:
    TokenValuelistStruct() = default;
    TokenValuelistStruct(const TokenValuelistStruct& other);
    TokenValuelistStruct& operator=(const TokenValuelistStruct& other);
    ~TokenValuelistStruct() override = default;

    // Empties the values; the token stays.
    void CleanUp();
    void Serialize(CArchive& ar) override;

    CString m_strToken;
    CList<CString> m_listValues;
};

// One measured value "name=value unit" of "_Meas_Readvalues".
struct TokenValueUnitStruct {
    CString m_strName;
    CString m_strValue;
    CString m_strUnit;
};

// Its element form inside Ringdown_Meas_ReadValues: the three strings.
template <>
void SerializeElements<TokenValueUnitStruct>(CArchive& ar, TokenValueUnitStruct* elements, INT_PTR count);

// The analyser's current error.
class PulseInstr_GetErrorStruct : public CObject {
public:
    PulseInstr_GetErrorStruct() = default;
    PulseInstr_GetErrorStruct(const PulseInstr_GetErrorStruct& other);
    PulseInstr_GetErrorStruct& operator=(const PulseInstr_GetErrorStruct& other);
    ~PulseInstr_GetErrorStruct() override = default;

    void Serialize(CArchive& ar) override;

    INT m_nErrorCode = -1;
    CString m_strErrorText;
};

// One entry of the pulse buffer: a label and a number.
class PulseGetBufferStruct : public CObject {
public:
    PulseGetBufferStruct() = default;
    PulseGetBufferStruct(const PulseGetBufferStruct& other);
    PulseGetBufferStruct& operator=(const PulseGetBufferStruct& other);
    ~PulseGetBufferStruct() override = default;

    void Serialize(CArchive& ar) override;

    CString m_strLabel;
    double m_dValue = 0.0;
};

class Ringdown_Meas_GetConcStruct : public CObject {
public:
    Ringdown_Meas_GetConcStruct() = default;
    Ringdown_Meas_GetConcStruct(const Ringdown_Meas_GetConcStruct& other);
    Ringdown_Meas_GetConcStruct& operator=(const Ringdown_Meas_GetConcStruct& other);
    ~Ringdown_Meas_GetConcStruct() override = default;

    void CleanUp();
    void Serialize(CArchive& ar) override;

    CList<float, float> m_listConc;
};

class Ringdown_Meas_GetConcExStruct : public CObject {
public:
    Ringdown_Meas_GetConcExStruct() = default;
    Ringdown_Meas_GetConcExStruct(const Ringdown_Meas_GetConcExStruct& other);
    Ringdown_Meas_GetConcExStruct& operator=(const Ringdown_Meas_GetConcExStruct& other);
    ~Ringdown_Meas_GetConcExStruct() override = default;

    // Empties the concentrations; the time stamp stays.
    void CleanUp();
    void Serialize(CArchive& ar) override;

    CString m_strTimeStamp;
    CList<float, float> m_listConc;
};

class Ringdown_Meas_ReadValues : public CObject {
public:
    Ringdown_Meas_ReadValues() = default;
    Ringdown_Meas_ReadValues(const Ringdown_Meas_ReadValues& other);
    Ringdown_Meas_ReadValues& operator=(const Ringdown_Meas_ReadValues& other);
    ~Ringdown_Meas_ReadValues() override = default;

    void CleanUp();
    void Serialize(CArchive& ar) override;

    CList<TokenValueUnitStruct> m_listValues;
};

class Ringdown_Pulse_GetBufferFirst : public CObject {
public:
    Ringdown_Pulse_GetBufferFirst() = default;
    Ringdown_Pulse_GetBufferFirst(const Ringdown_Pulse_GetBufferFirst& other);
    Ringdown_Pulse_GetBufferFirst& operator=(const Ringdown_Pulse_GetBufferFirst& other);
    ~Ringdown_Pulse_GetBufferFirst() override = default;

    void CleanUp();
    void Serialize(CArchive& ar) override;

    CList<PulseGetBufferStruct> m_listEntries;
};

class Ringdown_Pulse_GetBuffer : public CObject {
public:
    Ringdown_Pulse_GetBuffer() = default;
    Ringdown_Pulse_GetBuffer(const Ringdown_Pulse_GetBuffer& other);
    Ringdown_Pulse_GetBuffer& operator=(const Ringdown_Pulse_GetBuffer& other);
    ~Ringdown_Pulse_GetBuffer() override = default;

    // Empties the entries; the leading number stays.
    void CleanUp();
    void Serialize(CArchive& ar) override;

    INT m_nLeadingNumber = 0;
    CList<PulseGetBufferStruct> m_listEntries;
};

// The parser of "_Pulse_GetStatus" fills only the columns and the last item.
class Ringdown_Pulse_GetStatusStruct : public CObject {
public:
    Ringdown_Pulse_GetStatusStruct() = default;
    Ringdown_Pulse_GetStatusStruct(const Ringdown_Pulse_GetStatusStruct& other);
    Ringdown_Pulse_GetStatusStruct& operator=(const Ringdown_Pulse_GetStatusStruct& other);
    ~Ringdown_Pulse_GetStatusStruct() override = default;

    void Serialize(CArchive& ar) override;

    TokenValueStruct m_firstItem;
    TokenValueStruct m_secondItem;
    TokenValuelistStruct m_columns;
    TokenValueStruct m_lastItem;
};
