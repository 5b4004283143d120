// The analyser's reply grammars: fields separated by ";", "name=value unit",
// "name<TAB>value", a "COLUMNS=" list; numbers read from the start of a field.
#include "analyzer_engine/peripherals/ringdown_crd.h"

#include <cerrno>
#include <cfloat>
#include <cmath>

#include "platform/core/number_parse.h"
#include "shared_types/status/module_status.h"

namespace {

using FieldList = CList<CString, const CString&>;

constexpr TCHAR kFieldSeparator = _T(';');

CString WithoutOneCR(const CString& text) {
    return CRingdownCRD::GetStringWithoutCR(text);
}

} // namespace

// Reads the digits at the start and ignores what follows, so "12 ppm" gives 12 and a text without
// leading digits gives 0. errno is cleared first because wcstol sets it on overflow but does not
// reset it on success; without that, an old ERANGE would turn a good number into 0.
int CRingdownCRD::ReadInteger(const CString& text) {
    errno = 0;
    const LONG value = wcstol(text, nullptr, 10);
    return errno == ERANGE ? 0 : static_cast<int>(value);
}

double CRingdownCRD::ReadDouble(const CString& text) {
    // wcstod yields infinity for an overflowing text such as "1e999" and also accepts "inf" and
    // "nan"; these become 0.0, so callers get a finite number.
    const double value = wcstod(text, nullptr);
    return std::isfinite(value) ? value : 0.0;
}

float CRingdownCRD::ReadFloat(const CString& text) {
    const double value = ReadDouble(text);
    // The range is tested before the cast, since narrowing a double that a float cannot hold is
    // undefined. "1e39" therefore gives 0, not infinity.
    return std::fabs(value) > FLT_MAX ? 0.0f : static_cast<float>(value);
}

CString CRingdownCRD::GetStringWithoutCR(const CString& text) {
    if (!text.IsEmpty() && text[text.GetLength() - 1] == _T('\r')) {
        return text.Left(text.GetLength() - 1);
    }
    return text;
}

// Appends to the list without clearing it. A field closed by a separator is kept even when empty,
// while the tail is kept only if something remains after its CR is removed: "a;;b\r" gives "a",
// "", "b", and "a;b;" gives just "a", "b".
void CRingdownCRD::ParseResponseString(const CString& text, TCHAR separator, FieldList& fields) {
    int start = 0;
    for (int found; (found = text.Find(separator, start)) >= 0; start = found + 1) {
        fields.AddTail(text.Mid(start, found - start));
    }
    const CString rest = WithoutOneCR(text.Mid(start));
    if (!rest.IsEmpty() && rest != CString(_T(";"))) {
        fields.AddTail(rest);
    }
}

// Splits at the last separator: `first` gets the piece directly before it, `rest` what follows, so
// "a:b:5" gives "b" and "5". An output with nothing to receive keeps its old content: without a
// separator `first` is untouched, and with nothing after it `rest` is.
void CRingdownCRD::ParseSingleString(const CString& text, TCHAR separator, CString& first, CString& rest) {
    int start = 0;
    for (int found; (found = text.Find(separator, start)) >= 0; start = found + 1) {
        first = text.Mid(start, found - start);
    }
    const CString remainder = WithoutOneCR(text.Mid(start));
    if (!remainder.IsEmpty()) {
        rest = remainder;
    }
}

// Splits at the first occurrence of the word and, unlike ParseSingleString, sets both outputs on
// each path. If the word is empty or absent, the whole text goes to `before`.
void CRingdownCRD::ParseSingleStringByWord(const CString& text, const CString& separator, CString& before,
                                           CString& after) {
    const int found = separator.IsEmpty() ? -1 : text.Find(separator);
    if (found < 0) {
        before = text;
        after.Empty();
        return;
    }
    before = text.Left(found);
    after = text.Mid(found + separator.GetLength());
}

void CRingdownCRD::ParseMeasGetConc(const CString& reply, Ringdown_Meas_GetConcStruct& record) {
    FieldList fields;
    ParseResponseString(reply, kFieldSeparator, fields);
    for (POSITION at = fields.GetHeadPosition(); at != nullptr;) {
        // An empty field between two separators reads as 0 and so keeps the later values in
        // position: "1.5;;2" adds 1.5, 0 and 2.
        record.m_listConc.AddTail(ReadFloat(fields.GetNext(at)));
    }
}

void CRingdownCRD::ParseMeasGetConcEx(const CString& reply, Ringdown_Meas_GetConcExStruct& record) {
    FieldList fields;
    ParseResponseString(reply, kFieldSeparator, fields);
    POSITION at = fields.GetHeadPosition();
    // An empty reply, or one with nothing but a CR, yields no fields and leaves the record as it
    // was.
    if (at == nullptr) {
        return;
    }
    record.m_strTimeStamp = fields.GetNext(at);
    while (at != nullptr) {
        record.m_listConc.AddTail(ReadFloat(fields.GetNext(at)));
    }
}

