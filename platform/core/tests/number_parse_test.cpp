/*
 * Checks the number parsers for UTF-16 text on blanks, signs, prefixes, overflow and malformed
 * input. Two tables drive wcstol and wcstod row by row, comparing the value and how far the end
 * pointer moved, and for wcstol errno too. The other tests cover the _wto functions, null text and
 * a double that overflows.
 */
#include "platform/core/number_parse.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

struct IntegerCase {
    const char16_t* text;
    int base;
    LONG value;
    // Skipped blanks and the sign count: "  -17xyz" gives 5. Without a digit the end pointer
    // returns to the very start, so "  -" gives 0.
    int consumed; // characters up to the end pointer
    int error;    // errno afterwards, 0 when untouched
};

TEST(NumberParse, WcstolTable) {
    // A prefix counts only when a digit of its base follows, so "0xg" stops after the 0. In base 0
    // a leading 0 selects octal, which ends "089" at the 8. Digits beyond the range are still
    // consumed, and "zz" is 35 * 36 + 35 = 1295.
    const IntegerCase cases[] = {
        {u"42", 10, 42, 2, 0},
        {u"  -17xyz", 10, -17, 5, 0},
        {u"\t\r\n +8", 10, 8, 6, 0},
        {u"abc", 10, 0, 0, 0},
        {u"", 10, 0, 0, 0},
        {u"  -", 10, 0, 0, 0},
        {u"- 5", 10, 0, 0, 0},
        {u"2147483647", 10, INT32_MAX, 10, 0},
        {u"2147483648", 10, INT32_MAX, 10, ERANGE},
        {u"-2147483648", 10, INT32_MIN, 11, 0},
        {u"-2147483649", 10, INT32_MIN, 11, ERANGE},
        {u"99999999999999999999999", 10, INT32_MAX, 23, ERANGE},
        {u"0x1A", 16, 26, 4, 0},
        {u"ff", 16, 255, 2, 0},
        {u"-0X7fffffff", 16, -INT32_MAX, 11, 0},
        {u"0xg", 16, 0, 1, 0},
        {u"010", 0, 8, 3, 0},
        {u"0x10", 0, 16, 4, 0},
        {u"19", 0, 19, 2, 0},
        {u"0x", 0, 0, 1, 0},
        {u"089", 0, 0, 1, 0},
        {u"zz", 36, 1295, 2, 0},
        {u"102", 2, 2, 2, 0},
        {u"12", 1, 0, 0, EINVAL},
        {u"12", 37, 0, 0, EINVAL},
        {u"\u00a0"
         u"5",
         10, 0, 0, 0},
    };
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) + " base " +
                     std::to_string(c.base));
        // Success leaves errno untouched, so an ERANGE from an earlier row would otherwise show up
        // in this one.
        errno = 0;
        LPTSTR end = nullptr;
        EXPECT_EQ(wcstol(c.text, &end, c.base), c.value);
        EXPECT_EQ(end - c.text, c.consumed);
        EXPECT_EQ(errno, c.error);
    }
}

TEST(NumberParse, WtoiAndWtolReadDecimalAndSaturate) {
    EXPECT_EQ(_wtoi(u"123abc"), 123);
    // The base is fixed at 10: a leading 0 does not mean octal, and "0x1A" ends at the x.
    EXPECT_EQ(_wtoi(u"010"), 10);
    EXPECT_EQ(_wtoi(u"0x1A"), 0);
    EXPECT_EQ(_wtoi(u"  -0"), 0);
    EXPECT_EQ(_wtoi(u"1e5"), 1);
    EXPECT_EQ(_wtoi(u"NaN"), 0);
    // A twelve-digit change stamp is beyond 32 bits.
    EXPECT_EQ(_wtoi(u"311259599999"), INT_MAX);
    EXPECT_EQ(_wtoi(u"-99999999999"), INT_MIN);
    EXPECT_EQ(_wtol(u" +2147483647"), INT32_MAX);
    // This is 2^32, which would give 0 if the value wrapped instead of saturating.
    EXPECT_EQ(_wtol(u"4294967296"), INT32_MAX);
    EXPECT_EQ(_wtoi(nullptr), 0);
    EXPECT_EQ(wcstol(static_cast<LPCTSTR>(nullptr), nullptr, 10), 0);
}

struct RealCase {
    const char16_t* text;
    double value;
    int consumed;
};

TEST(NumberParse, WcstodTable) {
    // An exponent is taken only when it has digits: "1e+" consumes just the 1, while "-.5e-1x"
    // consumes six characters.
    const RealCase cases[] = {
        {u"1e5", 1e5, 3},
        {u".5", 0.5, 2},
        {u"  -2.5kg", -2.5, 6},
        {u"+3.", 3.0, 3},
        {u"1e", 1.0, 1},
        {u"1e+", 1.0, 1},
        {u"1,5", 1.0, 1},
        {u"1.5\u00b0C", 1.5, 3},
        {u"-.5e-1x", -0.05, 6},
        {u"abc", 0.0, 0},
        {u"", 0.0, 0},
        {u".", 0.0, 0},
        {u"-", 0.0, 0},
        {u".e5", 0.0, 0},
        {u"1.e2", 100.0, 4},
        // Only the decimal form: no hexadecimal, infinity or NaN texts.
        {u"0x1p3", 0.0, 1},
        {u"inf", 0.0, 0},
        {u"-Infinity", 0.0, 0},
        {u" nan!", 0.0, 0},
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        LPTSTR end = nullptr;
        // The comparison is exact, so even -0.05, which has no exact binary form, must round to
        // the same double as the literal.
        EXPECT_EQ(wcstod(c.text, &end), c.value);
        EXPECT_EQ(end - c.text, c.consumed);
    }
}

TEST(NumberParse, WcstodSpecialValues) {
    errno = 0;
    EXPECT_EQ(wcstod(u"1e400", nullptr), HUGE_VAL);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(_wtof(u" 3.25 mg"), 3.25);
    EXPECT_EQ(_wtof(u"N/A"), 0.0);
    EXPECT_EQ(_wtof(u"NaN"), 0.0);
    EXPECT_EQ(_wtof(nullptr), 0.0);
}

} // namespace
