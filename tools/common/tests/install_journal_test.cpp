// The install journal on a temporary flash store: an update cut short is
// rolled back by the names the journal wrote, whatever they hold.
#include "tools/common/install_journal.h"
#include "tools/common/update_manifest.h"
#include "tools/testing/tool_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using tools_testing::ToolRoot;

// Names below the application folder as a manifest lists them below
// "Upgrade", tried with every printable character before, inside and after
// a name of its own, and the longest path, those the manifest takes.
std::vector<std::string> NamesTheManifestTakes() {
    std::vector<std::string> tried = {"two  blanks", "Lib\\with blanks\\a b.dll"};
    for (char c = 0x20; c <= 0x7E; ++c) {
        const std::string tag = "n" + std::to_string(static_cast<int>(c));
        tried.insert(tried.end(), {c + tag, tag + c + "x", tag + c});
    }
    std::string deep;
    while (deep.size() + 11 <= update_check::kMaxPathLength - 8) {
        deep += "d123456789\\";
    }
    tried.push_back(deep + std::string(update_check::kMaxPathLength - 8 - deep.size(), 'x'));
    std::vector<std::string> taken;
    for (const std::string& name : tried) {
        if (update_check::IsSafeRelativePath("Upgrade\\" + name)) {
            taken.push_back(name);
        }
    }
    return taken;
}

std::string DevicePath(const std::string& relative) {
    return std::string(install_journal::kApplicationFolder) + "\\" + relative;
}

// An update begun that has replaced DeviceHost ("old device host") with
// "new device host".
void BeginReplacingDeviceHost(ToolRoot& root, install_journal::Update& update) {
    root.WriteFile(DevicePath("DeviceHost"), "old device host");
    root.WriteFile("\\source", "new device host");
    std::string error;
    ASSERT_TRUE(update.Begin(error)) << error;
    ASSERT_TRUE(update.Replace("DeviceHost", (root.Path() / "source").string(), error)) << error;
}

TEST(InstallJournal, AnUpdateCutShortIsRolledBackByTheNamesItWrote) {
    ToolRoot root(true);
    const std::vector<std::string> names = NamesTheManifestTakes();
    ASSERT_GT(names.size(), 250u);
    // Every other name is installed (replaced by the update), the rest are
    // added; beside them the names with their blanks dropped, which the
    // update does not touch.
    for (std::size_t n = 0; n < names.size(); n += 2) {
        root.WriteFile(DevicePath(names[n]), "old " + names[n]);
    }
    for (const char* untouched : {"n32", "n32x", "twoblanks", "Lib\\withblanks\\ab.dll"}) {
        root.WriteFile(DevicePath(untouched), "untouched");
    }
    const tools_testing::Snapshot before = root.Application();

    install_journal::Update update;
    std::string error;
    ASSERT_TRUE(update.Begin(error)) << error;
    for (std::size_t n = 0; n < names.size(); ++n) {
        const std::filesystem::path source = root.Path() / ("source" + std::to_string(n));
        root.WriteFile("\\source" + std::to_string(n), "new " + names[n]);
        ASSERT_TRUE(update.Replace(names[n], source.string(), error)) << names[n] << ": " << error;
    }
    EXPECT_EQ(root.ReadFile(DevicePath(names[1])), "new " + names[1]);
    // A name the manifest refuses is refused here too and changes nothing.
    for (const char* refused : {" n32", "n32 ", "Lib\\ withblanks\\ab.dll", "a\\..\\b"}) {
        EXPECT_FALSE(update.Replace(refused, (root.Path() / "source0").string(), error)) << refused;
        EXPECT_EQ(error, std::string(refused) + " is not a valid name");
    }

    std::string report;
    EXPECT_TRUE(install_journal::RollBackUnfinished(report));
    EXPECT_EQ(report, "an unfinished update was rolled back (" + std::to_string(names.size()) + " files)");
    EXPECT_EQ(tools_testing::Differences(root.Application(), before), "");
    EXPECT_FALSE(std::filesystem::exists(root.Host(install_journal::kJournalFolder)));
}

// With its closing line written the update is in place: a journal that
// cannot be dropped then is left behind and reported, and the next run drops
// it and keeps the update.
TEST(InstallJournal, AFinishedUpdateWhoseJournalStaysIsInPlace) {
    ToolRoot root(true);
    install_journal::Update update;
    ASSERT_NO_FATAL_FAILURE(BeginReplacingDeviceHost(root, update));
    // The journal's folder can be emptied, not removed.
    const std::filesystem::path flash = root.Host("\\NAND_Flash");
    std::filesystem::permissions(flash, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    const int committed = tools_testing::RunBoundByPermissions([&update] {
        std::string note;
        const bool inPlace = update.Commit(note);
        return inPlace && note == "the finished update's journal is left for the next start" ? 0 : 1;
    });
    std::filesystem::permissions(flash, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(committed, 0);
    ASSERT_TRUE(std::filesystem::exists(root.Host(install_journal::kJournalFolder)));

    std::string report;
    EXPECT_TRUE(install_journal::RollBackUnfinished(report));
    EXPECT_TRUE(report == "a finished update's journal was dropped" ||
                report == "an update journal without entries was dropped")
        << report;
    EXPECT_EQ(root.ReadFile(DevicePath("DeviceHost")), "new device host");
    EXPECT_FALSE(std::filesystem::exists(root.Host(install_journal::kJournalFolder)));
}

// A journal that cannot be read is kept for a later run, never taken for an
// empty one and dropped with the old files it keeps.
TEST(InstallJournal, AJournalThatCannotBeReadIsKept) {
    ToolRoot root(true);
    install_journal::Update update;
    ASSERT_NO_FATAL_FAILURE(BeginReplacingDeviceHost(root, update));
    const std::string journal = std::string(install_journal::kJournalFolder) + "\\journal";
    const std::string lines = root.ReadFile(journal);
    std::filesystem::remove(root.Host(journal));
    std::filesystem::create_directory(root.Host(journal));

    std::string report;
    EXPECT_FALSE(install_journal::RollBackUnfinished(report));
    EXPECT_EQ(report, "an unfinished update's journal cannot be read");
    EXPECT_EQ(root.ReadFile(DevicePath("DeviceHost")), "new device host");

    std::filesystem::remove(root.Host(journal));
    root.WriteFile(journal, lines);
    EXPECT_TRUE(install_journal::RollBackUnfinished(report));
    EXPECT_EQ(report, "an unfinished update was rolled back (1 files)");
    EXPECT_EQ(root.ReadFile(DevicePath("DeviceHost")), "old device host");
}

} // namespace
