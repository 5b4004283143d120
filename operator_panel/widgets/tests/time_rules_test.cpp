// The rules of the duration and time-of-day fields, typed into a field held
// in memory: digits typed in place across the separators, what each place
// allows, the 12-hour corrections, Up and Down around noon, and the range
// messages.
#include "memory_field.h"
#include "operator_panel/widgets/edits/clock_time_behavior.h"
#include "operator_panel/widgets/edits/ddx_time_span.h"
#include "operator_panel/widgets/edits/duration_behavior.h"
#include "widgets_test_support.h"

namespace {

using widgets_test::Text;

// Drives CDurationBehavior and CClockTimeBehavior through a MemoryField instead of a real edit
// control. The rules hold the field and the field holds the rules, so both links must be in place
// before a key is typed. In the marked texts "|" is the caret and "[ ]" the selection, which lets
// one string check text and caret together. The tables start every row with a new field; the other
// tests carry one field through several steps.
class TimeRulesTest : public widgets_test::WidgetsTest {};

TEST_F(TimeRulesTest, DurationDigitsAreTypedInPlaceAcrossTheSeparator) {
    struct Row {
        int layout;
        const char16_t* before;
        const char16_t* typed;
        const char16_t* after;
    };
    // A digit inside the text replaces the one after the caret, as 9 does in "|12:34". A refused
    // digit can still leave its separator behind: in layout 2 "127" ends as "12:", while in layout
    // 0 a 7 typed at "12" adds nothing.
    const Row cases[] = {
        {2, u"|", u"1234", u"12:34|"},   // the 3 writes the separator and lands in the seconds
        {2, u"|", u"127", u"12:|"},      // a 7 cannot be seconds tens
        {2, u"|12:34", u"9", u"9|2:34"}, // minutes up to 99 in mm:ss
        {2, u"12|:34", u":", u"12:|34"},
        {2, u"12:|34", u"6", u"12:|34"},
        {2, u"12:34|", u"5", u"12:34|"}, // past the layout
        {2, u"1|2:34", u"a", u"1|2:34"},
        {0, u"12|", u"7", u"12|"}, // hh:mm:ss: a 7 on a separator writes nothing
        {0, u"12|", u"5", u"12:5|"},
        {0, u"|", u"123456", u"12:34:56|"},
        {1, u"|", u"0930", u"09:30|"},
        {2, u"12|:34", u"\b", u"1|2:34"}, // Backspace inside only moves back
        {2, u"12:34|", u"\b", u"12:3|"},
    };
    for (const Row& row : cases) {
        MemoryField field;
        CDurationBehavior rules(&field);
        rules.SetFormat(row.layout);
        field.rules = &rules;
        field.SetMarked(row.before);
        field.Type(row.typed);
        EXPECT_EQ(field.Marked(), CString(row.after))
            << "layout " << row.layout << ": " << CString(row.before) << " + " << CString(row.typed);
    }
}

TEST_F(TimeRulesTest, DurationDeleteSelectsAndSpansTooLongStayUnwrapped) {
    MemoryField field;
    CDurationBehavior rules(&field);
    rules.SetFormat(CDurationBehavior::MinutesSeconds);
    field.rules = &rules;
    // Delete selects the digit after the caret, here the 2, so that the next digit typed can
    // replace it without shifting the others.
    field.SetMarked(u"1|2:34");
    field.Key(VK_DELETE);
    EXPECT_EQ(field.Marked(), CString(u"1[2]:34")) << "Delete never deletes";
    rules.OnClear();
    rules.OnCut();
    EXPECT_EQ(field.text, CString(u"12:34")) << "cut and clear act as its Delete";

    // 100 minutes do not fit mm:ss: written whole, refused by the field.
    rules.SetTimeSpan(CTimeSpan(6000));
    EXPECT_EQ(field.text, CString(u"100:00"));
    EXPECT_FALSE(rules.IsValid());
    // 754 seconds are 12 * 60 + 34, and reading the field gives the same number back.
    rules.SetTimeSpan(CTimeSpan(754));
    EXPECT_EQ(field.text, CString(u"12:34"));
    EXPECT_EQ(rules.GetTimeSpan().GetTimeSpan(), 754);
    rules.SetFormat(CDurationBehavior::HoursMinutesSeconds);
    // Hours beyond two digits are written whole too, as the minutes were above; smaller values are
    // padded to two digits.
    rules.SetDuration(100, 0, 5);
    EXPECT_EQ(field.text, CString(u"100:00:05"));
    rules.SetDuration(1, 2, 3);
    EXPECT_EQ(field.text, CString(u"01:02:03"));
    // 1 * 3600 + 2 * 60 + 3 = 3723.
    EXPECT_EQ(rules.GetTimeSpan().GetTimeSpan(), 3723);
}

TEST_F(TimeRulesTest, DurationOutOfRangeGivesItsMessageOnce) {
    MemoryField field;
    CDurationBehavior rules(&field);
    rules.SetFormat(CDurationBehavior::MinutesSeconds);
    rules.SetRange(CTimeSpan(5), CTimeSpan(60));
    rules.ModifyFlags(0xF0, 0);
    field.rules = &rules;
    field.SetKeypadPrompt(u"Sparge Time ");
    // Three seconds, below the minimum of five.
    field.text = u"00:03";
    rules.OnKillFocus(nullptr);
    CString expected;
    // The expected message is built from the text table and then compared with its full wording,
    // so a changed table entry shows up here. The two blanks after "Time" come from the prompt's
    // own trailing blank and the one in the format.
    expected.Format(Text(2186).GetString(), u"Sparge Time ");
    expected += CString(u"00:05") + Text(2187) + u"01:00.";
    EXPECT_EQ(expected, CString(u"[E.02.0206] Sparge Time  should be a time between 00:05 and 01:00."));
    EXPECT_EQ(field.messages, std::vector<CString>{expected});
    EXPECT_EQ(field.focusTaken, 1);
    // Leaving again with the same bad text adds no second message, but CheckValue below still
    // refuses the value and hands the message back.
    rules.OnKillFocus(nullptr);
    EXPECT_EQ(field.messages.size(), 1U);
    CString message;
    EXPECT_FALSE(rules.CheckValue(message));
    EXPECT_EQ(message, expected);
    field.enabled = false;
    EXPECT_TRUE(rules.CheckValue(message)) << "a disabled field passes";
    field.enabled = true;
    field.text = u"00:30";
    EXPECT_TRUE(rules.CheckValue(message));
}

TEST_F(TimeRulesTest, TimeOfDayIsTypedInTheTwelveHourForm) {
    struct Row {
        const char16_t* before;
        const char16_t* typed;
        const char16_t* after;
    };
    // "730P" step by step: 7 cannot be the tens of an hour and becomes "07", 3 passes the
    // separator to give "07:3", 0 completes the minute and brings " AM" with it, and P turns that
    // into PM. An hour made impossible by its new tens gets other units, selected for the next
    // digit: 17 becomes 10 and 00 becomes 01.
    const Row cases[] = {
        {u"|", u"7", u"07|"},
        {u"|", u"7:", u"07:|"},
        {u"|", u"7:30", u"07:30| AM"},
        {u"|", u"7:30P", u"07:30 P|M"},     // P from the blank moves over the P
        {u"|", u"730P", u"07:30 P|M"},      // the 3 on the separator goes on into the minute
        {u"0|7:30 AM", u"p", u"0|7:30 PM"}, // anywhere, in either case
        {u"07:30 |AM", u"P", u"07:30 P|M"},
        {u"07:30 A|M", u"M", u"07:30 AM|"},
        {u"|07:30 AM", u"1", u"1[0]:30 AM"}, // 17 is no hour: the units become 0
        {u"|10:30 AM", u"0", u"0[1]:30 AM"},
        {u"1|", u"5", u"1|"},
        {u"1|", u"2", u"12|"},
        {u"07:|30 AM", u"7", u"07:|30 AM"},
        {u"07:|30 AM", u"5", u"07:5|0 AM"},
        {u"07:3|0 AM", u"9", u"07:39| AM"},
        {u"07:30 AM|", u"\b", u"07:30 A|"},
        {u"07|:30 AM", u"\b", u"0|7:30 AM"},
    };
    for (const Row& row : cases) {
        MemoryField field;
        CClockTimeBehavior rules(&field);
        field.rules = &rules;
        field.SetMarked(row.before);
        field.Type(row.typed);
        EXPECT_EQ(field.Marked(), CString(row.after)) << CString(row.before) << " + " << CString(row.typed);
    }
}

TEST_F(TimeRulesTest, UpAndDownStepThePartUnderTheCaretAroundNoon) {
    struct Row {
        const char16_t* before;
        UINT key;
        const char16_t* after;
    };
    // The hours run from 12 AM to 11 PM and stop at both ends. Up from 11 AM gives 12 PM and then
    // 01 PM, so AM and PM change at 12, not at 01. Minutes stop at 00 and 59 without carrying into
    // the hour. Delete does nothing inside the text but removes the last character.
    const Row cases[] = {
        {u"1|1:59 AM", VK_UP, u"1|2:59 PM"},     {u"1|1:59 PM", VK_UP, u"1|1:59 PM"},
        {u"1|2:00 PM", VK_UP, u"0|1:00 PM"},     {u"0|5:00 PM", VK_UP, u"0|6:00 PM"},
        {u"1|2:00 AM", VK_DOWN, u"1|2:00 AM"},   {u"1|2:00 PM", VK_DOWN, u"1|1:00 AM"},
        {u"0|1:00 PM", VK_DOWN, u"1|2:00 PM"},   {u"07:5|9 AM", VK_UP, u"07:5|9 AM"},
        {u"07:|58 AM", VK_UP, u"07:|59 AM"},     {u"07:|00 AM", VK_DOWN, u"07:|00 AM"},
        {u"07:30 A|M", VK_UP, u"07:30 P|M"},     {u"07:30 P|M", VK_DOWN, u"07:30 A|M"},
        {u"0|7:30 AM", VK_DELETE, u"0|7:30 AM"}, {u"07:30 A|M", VK_DELETE, u"07:30 A|"},
    };
    for (const Row& row : cases) {
        MemoryField field;
        CClockTimeBehavior rules(&field);
        field.rules = &rules;
        field.SetMarked(row.before);
        field.Key(row.key);
        EXPECT_EQ(field.Marked(), CString(row.after)) << CString(row.before) << " key " << row.key;
    }
}

TEST_F(TimeRulesTest, TimeOfDayChecksAndItsMessage) {
    MemoryField field;
    CClockTimeBehavior rules(&field);
    field.rules = &rules;
    field.SetKeypadPrompt(u"Wake-up Time ");
    rules.ModifyFlags(0xF0, 0);
    field.text = u"07:30 PM";
    EXPECT_TRUE(rules.IsValid());
    // The hour is read as written, 7 and not 19; the half of the day comes from GetAMPM alone.
    EXPECT_EQ(rules.GetHour(), 7);
    EXPECT_EQ(rules.GetMinute(), 30);
    EXPECT_EQ(rules.GetAMPM(), CString(u"PM"));
    // 13 is no hour in the twelve-hour form, whatever follows it.
    field.text = u"13:30 PM";
    EXPECT_FALSE(rules.IsValid());
    rules.OnKillFocus(nullptr);
    const CString expected = CString(u"Wake-up Time ") + Text(2185) + u"12:00 AM" + Text(2187) + u"11:59 PM";
    EXPECT_EQ(field.messages, std::vector<CString>{expected});
    EXPECT_EQ(field.messageTypes, std::vector<UINT>{0x30});
    // The hour is kept and padded, the incomplete minute becomes 00, and AM is filled in.
    field.text = u"7:3";
    EXPECT_EQ(rules.GetValidText(), CString(u"07:00 AM")) << "no minute to read";
    field.text = u"";
    CString message;
    EXPECT_FALSE(rules.CheckValue(message));
    EXPECT_EQ(message, expected);
    // The setters of the start-up dialog's exchange.
    field.text = u"";
    // 19 is written as 07 without turning the field to PM: it still reads AM after the minute is
    // set. The half of the day needs its own call, where FALSE means PM.
    rules.SetHour(19);
    rules.SetMinute(5);
    EXPECT_EQ(field.text, CString(u"07:05 AM"));
    rules.SetAMPM(FALSE);
    EXPECT_EQ(field.text, CString(u"07:05 PM"));
}

} // namespace
