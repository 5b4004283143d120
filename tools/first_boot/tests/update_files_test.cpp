// The update program's file, folder and store operations, each called
// directly on a device's flash store.
#include "platform/os/directory.h"
#include "tools/first_boot/tests/first_boot_test_support.h"
#include "tools/first_boot/update_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using first_boot_testing::UpdateDevice;

class UpdateFilesTest : public testing::Test {
protected:
    bool Exists(std::string_view path) const { return fs::exists(m_device.Host(path)); }
    bool ReadOnly(std::string_view path) const {
        return (platform::GetFileAttributes(path) & platform::FILE_ATTRIBUTE_READONLY) != 0;
    }
    // The attribute is set last, because it would stand in the way of writing the content.
    void WriteReadOnly(std::string_view path, std::string_view content) const {
        m_device.WriteFile(path, content);
        platform::SetFileAttributes(path, platform::FILE_ATTRIBUTE_READONLY);
    }
    UpdateDevice m_device;
};

TEST_F(UpdateFilesTest, CopyFolderTreeReplacesSkipsExclusionsAndKeepsTheRest) {
    m_device.WriteFile("\\Hard Disk\\Upgrade\\A.txt", "new a");
    m_device.WriteFile("\\Hard Disk\\Upgrade\\Help\\Page.html", "new page");
    m_device.WriteFile("\\Hard Disk\\Upgrade\\CONFIG\\Settings.ini", "stick settings");
    m_device.WriteFile("\\Hard Disk\\Upgrade\\Skip.dat", "skipped");
    WriteReadOnly("\\Hard Disk\\Upgrade\\Locked.txt", "read-only on the stick");
    // The destination's file is read-only as well, so the copy has to clear that before it can
    // replace "old a".
    WriteReadOnly("\\NAND_Flash\\Target\\A.txt", "old a");
    m_device.WriteFile("\\NAND_Flash\\Target\\Own.txt", "own");
    // Both entries differ in case from the names on the stick, so matching must ignore case.
    // "Config" drops a whole folder with its contents, "skip.DAT" a single file.
    const std::vector<std::string> exclusions = {"Config", "skip.DAT"};
    EXPECT_TRUE(CopyFolderTree("\\Hard Disk\\Upgrade", "\\NAND_Flash\\Target", &exclusions));
    EXPECT_EQ(m_device.ReadFile("\\NAND_Flash\\Target\\A.txt"), "new a");
    EXPECT_FALSE(ReadOnly("\\NAND_Flash\\Target\\A.txt"));
    EXPECT_EQ(m_device.ReadFile("\\NAND_Flash\\Target\\Help\\Page.html"), "new page");
    EXPECT_EQ(m_device.ReadFile("\\NAND_Flash\\Target\\Locked.txt"), "read-only on the stick");
    // The read-only attribute is not carried over from the stick; otherwise the next update would
    // meet a locked file.
    EXPECT_FALSE(ReadOnly("\\NAND_Flash\\Target\\Locked.txt"));
    // The copy merges into the destination: a file the source does not have stays as it was.
    EXPECT_EQ(m_device.ReadFile("\\NAND_Flash\\Target\\Own.txt"), "own");
    EXPECT_FALSE(Exists("\\NAND_Flash\\Target\\CONFIG"));
    EXPECT_FALSE(Exists("\\NAND_Flash\\Target\\Skip.dat"));

    // Without exclusions everything goes; an empty source only makes the
    // destination.
    EXPECT_TRUE(CopyFolderTree("\\Hard Disk\\Upgrade", "\\NAND_Flash\\All", nullptr));
    EXPECT_EQ(m_device.ReadFile("\\NAND_Flash\\All\\CONFIG\\Settings.ini"), "stick settings");
    fs::create_directories(m_device.Host("\\Hard Disk\\Empty"));
    EXPECT_TRUE(CopyFolderTree("\\Hard Disk\\Empty", "\\NAND_Flash\\FromEmpty", nullptr));
    // The folder's existence is checked as well as the result, since a copy of nothing could
    // report success without making it.
    EXPECT_TRUE(Exists("\\NAND_Flash\\FromEmpty"));
}

