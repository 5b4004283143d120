/*
 * Checks how device paths with backslashes become host paths below a root folder, and which of
 * them are refused. Most tests make real entries in the fixture's temporary root, resolve a path
 * and compare the whole host string, so that both the entry found and the spelling kept are
 * checked. A refusal arrives as an empty optional with its reason in the last error, and
 * Resolved() folds the two into one string so that a failed comparison prints the code.
 */
#include "platform/os/host_path.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/os/tests/temp_root.h"
#include "platform/os/win_error.h"

namespace platform {
namespace {

class HostPathTest : public testing::TempRootTest {
protected:
    std::string Resolved(std::string_view device) {
        const std::optional<std::string> host = HostPath::Resolve(device);
        return host ? *host : "<refused " + std::to_string(GetLastError()) + ">";
    }
    std::string Under(const std::string& relative) { return m_root.string() + "/" + relative; }
};

TEST_F(HostPathTest, VolumeAndComponentsMatchExistingEntriesIgnoringCase) {
    MakeFolder("NAND_FLASH/QXCTOC/Database");
    // W does not exist, so it keeps the spelling given, while the folders above it take theirs
    // from the host.
    EXPECT_EQ(Resolved("\\NAND_Flash\\qxctoc\\database\\W"), Under("NAND_FLASH/QXCTOC/Database/W"));
    EXPECT_EQ(Resolved("\\NAND_FLASH\\QXCTOC\\TOCIniSettings.ini"),
              Under("NAND_FLASH/QXCTOC/TOCIniSettings.ini"));
}

TEST_F(HostPathTest, AmongEntriesDifferingInCaseTheExactOneWinsElseTheFirstInByteOrder) {
    MakeFolder("V/data");
    MakeFolder("V/Data");
    MakeFolder("V/DATA");
    EXPECT_EQ(Resolved("\\V\\data"), Under("V/data"));
    EXPECT_EQ(Resolved("\\V\\Data"), Under("V/Data"));
    // No entry is spelled dAtA, and capitals sort before small letters in bytes, so DATA comes
    // ahead of Data and data.
    EXPECT_EQ(Resolved("\\V\\dAtA"), Under("V/DATA"));
    // Accented letters of the names users type fold too: "Méthode" is "MÉTHODE".
    MakeFolder("V/M\xc3\x89THODE \xc3\x97");
    EXPECT_EQ(Resolved("\\V\\m\xc3\xa9thode \xc3\x97"), Under("V/M\xc3\x89THODE \xc3\x97"));
    // C3 97 and C3 B7 are the multiplication and division signs. They lie 0x20 apart as É and é do
    // but are no case pair, so the folder must not match and the given spelling stays.
    EXPECT_EQ(Resolved("\\V\\m\xc3\xa9thode \xc3\xb7"), Under("V/m\xc3\xa9thode \xc3\xb7"));
}

TEST_F(HostPathTest, NewEntriesKeepTheCaseGiven) {
    MakeFolder("Hard Disk/upgrade");
    EXPECT_EQ(Resolved("\\hard disk\\Upgrade\\New Folder;1\\File.TXT"),
              Under("Hard Disk/upgrade/New Folder;1/File.TXT"));
    EXPECT_EQ(Resolved("\\Storage Card\\NDIRLOGS"), Under("Storage Card/NDIRLOGS"));
}

TEST_F(HostPathTest, EmptyAndDotComponentsAreSkipped) {
    EXPECT_EQ(Resolved("\\A\\\\B\\"), Under("A/B"));
    EXPECT_EQ(Resolved("A\\.\\B"), Under("A/B"));
    EXPECT_EQ(Resolved("\\"), m_root.string());
}

TEST_F(HostPathTest, DeviceNameMapsToAnImageFileUnderTheRoot) {
    EXPECT_EQ(Resolved("FSH1:"), Under("FSH1.img"));
    WriteHost("fsh1.img", "");
    // Without a file the device name supplied the spelling; now the existing file does.
    EXPECT_EQ(Resolved("FSH1:"), Under("fsh1.img"));
}

TEST_F(HostPathTest, PathsThatCouldLeaveTheRootOrBreakNamesAreRefused) {
    const struct {
        const char* path;
        DWORD error;
    } cases[] = {
        {"\\NAND_FLASH\\..\\..\\etc\\passwd", ERROR_INVALID_NAME},
        {"..", ERROR_INVALID_NAME},
        {"\\a\\b/../../c", ERROR_INVALID_NAME},
        {"/etc/passwd", ERROR_INVALID_NAME},
        {"\\a\\c:\\x", ERROR_INVALID_NAME},
        {"C:\\Windows", ERROR_INVALID_NAME},
        {":", ERROR_INVALID_NAME},
        {"\\a\\b*", ERROR_INVALID_NAME},
        {"\\a\\b\nc", ERROR_INVALID_NAME},
        {"", ERROR_INVALID_NAME},
    };
    for (const auto& c : cases) {
        // Cleared so that the error of the previous case cannot pass for this one's.
        SetLastError(0);
        EXPECT_FALSE(HostPath::Resolve(c.path)) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
    // The limit holds for one component: 256 bytes are too many, 255 still pass.
    EXPECT_FALSE(HostPath::Resolve("\\a\\" + std::string(256, 'x')));
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
    EXPECT_TRUE(HostPath::Resolve("\\a\\" + std::string(255, 'x')));
}

TEST_F(HostPathTest, RootComesFromTheEnvironmentWithoutOverride) {
    HostPath::SetRootForTesting("");
    const char* saved = std::getenv("QXCTOC_ROOT");
    // Copied because setenv below may invalidate the pointer getenv gave.
    const std::string previous = saved != nullptr ? saved : "";
    ::setenv("QXCTOC_ROOT", "/srv/flash", 1);
    EXPECT_EQ(HostPath::Root(), "/srv/flash");
    ::unsetenv("QXCTOC_ROOT");
    EXPECT_EQ(HostPath::Root(), "./var");
    if (saved != nullptr) {
        ::setenv("QXCTOC_ROOT", previous.c_str(), 1);
    }
}

TEST(HostPathNames, TemporariesOfReplacingWritesAreRecognised) {
    EXPECT_TRUE(HostPath::IsTemporaryName(".~Cnfg.cnf.tmp.1234.7"));
    // The name itself holds ".tmp." here. Matching at the first one would leave "b.tmp.1.2", which
    // is not two numbers, so the last one has to count.
    EXPECT_TRUE(HostPath::IsTemporaryName(".~a.tmp.b.tmp.1.2"));
    EXPECT_FALSE(HostPath::IsTemporaryName("Cnfg.cnf.tmp.1234.7"));
    EXPECT_FALSE(HostPath::IsTemporaryName(".~Cnfg.cnf.tmp.12x4.7"));
    EXPECT_FALSE(HostPath::IsTemporaryName(".~Cnfg.cnf.tmp.1234"));
    EXPECT_FALSE(HostPath::IsTemporaryName(".~notes.tmp"));
}

} // namespace
} // namespace platform
