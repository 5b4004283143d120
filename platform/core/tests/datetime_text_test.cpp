/*
 * Checks that COleDateTime::Format and ParseDateTime agree on one fixed text form: month/day/year,
 * optionally followed by a 12-hour time with AM or PM. The round trip shows that they match each
 * other, the hand-written texts pin the form itself, and the last test lists near misses that must
 * be refused.
 */
#include "platform/core/datetime.h"

#include "platform/core/cstring.h"

#include <gtest/gtest.h>

namespace {

// Every text Format makes reads back to the same date, across the clock's
// turning points and the calendar's edges.
TEST(DateTimeText, FormatThenParseGivesTheSameDate) {
    // The times sit on both sides of the 12-hour clock's turns: midnight, one second after it, the
    // last second before noon, and noon.
    const COleDateTime dates[] = {
        {2024, 2, 29, 0, 0, 0},    {2024, 2, 29, 0, 0, 1},   {1999, 12, 31, 11, 59, 59},
        {1999, 12, 31, 12, 0, 0},  {2031, 1, 1, 23, 59, 59}, {100, 1, 1, 13, 5, 9},
        {9999, 12, 31, 12, 30, 0},
    };
    for (const COleDateTime& date : dates) {
        const CString text = date.Format();
        COleDateTime parsed;
        ASSERT_TRUE(parsed.ParseDateTime(text)) << text.ToUtf8();
        EXPECT_EQ(parsed, date) << text.ToUtf8();
        EXPECT_EQ(parsed.Format(), text);
    }
}

TEST(DateTimeText, ReadsTheFixedFormIndependently) {
    COleDateTime parsed;
    ASSERT_TRUE(parsed.ParseDateTime(CString("7/4/2025 12:05:09 AM")));
    EXPECT_EQ(parsed, COleDateTime(2025, 7, 4, 0, 5, 9));
    ASSERT_TRUE(parsed.ParseDateTime(CString("7/4/2025 12:05:09 PM")));
    EXPECT_EQ(parsed, COleDateTime(2025, 7, 4, 12, 5, 9));
    // A text without a time means midnight; the noon left in parsed by the line before must not
    // survive.
    ASSERT_TRUE(parsed.ParseDateTime(CString("12/25/2025")));
    EXPECT_EQ(parsed, COleDateTime(2025, 12, 25, 0, 0, 0));
}

// Locale forms, other orders and impossible dates are refused, not guessed.
TEST(DateTimeText, RefusesEveryOtherText) {
    const char* const texts[] = {
        "",
        "2025-07-04",
        "04.07.2025",
        "7/4/2025 13:05:09",
        "7/4/2025 13:05:09 PM",
        "7/4/2025 0:05:09 AM",
        "7/4/2025 1:5:09 AM",
        "7/4/2025 1:05:09 am",
        "7/4/2025 1:05:09 AM ",
        "2/30/2025",
        "13/1/2025",
        "7/4/25x",
        "7/4/12025",
        "-7/4/2025",
    };
    for (const char* text : texts) {
        // Starts from a valid date, so a refused text has to mark it invalid and cannot leave the
        // old date in use.
        COleDateTime parsed(2020, 1, 1, 0, 0, 0);
        EXPECT_FALSE(parsed.ParseDateTime(CString(text))) << text;
        EXPECT_EQ(parsed.GetStatus(), COleDateTime::invalid) << text;
    }
}

} // namespace
