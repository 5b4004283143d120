// Date and time stamps and the date-time forms of texts.
#include "platform/os/tests/temp_root.h"
#include "shared_types/tests/util_test_support.h"
#include "shared_types/util/text_ids.h"
#include "shared_types/util/toc_gen_util.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

using util_test::LocalTime;

// Checks the date texts, the calendar rules behind them and the stamps used to tell moments apart.
// The fixture selects the module that holds the texts before each test of the forms; the rule and
// stamp tests run without it. One moment is sent through several FormatDateTime overloads, whose
// layouts differ, and the standard text is also parsed back. The stamp tests look for repeats in a
// tight loop, with the clock moved, and across threads.
class DatesTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes the framework skip the test body, so a module that can't be set
    // shows up as one clear failure.
    void SetUp() override { ASSERT_EQ(0, TOCGenUtil::SetResourceModule(kTextIds.moduleName)); }
};

TEST_F(DatesTest, FormsOfOneMoment) {
    // 5 January 2024 15:07:09
    CString text;
    EXPECT_EQ(0, TOCGenUtil::FormatDateTime(LocalTime(2024, 1, 5, 15, 7, 9), text));
    EXPECT_EQ(CString(u"01/05/2024 03:07 PM"), text);
    EXPECT_EQ(CString(u"Jan 05, 2024; 03:07 PM"), TOCGenUtil::FormatDateTime(2024, 1, 5, 15, 7));
    EXPECT_EQ(CString(u"Jan 05, 2024; 03:07:09 PM"), TOCGenUtil::FormatDateTime(2024, 1, 5, 15, 7, 9));
    COleDateTime date(2024, 1, 5, 15, 7, 9);
    EXPECT_EQ(0, TOCGenUtil::FormatDateTime(date, text));
    // This overload puts hyphens in the time and includes the seconds, while the one that returns
    // its text uses colons and leaves them out. They are not interchangeable.
    EXPECT_EQ(CString(u"Jan 05, 2024; 03-07-09 PM"), text);
    EXPECT_EQ(CString(u"Jan 05, 2024; 03:07 PM"), TOCGenUtil::FormatDateTime(date));
    // The standard text has no leading zeros and a 24-hour clock, and is the form
    // ParseSTDDateTimeString reads.
    EXPECT_EQ(CString(u"2024/1/5 15:7:9"), TOCGenUtil::GetSTDDateTimeString(date));
}

// Midnight and noon are the odd cases: hour 0 reads 12 AM and hour 12 reads 12 PM, while 13
// becomes 01 PM.
TEST_F(DatesTest, TwelveHourClockInTheForms) {
    const struct {
        int hour;
        const char16_t* text;
    } cases[] = {{0, u"Dec 31, 1999; 12:30 AM"},  {1, u"Dec 31, 1999; 01:30 AM"},
                 {11, u"Dec 31, 1999; 11:30 AM"}, {12, u"Dec 31, 1999; 12:30 PM"},
                 {13, u"Dec 31, 1999; 01:30 PM"}, {23, u"Dec 31, 1999; 11:30 PM"}};
    for (const auto& c : cases) {
        EXPECT_EQ(CString(c.text), TOCGenUtil::FormatDateTime(1999, 12, 31, c.hour, 30)) << c.hour;
    }
}