TEST_F(UpdateFilesTest, CopyFolderTreeCountsOnlyCopiesThatLeaveNothingInPlace) {
    // A source that is a file, or missing: nothing is made.
    EXPECT_FALSE(CopyFolderTree("\\Hard Disk\\Upgrade\\A.txt", "\\NAND_Flash\\FromFile", nullptr));
    // The call above ran while A.txt was missing. From here it exists, but as a file, and that is
    // refused as a source too.
    m_device.WriteFile("\\Hard Disk\\Upgrade\\A.txt", "new a");
    EXPECT_FALSE(CopyFolderTree("\\Hard Disk\\Upgrade\\A.txt", "\\NAND_Flash\\FromFile", nullptr));
    EXPECT_FALSE(CopyFolderTree("\\Hard Disk\\Missing", "\\NAND_Flash\\FromMissing", nullptr));
    EXPECT_FALSE(Exists("\\NAND_Flash\\FromFile"));
    EXPECT_FALSE(Exists("\\NAND_Flash\\FromMissing"));

    // A folder where a file should go: that copy failed and nothing stands in
    // for it; the rest is still copied.
    m_device.WriteFile("\\Hard Disk\\Upgrade\\B.txt", "new b");
    // A directory takes the name A.txt, so the file cannot be put there. B.txt arriving all the
    // same shows that one failure does not stop the loop.
    fs::create_directories(m_device.Host("\\NAND_Flash\\Blocked\\A.txt"));
    EXPECT_FALSE(CopyFolderTree("\\Hard Disk\\Upgrade", "\\NAND_Flash\\Blocked", nullptr));
    EXPECT_EQ(m_device.ReadFile("\\NAND_Flash\\Blocked\\B.txt"), "new b");

    // A file that cannot be replaced while it is there keeps the result true.
    m_device.WriteFile("\\NAND_Flash\\Fixed\\A.txt", "old a");
    m_device.WriteFile("\\NAND_Flash\\Fixed\\B.txt", "old b");
    // Without the write bit no entry of the folder can be created, renamed or removed, while the
    // files in it stay readable.
    fs::permissions(m_device.Host("\\NAND_Flash\\Fixed"), static_cast<fs::perms>(0555));
    // Root ignores permission bits, so the copy runs through a helper that makes them count. The
    // result travels as an int, 1 for true.
    const int copied = tools_testing::RunBoundByPermissions(
        [] { return CopyFolderTree("\\Hard Disk\\Upgrade", "\\NAND_Flash\\Fixed", nullptr) ? 1 : 0; });
    // Restored at once, since the files in a folder without the write bit could not be deleted
    // afterwards.
    fs::permissions(m_device.Host("\\NAND_Flash\\Fixed"), static_cast<fs::perms>(0755));
    // True here does not mean the new content arrived: A.txt still holds "old a". A caller that
    // needs the new files in place has to compare them itself.
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(m_device.ReadFile("\\NAND_Flash\\Fixed\\A.txt"), "old a");
}

TEST_F(UpdateFilesTest, CreateFolderPathMakesEveryLevelButNeverAnUnmountedStick) {
    EXPECT_TRUE(CreateFolderPath("\\NAND_Flash\\One\\Two\\Three"));
    EXPECT_TRUE(fs::is_directory(m_device.Host("\\NAND_Flash\\One\\Two\\Three")));
    // A path that already exists counts as success, so callers need not test for it first.
    EXPECT_TRUE(CreateFolderPath("\\NAND_Flash\\One\\Two\\Three"));
    // A file in the way.
    m_device.WriteFile("\\NAND_Flash\\File", "x");
    EXPECT_FALSE(CreateFolderPath("\\NAND_Flash\\File\\Below"));

    // The stick's folder is there while it is mounted.
    EXPECT_FALSE(CreateFolderPath("\\Hard Disk\\Upgrade\\New"));
    // Just the stick's top folder is made by hand. The same call that failed before it existed now
    // creates both levels below it.
    fs::create_directories(m_device.Host("\\Hard Disk"));
    EXPECT_TRUE(CreateFolderPath("\\Hard Disk\\Upgrade\\New"));
    EXPECT_TRUE(fs::is_directory(m_device.Host("\\Hard Disk\\Upgrade\\New")));
    m_device.SetStickMounted(false);
    EXPECT_FALSE(CreateFolderPath("\\Hard Disk\\Upgrade\\Other"));
    // The name has no leading backslash and is longer than the stick's folder name; it is refused
    // as well.
    EXPECT_FALSE(CreateFolderPath("Hard Disk2\\Upgrade"));
    EXPECT_FALSE(Exists("\\Hard Disk\\Upgrade\\Other"));
    // The source is fine, but the destination lies on the stick that is out, so the copy fails
    // before anything is made there.
    EXPECT_FALSE(CopyFolderTree("\\NAND_Flash\\One", "\\Hard Disk\\Copy", nullptr));
    EXPECT_FALSE(Exists("\\Hard Disk\\Copy"));
}

