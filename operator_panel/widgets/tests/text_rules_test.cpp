// The rules of a plain text field, typed into a field held in memory: a
// full field is typed over, refused characters beep, pasted text is
// repaired with the selection put back.
#include "memory_field.h"
#include "operator_panel/widgets/edits/text_behavior.h"

#include <gtest/gtest.h>

namespace {

struct Row {
    const char16_t* before;
    const char16_t* typed;
    const char16_t* after;
    int beeps;
};

TEST(TextRulesTest, AFullFieldIsTypedOverAndRefusedCharactersBeep) {
    const Row cases[] = {
        {u"abc|defghij", u"X", u"abcX|efghij", 0}, // ten characters: the fourth is typed over
        {u"abcdefghij|", u"X", u"abcdefghij|", 0}, // at the end it is dropped
        {u"abcdefghij|", u"\b", u"abcdefghi|", 0}, // Backspace still works
        {u"ab|", u"c:d", u"abcd|", 1},             // a colon is refused with a beep
        {u"a[bc]", u"\\", u"a[bc]", 1},
    };
    for (const Row& row : cases) {
        MemoryField field;
        CTextBehavior rules(&field, 10, u"\"|:?<>*\\");
        field.rules = &rules;
        field.SetMarked(row.before);
        field.Type(row.typed);
        EXPECT_EQ(field.Marked(), CString(row.after)) << CString(row.before) << " + " << CString(row.typed);
        EXPECT_EQ(field.beeps, row.beeps) << CString(row.before);
    }
    MemoryField field;
    CTextBehavior rules(&field, 10, u"");
    field.rules = &rules;
    field.readOnly = true;
    field.Type(u"abc");
    EXPECT_EQ(field.text, CString()) << "a read-only field takes nothing";
}

TEST(TextRulesTest, PasteRepairsAndASettingChangeRedraws) {
    MemoryField field;
    CTextBehavior rules(&field, 10, u":");
    field.rules = &rules;
    field.SetMarked(u"ab|");
    field.clipboard = u"c:d";
    rules.OnPaste();
    EXPECT_EQ(field.Marked(), CString(u"ab|cd")) << "repaired, the selection back where it was";
    field.clipboard = u"ef";
    rules.OnPaste();
    EXPECT_EQ(field.Marked(), CString(u"abef|cd")) << "a valid paste stays as the edit put it";
    field.clipboard = u"0123456789";
    rules.OnPaste();
    EXPECT_EQ(field.text, CString(u"abef012345")) << "cut at the limit";
    rules.SetMaxCharacters(3);
    EXPECT_EQ(field.text, CString(u"abe"));
    rules.SetInvalidCharacters(u"b");
    EXPECT_EQ(field.text, CString(u"ae"));
}

} // namespace
