/*
 * Checks the UTF-16 string class: conversion from and to UTF-8, building and comparing, searching,
 * editing, splitting and direct writes to its buffer. Many cases sit at the edges, with negative,
 * oversized or null arguments. Extraction and insertion clamp a position that is out of range,
 * searches answer -1, and indexed access depends on whether the build checks. Several tests edit
 * one string step by step, so each expected value builds on the lines before it.
 */
#include "platform/core/cstring.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

TEST(CStringUtf, RoundTripsThroughUtf8) {
    const char* texts[] = {"",
                           "abc",
                           "Gr\u00fc\u00dfe",
                           "\xc2\xb5g/L",
                           "\xe2\x82\xac 5",
                           "clef \xf0\x9d\x84\x9e end"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const CString converted(text);
        EXPECT_EQ(converted.ToUtf8(), text);
        EXPECT_EQ(CString(std::string(text)), converted);
    }
}

TEST(CStringUtf, NonBmpCharacterIsASurrogatePair) {
    const CString clef("\xf0\x9d\x84\x9e");
    // The length counts UTF-16 units, not characters. U+1D11E less 10000 is D11E, whose upper bits
    // 34 give D834 and whose lower ten bits 11E give DD1E.
    ASSERT_EQ(clef.GetLength(), 2);
    EXPECT_EQ(clef[0], 0xD834);
    EXPECT_EQ(clef[1], 0xDD1E);
    // wchar_t has two or four bytes depending on the platform, and both must lead to the same
    // pair.
    EXPECT_EQ(CString(L"\U0001D11E"), clef);
    EXPECT_EQ(CString(L"x\u00e9"), u"x\u00e9");
}

TEST(CStringUtf, InvalidInputBecomesReplacementCharacters) {
    struct Case {
        const char* utf8;
        const char16_t* utf16;
    };
    // A valid start that breaks off gives one replacement for all its bytes, so E2 82 becomes one.
    // Bytes that cannot start or continue a valid sequence give one each, so C0 AF becomes two.
    // Literals are split before A and b, which the hexadecimal escape would otherwise swallow.
    const Case cases[] = {
        {"\xff", u"\ufffd"},
        {"a\xc3", u"a\ufffd"}, // truncated at the end
        {"\xe2\x82"
         "A",
         u"\ufffd"
         "A"},                                             // truncated, next character kept
        {"\xc0\xaf", u"\ufffd\ufffd"},                     // overlong
        {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},           // encoded surrogate
        {"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"}, // above U+10FFFF
        {"\x80x", u"\ufffdx"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CString(c.utf8), c.utf16) << c.utf8;
    }
    // A high half without its low half and a low half on its own each become U+FFFD, which is EF
    // BF BD in UTF-8.
    EXPECT_EQ(platform::Utf16ToUtf8(u"a\xd800"
                                    u"b\xdc00"),
              "a\xef\xbf\xbd"
              "b\xef\xbf\xbd");
    EXPECT_EQ(CString(static_cast<const char*>(nullptr)), u"");
    EXPECT_EQ(CString(static_cast<LPCTSTR>(nullptr)), u"");
}

TEST(CString, BuildsComparesAndConcatenates) {
    EXPECT_EQ(CString(u'-', 3), u"---");
    // A negative repeat count gives an empty string.
    EXPECT_TRUE(CString(u'-', -1).IsEmpty());
    const CString abc(u"abc");
    EXPECT_TRUE(abc == u"abc");
    EXPECT_TRUE(u"abc" == abc);
    EXPECT_TRUE(abc != u"abd");
    EXPECT_TRUE(abc == CString("abc"));
    EXPECT_TRUE(abc < u"abd");
    EXPECT_TRUE(CString(u"ab") < abc);
    EXPECT_EQ(abc + u"d" + u'e' + CString("f"), u"abcdef");
    EXPECT_EQ(u"<" + abc + u'>', u"<abc>");
    std::map<CString, int> sorted{{u"b", 2}, {u"a", 1}};
    EXPECT_EQ(sorted.begin()->first, u"a");
    CString text;
    text += abc;
    text += u"!";
    text += u'?';
    EXPECT_EQ(text, u"abc!?");
    text.Empty();
    EXPECT_TRUE(text.IsEmpty());
    std::ostringstream out;
    // The narrow stream receives UTF-8, so one character can come out as several bytes.
    out << CString(u"\u00e9");
    EXPECT_EQ(out.str(), "\xc3\xa9");
}

