/*
 * Checks the printf-style formatting behind CString::Format, AppendFormat and platform::Format.
 * Arguments keep their C++ types, so one %s accepts narrow, wide and UTF-16 text, and a conversion
 * that does not suit its argument is detected and reported. Most tests are tables of results and
 * expected texts handed to ExpectAll; the others cover locale, faults and arguments that alias the
 * target string.
 */
#include "platform/core/cstring.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

template <class... Args> std::u16string Formatted(LPCTSTR format, const Args&... args) {
    CString text;
    text.Format(format, args...);
    return text.Utf16();
}

enum class Colour { Red = 3 };

struct Case {
    std::u16string actual;
    std::u16string expected;
};

// Compares in UTF-8 so that a failure prints readable text. The row number, counted from 0,
// identifies the failing entry.
void ExpectAll(std::initializer_list<Case> cases) {
    int row = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(platform::Utf16ToUtf8(c.actual), platform::Utf16ToUtf8(c.expected)) << "row " << row;
        ++row;
    }
}

// Arguments narrower than 32 bits are widened by their own signedness first: SHORT -1 becomes
// 4294967295 under %u, while WORD 65535 stays 65535 under %d. 64-bit values keep their full width.
TEST(Format, Integers) {
    ExpectAll({
        {Formatted(u"%d", 42), u"42"},
        {Formatted(u"%i|%d", -7, 0), u"-7|0"},
        {Formatted(u"%5d|%-5d|", 42, 42), u"   42|42   |"},
        {Formatted(u"%05d", -42), u"-0042"},
        {Formatted(u"%+d % d", 5, 5), u"+5  5"},
        {Formatted(u"%.3d", 7), u"007"},
        {Formatted(u"%u", -1), u"4294967295"},
        {Formatted(u"%x %X", -1, 255), u"ffffffff FF"},
        {Formatted(u"%#x %o %08X", 255, 8, 0xBEEF), u"0xff 10 0000BEEF"},
        // 32-bit unsigned values read as signed by %d, as on the original.
        {Formatted(u"%d", DWORD{0x80004005}), u"-2147467259"},
        {Formatted(u"%ld %lu", LONG{-3}, DWORD{4000000000u}), u"-3 4000000000"},
        {Formatted(u"%u %d", SHORT{-1}, WORD{65535}), u"4294967295 65535"},
        {Formatted(u"%I64d", std::int64_t{-9000000000}), u"-9000000000"},
        {Formatted(u"%I64x", std::int64_t{-1}), u"ffffffffffffffff"},
        {Formatted(u"%llu", std::numeric_limits<ULONGLONG>::max()), u"18446744073709551615"},
        {Formatted(u"%d %d %d", true, Colour::Red, 'A'), u"1 3 65"},
        {Formatted(u"%hd", 12), u"12"},
    });
}

// 0xE9 gives é both as an int and as a char, which may be negative where char is signed, so it
// must not be sign-extended. A code point above FFFF, such as 0x1D11E, becomes two UTF-16 units.
TEST(Format, Characters) {
    ExpectAll({
        {Formatted(u"%c%c%c", u'A', 'b', 0xE9), u"Abé"},
        {Formatted(u"%3c|%-3c|", u'x', u'y'), u"  x|y  |"},
        {Formatted(u"%c", static_cast<char>(0xE9)), u"é"},
        {Formatted(u"%c", 0x1D11E), u"\U0001D11E"},
        {Formatted(u"Valve %C-%d", 'B', 4), u"Valve B-4"},
    });
}

TEST(Format, Strings) {
    // A typed variable is needed because a bare nullptr has a type of its own and would not be
    // passed as a string pointer.
    const char16_t* null16 = nullptr;
    // The star takes its number from the arguments before the text itself. A negative width means
    // left-aligned, so -5 pads on the right, and a precision cuts the text short.
    ExpectAll({
        {Formatted(u"%s", CString(u"abc")), u"abc"},
        {Formatted(u"%s", u"utf16"), u"utf16"},
        {Formatted(u"%s", "utf8 \xc3\xa9"), u"utf8 é"},
        {Formatted(u"%S", L"wide \U0001D11E"), u"wide \U0001D11E"},
        {Formatted(u"%s|%s", std::string("std"), std::u16string(u"u16")), u"std|u16"},
        {Formatted(u"%-8s|%8s|", u"abc", u"abc"), u"abc     |     abc|"},
        {Formatted(u"%.2s|%.*s", u"abcdef", 3, u"abcdef"), u"ab|abc"},
        {Formatted(u"%*s|%*s|", 5, u"ab", -5, u"ab"), u"   ab|ab   |"},
        {Formatted(u"%s", null16), u"(null)"},
        // A "%" inside an argument is text, never a conversion.
        {Formatted(u"%s", u"100%d %s %n"), u"100%d %s %n"},
        {Formatted(u"%%|100%%"), u"%|100%"},
        {Formatted(u"[%s] %d", CString(), 1), u"[] 1"},
    });
}

