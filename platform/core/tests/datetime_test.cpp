/*
 * Checks the calendar types COleDateTime, COleDateTimeSpan and CTimeSpan through their
 * constructors, arithmetic, comparisons and archive bytes. A date is a double of days counted from
 * 30 December 1899 plus a status, and much of the code here guards the awkward part of that
 * encoding: before day zero the fraction still counts forwards from midnight, so the stored number
 * does not run in time order. The two parameterised suites cover accepted and refused calendar
 * parts, and the remaining tests work on single rules. The archive tests pin exact bytes, so a
 * change in the stored layout shows up as a failure even when store and load still agree with each
 * other.
 */
#include "platform/core/datetime.h"

#include "platform/core/exceptions.h"
#include "platform/core/tests/archive_test_support.h"
#include "platform/os/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using archive_test::Bytes;
using archive_test::Load;
using archive_test::Store;

// One second as a fraction of a day. The tables add times with it: 54429 * kSecond is 15:07:09,
// from 15 * 3600 + 7 * 60 + 9.
constexpr double kSecond = 1.0 / 86400.0;

// One calendar moment in both forms, the parts and the stored double, with the weekday and day
// number the split must give. Both derived numbers start at 1, so 1 January has dayOfYear 1.
struct DateCase {
    int year, month, day, hour, minute, second;
    double date;
    int dayOfWeek; // 1 = Sunday
    int dayOfYear;
};

class DateParts : public ::testing::TestWithParam<DateCase> {};

// Goes both ways with separate objects. The first is built from parts and only its double is
// checked; the second starts from the table's double, so an error in building cannot be cancelled
// out by a matching error in splitting.
TEST_P(DateParts, BuildsTheStoredDateAndSplitsItBack) {
    const DateCase& c = GetParam();
    const COleDateTime date(c.year, c.month, c.day, c.hour, c.minute, c.second);
    ASSERT_EQ(date.GetStatus(), COleDateTime::valid);
    // The time of day is a binary fraction, so the double is compared with a tolerance. 1e-9 of a
    // day is under a tenth of a millisecond, far below the one-second resolution of the parts.
    EXPECT_NEAR(date.m_dt, c.date, 1e-9);

    const COleDateTime fromDouble(c.date);
    EXPECT_EQ(fromDouble.GetYear(), c.year);
    EXPECT_EQ(fromDouble.GetMonth(), c.month);
    EXPECT_EQ(fromDouble.GetDay(), c.day);
    EXPECT_EQ(fromDouble.GetHour(), c.hour);
    EXPECT_EQ(fromDouble.GetMinute(), c.minute);
    EXPECT_EQ(fromDouble.GetSecond(), c.second);
    EXPECT_EQ(fromDouble.GetDayOfWeek(), c.dayOfWeek);
    EXPECT_EQ(fromDouble.GetDayOfYear(), c.dayOfYear);
}

// For a negative double the whole part picks the day and the size of the fraction gives the time.
// -1.25 is day -1, 29 December, plus a quarter of a day, so 06:00; plain number-line reading would
// give 28 December 18:00, which is stored as -2.75. The value 61 for 1 March 1900 is 2 for 1
// January plus 31 and 28 days.
INSTANTIATE_TEST_SUITE_P(
    Calendar, DateParts,
    ::testing::Values(DateCase{1899, 12, 30, 0, 0, 0, 0.0, 7, 364},   // day zero, a Saturday
                      DateCase{1899, 12, 30, 12, 0, 0, 0.5, 7, 364},  //
                      DateCase{1899, 12, 31, 0, 0, 0, 1.0, 1, 365},   //
                      DateCase{1899, 12, 29, 6, 0, 0, -1.25, 6, 363}, // before day zero: time counts forwards
                      DateCase{1899, 12, 28, 18, 0, 0, -2.75, 5, 362}, //
                      DateCase{1900, 3, 1, 0, 0, 0, 61.0, 5, 60},      // 1900 is no leap year
                      DateCase{1970, 1, 1, 0, 0, 0, 25569.0, 5, 1},    //
                      DateCase{2000, 2, 29, 23, 59, 59, 36585.0 + 86399 * kSecond, 3, 60}, // 2000 is one
                      DateCase{2024, 1, 5, 15, 7, 9, 45296.0 + 54429 * kSecond, 6, 5},     //
                      DateCase{2024, 12, 31, 0, 0, 0, 45657.0, 3, 366},                    //
                      DateCase{100, 1, 1, 0, 0, 0, -657434.0, 6, 1},                       // first day
                      DateCase{9999, 12, 31, 23, 59, 59, 2958465.0 + 86399 * kSecond, 6, 365}));

