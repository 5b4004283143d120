// Time spans and their text forms.
#include "shared_types/status/time_span_ext.h"

#include <gtest/gtest.h>

namespace {

// Checks that a time span is a signed count of seconds and that its text forms agree with that
// count. Validators and parsers run over the same tables, and the formatted texts are then
// compared and read back. A parser gives a zero span for refused text, which looks the same as a
// genuine 00:00:00, so only the validator tells the two apart.
TEST(TimeSpanExt, Construction) {
    EXPECT_EQ(0, CTimeSpanExt().GetTotalSeconds());
    EXPECT_EQ(3725, CTimeSpanExt(1, 2, 5).GetTotalSeconds());
    // The parts are added with their signs and not held to clock ranges: -1 minute and 5 seconds
    // give -60 + 5 = -55.
    EXPECT_EQ(-55, CTimeSpanExt(0, -1, 5).GetTotalSeconds());
    EXPECT_EQ(32767LL * 3600, CTimeSpanExt(32767, 0, 0).GetTotalSeconds());
    CTimeSpanExt copy;
    copy = CTimeSpanExt(0, 0, 9);
    EXPECT_EQ(9, copy.GetTotalSeconds());
}

TEST(TimeSpanExt, ValidateHMS) {
    const struct {
        const char16_t* text;
        int valid, hours, minutes, seconds;
    } cases[] = {
        {u"12:34:56", 1, 12, 34, 56}, {u"99:59:59", 1, 99, 59, 59},
        {u"00:00:00", 1, 0, 0, 0},    {u"12:60:00", 0, 0, 0, 0},
        {u"12:00:60", 0, 0, 0, 0},    {u"1:2:3", 0, 0, 0, 0},
        {u"12-34:56", 0, 0, 0, 0},    {u"12:34-56", 0, 0, 0, 0},
        {u" 1:02:03", 0, 0, 0, 0},    {u"-1:02:03", 0, 0, 0, 0},
        {u"+1:02:03", 0, 0, 0, 0},    {u"12:34:5x", 0, 0, 0, 0},
        {u"123:45:06", 0, 0, 0, 0},   {u"", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Two digits can't give -7, so an output still at -7 shows that the validator did not
        // write it.
        int h = -7, m = -7, s = -7;
        EXPECT_EQ(c.valid, CTimeSpanExt::ValidateHMS(c.text, &h, &m, &s)) << CString(c.text);
        if (c.valid) {
            EXPECT_EQ(c.hours, h);
            EXPECT_EQ(c.minutes, m);
            EXPECT_EQ(c.seconds, s);
            EXPECT_EQ(c.hours * 3600 + c.minutes * 60 + c.seconds,
                      CTimeSpanExt::ParseHMS(c.text).GetTotalSeconds());
        } else {
            EXPECT_EQ(-7, h);
            EXPECT_EQ(0, CTimeSpanExt::ParseHMS(c.text).GetTotalSeconds());
        }
    }
    // A caller that wants only the verdict may pass null for all three outputs.
    EXPECT_EQ(1, CTimeSpanExt::ValidateHMS(u"01:02:03", nullptr, nullptr, nullptr));
}

TEST(TimeSpanExt, ValidateMSAndHM) {
    const struct {
        const char16_t* text;
        int ms, hm;
        LONGLONG msSpan, hmSpan;
    } cases[] = {
        {u"12:34", 1, 1, 754, 45240}, {u"60:00", 0, 1, 0, 216000}, {u"99:00", 0, 1, 0, 356400},
        {u"00:60", 0, 0, 0, 0},       {u"1:23", 0, 0, 0, 0},       {u"12-34", 0, 0, 0, 0},
        {u"12:3a", 0, 0, 0, 0},       {u"12:345", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        int first = -7, second = -7;
        EXPECT_EQ(c.ms, CTimeSpanExt::ValidateMS(c.text, &first, &second)) << CString(c.text);
        // The forms differ in the limit on the first part: 60:00 is refused as minutes and
        // seconds, but as hours and minutes it gives 60 * 3600 = 216000.
        EXPECT_EQ(c.hm, CTimeSpanExt::ValidateHM(c.text, &first, &second)) << CString(c.text);
        EXPECT_EQ(c.msSpan, CTimeSpanExt::ParseMS(c.text).GetTotalSeconds()) << CString(c.text);
        EXPECT_EQ(c.hmSpan, CTimeSpanExt::ParseHM(c.text).GetTotalSeconds()) << CString(c.text);
    }
}

TEST(TimeSpanExt, FormsKeepTheTotalHours) {
    const struct {
        LONGLONG seconds;
        const char16_t *hms, *ms, *hm;
    } cases[] = {
        {3725, u"01:02:05", u"02:05", u"01:02"},     {0, u"00:00:00", u"00:00", u"00:00"},
        {86399, u"23:59:59", u"59:59", u"23:59"},    {90000, u"25:00:00", u"00:00", u"25:00"},
        {360000, u"100:00:00", u"00:00", u"100:00"},
    };
    for (const auto& c : cases) {
        const CTimeSpanExt span(CTimeSpan(c.seconds));
        EXPECT_EQ(CString(c.hms), span.FormatHMS()) << c.seconds;
        // The minutes form drops whole hours, so 90000 seconds, which is 25:00:00, shows as 00:00
        // and can't be read back.
        EXPECT_EQ(CString(c.ms), span.FormatMS()) << c.seconds;
        EXPECT_EQ(CString(c.hm), span.FormatHM()) << c.seconds;
    }
    // A duration of a day or more reads back as it was written.
    EXPECT_EQ(90000, CTimeSpanExt::ParseHM(CTimeSpanExt::ParseHM(u"25:00").FormatHM()).GetTotalSeconds());
    // 25 * 3600 + 60 + 1 = 90061; hours past 23 stay hours instead of rolling into days.
    EXPECT_EQ(90061, CTimeSpanExt::ParseHMS(CTimeSpanExt(25, 1, 1).FormatHMS()).GetTotalSeconds());
}

} // namespace