TEST_F(UpdateFilesTest, PathsFilesAndFolders) {
    m_device.WriteFile("\\NAND_Flash\\Tree\\A.txt", "a");
    WriteReadOnly("\\NAND_Flash\\Tree\\Sub\\B.txt", "b");
    // Kind 1 asks for a file and kind 2 for a folder. The table also holds 0 and 3, which match
    // nothing even when the path exists.
    struct Case {
        const char* path;
        int kind;
        bool exists;
    };
    const Case cases[] = {
        {"\\NAND_Flash\\Tree\\A.txt", 1, true}, {"\\NAND_Flash\\Tree\\A.txt", 2, false},
        {"\\NAND_Flash\\Tree", 2, true},        {"\\NAND_Flash\\Tree", 1, false},
        {"\\NAND_Flash\\Tree", 0, false},       {"\\NAND_Flash\\Tree\\A.txt", 3, false},
        {"\\NAND_Flash\\None", 1, false},       {"\\NAND_Flash\\None", 2, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathExistsAs(c.path, c.kind), c.exists) << c.path << " " << c.kind;
    }

    std::string folder = "old";
    EXPECT_TRUE(GetFolderOfPath("\\NAND_Flash\\Tree\\A.txt", folder));
    // The trailing backslash is kept, so a file name can be appended directly. A path without a
    // folder part gives an empty text and still succeeds.
    EXPECT_EQ(folder, "\\NAND_Flash\\Tree\\");
    EXPECT_TRUE(GetFolderOfPath("A.txt", folder));
    EXPECT_EQ(folder, "");

    std::string version = "unchanged";
    EXPECT_FALSE(GetFileProductVersion("\\NAND_Flash\\QXCTOC\\DeviceHost", version));
    EXPECT_FALSE(GetFileProductVersion("\\NAND_Flash\\None", version));
    // On failure the output is left alone, so a caller may preset a fallback. GetFolderOfPath, by
    // contrast, overwrites its output.
    EXPECT_EQ(version, "unchanged");

    EXPECT_TRUE(ClearReadOnly("\\NAND_Flash\\Tree\\Sub\\B.txt"));
    EXPECT_FALSE(ReadOnly("\\NAND_Flash\\Tree\\Sub\\B.txt"));
    // A missing file counts as success, which lets CUpdateApp::RunFromStick clear the attribute
    // before the very first copy exists.
    EXPECT_TRUE(ClearReadOnly("\\NAND_Flash\\None"));

    // Made read-only again so that DeleteFolderTree below meets locked files on two levels.
    WriteReadOnly("\\NAND_Flash\\Tree\\Sub\\B.txt", "b");
    EXPECT_TRUE(DeleteFileForced("\\NAND_Flash\\Tree\\A.txt"));
    EXPECT_FALSE(Exists("\\NAND_Flash\\Tree\\A.txt"));
    // Unlike ClearReadOnly, deleting reports a missing file as a failure; a folder is refused too.
    EXPECT_FALSE(DeleteFileForced("\\NAND_Flash\\Tree\\A.txt"));
    EXPECT_FALSE(DeleteFileForced("\\NAND_Flash\\Tree\\Sub"));

    WriteReadOnly("\\NAND_Flash\\Tree\\Sub\\Deeper\\C.txt", "c");
    // A file is not accepted as a tree, and the next line checks that it was not deleted in
    // passing.
    EXPECT_FALSE(DeleteFolderTree("\\NAND_Flash\\Tree\\Sub\\B.txt"));
    EXPECT_TRUE(Exists("\\NAND_Flash\\Tree\\Sub\\B.txt"));
    EXPECT_TRUE(DeleteFolderTree("\\NAND_Flash\\Tree"));
    EXPECT_FALSE(Exists("\\NAND_Flash\\Tree"));
    EXPECT_FALSE(DeleteFolderTree("\\NAND_Flash\\Tree"));
}

