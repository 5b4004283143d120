// The INI file reader on real files below a temporary flash-store root.
#include "platform/os/tests/temp_root.h"
#include "shared_types/settings/ini_file_reader.h"
#include "shared_types/util/toc_gen_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<CString> g_traces;
int RecordTrace(CString text) {
    g_traces.push_back(text);
    return 0;
}

class IniReaderTest : public platform::testing::TempRootTest {
protected:
    // Loads the content as an INI file; the load's result.
    int Load(const std::string& content) {
        WriteHost("NAND_FLASH/test.ini", content);
        return reader.Load(u"\\NAND_FLASH\\test.ini");
    }

    CString Value(const char16_t* key) {
        CString value;
        reader.GetValue(key, value);
        return value;
    }

    CIniFileReader reader{2048};
};

TEST_F(IniReaderTest, EveryKindOfLineEndGivesTheSameEntries) {
    for (const char* end : {"\r\n", "\n", "\r", "\n\r", "\r\n\r\n", "\n\n\n"}) {
        const std::string e = end;
        ASSERT_EQ(0, Load("A=1" + e + "B = 2" + e + e + "C=3" + e));
        EXPECT_EQ(CString(u"1"), Value(u"A")) << testing::PrintToString(e);
        EXPECT_EQ(CString(u"2"), Value(u"B")) << testing::PrintToString(e);
        EXPECT_EQ(CString(u"3"), Value(u"C")) << testing::PrintToString(e);
    }
}

TEST_F(IniReaderTest, CommentsEqualsSignsAndCase) {
    ASSERT_EQ(0, Load("Key = 12 // twelve\n"
                      "// Hidden=1\n"
                      "Inner=a//b\n"
                      "A=1=2\n"
                      "no equals sign here\n"
                      "Twice=first\n"
                      "Twice=second\n"
                      "lowercase=x\n"
                      "  Spaced Key  =  spaced value  \n"
                      "=no key\n"));
    EXPECT_EQ(CString(u"12"), Value(u"Key"));
    EXPECT_TRUE(Value(u"Hidden").IsEmpty());
    EXPECT_EQ(CString(u"a"), Value(u"Inner"));
    EXPECT_EQ(CString(u"1=2"), Value(u"A"));
    EXPECT_EQ(CString(u"first"), Value(u"Twice"));
    EXPECT_EQ(CString(u"x"), Value(u"LOWERCASE"));
    EXPECT_EQ(CString(u"spaced value"), Value(u"spaced key"));
    EXPECT_EQ(CString(u"no key"), Value(u""));
    CString value;
    EXPECT_EQ(-1, reader.GetValue(u"Hidden", value));
}

TEST_F(IniReaderTest, MissingAndEmptyValuesGiveZeroNumbers) {
    ASSERT_EQ(0, Load("Empty=\nHex=0x10\nSpacedFloat=   7.5   \nLeading=42abc\nWord=abc\nBig=1e3"));
    int number = 99;
    EXPECT_EQ(-2, reader.GetInt(u"Empty", number));
    EXPECT_EQ(0, number);
    number = 99;
    EXPECT_EQ(-1, reader.GetInt(u"Missing", number));
    EXPECT_EQ(0, number);
    float single = 9.0f;
    EXPECT_EQ(-1, reader.GetFloat(u"Missing", single));
    EXPECT_EQ(0.0f, single);
    double real = 9.0;
    EXPECT_EQ(-2, reader.GetDouble(u"Empty", real));
    EXPECT_EQ(0.0, real);

    EXPECT_EQ(0, reader.GetInt(u"Hex", number));
    EXPECT_EQ(0, number);
    EXPECT_EQ(0, reader.GetFloat(u"SpacedFloat", single));
    EXPECT_EQ(7.5f, single);
    EXPECT_EQ(0, reader.GetInt(u"Leading", number));
    EXPECT_EQ(42, number);
    EXPECT_EQ(0, reader.GetInt(u"Word", number));
    EXPECT_EQ(0, number);
    EXPECT_EQ(0, reader.GetDouble(u"Big", real));
    EXPECT_EQ(1000.0, real);
}