struct BadParts {
    int year, month, day, hour, minute, second;
};

class InvalidDate : public ::testing::TestWithParam<BadParts> {};

// The date starts out valid at 45000.0, so the test also proves that a refused SetDateTime
// replaces the earlier value's status and does not leave the old parts readable.
TEST_P(InvalidDate, IsMarkedInvalidAndHasNoParts) {
    const BadParts& p = GetParam();
    COleDateTime date(45000.0);
    EXPECT_EQ(date.SetDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second), 1);
    EXPECT_EQ(date.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(date.GetYear(), AFX_OLE_DATETIME_ERROR);
    EXPECT_EQ(date.GetMonth(), -1);
    EXPECT_EQ(date.GetDay(), -1);
    EXPECT_EQ(date.GetHour(), -1);
    EXPECT_EQ(date.GetMinute(), -1);
    EXPECT_EQ(date.GetSecond(), -1);
    EXPECT_EQ(date.GetDayOfWeek(), -1);
    EXPECT_EQ(date.GetDayOfYear(), -1);
    // The year 77 is a marker: a failed GetAsSystemTime must return false and leave the caller's
    // structure as it was.
    platform::SystemTime time{};
    time.wYear = 77;
    EXPECT_FALSE(date.GetAsSystemTime(time));
    EXPECT_EQ(time.wYear, 77);
}

// Each row breaks one rule, and nothing rolls over into the next unit: 31 April does not become 1
// May, and hour 24 does not become the next midnight. Years run from 100 to 9999, so 99 and 10000
// fall just outside.
INSTANTIATE_TEST_SUITE_P(Parts, InvalidDate,
                         ::testing::Values(BadParts{2024, 4, 31, 0, 0, 0}, BadParts{2023, 2, 29, 0, 0, 0},
                                           BadParts{1900, 2, 29, 0, 0, 0}, BadParts{2024, 13, 1, 0, 0, 0},
                                           BadParts{2024, 0, 1, 0, 0, 0}, BadParts{2024, 1, 0, 0, 0, 0},
                                           BadParts{99, 12, 31, 0, 0, 0}, BadParts{10000, 1, 1, 0, 0, 0},
                                           BadParts{2024, 1, 1, 24, 0, 0}, BadParts{2024, 1, 1, 0, 60, 0},
                                           BadParts{2024, 1, 1, 0, 0, 60}, BadParts{2024, 1, 1, -1, 0, 0}));

// A null date keeps its double but must still report no parts, so the getters have to look at the
// status and not just at the number.
TEST(COleDateTime, NullStatusAndUnsplittableValuesHaveNoParts) {
    COleDateTime date(45000.0);
    date.SetStatus(COleDateTime::null);
    EXPECT_EQ(date.GetYear(), -1);
    // 2958466.0 is the day after 31 December 9999 and -657435.0 the day before 1 January 100, one
    // step past either end of the range. NaN and infinity need handling before any conversion to
    // an integer day, which C++ leaves undefined for them.
    for (const double value : {std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), 2958466.0, -657435.0}) {
        EXPECT_EQ(COleDateTime(value).GetDay(), -1) << value;
    }
}