TEST_F(UpdateFilesTest, CopyFileListCopiesTheNamedFilesIntoTheirFolders) {
    m_device.WriteFile("\\Hard Disk\\Kit\\A.txt", "a");
    m_device.WriteFile("\\Hard Disk\\Kit\\Help\\Page.html", "page");
    fs::create_directories(m_device.Host("\\Hard Disk\\Kit\\Folder"));
    WriteReadOnly("\\NAND_Flash\\Kit\\A.txt", "old a");
    // An empty list is a success with nothing copied.
    EXPECT_TRUE(CopyFileList("\\Hard Disk\\Kit", "\\NAND_Flash\\Kit", {}));
    // Names that are missing on the stick or denote a folder are passed over without making the
    // result false, so true does not prove that every listed file was there.
    EXPECT_TRUE(CopyFileList("\\Hard Disk\\Kit", "\\NAND_Flash\\Kit",
                             {"A.txt", "Help\\Page.html", "Missing.txt", "Folder"}));
    EXPECT_EQ(m_device.ReadFile("\\NAND_Flash\\Kit\\A.txt"), "a");
    EXPECT_FALSE(ReadOnly("\\NAND_Flash\\Kit\\A.txt"));
    EXPECT_EQ(m_device.ReadFile("\\NAND_Flash\\Kit\\Help\\Page.html"), "page");
    EXPECT_FALSE(Exists("\\NAND_Flash\\Kit\\Folder"));

    // A copy that fails, and a name that leads out of the folders.
    fs::create_directories(m_device.Host("\\NAND_Flash\\Blocked\\A.txt"));
    // A.txt is blocked by a folder of that name, which makes the result false, yet the entry after
    // it is still copied.
    EXPECT_FALSE(CopyFileList("\\Hard Disk\\Kit", "\\NAND_Flash\\Blocked", {"A.txt", "Help\\Page.html"}));
    EXPECT_EQ(m_device.ReadFile("\\NAND_Flash\\Blocked\\Help\\Page.html"), "page");
    m_device.WriteFile("\\Hard Disk\\Secret.txt", "secret");
    // Joined to the two folders, this name would read \Hard Disk\Secret.txt and write
    // \NAND_Flash\Secret.txt, both outside the kit.
    EXPECT_FALSE(CopyFileList("\\Hard Disk\\Kit", "\\NAND_Flash\\Kit", {"..\\Secret.txt"}));
    EXPECT_FALSE(Exists("\\NAND_Flash\\Secret.txt"));
}

TEST_F(UpdateFilesTest, AUsbStoreIsMountedWhileTheStickIsIn) {
    EXPECT_TRUE(IsUsbStoreMounted());
    // Passing null gives the same answer as passing nothing.
    EXPECT_TRUE(IsUsbStoreMounted(nullptr));
    m_device.SetStickMounted(false);
    EXPECT_FALSE(IsUsbStoreMounted());
    EXPECT_FALSE(IsUsbStoreMounted(nullptr));
    // Another kind of store.
    std::ofstream(m_device.StoresFile(), std::ios::trunc) << "Storage Card\n";
    // The temporary stream above was closed at the end of its statement, so the list on disk is
    // complete here. A store is listed, but it is not a USB one.
    EXPECT_FALSE(IsUsbStoreMounted());
}

} // namespace
