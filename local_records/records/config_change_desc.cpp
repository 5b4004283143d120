// The change lines of a named configuration's audit entry: one line per
// compared field whose value differs, old value first, in table order.
#include "local_records/records/config_service.h"
#include "local_records/settings/record_file_frame.h"

#include <span>

namespace {

// The kind selects both the member of FieldValue that is compared and the text function that
// prints it. A new kind needs its own case in ValueText, otherwise its values print as empty text.
enum class ValueKind {
    SyringeSize,
    SampleIntro,
    SequenceRunType,
    Bool,
    Short,
    Decimal, // the float widened, or a double
    TimeSpan,
    RelayPurpose,
    RelayFreq,
    RelayAction,
    ResetAlarm,
    OutputFreq,
    OutputDataFormat,
};

// A field's value as compared: integers, flags, enumerations, 16-bit values
// and time spans (in seconds) as integers; the float and doubles as reals.
struct FieldValue {
    // Each getter fills one of the two members and leaves the other at zero, so the kind in the
    // table must match the getter used.
    LONGLONG integer = 0;
    double real = 0.0;
};

// The member pointer is a template argument, so every field gets a plain function of the same
// signature that a constexpr table can point to. Do not use it for a float or double: 1.25 and
// 1.75 would both become 1, and the change would go unseen.
template <auto Member> FieldValue Integer(const TOCConfigStruct& config) {
    return {static_cast<LONGLONG>(config.*Member), 0.0};
}

// Widening a float to double is exact, so equal floats stay equal. Paired with any kind but
// Decimal, a field read this way would never be reported, because Differ would compare two zero
// integers.
template <auto Member> FieldValue Real(const TOCConfigStruct& config) {
    return {0, static_cast<double>(config.*Member)};
}

// The span is reduced to its total seconds, so 1 hour 30 minutes is compared as 5400.
template <auto Member> FieldValue Span(const TOCConfigStruct& config) {
    return {(config.*Member).GetTimeSpan(), 0.0};
}

// One row of a comparison table. The label is the string resource whose format takes two texts,
// the old value and then the new one.
struct Field {
    UINT label; // "...: was %s now %s"
    ValueKind kind;
    FieldValue (*get)(const TOCConfigStruct&);
};

using C = TOCConfigStruct;

// The order of the rows is the order of the lines in the audit entry, and it does not follow the
// label numbers. Moving a row changes the text, while a field without a row can change with no
// trace in the description.
constexpr Field kGeneralFields[] = {
    {2019, ValueKind::SyringeSize, &Integer<&C::syringeSizeActive>},
    {2016, ValueKind::SampleIntro, &Integer<&C::siActvIntroDevice>},
    {2017, ValueKind::SequenceRunType, &Integer<&C::seqRunType>},
    {2024, ValueKind::Bool, &Integer<&C::m_bEnableChamber1>},
    {2025, ValueKind::Bool, &Integer<&C::m_bEnableChamber2>},
    {2028, ValueKind::Bool, &Integer<&C::bUsePOCModule>},
    {2026, ValueKind::Bool, &Integer<&C::bUseCO2Trap>},
    {2029, ValueKind::Bool, &Integer<&C::bUseTNbModule>},
    {2027, ValueKind::Bool, &Integer<&C::bUseEFCModule>},
    {2023, ValueKind::Bool, &Integer<&C::bUseAttachedPrinter>},
    {2022, ValueKind::Bool, &Integer<&C::bUseAttachedKeyboard>},
    {2015, ValueKind::Bool, &Integer<&C::bEnableUserNotice>},
    {2014, ValueKind::Bool, &Integer<&C::bEnableAutoRepeatOfSeq>},
    {2013, ValueKind::TimeSpan, &Span<&C::ctspAutoRepeatSeq>},
    {2021, ValueKind::Short, &Integer<&C::wTOCTCStandbyTemp>},
    {2020, ValueKind::Short, &Integer<&C::wTICStandbyTemp>},
    {2018, ValueKind::Decimal, &Real<&C::m_fStandBySystemPressure>},
};

// Each row is compared on its own, without regard to the enable flag of its relay or output line:
// a changed purpose is reported even while that relay is switched off. Labels are not consecutive
// within a relay, so a new row needs its label looked up, not counted on from its neighbour.
constexpr Field kRelayFields[] = {
    {2005, ValueKind::Bool, &Integer<&C::bBuiltInInputInternalRelay1>},
    {1973, ValueKind::RelayPurpose, &Integer<&C::BuiltInInputInternalRelay1Purpose>},
    {1971, ValueKind::RelayFreq, &Integer<&C::BuiltInInputInternalRelay1InputFreq>},
    {2006, ValueKind::Bool, &Integer<&C::bBuiltInInputInternalRelay2>},
    {1974, ValueKind::RelayPurpose, &Integer<&C::BuiltInInputInternalRelay2Purpose>},
    {1972, ValueKind::RelayFreq, &Integer<&C::BuiltInInputInternalRelay2InputFreq>},
    {2007, ValueKind::Bool, &Integer<&C::bBuiltInOutputInternalRelay1>},
    {1993, ValueKind::RelayPurpose, &Integer<&C::BuiltInOutputInternalRelay1Purpose>},
    {1889, ValueKind::RelayAction, &Integer<&C::BuiltInOutputInternalRelay1Action>},
    {2008, ValueKind::Bool, &Integer<&C::bBuiltInOutputInternalRelay2>},
    {1994, ValueKind::RelayPurpose, &Integer<&C::BuiltInOutputInternalRelay2Purpose>},
    {1890, ValueKind::RelayAction, &Integer<&C::BuiltInOutputInternalRelay2Action>},
    {1996, ValueKind::ResetAlarm, &Integer<&C::ResetBuiltInAlarmsAfter>},
    {1891, ValueKind::OutputFreq, &Integer<&C::outputFrequencyOutput>},
    {1997, ValueKind::Bool, &Integer<&C::bAnalogOutputLine1>},
    {1989, ValueKind::OutputDataFormat, &Integer<&C::outputDataFormatLine1>},
    {1985, ValueKind::Decimal, &Real<&C::dMinRenge1>},
    {1981, ValueKind::Decimal, &Real<&C::dMaxRenge1>},
    {1998, ValueKind::Bool, &Integer<&C::bAnalogOutputLine2>},
    {1990, ValueKind::OutputDataFormat, &Integer<&C::outputDataFormatLine2>},
    {1986, ValueKind::Decimal, &Real<&C::dMinRenge2>},
    {1982, ValueKind::Decimal, &Real<&C::dMaxRenge2>},
    {1999, ValueKind::Bool, &Integer<&C::bAnalogOutputLine3>},
    {1991, ValueKind::OutputDataFormat, &Integer<&C::outputDataFormatLine3>},
    {1987, ValueKind::Decimal, &Real<&C::dMinRenge3>},
    {1983, ValueKind::Decimal, &Real<&C::dMaxRenge3>},
    {2000, ValueKind::Bool, &Integer<&C::bAnalogOutputLine4>},
    {1992, ValueKind::OutputDataFormat, &Integer<&C::outputDataFormatLine4>},
    {1988, ValueKind::Decimal, &Real<&C::dMinRenge4>},
    {1984, ValueKind::Decimal, &Real<&C::dMaxRenge4>},
    // The expansion board's relays 1 to 4 are the device's relays 3 to 6.
    {2001, ValueKind::Bool, &Integer<&C::bExpansionOutputExternalRelay3>},
    {1892, ValueKind::RelayPurpose, &Integer<&C::ExpansionOutputExternalRelay3Purpose>},
    {1975, ValueKind::Decimal, &Real<&C::dExpansionOutputExternalRelay3Low>},
    {1896, ValueKind::Decimal, &Real<&C::dExpansionOutputExternalRelay3High>},
    {1885, ValueKind::RelayAction, &Integer<&C::ExpansionOutputExternalRelay3Action>},
    {2002, ValueKind::Bool, &Integer<&C::bExpansionOutputExternalRelay4>},
    {1893, ValueKind::RelayPurpose, &Integer<&C::ExpansionOutputExternalRelay4Purpose>},
    {1976, ValueKind::Decimal, &Real<&C::dExpansionOutputExternalRelay4Low>},
    {1897, ValueKind::Decimal, &Real<&C::dExpansionOutputExternalRelay4High>},
    {1886, ValueKind::RelayAction, &Integer<&C::ExpansionOutputExternalRelay4Action>},
    {2003, ValueKind::Bool, &Integer<&C::bExpansionOutputExternalRelay5>},
    {1894, ValueKind::RelayPurpose, &Integer<&C::ExpansionOutputExternalRelay5Purpose>},
    {1977, ValueKind::Decimal, &Real<&C::dExpansionOutputExternalRelay5Low>},
    {1898, ValueKind::Decimal, &Real<&C::dExpansionOutputExternalRelay5High>},
    {1887, ValueKind::RelayAction, &Integer<&C::ExpansionOutputExternalRelay5Action>},
    {2004, ValueKind::Bool, &Integer<&C::bExpansionOutputExternalRelay6>},
    {1895, ValueKind::RelayPurpose, &Integer<&C::ExpansionOutputExternalRelay6Purpose>},
    {1978, ValueKind::Decimal, &Real<&C::dExpansionOutputExternalRelay6Low>},
    {1899, ValueKind::Decimal, &Real<&C::dExpansionOutputExternalRelay6High>},
    {1888, ValueKind::RelayAction, &Integer<&C::ExpansionOutputExternalRelay6Action>},
    {1995, ValueKind::ResetAlarm, &Integer<&C::ResetExpansionAlarmsAfter>},
};

// Reals are compared exactly, without tolerance, so the smallest stored difference produces a
// line. That suits values that are copied and not recomputed between the two configurations.
bool Differ(ValueKind kind, const FieldValue& a, const FieldValue& b) {
    return kind == ValueKind::Decimal ? a.real != b.real : a.integer != b.integer;
}

CString ValueText(ValueKind kind, const FieldValue& value) {
    // The narrowed value serves the enumerations, flags and 16-bit values. Decimal and TimeSpan
    // read `value` directly, because the first lives in the other member and the second may need
    // the full 64 bits.
    const auto integer = static_cast<INT>(value.integer);
    switch (kind) {
    case ValueKind::SyringeSize:
        return CConfigService::GetSyringeSizeText(static_cast<SyringeSize>(integer));
    case ValueKind::SampleIntro:
        return CConfigService::GetSampleIntroText(static_cast<SampleIntro>(integer));
    case ValueKind::SequenceRunType:
        return CConfigService::GetSequenceRunTypeText(static_cast<SequenceRuntype>(integer));
    case ValueKind::Bool:
        return CConfigService::GetBoolText(integer);
    case ValueKind::Short:
        // The cast keeps the low 16 bits, so 0 to 65535 print unchanged, while a negative value
        // would print as its unsigned counterpart, -1 as 65535.
        return CConfigService::GetShortText(static_cast<unsigned short>(integer));
    case ValueKind::Decimal:
        return CConfigService::GetDoubleText(value.real);
    case ValueKind::TimeSpan: {
        // Turns the seconds back into a span for the text function: 5400 becomes 1 hour 30 minutes
        // again.
        CTimeSpan span(value.integer);
        return CConfigService::GetTimeSpanText(span);
    }
    case ValueKind::RelayPurpose:
        return CConfigService::GetRelayPurposeText(static_cast<RelayPurpose>(integer));
    case ValueKind::RelayFreq:
        return CConfigService::GetRelayFreqText(static_cast<RelayInputFreq>(integer));
    case ValueKind::RelayAction:
        return CConfigService::GetRelayActionText(static_cast<RelayAction>(integer));
    case ValueKind::ResetAlarm:
        return CConfigService::GetResetAlarmText(static_cast<ResetAlarmsAfter>(integer));
    case ValueKind::OutputFreq:
        return CConfigService::GetOutputFreqText(static_cast<OutputFrequency>(integer));
    case ValueKind::OutputDataFormat:
        return CConfigService::GetOutputDataFormatText(static_cast<OutputDataFormat>(integer));
    }
    // Reached only by a kind without a case above. The switch has no default label, so a compiler
    // can warn when a new enumerator is not handled.
    return CString();
}

} // namespace