// The working strings carry over from field to field: a field without "="
// repeats the previous name.
void CRingdownCRD::ParseMeasReadValues(const CString& reply, Ringdown_Meas_ReadValues& record) {
    FieldList fields;
    ParseResponseString(reply, kFieldSeparator, fields);
    CString name;
    CString rest;
    CString value;
    CString unit;
    for (POSITION at = fields.GetHeadPosition(); at != nullptr;) {
        // "CO2=400 ppm" is cut at "=" into "CO2" and "400 ppm", and the second call cuts that at
        // the space into "400" and "ppm".
        ParseSingleString(fields.GetNext(at), _T('='), name, rest);
        ParseSingleString(rest, _T(' '), value, unit);
        record.m_listValues.AddTail(TokenValueUnitStruct{name, value, unit});
    }
}

void CRingdownCRD::ParseInstrGetStatus(const CString& reply, RingdownCRDSStatusStruct& record) {
    // An empty reply keeps the status already in the record instead of reading as 0.
    if (!reply.IsEmpty()) {
        record.nCRDSStatus = ReadInteger(GetStringWithoutCR(reply));
    }
}

// "<time>:<number>\t<message>": the number after the last colon of the text
// before the last tab.
void CRingdownCRD::ParseInstrGetError(const CString& reply, PulseInstr_GetErrorStruct& record) {
    if (reply.IsEmpty()) {
        return;
    }
    CString head;
    CString message;
    // "12:30:05:-7\tLamp" gives the head "12:30:05:-7" and the message "Lamp"; the second split
    // then takes "-7" from the head. Without a tab the head stays empty, the whole reply becomes
    // the message and the code is 0.
    ParseSingleString(reply, _T('\t'), head, message);
    CString beforeNumber;
    CString number;
    ParseSingleString(head, _T(':'), beforeNumber, number);
    record.m_nErrorCode = ReadInteger(number);
    record.m_strErrorText = message;
}

// Name and value pairs; an odd last name takes the previous pair's value.
void CRingdownCRD::ParsePulseGetBufferFirst(const CString& reply, Ringdown_Pulse_GetBufferFirst& record) {
    if (reply.IsEmpty()) {
        return;
    }
    FieldList fields;
    ParseResponseString(reply, kFieldSeparator, fields);
    CString valueText;
    for (POSITION at = fields.GetHeadPosition(); at != nullptr;) {
        PulseGetBufferStruct entry;
        entry.m_strLabel = fields.GetNext(at);
        // GetNext has already moved past the label, so a null position here means that the label
        // was the last field. "A;1.5;B" gives 1.5 for both A and B; a lone "A" gets 0.
        if (at != nullptr) {
            valueText = fields.GetNext(at);
        }
        entry.m_dValue = ReadDouble(valueText);
        record.m_listEntries.AddTail(entry);
    }
}

void CRingdownCRD::ParsePulseGetBuffer(const CString& reply, Ringdown_Pulse_GetBuffer& record) {
    if (reply.IsEmpty()) {
        return;
    }
    FieldList fields;
    ParseResponseString(reply, kFieldSeparator, fields);
    POSITION at = fields.GetHeadPosition();
    if (at == nullptr) {
        return;
    }
    // The first field is a plain number and is stored without being compared with the count of
    // entries after it: "2;CO2\t400;H2O\t1.2" stores 2, then the two pairs.
    record.m_nLeadingNumber = ReadInteger(fields.GetNext(at));
    CString name;
    CString valueText;
    while (at != nullptr) {
        ParseSingleString(fields.GetNext(at), _T('\t'), name, valueText);
        PulseGetBufferStruct entry;
        entry.m_strLabel = name;
        entry.m_dValue = ReadDouble(valueText);
        record.m_listEntries.AddTail(entry);
    }
}

// "... COLUMNS=a;b;c;name=value": the columns and the closing pair. The
// marker counts wherever it stands, also at the very start of the reply.
void CRingdownCRD::ParsePulseGetStatus(const CString& reply, Ringdown_Pulse_GetStatusStruct& record) {
    if (reply.IsEmpty()) {
        return;
    }
    const CString marker = reply.Find(_T("COLUMNS=")) >= 0 ? _T("COLUMNS=") : _T("COLUMNS =");
    CString before;
    CString columns;
    ParseSingleStringByWord(reply, marker, before, columns);
    // Trimming removes a line end behind the closing pair before the split. With neither spelling
    // of the marker in the reply, `columns` is empty here and the record stays unchanged.
    columns.Trim();
    FieldList fields;
    ParseResponseString(columns, kFieldSeparator, fields);
    if (fields.IsEmpty()) {
        return;
    }
    // The closing pair comes off the tail first, so that the loop below sees column names alone:
    // "COLUMNS=a;b;n=5" gives the columns a and b and the item n with 5.
    const CString last = fields.RemoveTail();
    CString name;
    CString value;
    ParseSingleString(last, _T('='), name, value);
    record.m_lastItem.m_strToken = name;
    record.m_lastItem.m_strValue = value;
    for (POSITION at = fields.GetHeadPosition(); at != nullptr;) {
        record.m_columns.m_listValues.AddTail(fields.GetNext(at));
    }
}