// Exact halves round to the even digit: 2.5 gives 2, 3.5 gives 4 and -1.25 gives -1.2. With
// default precision %g changes to exponent form below 0.0001 and from 1e6 upwards.
TEST(Format, FloatingPointLikeCPrintf) {
    ExpectAll({
        {Formatted(u"%f", 3.14159), u"3.141590"},
        {Formatted(u"%05.2f", 3.14159), u"03.14"},
        {Formatted(u"%lf", 2.5), u"2.500000"},
        {Formatted(u"%f", 1.5f), u"1.500000"},
        {Formatted(u"%.3f", 2.0 / 3.0), u"0.667"},
        {Formatted(u"%.0f %.0f", 2.5, 3.5), u"2 4"},
        {Formatted(u"%+.1f|%-7.1f|%#.0f", 2.0, -1.25, 3.0), u"+2.0|-1.2   |3."},
        {Formatted(u"%*.*f", 8, 2, 3.14159), u"    3.14"},
        {Formatted(u"%e", 12345.678), u"1.234568e+04"},
        {Formatted(u"%E", 0.000123), u"1.230000E-04"},
        {Formatted(u"%10.3e|", -5.0), u"-5.000e+00|"},
        {Formatted(u"%g %g %g %g", 0.0001, 1e-5, 100000.0, 1e6), u"0.0001 1e-05 100000 1e+06"},
        {Formatted(u"%G %g", 1e20, 0.5), u"1E+20 0.5"},
        {Formatted(u"%f %f", std::numeric_limits<double>::infinity(), -std::nan("")), u"inf -nan"},
    });
}

TEST(Format, NumbersIgnoreTheProcessLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the string that previous
    // points to.
    const std::string saved = previous == nullptr ? "C" : previous;
    // The second locale is tried only when the first is missing. A failed setlocale changes
    // nothing, so the skip has nothing to restore.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
        std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    const std::u16string text = Formatted(u"%.2f", 1.5);
    // Restored before the check, so that a failure does not leave the comma locale set for later
    // tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(platform::Utf16ToUtf8(text), "1.50");
}

// A faulty conversion throws where the build checks (no NDEBUG); a release
// build writes the "%!<conversion>(reason)" marker in its place instead.
TEST(Format, MismatchedOrMissingArgumentsAreFaults) {
    // The call is wrapped in a function so that it runs inside the check below; formatting while
    // the table is being built would throw outside EXPECT_THROW.
    struct FaultCase {
        std::function<std::u16string()> format;
        std::string marker;
    };
    // Markers are prefixes of the expected text. Output before the fault is kept, as in "1 %!d(",
    // and a bad star argument is reported as the star and not as the d after it. Huge widths and
    // precisions count as faults as well.
    const FaultCase cases[] = {
        {[] { return Formatted(u"%d", u"text"); }, "%!d("},
        {[] { return Formatted(u"%s", 42); }, "%!s("},
        {[] { return Formatted(u"%f", 1); }, "%!f("},
        {[] { return Formatted(u"%d", 1.0); }, "%!d("},
        {[] { return Formatted(u"%c", u"x"); }, "%!c("},
        {[] { return Formatted(u"%d %d", 1); }, "1 %!d("},
        {[] { return Formatted(u"%s"); }, "%!s("},
        {[] { return Formatted(u"%*d", u"5", 1); }, "%!*("},
        {[] { return Formatted(u"%n", 1); }, "%!n("},
        {[] { return Formatted(u"%p", 1); }, "%!p("},
        {[] { return Formatted(u"50%"); }, "50%!"},
        {[] { return Formatted(u"%*d", 1 << 30, 1); }, "%!d("},
        {[] { return Formatted(u"%.99999999f", 1.0); }, "%!f("},
    };
    int row = 0;
    for (const FaultCase& c : cases) {
#ifndef NDEBUG
        EXPECT_THROW(c.format(), std::logic_error) << "row " << row;
#else
        const std::string text = platform::Utf16ToUtf8(c.format());
        // rfind with position 0 can match only at the start, which makes this a prefix test that
        // ignores the reason after the bracket.
        EXPECT_EQ(text.rfind(c.marker, 0), 0u) << "row " << row << ": " << text;
#endif
        ++row;
    }
}

TEST(Format, AppendFormatMayTakeItsOwnText) {
    CString text(u"ab");
    // Both arguments refer to the string being extended, one of them by a pointer into its buffer.
    // The new text has to be finished before that buffer changes: "ab" plus "ab-ab" gives
    // "abab-ab".
    text.AppendFormat(u"%s-%s", text, text.GetString());
    EXPECT_EQ(text, u"abab-ab");
    text.Format(u"%d", 5);
    EXPECT_EQ(text, u"5");
    const CString pattern(u"<%s>");
    // Here text is target and argument at once, so clearing it before formatting would give "<>".
    text.Format(pattern, text);
    EXPECT_EQ(text, u"<5>");
}

TEST(Format, FreeFunctionFormatsWithoutAString) {
    EXPECT_EQ(platform::Format(u"%s=%d", "key", 3), u"key=3");
}

} // namespace