// Compares one group of fields per call: group 0 is the general settings, and any other number is
// the relay and analog output settings. A caller that wants both needs two calls. Both
// configurations are only read, although they are taken by non-const reference.
CString CConfigService::GetModifiedDesc(TOCConfigStruct& oldConfig, TOCConfigStruct& newConfig,
                                        int relayGroup) {
    // The tables differ in length, and a span lets one loop walk either of them without copying.
    const std::span<const Field> fields =
        relayGroup == 0 ? std::span<const Field>(kGeneralFields) : std::span<const Field>(kRelayFields);
    CString lines;
    for (const Field& field : fields) {
        const FieldValue was = field.get(oldConfig);
        const FieldValue now = field.get(newConfig);
        // Equal values add nothing. If bUseCO2Trap goes from 0 to 1, the getters give the integers
        // 0 and 1, Differ sees them as unequal, and label 2026 is filled with the texts
        // GetBoolText returns for 0 and for 1.
        if (Differ(field.kind, was, now)) {
            // The label is our own table's text; the values are only arguments.
            lines.AppendFormat(record_text::Load(field.label).GetString(), ValueText(field.kind, was),
                               ValueText(field.kind, now));
        }
    }
    // Empty when no field of the group differs, so a caller can tell from it that nothing was
    // changed there.
    return lines;
}