TEST_F(IniReaderTest, LastLineNeedsNoBreak) {
    ASSERT_EQ(0, Load("Only=1"));
    EXPECT_EQ(CString(u"1"), Value(u"Only"));
    ASSERT_EQ(0, Load("First=1\nLast=2"));
    EXPECT_EQ(CString(u"2"), Value(u"Last"));
    ASSERT_EQ(0, Load(""));
    EXPECT_TRUE(Value(u"First").IsEmpty());
}

// The line is cut before any byte, a break included, that would make it
// longer than 2047 bytes; each cut shows the warning once.
TEST_F(IniReaderTest, OverlongLinesAreSplitWithAWarningEach) {
    g_traces.clear();
    TOCGenUtil::SetWriteToDebugFileFuntionPtr(&RecordTrace);
    // 3000 bytes on one line: 2047 of them ("A=" and 2045 x), then 953 ("B=" and 951 y).
    const std::string line = "A=" + std::string(2045, 'x') + "B=" + std::string(951, 'y');
    // Exactly 2047 bytes before a break: full before the break's byte.
    const std::string full = "C=" + std::string(2045, 'z');
    // Exactly 2047 bytes at the end of the file: no byte follows.
    const std::string last = "D=" + std::string(2045, 'w');
    const int result = Load("First=1\n" + line + "\n" + full + "\nLast=2\n" + last);
    TOCGenUtil::SetWriteToDebugFileFuntionPtr(nullptr);
    ASSERT_EQ(0, result);
    EXPECT_EQ(2045, Value(u"A").GetLength());
    EXPECT_EQ(CString(std::string(951, 'y')), Value(u"B"));
    EXPECT_EQ(2045, Value(u"C").GetLength());
    EXPECT_EQ(CString(u"2"), Value(u"Last"));
    EXPECT_EQ(2045, Value(u"D").GetLength());
    // Lines 1 First, 2 and 3 the long line, 4 the full one, 5 Last, 6 the last one.
    EXPECT_EQ(CString(u"m_pBuffer overflow in line 4 (line length over 2048 chars)"), reader.GetErrorText());
    ASSERT_EQ(2u, g_traces.size());
    EXPECT_EQ(CString(u"Warning ! m_pBuffer overflow in line 2 (line length over 2048 chars)"), g_traces[0]);
    EXPECT_EQ(CString(u"Warning ! m_pBuffer overflow in line 4 (line length over 2048 chars)"), g_traces[1]);
}

TEST_F(IniReaderTest, LinesAcrossBufferRefillsAndEightBitText) {
    // Many lines so that several lines and breaks straddle the 2048-byte reads.
    std::string content;
    for (int i = 0; i < 500; ++i) {
        content += "Key" + std::to_string(i) + "=" + std::to_string(i * 7) + "\r\n";
    }
    // 8-bit text is read in the system code page, Windows-1252.
    content += "Name=Caf\xE9 \x80\x9F\r\n";
    ASSERT_EQ(0, Load(content));
    for (int i = 0; i < 500; ++i) {
        const std::u16string key = u"Key" + CString(std::to_string(i)).Utf16();
        EXPECT_EQ(CString(std::to_string(i * 7)), Value(key.c_str())) << i;
    }
    EXPECT_EQ(CString(u"Caf\u00E9 \u20AC\u0178"), Value(u"Name"));
}

TEST_F(IniReaderTest, UnopenableFileKeepsTheEntriesOfTheLastLoad) {
    ASSERT_EQ(0, Load("Kept=1"));
    EXPECT_EQ(-1, reader.Load(u"\\NAND_FLASH\\missing.ini"));
    EXPECT_EQ(CString(u"1"), Value(u"Kept"));
}

} // namespace