TEST(CString, ExtractionClampsOutOfRangePositions) {
    const CString s(u"abcdef");
    EXPECT_EQ(s.Left(2), u"ab");
    EXPECT_EQ(s.Left(-1), u"");
    EXPECT_EQ(s.Left(100), u"abcdef");
    EXPECT_EQ(s.Mid(2), u"cdef");
    EXPECT_EQ(s.Mid(-1), u"abcdef");
    EXPECT_EQ(s.Mid(10), u"");
    EXPECT_EQ(s.Mid(2, 2), u"cd");
    EXPECT_EQ(s.Mid(2, 100), u"cdef");
    // A negative start is moved to 0 and the count stays as it is, so this gives two characters
    // and not none.
    EXPECT_EQ(s.Mid(-3, 2), u"ab");
    EXPECT_EQ(s.Mid(1, -3), u"");
    // Start plus count would overflow an int here, so the limits have to be checked without adding
    // the two.
    EXPECT_EQ(s.Mid(INT_MAX, INT_MAX), u"");
    EXPECT_EQ(s.Mid(5, INT_MAX), u"f");
    EXPECT_EQ(s.Right(2), u"ef");
    EXPECT_EQ(s.Right(-2), u"");
    EXPECT_EQ(s.Right(100), u"abcdef");
}

TEST(CString, IndexedAccess) {
    CString s(u"ab");
    EXPECT_EQ(s.GetAt(1), u'b');
    // Reading at the length is allowed and gives the terminator. Writing there is not, as the
    // checks below show.
    EXPECT_EQ(s.GetAt(2), 0); // the terminator
    s.SetAt(0, u'x');
    EXPECT_EQ(s, u"xb");
    // Out of range: a throw where the build checks (no NDEBUG), otherwise
    // 0 is read and nothing changes.
#ifndef NDEBUG
    EXPECT_THROW(s.GetAt(3), std::out_of_range);
    EXPECT_THROW(s.GetAt(-1), std::out_of_range);
    EXPECT_THROW(s.SetAt(2, u'y'), std::out_of_range);
    EXPECT_THROW(s.SetAt(-1, u'y'), std::out_of_range);
#else
    EXPECT_EQ(s.GetAt(3), 0);
    EXPECT_EQ(s.GetAt(-1), 0);
    EXPECT_EQ(s[INT_MAX], 0);
    s.SetAt(2, u'y');
    s.SetAt(-1, u'y');
#endif
    EXPECT_EQ(s, u"xb");
}

TEST(CString, Find) {
    const CString s(u"abcabc");
    EXPECT_EQ(s.Find(u'c'), 2);
    EXPECT_EQ(s.Find(u'c', 3), 5);
    EXPECT_EQ(s.Find(u'z'), -1);
    // A negative start finds nothing, whereas Mid would move it to 0.
    EXPECT_EQ(s.Find(u'a', -1), -1);
    EXPECT_EQ(s.Find(u'a', 6), -1);
    EXPECT_EQ(s.Find(u"bc"), 1);
    EXPECT_EQ(s.Find(u"bc", 2), 4);
    // An empty text is found at the start position itself, even at the very end, but not beyond
    // it.
    EXPECT_EQ(s.Find(u"", 6), 6);
    EXPECT_EQ(s.Find(u"a", 7), -1);
    EXPECT_EQ(s.Find(u"abcd"), -1);
    EXPECT_EQ(s.ReverseFind(u'b'), 4);
    EXPECT_EQ(s.ReverseFind(u'z'), -1);
}

TEST(CString, Editing) {
    CString s(u"a.b.c");
    EXPECT_EQ(s.Replace(u'.', u','), 2);
    EXPECT_EQ(s, u"a,b,c");
    s = u"aaaa";
    // Matches are taken from left to right and the replaced text is not searched again. The four
    // letters hold two matches and become two letters, not one.
    EXPECT_EQ(s.Replace(u"aa", u"a"), 2);
    EXPECT_EQ(s, u"aa");
    EXPECT_EQ(s.Replace(u"", u"x"), 0);
    // A null replacement acts as an empty one and removes the matches.
    EXPECT_EQ(s.Replace(u"a", nullptr), 2);
    EXPECT_TRUE(s.IsEmpty());
    s = u"x.y.z.";
    EXPECT_EQ(s.Replace(u".", u"<->"), 3);
    EXPECT_EQ(s, u"x<->y<->z<->");
    s = u"a-b-c";
    EXPECT_EQ(s.Remove(u'-'), 2);
    EXPECT_EQ(s, u"abc");
    // Insert and Delete return the new length. The text grows from abc to axbc, then to <axbc and
    // <axbc>, with positions out of range moved to the nearest end.
    EXPECT_EQ(s.Insert(1, u'x'), 4);
    EXPECT_EQ(s.Insert(-5, u"<"), 5);
    EXPECT_EQ(s.Insert(99, u">"), 6);
    EXPECT_EQ(s, u"<axbc>");
    EXPECT_EQ(s.Delete(0), 5);
    // Cuts the count to what is left, turning axbc> into axb. The next call moves its start from
    // -2 to 0 and removes the a. The last two remove nothing.
    EXPECT_EQ(s.Delete(3, 99), 3);
    EXPECT_EQ(s.Delete(-2, 1), 2);
    EXPECT_EQ(s.Delete(9, 1), 2);
    EXPECT_EQ(s.Delete(0, -1), 2);
    EXPECT_EQ(s, u"xb");
}