TEST_F(DatesTest, InvalidDatesAndTimesGiveEmptyText) {
    const struct {
        int year, month, day, hour, minute, second;
    } cases[] = {
        {2024, 1, 5, 24, 0, 0}, {2024, 1, 5, 0, 60, 0}, {2024, 13, 5, 0, 0, 0}, {2024, 0, 5, 0, 0, 0},
        {2024, 1, 0, 0, 0, 0},  {-1, 1, 5, 0, 0, 0},    {2024, 1, 32, 0, 0, 0}, {2024, 1, 5, 0, 0, 60},
        {2023, 2, 29, 0, 0, 0}, {2024, 2, 30, 0, 0, 0}, {2024, 2, 31, 0, 0, 0}, {2024, 4, 31, 0, 0, 0},
        {2100, 2, 29, 0, 0, 0}, {2024, 1, 5, -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":"
                                        << c.minute << ":" << c.second);
        EXPECT_TRUE(TOCGenUtil::FormatDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second).IsEmpty());
        // The overload without seconds can't see a wrong second: the row with second 60 would be a
        // valid 00:00 there, so it is left out.
        if (c.second == 0) {
            EXPECT_TRUE(TOCGenUtil::FormatDateTime(c.year, c.month, c.day, c.hour, c.minute).IsEmpty());
        }
        // The fields of a SYSTEMTIME are unsigned 16-bit words, so rows with negative parts can't
        // be expressed in it.
        if (c.year >= 0 && c.month >= 0 && c.day >= 0 && c.hour >= 0 && c.second == 0) {
            CString text = u"old";
            EXPECT_EQ(-1,
                      TOCGenUtil::FormatDateTime(LocalTime(c.year, c.month, c.day, c.hour, c.minute), text));
            EXPECT_TRUE(text.IsEmpty());
        }
    }
    // Both are leap days: 2024 divides by 4 and 2000 by 400. 2100 divides by 100 but not by 400,
    // so its 29 February is among the refused rows.
    EXPECT_FALSE(TOCGenUtil::FormatDateTime(2024, 2, 29, 23, 59, 59).IsEmpty());
    EXPECT_FALSE(TOCGenUtil::FormatDateTime(2000, 2, 29, 0, 0).IsEmpty());
}

