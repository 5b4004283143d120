// The manifest parser's refusals: each gives its reason and no entries.
#include "tools/common/update_manifest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text is 64 hex digits and so passes as a digest. The parser checks only its form, as no file
// is hashed here.
const std::string kDigest(64, 'a');

// The size is text, not a number, so that a case can pass a malformed one such as "3a".
std::string Line(const std::string& path, const std::string& size = "3") {
    return kDigest + " " + size + " " + path + "\n";
}

// The number in each path keeps the paths apart; equal ones would be refused as duplicates before
// the entry limit is reached. With 10001 lines of at most 82 bytes the text stays under 1 MiB, so
// the limit on entries is met and not the one on size.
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

// GoogleTest finds this by argument type and prints the name alone, where the text of a case can
// run to a mebibyte.
void PrintTo(const ManifestCase& manifest, std::ostream* out) {
    *out << manifest.name;
}

class ManifestTest : public testing::TestWithParam<ManifestCase> {};

TEST_P(ManifestTest, RefusesWhatIsNoManifestAndTakesTheRest) {
    update_check::Manifest manifest;
    std::string error;
    const bool parsed = update_check::Manifest::Parse(GetParam().text, manifest, error);
    EXPECT_EQ(parsed, std::string(GetParam().error).empty());
    // Parse leaves the reason untouched when it accepts, so the empty string of an accepted case
    // must match as well.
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
    {"BlanksInside", Line("Upgrade\\Lib\\a  b\\c d.dll"), ""},
    {"LeadingBlank", Line("Upgrade\\ a.dll"), "line 1 of the manifest is not valid"},
    {"TrailingBlank", Line("Upgrade\\a.dll "), "line 1 of the manifest is not valid"},
    {"FolderWithLeadingBlank", Line("Upgrade\\ Lib\\a.dll"), "line 1 of the manifest is not valid"},
    {"FolderWithTrailingBlank", Line("Upgrade \\a.dll"), "line 1 of the manifest is not valid"},
    {"NotHex", std::string(64, 'g') + " 3 x\n", "line 1 of the manifest is not valid"},
    {"SizeNotANumber", Line("x", "3a"), "line 1 of the manifest is not valid"},
    {"SizeTooLarge", Line("x", "99999999999999999999"), "line 1 of the manifest is not valid"},
    {"NamesEqualButForCase", Line("Upgrade\\A") + Line("UPGRADE\\a"), "the manifest lists UPGRADE\\a twice"},
    {"WindowsLineEnds", kDigest + " 3 x\r\n", ""},
    {"Version", "VERSION 2.10.0.999999999\n" + Line("x"), ""},
    {"VersionAndLeave", "VERSION 2\r\nALLOW-DOWNGRADE\r\n" + Line("x"), ""},
    {"VersionTwice", "VERSION 2\n" + Line("x") + "VERSION 2\n", "line 3 of the manifest is not valid"},
    {"VersionNotNumbers", "VERSION 2.x\n", "line 1 of the manifest is not valid"},
    {"VersionWithBlank", "VERSION 2 \n", "line 1 of the manifest is not valid"},
    {"VersionOfFiveNumbers", "VERSION 1.2.3.4.5\n", "line 1 of the manifest is not valid"},
    {"VersionWithAnEmptyNumber", "VERSION 1..2\n", "line 1 of the manifest is not valid"},
    {"VersionNumberOfTenDigits", "VERSION 1234567890\n", "line 1 of the manifest is not valid"},
    {"LeaveTwice", "VERSION 2\nALLOW-DOWNGRADE\nALLOW-DOWNGRADE\n", "line 3 of the manifest is not valid"},
    {"LeaveWithoutVersion", "ALLOW-DOWNGRADE\n" + Line("x"),
     "the manifest allows a downgrade without a version"},
};

// The version and the leave that the signer writes are what the device reads.
TEST(ManifestRelease, ReadsBackAsWritten) {
    // The blank inside the path shows that the reader takes everything after the second separator
    // as the path.
    const std::vector<update_check::ManifestEntry> entries(1, {"Upgrade\\a b", 3, {}});
    // The three releases are those a manifest can carry: no version, a version, and a version with
    // the leave.
    for (const update_check::UpdateRelease& release :
         {update_check::UpdateRelease{}, {"2.4", false}, {"1.0.1", true}}) {
        update_check::Manifest manifest;
        std::string error;
        ASSERT_TRUE(
            update_check::Manifest::Parse(update_check::FormatManifest(release, entries), manifest, error))
            << error;
        EXPECT_EQ(manifest.Release().version, release.version);
        EXPECT_EQ(manifest.Release().allowDowngrade, release.allowDowngrade);
        // This must end the test on a mismatch, since the next line reads the first entry.
        ASSERT_EQ(manifest.Entries().size(), 1u);
        EXPECT_EQ(manifest.Entries()[0].path, "Upgrade\\a b");
    }
}

// The case names become parts of the test names, so they must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Parse, ManifestTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ManifestCase>& info) { return info.param.name; });

} // namespace