TEST(CString, TrimAndCase) {
    CString s(u" \t a b \r\n");
    // Trimming changes the string itself, so these two work on copies to keep s for the full trim
    // below.
    EXPECT_EQ(CString(s).TrimLeft(), u"a b \r\n");
    EXPECT_EQ(CString(s).TrimRight(), u" \t a b");
    EXPECT_EQ(s.Trim(), u"a b");
    EXPECT_EQ(CString(u"xyaxy").Trim(u"xy"), u"a");
    EXPECT_EQ(CString(u"--a--").TrimLeft(u'-'), u"a--");
    EXPECT_EQ(CString(u"   ").Trim(), u"");
    // The capital of U+00FF is U+0178, outside the Latin-1 range, so adding a fixed offset would
    // not do. The division sign and the micro sign stay as they are.
    EXPECT_EQ(CString(u"abc\u00ff\u00e9\u00f7\u00b5z").MakeUpper(), u"ABC\u0178\u00c9\u00f7\u00b5Z");
    EXPECT_EQ(CString(u"ABC\u0178\u00c9\u00d7").MakeLower(), u"abc\u00ff\u00e9\u00d7");
}

TEST(CString, Compare) {
    const CString s(u"abc");
    EXPECT_EQ(s.Compare(u"abc"), 0);
    // The result is exactly -1, 0 or 1, not just a sign. A shorter string that matches so far
    // sorts first, and a null pointer sorts before abc as an empty text would.
    EXPECT_EQ(s.Compare(u"abd"), -1);
    EXPECT_EQ(s.Compare(u"ab"), 1);
    EXPECT_EQ(s.Compare(u"ABC"), 1);
    EXPECT_EQ(s.CompareNoCase(u"ABC"), 0);
    EXPECT_EQ(s.CompareNoCase(u"ABD"), -1);
    EXPECT_EQ(s.CompareNoCase(u"AB"), 1);
    EXPECT_EQ(s.CompareNoCase(u"ABCD"), -1);
    EXPECT_EQ(CString(u"\u00e9").CompareNoCase(u"\u00c9"), 0);
    EXPECT_EQ(s.Compare(nullptr), 1);
}

std::vector<CString> Tokens(const CString& text, LPCTSTR delimiters, int start = 0) {
    std::vector<CString> tokens;
    int pos = start;
    // The end is recognised by pos turning -1, not by an empty token. After the last token pos is
    // not yet -1, so that token is still collected.
    for (CString token = text.Tokenize(delimiters, pos); pos != -1; token = text.Tokenize(delimiters, pos)) {
        tokens.push_back(token);
    }
    return tokens;
}

TEST(CString, Tokenize) {
    using List = std::vector<CString>;
    // Delimiters next to each other count as one, and those at either end are skipped, so no empty
    // tokens appear.
    EXPECT_EQ(Tokens(u"a,,b;c", u",;"), (List{u"a", u"b", u"c"}));
    EXPECT_EQ(Tokens(u";;a;", u";"), (List{u"a"}));
    EXPECT_EQ(Tokens(u"", u";"), List{});
    EXPECT_EQ(Tokens(u";;;", u";"), List{});
    EXPECT_EQ(Tokens(u"a;b", u";", 100), List{});
    EXPECT_EQ(Tokens(u"a;b", u";", -5), List{});
    // Without delimiters the rest of the text from the start position is a single token.
    EXPECT_EQ(Tokens(u"a;b", u"", 1), (List{u";b"}));
    EXPECT_EQ(Tokens(u"a;b", nullptr), (List{u"a;b"}));

    const CString text(u"x y");
    int pos = 0;
    EXPECT_EQ(text.Tokenize(u" ", pos), u"x");
    // The position is already past the delimiter that ended the token, so the next call starts at
    // y.
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(text.Tokenize(u" ", pos), u"y");
    EXPECT_EQ(text.Tokenize(u" ", pos), u"");
    EXPECT_EQ(pos, -1);
}

TEST(CString, DirectBufferWriting) {
    CString s(u"ab");
    LPTSTR buffer = s.GetBuffer(10);
    // Copies the five letters and the terminator. ReleaseBuffer without a length needs that
    // terminator to find the new end.
    std::char_traits<char16_t>::copy(buffer, u"hello", 6);
    s.ReleaseBuffer();
    EXPECT_EQ(s, u"hello");
    s.GetBuffer(0);
    s.ReleaseBuffer(3);
    EXPECT_EQ(s, u"hel");
    // A length beyond the text leaves the string unchanged.
    s.ReleaseBuffer(50);
    EXPECT_EQ(s, u"hel");
    // Keeps the first three characters and sets the length at once, so the two new ones can be
    // written without a ReleaseBuffer afterwards.
    buffer = s.GetBufferSetLength(5);
    buffer[3] = u'p';
    buffer[4] = u'!';
    EXPECT_EQ(s, u"help!");
    // A negative length counts as 0. The string becomes empty, and the returned pointer is still
    // its own buffer.
    EXPECT_EQ(s.GetBufferSetLength(-1), s.GetString());
    EXPECT_TRUE(s.IsEmpty());
}

} // namespace