TEST(COleDateTime, RoundsToTheNearestSecondAcrossMidnight) {
    // 23:59:59.9 is the next day's midnight, never second 60.
    const COleDateTime late(45296.0 + 86399.9 * kSecond);
    EXPECT_EQ(late.GetDay(), 6);
    EXPECT_EQ(late.GetHour(), 0);
    EXPECT_EQ(late.GetSecond(), 0);

    // 10.4 seconds rounds down to 10, so the split rounds to the nearest second and does not
    // simply round up.
    const COleDateTime early(45296.0 + 10.4 * kSecond);
    EXPECT_EQ(early.GetDay(), 5);
    EXPECT_EQ(early.GetSecond(), 10);

    // The same before day zero: 29 December 1899 23:59:59.9 rounds to day zero.
    const COleDateTime beforeZero(-1.0 - 86399.9 * kSecond);
    EXPECT_EQ(beforeZero.GetDay(), 30);
    EXPECT_EQ(beforeZero.GetHour(), 0);
    EXPECT_EQ(beforeZero.GetSecond(), 0);
}

// Sums have to run on a continuous time line and be turned back into the stored form afterwards.
// Adding the raw doubles gives wrong times as soon as one side lies before day zero.
TEST(COleDateTime, ArithmeticCrossesDaysAndDayZero) {
    COleDateTime date(2024, 2, 28, 23, 30, 0);
    date += COleDateTimeSpan(0, 1, 0, 0);
    // Sums are exact only to the last bit of the double.
    EXPECT_NEAR(date.m_dt, COleDateTime(2024, 2, 29, 0, 30, 0).m_dt, 1e-9);
    EXPECT_NEAR((date - COleDateTimeSpan(1, 0, 31, 0)).m_dt, COleDateTime(2024, 2, 27, 23, 59, 0).m_dt, 1e-9);

    // 03:00 on day zero is 0.125, and six hours less is -0.125 on a continuous line. That is day
    // -1 plus 0.875 of a day, which is stored as -1.875.
    const COleDateTime earlyOnDayZero(1899, 12, 30, 3, 0, 0);
    const COleDateTime before = earlyOnDayZero - COleDateTimeSpan(0, 6, 0, 0);
    EXPECT_NEAR(before.m_dt, -1.875, 1e-9); // 29 December 21:00
    EXPECT_EQ(before.GetHour(), 21);
    EXPECT_NEAR((before + COleDateTimeSpan(0, 6, 0, 0)).m_dt, earlyOnDayZero.m_dt, 1e-9);

    // 29 December 12:00 is stored as -1.5 but lies half a day before day zero, so the distance to
    // 1.0 is 1.5 days. Subtracting the stored numbers would give 2.5.
    const COleDateTimeSpan between =
        COleDateTime(1899, 12, 31, 0, 0, 0) - COleDateTime(1899, 12, 29, 12, 0, 0);
    EXPECT_NEAR(between.GetTotalDays(), 1.5, 1e-9);
    EXPECT_EQ(between.GetStatus(), COleDateTimeSpan::valid);

    // The sum lands on 1 January 10000, outside the range, and the overflow is reported through
    // the status of the result.
    EXPECT_EQ((COleDateTime(9999, 12, 31, 12, 0, 0) + COleDateTimeSpan(1.0)).GetStatus(),
              COleDateTime::invalid);
}

