/*
 * Manages what a VARIANT owns and converts it between types. A conversion first resolves a
 * by-reference source to a plain value, takes numbers through a double, and builds its result in a
 * local VARIANT. The target is cleared and overwritten only once that result is complete, so a
 * failure leaves it as it was and source and target may be the same. Strings, arrays and interface
 * references are owned; values flagged VT_BYREF are not.
 */
#include "platform/com/variant.h"

#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace {

// Decides which types may pass through a double, as source or as target. The list has to match the
// cases of NumberOf and StoreNumber: a type added only here would read as 0.
bool IsNumeric(VARTYPE type) {
    switch (type) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_I4:
    case VT_R8:
    case VT_DATE:
    case VT_BOOL:
        return true;
    default:
        return false;
    }
}

// The numeric value of a numeric VARIANT (not by reference).
double NumberOf(const VARIANT& value) {
    switch (value.vt) {
    case VT_I1:
        return value.cVal;
    case VT_UI1:
        return value.bVal;
    case VT_I2:
        return value.iVal;
    case VT_I4:
        return value.lVal;
    case VT_R8:
        return value.dblVal;
    case VT_DATE:
        return value.date;
    case VT_BOOL:
        // True is -1 as a number too, so converting it to VT_I2 gives -1, while VT_UI1 refuses it
        // with DISP_E_OVERFLOW.
        return value.boolVal != 0 ? -1.0 : 0.0;
    default:
        return 0.0;
    }
}

// The whole text as a decimal number; nothing when it is not one.
std::optional<double> ParseNumber(BSTR text) {
    std::string ascii;
    for (UINT i = 0; i < SysStringLen(text); ++i) {
        // Checked before the cast below, which would cut a wider character down to some unrelated
        // one.
        if (text[i] > 0x7F) {
            return std::nullopt;
        }
        ascii.push_back(static_cast<char>(text[i]));
    }
    const auto first = ascii.find_first_not_of(" \t");
    const auto last = ascii.find_last_not_of(" \t");
    // A blank text is no number; without this exit substr would throw on the position npos.
    if (first == std::string::npos) {
        return std::nullopt;
    }
    ascii = ascii.substr(first, last - first + 1);
    char* end = nullptr;
    const double number = std::strtod(ascii.c_str(), &end);
    // strtod stops at the first character it cannot use, so 12abc ends early and is refused. The
    // finite check turns away inf, nan and values too large for a double, such as 1e999.
    if (end != ascii.c_str() + ascii.size() || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

// Doubles and dates keep up to 15 significant digits, so 0.1 + 0.2 reads 0.3, and a date gives its
// day number. The other types are whole numbers and print without a fraction. Returns null when
// the string cannot be allocated.
BSTR TextOf(double number, VARTYPE source) {
    char buffer[64];
    if (source == VT_R8 || source == VT_DATE) {
        std::snprintf(buffer, sizeof buffer, "%.15g", number);
    } else {
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(number));
    }
    std::u16string text;
    for (const char* p = buffer; *p != 0; ++p) {
        text.push_back(static_cast<char16_t>(*p));
    }
    return SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
}

// Stores `number` as `type`; DISP_E_OVERFLOW when it does not fit.
HRESULT StoreNumber(VARIANT& target, double number, VARTYPE type) {
    // The margin of one half admits what rounds into the range: for VT_UI1, 255.4 is stored as 255
    // but 255.5 is refused. NaN fails both comparisons and so counts as overflow. The check has to
    // come before the casts, which are undefined for values out of range.
    const auto fits = [&](double low, double high) { return number >= low - 0.5 && number < high + 0.5; };
    // In the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(number);
    switch (type) {
    case VT_I1:
        if (!fits(-128, 127))
            return DISP_E_OVERFLOW;
        target.cVal = static_cast<signed char>(rounded);
        break;
    case VT_UI1:
        if (!fits(0, 255))
            return DISP_E_OVERFLOW;
        target.bVal = static_cast<BYTE>(rounded);
        break;
    case VT_I2:
        if (!fits(-32768, 32767))
            return DISP_E_OVERFLOW;
        target.iVal = static_cast<SHORT>(rounded);
        break;
    case VT_I4:
        if (!fits(-2147483648.0, 2147483647.0))
            return DISP_E_OVERFLOW;
        target.lVal = static_cast<LONG>(rounded);
        break;
    case VT_R8:
        target.dblVal = number;
        break;
    case VT_DATE:
        target.date = number;
        break;
    case VT_BOOL:
        // Tests the unrounded number, so 0.3 is true.
        target.boolVal = number != 0.0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    default:
        return DISP_E_TYPEMISMATCH;
    }
    // The type is set last, so a refused number never leaves the target tagged with a type it does
    // not hold.
    target.vt = type;
    return S_OK;
}

// The value a by-reference VARIANT points at, as a plain one (not owning).
std::optional<VARIANT> Dereference(const VARIANT& value) {
    if ((value.vt & VT_BYREF) == 0) {
        return value;
    }
    VARIANT plain;
    VariantInit(&plain);
    switch (value.vt & ~VT_BYREF) {
    case VT_I2:
        if (value.piVal == nullptr)
            return std::nullopt;
        plain.vt = VT_I2;
        plain.iVal = *value.piVal;
        return plain;
    case VT_I4:
        if (value.plVal == nullptr)
            return std::nullopt;
        plain.vt = VT_I4;
        plain.lVal = *value.plVal;
        return plain;
    case VT_VARIANT:
        // Only one level of indirection is followed; a reference to another reference is refused.
        if (value.pvarVal == nullptr || (value.pvarVal->vt & VT_BYREF) != 0)
            return std::nullopt;
        // A shallow copy: its string, array or interface still belongs to the referenced VARIANT,
        // so the result must not be cleared.
        return *value.pvarVal;
    default:
        return std::nullopt;
    }
}

} // namespace

