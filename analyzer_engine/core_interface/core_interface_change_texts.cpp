// The value texts of the audit lines of page changes.
#include "analyzer_engine/core_interface/core_interface_change_texts.h"

#include <initializer_list>

#include "shared_types/util/toc_gen_util.h"

namespace change_texts {
namespace {

// The text of the value's entry in a list of string ids indexed from 0.
CString Listed(int value, std::initializer_list<UINT> ids) {
    // The negative test guards the pointer arithmetic below, and the cast keeps the comparison
    // signed. With three ids, 0 to 2 are accepted and 3 gives an empty text.
    if (value < 0 || value >= static_cast<int>(ids.size())) {
        return CString();
    }
    // The value is a position, not an id: GetLIMSFreqText(1) picks the second entry, 182.
    // Reordering a list changes which text a stored value shows.
    return TOCGenUtil::LoadStringW(*(ids.begin() + value));
}

} // namespace

CString GetBoolText(int value) {
    // Each non-zero value counts as true, not just 1.
    return TOCGenUtil::LoadStringW(value != 0 ? 2183 : 2999);
}

CString GetShortText(unsigned short value) {
    CString text;
    text.Format(_T("%d"), static_cast<int>(value));
    return text;
}

CString GetIntText(int value) {
    CString text;
    text.Format(_T("%d"), value);
    return text;
}

CString GetDoubleText(double value) {
    CString text;
    // Prints six decimals, so 0.5 becomes "0.500000" and two values differing only beyond the
    // sixth decimal can look alike.
    text.Format(_T("%lf"), value);
    return text;
}

CString GetTimeSpanText(const CTimeSpan& span) {
    CString text;
    // Each part is padded to two digits, so 7 hours 5 minutes gives "07:05:00". The casts supply
    // the int that %d reads.
    text.Format(_T("%02d:%02d:%02d"), static_cast<int>(span.GetHours()), static_cast<int>(span.GetMinutes()),
                static_cast<int>(span.GetSeconds()));
    return text;
}

CString GetAMPMText(int ampm) {
    return Listed(ampm, {2057, 2583});
}

CString GetTrayTypeText(int trayType) {
    return Listed(trayType, {2038, 2035});
}

CString GetVialTypeText(int vialType) {
    return Listed(vialType, {505, 506});
}

CString GetLIMSFreqText(int frequency) {
    return Listed(frequency, {184, 182, 181});
}

CString GetReminderFreqText(int frequency) {
    return Listed(frequency, {2758, 2760, 2757, 2759});
}

CString GetConcUnitText(int unit) {
    // Units are fixed literals rather than string resources; a value other than 0 or 1 gives an
    // empty text.
    return unit == 0 ? CString(_T("PPM")) : unit == 1 ? CString(_T("PPB")) : CString();
}

CString GetVolUnitText(int unit) {
    return unit == 0 ? CString(_T("mL")) : unit == 1 ? CString(_T("uL")) : CString();
}

CString GetStartupOccuranceText(int occurrence) {
    return Listed(occurrence, {2363, 2362, 2394});
}

CString GetPrimeText(int kind) {
    return Listed(kind, {2046, 2592, 2525, 2359, 1656});
}

} // namespace change_texts
