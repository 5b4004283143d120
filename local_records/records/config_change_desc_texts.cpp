// The value texts of the change lines of a named configuration. An
// enumeration value without a text of its own gives an empty text.
#include "local_records/records/config_service.h"
#include "local_records/settings/record_file_frame.h"

#include <utility>

namespace {

// The text of `value` in a table of (value, text id) pairs; empty when absent.
template <std::size_t N> CString Lookup(const std::pair<INT, UINT> (&table)[N], INT value) {
    // The scan returns at the first match, so a value listed twice in a table would get the text
    // of its earlier pair. The array size is deduced, so a table can grow without a count to keep
    // in step.
    for (const auto& [known, text] : table) {
        if (known == value) {
            return record_text::Load(text);
        }
    }
    return CString();
}

constexpr UINT kUnknown = 1968;
constexpr UINT kMicrolitres = 4147;
constexpr UINT kTrue = 2183;
constexpr UINT kFalse = 2999;

constexpr std::pair<INT, UINT> kSampleIntros[] = {{1, 202}, {2, 203}, {3, 204}, {4, 205}, {5, 206}};
constexpr std::pair<INT, UINT> kRunTypes[] = {{0, 513}, {1, 514}};
constexpr std::pair<INT, UINT> kRelayPurposes[] = {{1, 192},  {2, 193},  {3, 194},  {4, 195},  {5, 196},
                                                   {6, 197},  {7, 171},  {8, 172},  {9, 173},  {10, 174},
                                                   {11, 175}, {12, 198}, {13, 199}, {14, 200}, {15, 201}};
// Input and output frequencies number their values differently: 2 gives text 181 here but 184 in
// kOutputFrequencies, so the two tables cannot stand in for each other.
constexpr std::pair<INT, UINT> kInputFrequencies[] = {{1, 182}, {2, 181}, {3, 184}};
constexpr std::pair<INT, UINT> kRelayActions[] = {{1, 189}, {2, 190}, {3, 191}};
constexpr std::pair<INT, UINT> kAlarmResets[] = {{1, 185}, {2, 4042}, {3, 4043}};
constexpr std::pair<INT, UINT> kOutputFrequencies[] = {{1, 182}, {2, 184}};
// Values 6 to 9 have no pair and give an empty text. Texts 171 to 175 also serve relay purposes 7
// to 11, so a change to one of them shows in both places.
constexpr std::pair<INT, UINT> kOutputDataFormats[] = {{1, 171},  {2, 172},  {3, 173},  {4, 174},  {5, 175},
                                                       {10, 176}, {11, 177}, {12, 178}, {13, 179}, {14, 180}};

} // namespace

CString CConfigService::GetSyringeSizeText(SyringeSize size) {
    // These two values stand for no usable size and get a text of their own, so that neither is
    // printed as a number with a unit.
    if (size == -1 || size == SYRINGE_NONE) {
        return record_text::Load(kUnknown);
    }
    CString text;
    text.Format(_T("%d"), static_cast<int>(size));
    // The unit follows the digits directly; any space between them has to come from the loaded
    // text.
    return text + record_text::Load(kMicrolitres);
}

CString CConfigService::GetSampleIntroText(SampleIntro intro) {
    return Lookup(kSampleIntros, intro);
}

CString CConfigService::GetSequenceRunTypeText(SequenceRuntype runType) {
    return Lookup(kRunTypes, runType);
}

CString CConfigService::GetBoolText(int value) {
    // Any nonzero value, a negative one included, counts as true.
    return record_text::Load(value == 0 ? kFalse : kTrue);
}

CString CConfigService::GetShortText(unsigned short value) {
    CString text;
    text.Format(_T("%d"), static_cast<int>(value));
    return text;
}

CString CConfigService::GetDoubleText(double value) {
    CString text;
    // This format writes six decimals: 0.5 becomes "0.500000", and values that differ only further
    // on give the same text.
    text.Format(_T("%lf"), value);
    return text;
}

CString CConfigService::GetTimeSpanText(CTimeSpan& span) {
    const LONGLONG total = span.GetTimeSpan();
    // The sign is taken off first because remainders of a negative number would be negative too;
    // -90 seconds becomes "-00:01:30".
    const LONGLONG seconds = total < 0 ? -total : total;
    const LONGLONG days = seconds / 86400;
    CString text;
    if (total < 0) {
        text = _T("-");
    }
    if (days == 1) {
        text += _T("1 day ");
    } else if (days > 1) {
        text.AppendFormat(_T("%lld days "), days);
    }
    // The hours are reduced to 0 to 23 because whole days are already written: 90061 seconds give
    // "1 day 01:01:01".
    text.AppendFormat(_T("%02d:%02d:%02d"), static_cast<int>(seconds / 3600 % 24),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

CString CConfigService::GetRelayPurposeText(RelayPurpose purpose) {
    return Lookup(kRelayPurposes, purpose);
}

CString CConfigService::GetRelayFreqText(RelayInputFreq frequency) {
    return Lookup(kInputFrequencies, frequency);
}

CString CConfigService::GetRelayActionText(RelayAction action) {
    return Lookup(kRelayActions, action);
}

CString CConfigService::GetResetAlarmText(ResetAlarmsAfter reset) {
    return Lookup(kAlarmResets, reset);
}

CString CConfigService::GetOutputFreqText(OutputFrequency frequency) {
    return Lookup(kOutputFrequencies, frequency);
}

CString CConfigService::GetOutputDataFormatText(OutputDataFormat format) {
    return Lookup(kOutputDataFormats, format);
}