// Null outranks invalid when two statuses meet, whichever side it is on, and invalid outranks
// valid. The results for dates and for spans follow the same order.
TEST(COleDateTime, StatusesCombineInArithmetic) {
    COleDateTime invalid(2024, 4, 31, 0, 0, 0);
    COleDateTime null(45000.0);
    null.SetStatus(COleDateTime::null);
    COleDateTimeSpan nullSpan(1.0);
    nullSpan.SetStatus(COleDateTimeSpan::null);

    EXPECT_EQ((invalid + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ((invalid + nullSpan).GetStatus(), COleDateTime::null);
    EXPECT_EQ((null - invalid).GetStatus(), COleDateTimeSpan::null);
    EXPECT_EQ((COleDateTime(45000.0) - invalid).GetStatus(), COleDateTimeSpan::invalid);
}

// As plain numbers -1.25 is greater than -1.75, yet it is the earlier moment of the same day, so
// the comparison cannot use the stored doubles directly.
TEST(COleDateTime, OrdersInTimeAndOnlyValidDates) {
    const COleDateTime morning(-1.25); // 29 December 1899 06:00
    const COleDateTime evening(-1.75); // 29 December 1899 18:00
    EXPECT_LT(morning, evening);
    EXPECT_LT(evening, COleDateTime(0.0));
    EXPECT_GT(COleDateTime(2024, 1, 5, 0, 0, 1), COleDateTime(2024, 1, 5, 0, 0, 0));

    // With an invalid operand both < and > are false, in either position. Code that sorts dates
    // must therefore filter out invalid ones first, since such a date looks equivalent to its
    // neighbours.
    const COleDateTime invalid(2024, 4, 31, 0, 0, 0);
    EXPECT_FALSE(invalid < morning);
    EXPECT_FALSE(invalid > morning);
    EXPECT_FALSE(morning < invalid);
    EXPECT_FALSE(morning > invalid);
    EXPECT_NE(invalid, COleDateTime(0.0));
}

// wDayOfWeek is left at zero on the way in although the date is a Friday, and the result still
// equals the date built from parts. On the way out it is filled in from the calendar.
TEST(COleDateTime, ConvertsFromAndToSystemTime) {
    platform::SystemTime time{};
    time.wYear = 2024;
    time.wMonth = 1;
    time.wDay = 5;
    time.wHour = 15;
    time.wMinute = 7;
    time.wSecond = 9;
    time.wMilliseconds = 999; // dropped
    const COleDateTime date(time);
    EXPECT_EQ(date, COleDateTime(2024, 1, 5, 15, 7, 9));

    platform::SystemTime back{};
    ASSERT_TRUE(date.GetAsSystemTime(back));
    EXPECT_EQ(back.wYear, 2024);
    EXPECT_EQ(back.wMonth, 1);
    EXPECT_EQ(back.wDay, 5);
    // The same day gives 6 from GetDayOfWeek, which counts from Sunday = 1.
    EXPECT_EQ(back.wDayOfWeek, 5); // Friday, counted from Sunday = 0
    EXPECT_EQ(back.wHour, 15);
    EXPECT_EQ(back.wMinute, 7);
    EXPECT_EQ(back.wSecond, 9);
    EXPECT_EQ(back.wMilliseconds, 0);
}

// The two clock readings cannot be taken at one instant, so a pair whose seconds differ is thrown
// away and read again, up to three times. The full comparison runs only on a pair that agrees.
TEST(COleDateTime, CurrentTimeIsTheDeviceClockToTheSecond) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const platform::SystemTime clock = platform::Clock::GetLocalTime();
        const COleDateTime now = COleDateTime::GetCurrentTime();
        if (now.GetSecond() != clock.wSecond) {
            continue; // the second turned between the two readings
        }
        EXPECT_EQ(now, COleDateTime(clock.wYear, clock.wMonth, clock.wDay, clock.wHour, clock.wMinute,
                                    clock.wSecond));
        return;
    }
    FAIL() << "the clock's second kept turning";
}

// The parts add up to 86400 + 7200 + 180 + 4 = 93784 seconds. Negating a span gives the same
// parts, each with a minus sign.
TEST(COleDateTimeSpan, SplitsIntoRoundedParts) {
    const COleDateTimeSpan span(1, 2, 3, 4);
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 2);
    EXPECT_EQ(span.GetMinutes(), 3);
    EXPECT_EQ(span.GetSeconds(), 4);
    EXPECT_NEAR(span.GetTotalSeconds(), 93784.0, 1e-6);
    EXPECT_NEAR(span.GetTotalHours(), 93784.0 / 3600, 1e-9);

    const COleDateTimeSpan negative = -span;
    EXPECT_EQ(negative.GetDays(), -1);
    EXPECT_EQ(negative.GetHours(), -2);
    EXPECT_EQ(negative.GetMinutes(), -3);
    EXPECT_EQ(negative.GetSeconds(), -4);

    // Rounding comes before splitting: 59.6 seconds becomes 60, which is one full minute and not
    // 59 or 60 seconds in minute zero.
    EXPECT_EQ(COleDateTimeSpan(59.6 * kSecond).GetMinutes(), 1);
    EXPECT_LT(negative, span);
    EXPECT_NEAR((span - span).GetTotalDays(), 0.0, 1e-12);
}

