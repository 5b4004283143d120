// The rules of the number fields, typed into a field held in memory: what a
// full part, the sign and the decimal point do to the text and the caret,
// padding and the range message at focus loss, once per text.
#include "memory_field.h"
#include "operator_panel/widgets/edits/number_behavior.h"
#include "widgets_test_support.h"

#include <cfloat>

namespace {

using widgets_test::Text;

struct Typing {
    int whole;
    int places;
    const char16_t* before; // the text with its caret ("12|5") or selection ("1[2]5")
    const char16_t* typed;
    const char16_t* after;
};

class NumberRulesTest : public widgets_test::WidgetsTest {};

TEST_F(NumberRulesTest, TypingKeepsTheDigitsTheSignAndThePointInTheirPlaces) {
    const Typing cases[] = {
        {2, 1, u"12.5|", u"7", u"12.5|"},  // the decimal part is full
        {2, 1, u"12.|5", u"7", u"12.7|"},  // typed over
        {2, 1, u"12|.5", u"7", u"12|.5"},  // right after the last whole digit
        {2, 1, u"|12.5", u".", u"12.|5"},  // the point jumps to the decimals
        {3, 1, u"12|.5", u"7", u"127|.5"}, // room for a third whole digit
        {3, 2, u"1|23", u"1", u"11|3"},    // the whole part is full: typed over
        {3, 2, u"123|", u"5", u"123|"},
        {9, 4, u"4|5", u"-", u"-4|5"}, // the sign toggles, the caret stays
        {9, 4, u"-4|5", u"-", u"4|5"},
        {9, 4, u"|45", u"-", u"-|45"},   // at the front it is inserted
        {9, 4, u"|-45", u"-", u"-|45"},  // and typed over itself
        {9, 0, u"12|", u".a x", u"12|"}, // an integer field drops the point and letters
        {9, 0, u"12|", u"-", u"-12|"},
        {-3, 0, u"12|", u"-", u"12|"}, // no sign in a field made without one
        {2, 3, u"|", u"12.5", u"12.5|"},
        {2, 3, u"|", u"-45", u"-45|"},
        {9, 2, u"1[2.3]4", u".", u"1.|4"}, // a point over the old one
        {9, 2, u"12.34|", u"\b", u"12.3|"},
    };
    for (const Typing& row : cases) {
        MemoryField field;
        CNumberBehavior rules(&field, row.whole, row.places);
        field.rules = &rules;
        field.SetMarked(row.before);
        field.Type(row.typed);
        EXPECT_EQ(field.Marked(), CString(row.after)) << "(" << row.whole << ", " << row.places << ") "
                                                      << CString(row.before) << " + " << CString(row.typed);
        EXPECT_EQ(field.beeps, 0) << "typing never beeps";
    }
}

TEST_F(NumberRulesTest, PastedTextIsRepairedAndDeleteRevalidates) {
    MemoryField field;
    CNumberBehavior rules(&field, 3, 2);
    field.rules = &rules;
    field.SetMarked(u"|");
    field.clipboard = u"1x2.345";
    rules.OnPaste();
    EXPECT_EQ(field.Marked(), CString(u"|12.34")) << "repaired, the selection back where it was";
    field.SetMarked(u"12|");
    field.clipboard = u"3";
    rules.OnPaste();
    EXPECT_EQ(field.Marked(), CString(u"123|")) << "a valid paste keeps the edit's selection";

    // Delete of the point joins the decimals to the whole part, then cuts it.
    field.SetMarked(u"12|.34");
    field.Key(VK_DELETE);
    EXPECT_EQ(field.text, CString(u"123"));
    // Cut copies and deletes; cut and clear without a selection change nothing.
    field.SetMarked(u"1[23]");
    rules.OnCut();
    EXPECT_EQ(field.Marked(), CString(u"1|"));
    EXPECT_EQ(field.clipboard, CString(u"23"));
    field.SetMarked(u"1|23");
    rules.OnCut();
    rules.OnClear();
    EXPECT_EQ(field.Marked(), CString(u"1|23"));
    field.SetMarked(u"[12]3");
    rules.OnClear();
    EXPECT_EQ(field.Marked(), CString(u"|3"));
}

TEST_F(NumberRulesTest, FocusLossPadsWithZerosAndTestsThePaddedValue) {
    struct Padding {
        DWORD flags;
        const char16_t* before;
        const char16_t* after;
        bool message;
    };
    const Padding cases[] = {
        {0x3F0, u"5", u"05.000", false}, {0x3F0, u".5", u"00.500", true}, {0x3F0, u"-", u"00.000", true},
        {0x3F0, u"", u"00.000", true},   {0, u".5", u"0.5", false},       {0, u"5", u"5", false},
    };
    for (const Padding& row : cases) {
        MemoryField field;
        CNumberBehavior rules(&field, 2, 3);
        field.rules = &rules;
        rules.ModifyFlags(row.flags, 0);
        rules.SetRange(1, 50);
        field.text = row.before;
        rules.OnKillFocus(nullptr);
        EXPECT_EQ(field.text, CString(row.after)) << CString(row.before);
        EXPECT_EQ(field.messages.size(), row.message ? 1U : 0U)
            << CString(row.before) << ": 0 is out of range";
    }
}

TEST_F(NumberRulesTest, TheRangeMessageNamesTheFieldAndItsBoundsOncePerText) {
    MemoryField field;
    CNumberBehavior rules(&field, 9, 4);
    field.rules = &rules;
    field.SetKeypadPrompt(u"Volume (uL) ");
    rules.ModifyFlags(0xF0, 0);
    rules.SetRange(1, 100);
    field.SetMarked(u"0|");
    const CString between = CString(u"Volume (uL) ") + Text(2181) + u"1" + Text(2187) + u"100" + Text(2223);
    EXPECT_EQ(between, CString(u"Volume (uL)  should be a numeric value between 1 and 100."));

    rules.OnKillFocus(nullptr);
    ASSERT_EQ(field.messages, std::vector<CString>{between});
    EXPECT_EQ(field.messageTypes, std::vector<UINT>{0x50030});
    EXPECT_EQ(field.focusTaken, 1);
    rules.OnKillFocus(nullptr);
    EXPECT_EQ(field.messages.size(), 1U) << "leaving again without a change passes";
    EXPECT_EQ(field.focusTaken, 1);
    CString message;
    EXPECT_FALSE(rules.CheckValue(message)) << "the save check still refuses it";
    EXPECT_EQ(message, between);

    field.Type(u"\b");
    rules.OnKillFocus(nullptr);
    EXPECT_EQ(field.messages.size(), 2U) << "an empty field gets the same message";
    EXPECT_EQ(field.messages.back(), between);

    // The other bounds, and none.
    rules.SetRange(0, DBL_MAX);
    rules.GetRangeMessage(message);
    EXPECT_EQ(message, CString(u"Volume (uL) should be  a numeric value greater than or equal to 0."));
    rules.SetRange(-DBL_MAX, -2.25);
    rules.GetRangeMessage(message);
    EXPECT_EQ(message, CString(u"Volume (uL) should be a numeric value less than or equal to -2.25."));
    rules.SetRange(-DBL_MAX, DBL_MAX);
    rules.GetRangeMessage(message);
    EXPECT_EQ(message, CString(u"Volume (uL) should be a numeric value."));
}

TEST_F(NumberRulesTest, AnEmptyFieldPassesWithoutTheEmptyBitsAndValuesReadBack) {
    MemoryField field;
    CNumberBehavior rules(&field, 9, 1);
    field.rules = &rules;
    rules.ModifyFlags(0x50, 0);
    rules.SetRange(1, 100);
    rules.OnKillFocus(nullptr);
    EXPECT_TRUE(field.messages.empty());

    // "%lf" until a redraw cuts it to the field's places.
    rules.SetDouble(2.5);
    EXPECT_EQ(field.text, CString(u"2.500000"));
    rules.SetRange(0, 10);
    EXPECT_EQ(field.text, CString(u"2.5"));
    EXPECT_DOUBLE_EQ(rules.GetDouble(), 2.5);
    EXPECT_EQ(rules.GetInt(), 2);
    field.text = u"-";
    EXPECT_FALSE(rules.IsValid()) << "a lone minus sign";
    field.text = u"5-";
    EXPECT_FALSE(rules.IsValid()) << "a minus sign after the digits";
}

} // namespace
