#include "platform/core/number_parse.h"

#include "platform/core/c_locale.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// White space as the "C" locale classifies it.
bool IsSpace(char16_t ch) {
    return ch == u' ' || (ch >= u'\t' && ch <= u'\r');
}

LPCTSTR SkipSpace(LPCTSTR text) {
    while (IsSpace(*text)) {
        ++text;
    }
    return text;
}

int DigitValue(char16_t ch) {
    if (ch >= u'0' && ch <= u'9') {
        return ch - u'0';
    }
    if (ch >= u'a' && ch <= u'z') {
        return ch - u'a' + 10;
    }
    if (ch >= u'A' && ch <= u'Z') {
        return ch - u'A' + 10;
    }
    return 36;
}

void SetEnd(LPTSTR* end, LPCTSTR position) {
    if (end != nullptr) {
        // The C signature hands back a writable pointer into the caller's text.
        *end = const_cast<LPTSTR>(position);
    }
}

// The shared integer reader: saturates at [minimum, maximum].
std::int64_t ParseInteger(LPCTSTR text, LPTSTR* end, int base, std::int64_t minimum, std::int64_t maximum) {
    SetEnd(end, text);
    if (text == nullptr) {
        return 0;
    }
    if (base != 0 && (base < 2 || base > 36)) {
        errno = EINVAL;
        return 0;
    }
    LPCTSTR p = SkipSpace(text);
    const bool negative = *p == u'-';
    if (*p == u'-' || *p == u'+') {
        ++p;
    }
    // "0x" counts as a prefix only when a hexadecimal digit follows;
    // otherwise the number is the "0" alone.
    const bool hexPrefix = p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16;
    if ((base == 0 || base == 16) && hexPrefix) {
        base = 16;
        p += 2;
    } else if (base == 0) {
        base = *p == u'0' ? 8 : 10;
    }
    const std::int64_t limit = negative ? -minimum : maximum;
    std::int64_t value = 0;
    bool overflow = false;
    LPCTSTR digits = p;
    for (int digit = DigitValue(*p); digit < base; digit = DigitValue(*++p)) {
        value = value * base + digit;
        if (value > limit) {
            overflow = true;
            value = limit;
        }
    }
    if (p == digits) {
        return 0;
    }
    SetEnd(end, p);
    if (overflow) {
        errno = ERANGE;
    }
    return negative ? -value : value;
}

bool IsDigit(char16_t ch) {
    return ch >= u'0' && ch <= u'9';
}

// The length of the decimal number at `text`: a sign, digits with an
// optional point, and an exponent when digits follow its "e"; 0 without a
// digit before the exponent. The device's C library read no "inf", "nan" or
// hexadecimal forms, and taking them here would let a text such as "nan"
// through every range check of the callers.
std::size_t DecimalLength(LPCTSTR text) {
    std::size_t n = *text == u'-' || *text == u'+' ? 1 : 0;
    const std::size_t first = n;
    while (IsDigit(text[n])) {
        ++n;
    }
    bool digits = n > first;
    if (text[n] == u'.') {
        const std::size_t fraction = ++n;
        while (IsDigit(text[n])) {
            ++n;
        }
        digits = digits || n > fraction;
    }
    if (!digits) {
        return 0;
    }
    if (text[n] == u'e' || text[n] == u'E') {
        std::size_t exponent = n + 1;
        if (text[exponent] == u'-' || text[exponent] == u'+') {
            ++exponent;
        }
        if (IsDigit(text[exponent])) {
            while (IsDigit(text[exponent])) {
                ++exponent;
            }
            n = exponent;
        }
    }
    return n;
}

double ParseReal(LPCTSTR text, LPTSTR* end) {
    SetEnd(end, text);
    if (text == nullptr) {
        return 0.0;
    }
    LPCTSTR start = SkipSpace(text);
    const std::size_t length = DecimalLength(start);
    if (length == 0) {
        return 0.0;
    }
    // strtod does the rounding; it sees only the number's ASCII characters.
    const std::string narrow(start, start + length);
    const double value = strtod_l(narrow.c_str(), nullptr, platform::CLocale());
    SetEnd(end, start + length);
    return value;
}

} // namespace

int _wtoi(LPCTSTR text) {
    return static_cast<int>(ParseInteger(text, nullptr, 10, INT_MIN, INT_MAX));
}

LONG _wtol(LPCTSTR text) {
    return static_cast<LONG>(ParseInteger(text, nullptr, 10, INT32_MIN, INT32_MAX));
}

double _wtof(LPCTSTR text) {
    return ParseReal(text, nullptr);
}

LONG wcstol(LPCTSTR text, LPTSTR* end, int base) {
    return static_cast<LONG>(ParseInteger(text, end, base, INT32_MIN, INT32_MAX));
}

double wcstod(LPCTSTR text, LPTSTR* end) {
    return ParseReal(text, end);
}