// The plain getters give what is left within the next larger unit, while the GetTotal getters give
// the whole span cut to full units: 93784 seconds is 26 whole hours or 1563 whole minutes.
TEST(CTimeSpan, SplitsIntoPartsWithinTheNextUnit) {
    const CTimeSpan span(1, 2, 3, 4);
    EXPECT_EQ(span.GetTimeSpan(), 93784);
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 2);
    EXPECT_EQ(span.GetMinutes(), 3);
    EXPECT_EQ(span.GetSeconds(), 4);
    EXPECT_EQ(span.GetTotalHours(), 26);
    EXPECT_EQ(span.GetTotalMinutes(), 1563);
    EXPECT_EQ(span.GetTotalSeconds(), 93784);

    // -3725 is -(3600 + 120 + 5). Division truncates towards zero, so the sign stays on each part.
    const CTimeSpan negative(-3725);
    EXPECT_EQ(negative.GetHours(), -1);
    EXPECT_EQ(negative.GetMinutes(), -2);
    EXPECT_EQ(negative.GetSeconds(), -5);

    CTimeSpan sum = span;
    sum += CTimeSpan(6);
    sum -= CTimeSpan(90);
    EXPECT_EQ(sum, CTimeSpan(93700));
    EXPECT_EQ(span - CTimeSpan(93784), CTimeSpan());
    EXPECT_LT(negative, span);
}

// The layout is a four-byte status followed by the eight bytes of the double, both little-endian;
// 1.5 ends in F8 3F. An invalid date still writes the number it holds.
TEST(DateArchive, StoresStatusThenDouble) {
    COleDateTime invalid(1.5);
    invalid.SetStatus(COleDateTime::invalid);
    const Bytes bytes = Store([&](CArchive& ar) { ar << COleDateTime(1.5) << invalid; });
    EXPECT_EQ(bytes, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, //
                            1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));

    COleDateTime null(-1.25);
    null.SetStatus(COleDateTime::null);
    for (const COleDateTime& original : {COleDateTime(2024, 1, 5, 15, 7, 9), COleDateTime(-1.25), null}) {
        COleDateTime loaded;
        Load(Store([&](CArchive& ar) { ar << original; }), [&](CArchive& ar) { ar >> loaded; });
        EXPECT_EQ(loaded, original);
    }
}

// Status 3 is above the known values and FF FF FF FF reads as -1, so the check needs both bounds.
// The last input ends inside the double.
TEST(DateArchive, RefusesAnUnknownStatusAndTruncation) {
    const COleDateTime untouched(2024, 1, 5, 0, 0, 0);
    COleDateTime date = untouched;
    EXPECT_THROW(Load({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, [&](CArchive& ar) { ar >> date; }),
                 CArchiveException);
    EXPECT_THROW(
        Load({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, [&](CArchive& ar) { ar >> date; }),
        CArchiveException);
    EXPECT_THROW(Load({0, 0, 0, 0, 0, 0, 0xF8}, [&](CArchive& ar) { ar >> date; }), CArchiveException);
    // After three failed loads the target still has its old value, so status and number must both
    // be read and checked before either is assigned.
    EXPECT_EQ(date, untouched);
}

// The third value, 2 to the power of 40, does not fit and is stored as the largest signed 32-bit
// number, 7FFFFFFF, and not as its low bits, which would be zero.
TEST(TimeSpanArchive, StoresSignedThirtyTwoBitSeconds) {
    const Bytes bytes =
        Store([](CArchive& ar) { ar << CTimeSpan(3725) << CTimeSpan(-1) << CTimeSpan(1LL << 40); });
    EXPECT_EQ(bytes, (Bytes{0x8D, 0x0E, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));

    CTimeSpan positive;
    CTimeSpan negative;
    Load(bytes, [&](CArchive& ar) { ar >> positive >> negative; });
    EXPECT_EQ(positive.GetTimeSpan(), 3725);
    EXPECT_EQ(negative.GetTimeSpan(), -1);
}

} // namespace
