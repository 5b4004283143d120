// Which signed update may replace the installation, by the version its
// manifest names and the one the last update recorded.
#include "tools/common/update_version.h"
#include "tools/testing/tool_root.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct VersionCase {
    const char* name;
    // An empty optional writes no file at all, which MayInstall treats differently from a file it
    // cannot parse.
    std::optional<std::string> installed; // the record's content, or none
    update_check::UpdateRelease update;
    const char* refusal; // empty: may install
};

void PrintTo(const VersionCase& version, std::ostream* out) {
    *out << version.name;
}

class MayInstallTest : public testing::TestWithParam<VersionCase> {};

TEST_P(MayInstallTest, RefusesAnOlderUpdateUnlessItsManifestAllowsIt) {
    tools_testing::ToolRoot root(true);
    root.WriteFile("\\NAND_Flash\\QXCTOC\\DeviceHost", "installed");
    // The content is written as given, without an added line end, so that a case can leave it out.
    if (GetParam().installed) {
        root.WriteFile("\\NAND_Flash\\QXCTOC\\UpdateVersion.txt", *GetParam().installed);
    }
    std::string reason;
    EXPECT_EQ(update_check::MayInstall(GetParam().update, reason), std::string(GetParam().refusal).empty());
    // An accepted update must also leave the reason empty, including where the leave overrides an
    // unreadable record.
    EXPECT_EQ(reason, GetParam().refusal);
}

// "9.9" against "10.0" would come out reversed if compared as text. "2.0" against "2.0.1" is
// decided by the third number, where the missing one counts as 0. RecordCutShort differs from a
// good record only in its missing line end. The leave gets past an older version and an unreadable
// record.
const VersionCase kCases[] = {
    {"NoRecordTakesAnUnversionedUpdate", std::nullopt, {}, ""},
    {"NoRecordTakesAVersionedUpdate", std::nullopt, {"1.0", false}, ""},
    {"NewerUpdate", "2.0\n", {"2.0.1", false}, ""},
    {"SameVersionAgain", "2.0\n", {"2.0", false}, ""},
    {"MissingNumbersCountAsZero", "2\n", {"2.0.0", false}, ""},
    {"NumbersCompareAsNumbers", "9.9\n", {"10.0", false}, ""},
    {"OlderUpdate", "2.0\n", {"1.10", false}, "the update's version 1.10 is older than the installed 2.0"},
    {"OlderByALaterNumber",
     "2.0.1\n",
     {"2.0", false},
     "the update's version 2.0 is older than the installed 2.0.1"},
    {"OlderUpdateWithLeave", "2.0\n", {"1.10", true}, ""},
    {"UnversionedUpdateOverARecord", "2.0\n", {}, "the update carries no version; 2.0 is installed"},
    {"UnreadableRecord", "two\n", {"3.0", false}, "the installed version cannot be read"},
    {"RecordCutShort", "2.0", {"3.0", false}, "the installed version cannot be read"},
    {"UnreadableRecordWithLeave", "two\n", {"3.0", true}, ""},
};

INSTANTIATE_TEST_SUITE_P(Version, MayInstallTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

} // namespace
