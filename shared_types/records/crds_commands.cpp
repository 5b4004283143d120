/*
 * Copies, empties and archives the value records that hold parsed replies. Each Serialize runs the
 * same statements in both directions, and the archive's mode decides whether a field is written or
 * read, so the order of the statements is the stored layout. Records that hold a list directly
 * copy it through CopyList, and their copy constructors go through operator=. With no version in
 * the data, moving or adding a field makes earlier archives unreadable.
 */
#include "shared_types/records/crds_commands.h"

namespace {

// Lists hold values: a copy gets its own elements, replacing what it held.
template <class T, class A> void CopyList(CList<T, A>& target, const CList<T, A>& source) {
    // Without this test a self-assignment would empty the source in RemoveAll and lose the list;
    // the operators below rely on it and make no test of their own.
    if (&target == &source) {
        return;
    }
    target.RemoveAll();
    // GetNext returns the element and moves the position on, to null after the tail; an empty
    // source gives null at once and leaves the target empty.
    for (POSITION position = source.GetHeadPosition(); position != nullptr;) {
        target.AddTail(source.GetNext(position));
    }
}

// The value is taken by non-const reference because loading writes into it, so one call serves
// both directions.
template <class T> void Exchange(CArchive& ar, T& value) {
    if (ar.IsStoring()) {
        ar << value;
    } else {
        ar >> value;
    }
}

} // namespace

// Called by the list while it archives itself. The element count is not written here, since the
// list's own Serialize takes care of it; a count of 0 does nothing.
template <>
void SerializeElements<TokenValueUnitStruct>(CArchive& ar, TokenValueUnitStruct* elements, INT_PTR count) {
    for (INT_PTR i = 0; i < count; ++i) {
        Exchange(ar, elements[i].m_strName);
        Exchange(ar, elements[i].m_strValue);
        Exchange(ar, elements[i].m_strUnit);
    }
}

TokenValueStruct::TokenValueStruct(const TokenValueStruct& other)
    : CObject(), m_strToken(other.m_strToken), m_strValue(other.m_strValue) {}

TokenValueStruct& TokenValueStruct::operator=(const TokenValueStruct& other) {
    m_strToken = other.m_strToken;
    m_strValue = other.m_strValue;
    return *this;
}

void TokenValueStruct::Serialize(CArchive& ar) {
    Exchange(ar, m_strToken);
    Exchange(ar, m_strValue);
}

// The new list is still empty here, so the clearing step inside the assignment has no effect.
TokenValuelistStruct::TokenValuelistStruct(const TokenValuelistStruct& other) : CObject() {
    *this = other;
}

TokenValuelistStruct& TokenValuelistStruct::operator=(const TokenValuelistStruct& other) {
    m_strToken = other.m_strToken;
    CopyList(m_listValues, other.m_listValues);
    return *this;
}

void TokenValuelistStruct::CleanUp() {
    m_listValues.RemoveAll();
}

// The token comes before the list in the archive. Call CleanUp before loading into a used record,
// or the old values stay in front of the loaded ones.
void TokenValuelistStruct::Serialize(CArchive& ar) {
    Exchange(ar, m_strToken);
    m_listValues.Serialize(ar);
}

PulseInstr_GetErrorStruct::PulseInstr_GetErrorStruct(const PulseInstr_GetErrorStruct& other)
    : CObject(), m_nErrorCode(other.m_nErrorCode), m_strErrorText(other.m_strErrorText) {}

PulseInstr_GetErrorStruct& PulseInstr_GetErrorStruct::operator=(const PulseInstr_GetErrorStruct& other) {
    m_nErrorCode = other.m_nErrorCode;
    m_strErrorText = other.m_strErrorText;
    return *this;
}

void PulseInstr_GetErrorStruct::Serialize(CArchive& ar) {
    Exchange(ar, m_nErrorCode);
    Exchange(ar, m_strErrorText);
}

PulseGetBufferStruct::PulseGetBufferStruct(const PulseGetBufferStruct& other)
    : CObject(), m_strLabel(other.m_strLabel), m_dValue(other.m_dValue) {}

PulseGetBufferStruct& PulseGetBufferStruct::operator=(const PulseGetBufferStruct& other) {
    m_strLabel = other.m_strLabel;
    m_dValue = other.m_dValue;
    return *this;
}

void PulseGetBufferStruct::Serialize(CArchive& ar) {
    Exchange(ar, m_strLabel);
    Exchange(ar, m_dValue);
}

Ringdown_Meas_GetConcStruct::Ringdown_Meas_GetConcStruct(const Ringdown_Meas_GetConcStruct& other)
    : CObject() {
    *this = other;
}

Ringdown_Meas_GetConcStruct&
Ringdown_Meas_GetConcStruct::operator=(const Ringdown_Meas_GetConcStruct& other) {
    CopyList(m_listConc, other.m_listConc);
    return *this;
}

