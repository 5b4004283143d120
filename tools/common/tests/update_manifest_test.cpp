// The manifest parser's refusals: each gives its reason and no entries.
#include "tools/common/update_manifest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kDigest(64, 'a');

std::string Line(const std::string& path, const std::string& size = "3") {
    return kDigest + " " + size + " " + path + "\n";
}

std::string Lines(int count) {
    std::string text;
    for (int n = 0; n < count; ++n) {
        text += Line("Upgrade\\f" + std::to_string(n));
    }
    return text;
}

struct ManifestCase {
    const char* name;
    std::string text;
    const char* error; // empty: accepted
};

void PrintTo(const ManifestCase& manifest, std::ostream* out) {
    *out << manifest.name;
}

class ManifestTest : public testing::TestWithParam<ManifestCase> {};

TEST_P(ManifestTest, RefusesWhatIsNoManifestAndTakesTheRest) {
    update_check::Manifest manifest;
    std::string error;
    const bool parsed = update_check::Manifest::Parse(GetParam().text, manifest, error);
    EXPECT_EQ(parsed, std::string(GetParam().error).empty());
    EXPECT_EQ(error, GetParam().error);
    if (!parsed) {
        EXPECT_TRUE(manifest.Entries().empty());
    }
}

const ManifestCase kCases[] = {
    {"TenThousandEntries", Lines(10000), ""},
    {"TenThousandAndOneEntries", Lines(10001), "the manifest has too many entries"},
    {"OverOneMebibyte", std::string(1024 * 1024 + 1, '\n'), "the manifest is too large"},
    {"PathOf260Characters", Line("Upgrade\\" + std::string(252, 'x')), ""},
    {"PathOf261Characters", Line("Upgrade\\" + std::string(253, 'x')), "line 1 of the manifest is not valid"},
    {"ParentFolder", Line("Upgrade\\..\\DeviceHost"), "line 1 of the manifest is not valid"},
    {"AbsolutePath", Line("\\Upgrade\\x"), "line 1 of the manifest is not valid"},
    {"DriveName", Line("C:x"), "line 1 of the manifest is not valid"},
    {"ControlCharacter", Line("Upgrade\\a\tb"), "line 1 of the manifest is not valid"},
    {"NotHex", std::string(64, 'g') + " 3 x\n", "line 1 of the manifest is not valid"},
    {"SizeNotANumber", Line("x", "3a"), "line 1 of the manifest is not valid"},
    {"SizeTooLarge", Line("x", "99999999999999999999"), "line 1 of the manifest is not valid"},
    {"NamesEqualButForCase", Line("Upgrade\\A") + Line("UPGRADE\\a"), "the manifest lists UPGRADE\\a twice"},
    {"WindowsLineEnds", kDigest + " 3 x\r\n", ""},
};

INSTANTIATE_TEST_SUITE_P(Parse, ManifestTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ManifestCase>& info) { return info.param.name; });

} // namespace