// Overwrites without freeing, so it suits fresh storage; a value that may own something needs
// VariantClear.
void VariantInit(VARIANT* value) {
    if (value != nullptr) {
        *value = VARIANT{};
        value->vt = VT_EMPTY;
    }
}

HRESULT VariantClear(VARIANT* value) {
    if (value == nullptr) {
        return E_INVALIDARG;
    }
    if ((value->vt & VT_BYREF) == 0) {
        // The array flag is combined with an element type, so it has to be tested as a bit before
        // the comparisons with whole types.
        if ((value->vt & VT_ARRAY) != 0) {
            SafeArrayDestroy(value->parray);
        } else if (value->vt == VT_BSTR) {
            SysFreeString(value->bstrVal);
        } else if ((value->vt == VT_UNKNOWN || value->vt == VT_DISPATCH) && value->punkVal != nullptr) {
            value->vt == VT_DISPATCH ? value->pdispVal->Release() : value->punkVal->Release();
        }
    }
    // The reset also drops the freed pointer, so clearing a second time frees nothing.
    VariantInit(value);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* target, const VARIANT* source) {
    if (target == nullptr || source == nullptr) {
        return E_INVALIDARG;
    }
    // Without this exit, clearing the target would free the source's own contents.
    if (target == source) {
        return S_OK;
    }
    VARIANT copy = *source;
    if ((source->vt & VT_BYREF) == 0) {
        if ((source->vt & VT_ARRAY) != 0) {
            // Drops the shared pointer, so a null source array stays null and SafeArrayCopy fills
            // in a new one.
            copy.parray = nullptr;
            if (source->parray != nullptr && FAILED(SafeArrayCopy(source->parray, &copy.parray))) {
                return E_OUTOFMEMORY;
            }
        } else if (source->vt == VT_BSTR && source->bstrVal != nullptr) {
            // Copies by length, not up to a terminator, so embedded zero characters survive.
            copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
            if (copy.bstrVal == nullptr) {
                return E_OUTOFMEMORY;
            }
        } else if (source->vt == VT_DISPATCH && source->pdispVal != nullptr) {
            // Interfaces are shared, not cloned: the copy holds a reference of its own.
            source->pdispVal->AddRef();
        } else if (source->vt == VT_UNKNOWN && source->punkVal != nullptr) {
            source->punkVal->AddRef();
        }
    }
    // Everything that can fail is done by now, so a failed copy leaves the old target intact.
    VariantClear(target);
    *target = copy;
    return S_OK;
}

// The flags are accepted but have no effect.
HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, USHORT, VARTYPE type) {
    if (target == nullptr || source == nullptr) {
        return E_INVALIDARG;
    }
    const std::optional<VARIANT> plain = Dereference(*source);
    if (!plain) {
        return DISP_E_TYPEMISMATCH;
    }
    if (plain->vt == type) {
        // Equal types are copied, which also covers arrays and interfaces. The plain value shares
        // its pointers with the source, so when the target is the source, the copy has to exist
        // before the target is cleared.
        VARIANT copy;
        VariantInit(&copy);
        const HRESULT result = VariantCopy(&copy, &*plain);
        if (SUCCEEDED(result)) {
            VariantClear(target);
            *target = copy;
        }
        return result;
    }
    VARIANT converted;
    VariantInit(&converted);
    HRESULT result = DISP_E_TYPEMISMATCH;
    if (type == VT_BSTR) {
        if (IsNumeric(plain->vt)) {
            converted.vt = VT_BSTR;
            converted.bstrVal = TextOf(NumberOf(*plain), plain->vt);
            result = converted.bstrVal == nullptr ? E_OUTOFMEMORY : S_OK;
        } else if (plain->vt == VT_EMPTY) {
            converted.vt = VT_BSTR;
            converted.bstrVal = SysAllocString(u"");
            result = converted.bstrVal == nullptr ? E_OUTOFMEMORY : S_OK;
        }
    } else if (IsNumeric(type)) {
        if (IsNumeric(plain->vt)) {
            result = StoreNumber(converted, NumberOf(*plain), type);
        } else if (plain->vt == VT_EMPTY) {
            // An empty value counts as zero, which is false for VT_BOOL.
            result = StoreNumber(converted, 0.0, type);
        } else if (plain->vt == VT_BSTR) {
            const std::optional<double> number = ParseNumber(plain->bstrVal);
            // A text can fail in two ways: for VT_UI1, abc is a type mismatch while 300 is a
            // number that overflows.
            result = number ? StoreNumber(converted, *number, type) : DISP_E_TYPEMISMATCH;
        }
    } else if (type != VT_DISPATCH && type != VT_UNKNOWN && type != VT_EMPTY) {
        // The three types excluded here keep DISP_E_TYPEMISMATCH from above; any other type that
        // is neither text nor numeric is reported as a bad one.
        result = DISP_E_BADVARTYPE;
    }
    if (FAILED(result)) {
        return result;
    }
    VariantClear(target);
    *target = converted;
    return S_OK;
}