void Ringdown_Meas_GetConcStruct::CleanUp() {
    m_listConc.RemoveAll();
}

void Ringdown_Meas_GetConcStruct::Serialize(CArchive& ar) {
    m_listConc.Serialize(ar);
}

Ringdown_Meas_GetConcExStruct::Ringdown_Meas_GetConcExStruct(const Ringdown_Meas_GetConcExStruct& other)
    : CObject() {
    *this = other;
}

Ringdown_Meas_GetConcExStruct&
Ringdown_Meas_GetConcExStruct::operator=(const Ringdown_Meas_GetConcExStruct& other) {
    m_strTimeStamp = other.m_strTimeStamp;
    CopyList(m_listConc, other.m_listConc);
    return *this;
}

void Ringdown_Meas_GetConcExStruct::CleanUp() {
    m_listConc.RemoveAll();
}

// The list is stored before the time stamp, the reverse of the order in operator=; only the order
// here matters to stored data.
void Ringdown_Meas_GetConcExStruct::Serialize(CArchive& ar) {
    m_listConc.Serialize(ar);
    Exchange(ar, m_strTimeStamp);
}

Ringdown_Meas_ReadValues::Ringdown_Meas_ReadValues(const Ringdown_Meas_ReadValues& other) : CObject() {
    *this = other;
}

Ringdown_Meas_ReadValues& Ringdown_Meas_ReadValues::operator=(const Ringdown_Meas_ReadValues& other) {
    CopyList(m_listValues, other.m_listValues);
    return *this;
}

void Ringdown_Meas_ReadValues::CleanUp() {
    m_listValues.RemoveAll();
}

void Ringdown_Meas_ReadValues::Serialize(CArchive& ar) {
    m_listValues.Serialize(ar);
}

Ringdown_Pulse_GetBufferFirst::Ringdown_Pulse_GetBufferFirst(const Ringdown_Pulse_GetBufferFirst& other)
    : CObject() {
    *this = other;
}

Ringdown_Pulse_GetBufferFirst&
Ringdown_Pulse_GetBufferFirst::operator=(const Ringdown_Pulse_GetBufferFirst& other) {
    CopyList(m_listEntries, other.m_listEntries);
    return *this;
}

void Ringdown_Pulse_GetBufferFirst::CleanUp() {
    m_listEntries.RemoveAll();
}

// Stores the list alone, without a number in front, so data from this record cannot be loaded as a
// Ringdown_Pulse_GetBuffer or the other way round.
void Ringdown_Pulse_GetBufferFirst::Serialize(CArchive& ar) {
    m_listEntries.Serialize(ar);
}

Ringdown_Pulse_GetBuffer::Ringdown_Pulse_GetBuffer(const Ringdown_Pulse_GetBuffer& other) : CObject() {
    *this = other;
}

Ringdown_Pulse_GetBuffer& Ringdown_Pulse_GetBuffer::operator=(const Ringdown_Pulse_GetBuffer& other) {
    m_nLeadingNumber = other.m_nLeadingNumber;
    CopyList(m_listEntries, other.m_listEntries);
    return *this;
}

void Ringdown_Pulse_GetBuffer::CleanUp() {
    m_listEntries.RemoveAll();
}

// The number must stay ahead of the list: read in the other order, its bytes would be taken for
// the start of the list.
void Ringdown_Pulse_GetBuffer::Serialize(CArchive& ar) {
    Exchange(ar, m_nLeadingNumber);
    m_listEntries.Serialize(ar);
}

// Each member copies itself, so the new record gets its own list of column values through
// TokenValuelistStruct.
Ringdown_Pulse_GetStatusStruct::Ringdown_Pulse_GetStatusStruct(const Ringdown_Pulse_GetStatusStruct& other)
    : CObject(), m_firstItem(other.m_firstItem), m_secondItem(other.m_secondItem), m_columns(other.m_columns),
      m_lastItem(other.m_lastItem) {}

Ringdown_Pulse_GetStatusStruct&
Ringdown_Pulse_GetStatusStruct::operator=(const Ringdown_Pulse_GetStatusStruct& other) {
    m_firstItem = other.m_firstItem;
    m_secondItem = other.m_secondItem;
    m_columns = other.m_columns;
    m_lastItem = other.m_lastItem;
    return *this;
}

// The members are archived in place by direct calls, with no object tags between them. Items that
// were not filled are still stored, as empty strings, which keeps the positions fixed. On loading,
// the three single items are overwritten while the column values are appended.
void Ringdown_Pulse_GetStatusStruct::Serialize(CArchive& ar) {
    m_firstItem.Serialize(ar);
    m_secondItem.Serialize(ar);
    m_columns.Serialize(ar);
    m_lastItem.Serialize(ar);
}