TEST_F(DatesTest, InvalidOleDateGivesEmptyFormsAndMinusOneParts) {
    COleDateTime date;
    date.SetStatus(COleDateTime::invalid);
    CString text = u"old";
    EXPECT_EQ(-1, TOCGenUtil::FormatDateTime(date, text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(TOCGenUtil::FormatDateTime(date).IsEmpty());
    // Unlike the other forms, the standard text of an invalid date is not empty; its six parts all
    // read -1.
    EXPECT_EQ(CString(u"-1/-1/-1 -1:-1:-1"), TOCGenUtil::GetSTDDateTimeString(date));
}

TEST_F(DatesTest, StandardTextRoundTripsAndParsesLeniently) {
    for (const COleDateTime& date :
         {COleDateTime(2024, 1, 5, 15, 7, 9), COleDateTime(1999, 12, 31, 23, 59, 59),
          COleDateTime(2000, 2, 29, 0, 0, 0), COleDateTime(2038, 1, 19, 3, 14, 8)}) {
        // The last date is one second past the largest signed 32-bit count of seconds since 1970,
        // so the round trip must not depend on such a count.
        const COleDateTime back = TOCGenUtil::ParseSTDDateTimeString(TOCGenUtil::GetSTDDateTimeString(date));
        EXPECT_EQ(date, back) << TOCGenUtil::GetSTDDateTimeString(date);
    }
    // Leading blanks and trailing characters inside a part are ignored.
    EXPECT_EQ(COleDateTime(2024, 1, 5, 15, 7, 9), TOCGenUtil::ParseSTDDateTimeString(u" 2024/ 1x/5 15:7:9s"));
    // A day that does not exist gives an invalid date and is not carried over into March.
    EXPECT_EQ(COleDateTime::invalid, TOCGenUtil::ParseSTDDateTimeString(u"2023/2/30 1:2:3").GetStatus());
    EXPECT_EQ(COleDateTime::invalid, TOCGenUtil::ParseSTDDateTimeString(u"2024/1/5 25:0:0").GetStatus());
    EXPECT_EQ(COleDateTime::invalid, TOCGenUtil::ParseSTDDateTimeString(u"").GetStatus());
}

TEST(DatesRules, MaxMonthDay) {
    const struct {
        int year, month, days;
    } cases[] = {{2000, 2, 29}, {2024, 2, 29}, {2100, 2, 28},  {2023, 2, 28}, {2023, 4, 30},
                 {2023, 1, 31}, {2023, 6, 30}, {2023, 12, 31}, {1900, 2, 28}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.days, TOCGenUtil::GetMaxMonthDay(LocalTime(c.year, c.month, 1, 0, 0)))
            << c.year << "-" << c.month;
    }
}

TEST(DatesRules, Convert24To12Time) {
    const struct {
        int hour, hour12;
        AMPM half;
    } cases[] = {{0, 12, AMPM_AM},  {1, 1, AMPM_AM},  {11, 11, AMPM_AM},
                 {12, 12, AMPM_PM}, {13, 1, AMPM_PM}, {23, 11, AMPM_PM}};
    for (const auto& c : cases) {
        SYSTEMTIME time = LocalTime(2024, 1, 5, c.hour, 0);
        // Starts at the opposite of the expected half, so the check passes only if the call really
        // writes it.
        AMPM half = c.half == AMPM_AM ? AMPM_PM : AMPM_AM;
        TOCGenUtil::Convert24To12Time(time, half);
        EXPECT_EQ(c.hour12, time.wHour) << c.hour;
        EXPECT_EQ(c.half, half) << c.hour;
    }
    SYSTEMTIME time = LocalTime(2024, 1, 5, 24, 0);
    AMPM half = AMPM_PM;
    TOCGenUtil::Convert24To12Time(time, half);
    // Hour 24 is out of range, and both the hour and the half stay as they were.
    EXPECT_EQ(24, time.wHour);
    EXPECT_EQ(AMPM_PM, half);
}

TEST(DatesStamps, TimeStampIsTheLocalTimeInSeventeenDigits) {
    auto digits = [](const SYSTEMTIME& t) {
        CString text;
        // Zero-padded fields of fixed width, largest unit first, make text order the same as time
        // order, which the comparisons below rely on.
        text.Format(_T("%04d%02d%02d%02d%02d%02d"), t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
        return text;
    };
    const CString before = digits(platform::Clock::GetLocalTime());
    const CString stamp = TOCGenUtil::GetTimeStamp();
    const CString after = digits(platform::Clock::GetLocalTime());
    ASSERT_EQ(17, stamp.GetLength());
    // The stamp is taken between two clock readings, so its first 14 digits must lie between them
    // even if a second passes meanwhile. The last three digits are checked only for being digits.
    EXPECT_GE(stamp.Left(14), before);
    EXPECT_LE(stamp.Left(14), after);
    EXPECT_EQ(1, TOCGenUtil::IsNumeric(stamp));
}

TEST(DatesStamps, ShortStampsDifferOnEveryCall) {
    std::set<int> seen;
    int previous = TOCGenUtil::GetShortDTS();
    for (int i = 0; i < 10000; ++i) {
        const int stamp = TOCGenUtil::GetShortDTS();
        EXPECT_GT(stamp, 0);
        EXPECT_NE(stamp, previous);
        previous = stamp;
        seen.insert(stamp);
    }
    // The loop compares neighbours only; the set also catches a stamp that comes back later. Many
    // calls fall within one second, so the time in seconds alone could not pass.
    EXPECT_EQ(10000u, seen.size());
}

// Setting the device time stores a hosting setting: in a root of its own.
using DatesClockTest = platform::testing::TempRootTest;

TEST_F(DatesClockTest, ShortStampsKeepDifferingWithTheClockSetFarAhead) {
    // Past 2068 the seconds no longer fit the 32-bit stamp.
    const platform::SystemTime saved = platform::Clock::GetLocalTime();
    ASSERT_TRUE(platform::Clock::SetLocalTime(LocalTime(2099, 12, 31, 23, 59, 0)));
    int previous = TOCGenUtil::GetShortDTS();
    for (int i = 0; i < 1000; ++i) {
        const int stamp = TOCGenUtil::GetShortDTS();
        EXPECT_GT(stamp, 0);
        EXPECT_NE(stamp, previous);
        previous = stamp;
    }
    platform::Clock::SetLocalTime(saved);
    // The clock has just jumped back by decades, and the next stamp must still differ from the
    // last one given.
    EXPECT_NE(previous, TOCGenUtil::GetShortDTS());
}

TEST(DatesStamps, ShortStampsDifferAcrossThreads) {
    constexpr int kThreads = 4;
    constexpr int kEach = 2500;
    std::vector<std::vector<int>> stamps(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop goes on changing it. Each thread appends
        // only to its own list, and the outer vector already has its full size, so no lock is
        // needed.
        threads.emplace_back([&stamps, t] {
            for (int i = 0; i < kEach; ++i) {
                stamps[t].push_back(TOCGenUtil::GetShortDTS());
            }
        });
    }
    for (std::thread& thread : threads) {
        // All threads must have ended before the lists are read below.
        thread.join();
    }
    std::set<int> seen;
    for (const auto& list : stamps) {
        seen.insert(list.begin(), list.end());
    }
    EXPECT_EQ(static_cast<std::size_t>(kThreads * kEach), seen.size());
}

} // namespace
