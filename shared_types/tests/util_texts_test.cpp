// Texts by number. The same cases run against the panel build (panel_text's
// tests include this file), where kTextIds selects the panel's numbering.
#include "shared_types/tests/util_test_support.h"
#include "shared_types/util/text_ids.h"
#include "shared_types/util/toc_gen_util.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using util_test::ReadTextModule;

// Selects the text module again before each test, because the choice is state shared by the static
// utilities and one test replaces it with a module that does not exist. A failed ASSERT here keeps
// the test body from running.
class TextsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, TOCGenUtil::SetResourceModule(kTextIds.moduleName)); }
};

// Checks both numberings in either build, reading each module's table directly rather than through
// the module selected by the fixture.
TEST_F(TextsTest, EveryNumberTheUtilitiesAskForIsInItsModule) {
    for (const TextIdSet* ids : {&kDeviceTextIds, &kPanelTextIds}) {
        const std::map<UINT, std::string> table = ReadTextModule(ids->moduleName);
        for (UINT id : ids->All()) {
            // An empty text counts as lacking, since LoadStringW also answers an unknown number
            // with an empty text.
            EXPECT_TRUE(table.contains(id) && !table.at(id).empty()) << ids->moduleName << " lacks " << id;
        }
    }
}

TEST_F(TextsTest, LoadsByNumberAndGivesEmptyTextForUnknownNumberOrMissingModule) {
    EXPECT_EQ(CString(u"AM"), TOCGenUtil::LoadStringW(kTextIds.am));
    EXPECT_EQ(CString(u"N/A"), TOCGenUtil::LoadStringW(kTextIds.notAvailable));
    EXPECT_TRUE(TOCGenUtil::LoadStringW(0xFFFFFFF0u).IsEmpty());

    // A failed selection also drops the module that was loaded before, so a number that gave AM
    // above now gives nothing. With every name empty, an empty name must still come back as
    // unknown and not match the first mode.
    EXPECT_EQ(-1, TOCGenUtil::SetResourceModule("no_such_text_module"));
    EXPECT_TRUE(TOCGenUtil::LoadStringW(kTextIds.am).IsEmpty());
    EXPECT_EQ(PRIMARY_UNKNOWN, TOCGenUtil::GetPrimaryAnalysisMode(CString()));
}

TEST_F(TextsTest, NetworkErrorTexts) {
    const struct {
        DWORD code;
        const char16_t* text;
    } cases[] = {
        {36, u"Too many files opened for sharing."},
        {53, u"Network Path is not correct."},
        {1222, u"The network is not present or not started. "},
        {1311, u"Currently no Doamin logon servers available to service the logon."},
        {2202, u"The specified username is invalid."},
        {1208, u"Unexpected error."},
        {9999, u"Authentication failure. Error Code [9999]"},
        {0, u"Authentication failure. Error Code [0]"},
    };
    for (const auto& c : cases) {
        // The old text shows that each call replaces the output. Codes without a text of their own
        // also return 0 and carry the number, as 9999 does.
        CString text = u"old";
        EXPECT_EQ(0, TOCGenUtil::GetErrorString(c.code, text));
        EXPECT_EQ(CString(c.text), text) << c.code;
    }
}

// Value 3 is the TIC and TOC bits together, which has no name. Nameless modes skip the way back,
// because an empty name cannot lead to them.
TEST_F(TextsTest, PrimaryAnalysisModeNames) {
    const struct {
        PrimaryAnalysisMode mode;
        const char16_t* name;
    } cases[] = {{PRIMARY_TIC, u"TIC"}, {PRIMARY_TOC, u"TOC"}, {PRIMARY_TC, u"TC"},
                 {PRIMARY_POC, u"POC"}, {PRIMARY_TNB, u"TNb"}, {static_cast<PrimaryAnalysisMode>(3), u""},
                 {PRIMARY_UNKNOWN, u""}};
    for (const auto& c : cases) {
        EXPECT_EQ(CString(c.name), TOCGenUtil::GetPrimaryAnalysisModeName(c.mode)) << c.mode;
        if (*c.name != u'\0') {
            EXPECT_EQ(c.mode, TOCGenUtil::GetPrimaryAnalysisMode(c.name));
        }
    }
    // Names match by case and as a whole: NPOC is not taken for POC.
    EXPECT_EQ(PRIMARY_UNKNOWN, TOCGenUtil::GetPrimaryAnalysisMode(u"toc"));
    EXPECT_EQ(PRIMARY_UNKNOWN, TOCGenUtil::GetPrimaryAnalysisMode(u"NPOC"));
}

// Any negative value means not available, even -0.001, while 0 is a real result. Three decimals
// are kept, rounded: 12.34567 gives 12.346.
TEST_F(TextsTest, PercentTexts) {
    EXPECT_EQ(CString(u"N/A"), TOCGenUtil::GetPercentCarbon(-1.0));
    EXPECT_EQ(CString(u"0.000"), TOCGenUtil::GetPercentCarbon(0.0));
    EXPECT_EQ(CString(u"12.346"), TOCGenUtil::GetPercentCarbon(12.34567));
    EXPECT_EQ(CString(u"N/A"), TOCGenUtil::GetPercentSOM(-0.001));
    EXPECT_EQ(CString(u"1.500"), TOCGenUtil::GetPercentSOM(1.5));
}

} // namespace
