/*
 * Checks the file and folder calls that take device paths: attributes, move, copy, delete, folder
 * creation and removal, wildcard search and free space. The fixture makes a Configs folder, which
 * a test fills from the host side with Put and then reaches by device path with In. Failures are
 * checked in pairs, first the result and then GetLastError, so no other platform call may come
 * between the two. Many names are given in another letter case on purpose, since lookup has to
 * ignore case while listings keep it.
 */
#include "platform/os/directory.h"

#include <gtest/gtest.h>

#include "platform/os/file.h"
#include "platform/os/tests/temp_root.h"
#include "platform/os/win_error.h"

namespace platform {
namespace {

class DirectoryTest : public testing::TempRootTest {
protected:
    // The base set-up comes first, so that the folder is made inside the test's own root.
    void SetUp() override {
        TempRootTest::SetUp();
        MakeFolder("NAND_FLASH/qxctoc/Configs");
    }
    static constexpr const char* kFolder = "\\NAND_FLASH\\qxctoc\\Configs";
    static std::string In(const std::string& name) { return std::string(kFolder) + "\\" + name; }
    void Put(const std::string& name, const std::string& content) {
        WriteHost("NAND_FLASH/qxctoc/Configs/" + name, content);
    }
    // Keeps the order of the search result, so that a comparison with a list also checks the
    // sorting.
    static std::vector<std::string> Names(const std::vector<FindData>& found) {
        std::vector<std::string> names;
        for (const FindData& data : found) {
            names.push_back(data.name);
        }
        return names;
    }
};

TEST_F(DirectoryTest, AttributesOfFilesFoldersAndMissingEntries) {
    Put("a.cnf", "x");
    EXPECT_EQ(GetFileAttributes(In("a.cnf")), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(GetFileAttributes(In("A.CNF")), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(GetFileAttributes(kFolder), FILE_ATTRIBUTE_DIRECTORY);
    // A trailing backslash must not change the answer for a folder.
    EXPECT_EQ(GetFileAttributes(std::string(kFolder) + "\\"), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributes(In("b.cnf")), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Here the folder above the file is missing, which gives a different error from a missing file
    // in an existing folder.
    EXPECT_EQ(GetFileAttributes("\\NAND_FLASH\\nowhere\\b.cnf"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(DirectoryTest, MoveRefusesAnExistingTargetAndAnOpenSource) {
    Put("a.cnf", "A");
    Put("b.cnf", "B");
    EXPECT_FALSE(MoveFile(In("a.cnf"), In("b.cnf")));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(MoveFile(In("a.cnf"), In("B.CNF"))); // the same target in other case
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // The two refused moves must have left the target's content alone.
    EXPECT_EQ(ReadHost("NAND_FLASH/qxctoc/Configs/b.cnf"), "B");
    EXPECT_FALSE(MoveFile(In("missing.cnf"), In("c.cnf")));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    {
        // The inner scope keeps the file open for the two refusals. Even a handle that denies
        // nothing to others blocks a move and a delete; once it closes at the end of the scope,
        // the same move succeeds.
        File open;
        ASSERT_TRUE(
            open.Open(In("a.cnf"), FileAccess::Read, FileShare::DenyNone, FileCreation::OpenExisting));
        EXPECT_FALSE(MoveFile(In("a.cnf"), In("c.cnf")));
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        EXPECT_FALSE(DeleteFile(In("a.cnf")));
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    ASSERT_TRUE(MoveFile(In("a.cnf"), In("c.cnf")));
    EXPECT_EQ(ReadHost("NAND_FLASH/qxctoc/Configs/c.cnf"), "A");
    // A rename to another letter case of the same name is allowed and shows.
    ASSERT_TRUE(MoveFile(In("c.cnf"), In("C.Cnf")));
    // Searching by "c*" finds the file in either case, so the listed name is what proves that the
    // new spelling was stored.
    EXPECT_EQ(Names(FindFiles(In("c*"))), std::vector<std::string>{"C.Cnf"});
}

TEST_F(DirectoryTest, CopyHonoursFailIfExistsAndReadOnlyTargets) {
    Put("a.cnf", "A");
    Put("b.cnf", "B");
    EXPECT_FALSE(CopyFile(In("a.cnf"), In("b.cnf"), true));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    ASSERT_TRUE(CopyFile(In("a.cnf"), In("b.cnf"), false));
    EXPECT_EQ(ReadHost("NAND_FLASH/qxctoc/Configs/b.cnf"), "A");

    // From here on b.cnf is read-only: overwriting is refused even though failIfExists is false,
    // while reading it as the source of a copy still works.
    ASSERT_TRUE(SetFileAttributes(In("b.cnf"), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(CopyFile(In("a.cnf"), In("b.cnf"), false));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The copy takes the source's read-only attribute.
    ASSERT_TRUE(CopyFile(In("b.cnf"), In("c.cnf"), true));
    // Only the read-only attribute was set on the source, yet the copy reports the archive
    // attribute as well.
    EXPECT_EQ(GetFileAttributes(In("c.cnf")), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_FALSE(CopyFile(In("missing"), In("d.cnf"), false));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(DirectoryTest, FoldersAreCreatedOneLevelAndRemovedOnlyWhenEmpty) {
    // The parent "x" does not exist and is not created along the way.
    EXPECT_FALSE(CreateDirectory(In("x\\y")));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    ASSERT_TRUE(CreateDirectory(In("Sub Folder")));
    EXPECT_FALSE(CreateDirectory(In("SUB FOLDER")));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // One file inside is enough to block the removal. It then serves for the mixed cases:
    // RemoveDirectory on a file and DeleteFile on a folder each fail with an error of their own.
    Put("Sub Folder/f", "x");
    EXPECT_FALSE(RemoveDirectory(In("sub folder")));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(RemoveDirectory(In("Sub Folder\\f")));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_FALSE(DeleteFile(In("Sub Folder")));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Both parts of the path differ in case from what is on disk. With the file gone the folder is
    // empty, so the removal refused above now works.
    ASSERT_TRUE(DeleteFile(In("sub folder\\F")));
    EXPECT_TRUE(RemoveDirectory(In("sub folder")));
    EXPECT_EQ(GetFileAttributes(In("Sub Folder")), INVALID_FILE_ATTRIBUTES);
}

// A final ".*" also matches a name without a dot, as README and "abc" show, but the dot in "*.cnf"
// is required, so "cnf" fails. "?" stands for exactly one character: "x?.imp" takes x1.imp but
// neither x12.imp nor a name with nothing in that place. "*" may run across dots, so "*.c" matches
// "a.b.c", and the pattern has to cover the whole name, which rules out config.cnf.bak.
TEST(DirectoryPattern, WildcardsMatchIgnoringCase) {
    const struct {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"README", "*.*", true},       {"a.cnf", "*.*", true},
        {"Config.CNF", "*.cnf", true}, {"config.cnf.bak", "*.cnf", false},
        {"cnf", "*.cnf", false},       {"ab.mth", "?b.MTH", true},
        {"b.mth", "?b.mth", false},    {"abc", "a*.*", true},
        {"x1.imp", "x?.imp", true},    {"x12.imp", "x?.imp", false},
        {"Same", "same", true},        {"a.b.c", "*.c", true},
        {"anything", "*", true},       {"a", "a*b", false},
        {"aXbYb", "a*b", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
    }
}

TEST_F(DirectoryTest, SearchListsSortedEntriesWithSizeAndAttributes) {
    Put("b.cnf", "12345");
    Put("A.CNF", "1");
    Put("notes.txt", "");
    // A leftover temporary file, which a search must not list.
    Put(".~b.cnf.tmp.99999999.1", "leftover");
    MakeFolder("NAND_FLASH/qxctoc/Configs/Sub.cnf");
    const std::vector<FindData> found = FindFiles(In("*.cnf"));
    // Capitals sort before small letters, so "Sub.cnf" comes before "b.cnf"; the indexes below
    // rely on this order. Folders are listed among the files.
    EXPECT_EQ(Names(found), (std::vector<std::string>{"A.CNF", "Sub.cnf", "b.cnf"}));
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[2].size, 5u);
    EXPECT_EQ(found[2].attributes, FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(found[1].attributes, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_GT(found[0].lastWriteTime, 116444736000000000ull); // after 1970
    // Five entries were made, but the temporary one stays hidden even from "*.*": A.CNF, b.cnf,
    // notes.txt and Sub.cnf remain.
    EXPECT_EQ(FindFiles(In("*.*")).size(), 4u);
    // An empty result has two causes, told apart by the error: nothing matches in an existing
    // folder, or the folder itself is missing.
    EXPECT_TRUE(FindFiles(In("*.mth")).empty());
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(FindFiles("\\NAND_FLASH\\qxctoc\\Methods\\*.mth").empty());
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(DirectoryTest, FreeSpaceOfAnExistingFolder) {
    std::uint64_t available = 0;
    std::uint64_t total = 0;
    std::uint64_t free = 0;
    ASSERT_TRUE(GetDiskFreeSpaceEx(kFolder, &available, &total, &free));
    EXPECT_GT(total, 0u);
    // Only the order of the three figures is checked, since their values depend on the host's
    // disk. The space available to the caller may be less than all the free space.
    EXPECT_LE(available, free);
    EXPECT_LE(free, total);
    EXPECT_FALSE(GetDiskFreeSpaceEx("\\Storage Card", nullptr, nullptr, nullptr));
}

} // namespace
} // namespace platform
