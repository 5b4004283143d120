// Files named by host paths, as the update tools copy and journal them.
#include "platform/os/host_file.h"
#include "platform/os/tests/file_text.h"
#include "platform/os/tests/temp_root.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

using platform::HostFile;
using platform::HostOpen;

// Adds one helper to the temporary root: a full open, write, sync and close that reports which
// stage failed.
class HostFileTest : public platform::testing::TempRootTest {
protected:
    // Returns an empty text on success, so a failed ASSERT_EQ prints the reason. The sync and the
    // close count as part of the write, since an error can surface as late as there. The mode
    // matters when the call creates the file; an existing one is opened as it is.
    std::string Write(const std::string& relative, HostOpen how, const std::string& text,
                      unsigned mode = 0644, bool noFollow = false) {
        HostFile file;
        if (!file.Open(Host(relative).string(), how, mode, noFollow)) {
            return "not opened";
        }
        return file.WriteAll(text.data(), text.size()) && file.Sync() && file.Close() ? "" : "not written";
    }
};

TEST_F(HostFileTest, ANewFileGetsItsModeAndAnOpenFileIsEmptiedOrAppendedTo) {
    // 0700 has no group or other bits, so a usual mask such as 022 leaves it whole: 0700 & ~022 is
    // still 0700.
    ASSERT_EQ("", Write("program", HostOpen::CreateTruncate, "first", 0700));
    struct stat info {};
    ASSERT_EQ(0, ::stat(Host("program").c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777) << "the mode given (within the creation mask)";
    // Shorter than "first" on purpose: without the truncation the file would read "2ndst".
    ASSERT_EQ("", Write("program", HostOpen::CreateTruncate, "2nd"));
    EXPECT_EQ("2nd", platform::testing::FileText(Host("program")));
    ASSERT_EQ("", Write("program", HostOpen::Append, "+3"));
    // Append also creates a file that is missing, so a journal needs no separate first step.
    ASSERT_EQ("", Write("journal", HostOpen::Append, "line\n"));
    EXPECT_EQ("2nd+3", platform::testing::FileText(Host("program")));
    EXPECT_EQ("line\n", platform::testing::FileText(Host("journal")));

    HostFile read;
    ASSERT_TRUE(read.Open(Host("program").string(), HostOpen::Read));
    std::uint64_t size = 0;
    EXPECT_TRUE(read.IsPlainFile(&size));
    EXPECT_EQ(5u, size);
    // Larger than the five bytes (3 + 2) in the file, so the first read comes back short and only
    // the 0 of the next one marks the end.
    char buffer[8] = {};
    EXPECT_EQ(5, read.Read(buffer, sizeof buffer));
    EXPECT_EQ(0, read.Read(buffer, sizeof buffer)) << "the end";
    // Changing the mode needs ownership and not write access, so it works on a file opened for
    // reading.
    EXPECT_TRUE(read.SetMode(0600));
    ASSERT_EQ(0, ::stat(Host("program").c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777);
    EXPECT_TRUE(read.Close());
    EXPECT_TRUE(read.Close()) << "closing a closed file";
    // Reading never creates the file, and a closed object can be opened again.
    EXPECT_FALSE(read.Open(Host("missing").string(), HostOpen::Read));
}

TEST_F(HostFileTest, WithoutFollowingALinkAsTheLastNameIsRefusedAndItsTargetKept) {
    ASSERT_EQ("", Write("target", HostOpen::CreateTruncate, "kept"));
    std::filesystem::create_symlink(Host("target"), Host("link"));
    // The refusal has to come from the open itself: had CreateTruncate followed the link, the
    // target would be empty before a byte was written.
    EXPECT_EQ("not opened", Write("link", HostOpen::CreateTruncate, "lost", 0644, true));
    HostFile read;
    EXPECT_FALSE(read.Open(Host("link").string(), HostOpen::Read, 0, true));
    EXPECT_EQ("kept", platform::testing::FileText(Host("target")));
    // Followed when asked to: the tools' own staging reads.
    EXPECT_TRUE(read.Open(Host("link").string(), HostOpen::Read));

    HostFile folder;
    // A folder can be opened for reading like a file, so a caller that needs a plain file has to
    // ask IsPlainFile().
    ASSERT_TRUE(folder.Open(m_root.string(), HostOpen::Read));
    EXPECT_FALSE(folder.IsPlainFile()) << "a folder";
    // Syncing a folder concerns its entries: on POSIX, syncing a file does not by itself secure
    // the name it was given.
    EXPECT_TRUE(platform::SyncHostFolder(m_root.string()));
    EXPECT_FALSE(platform::SyncHostFolder(Host("missing").string()));
}

// The whole-file calls of the update tools: a text written with its mode
// (also over a file that had a wider one), read back within a limit, the
// entry described with or without following a link, its mode changed and the
// file removed.
TEST_F(HostFileTest, WholeFilesAreWrittenReadDescribedAndRemoved) {
    ASSERT_EQ("", Write("secret", HostOpen::CreateTruncate, "old", 0644));
    // The file exists with 0644, and a mode passed when opening applies to new files only, so the
    // call has to narrow it explicitly.
    ASSERT_TRUE(platform::WriteHostFile(Host("secret").string(), "key\n", 0600));
    EXPECT_EQ("key\n", platform::testing::FileText(Host("secret")));
    const auto secret = platform::HostEntryOf(Host("secret").string());
    ASSERT_TRUE(secret.has_value());
    EXPECT_TRUE(secret->plainFile);
    EXPECT_EQ(0600u, secret->mode) << "narrowed before the text went in";

    HostFile read;
    // Filled beforehand to show that ReadRest() replaces the text instead of adding to it.
    std::string text = "stale";
    ASSERT_TRUE(read.Open(Host("secret").string(), HostOpen::Read));
    EXPECT_TRUE(read.ReadRest(text));
    EXPECT_EQ("key\n", text);
    // Opened afresh because the previous read used the file up; the limit is only tested from the
    // first byte. "key\n" is four bytes, so 4 just fits and 3 is one too few.
    ASSERT_TRUE(read.Open(Host("secret").string(), HostOpen::Read));
    EXPECT_TRUE(read.ReadRest(text, 4)) << "exactly the limit";
    ASSERT_TRUE(read.Open(Host("secret").string(), HostOpen::Read));
    // Cleared first so that EFBIG can only come from the call below.
    errno = 0;
    EXPECT_FALSE(read.ReadRest(text, 3));
    EXPECT_EQ(EFBIG, errno);
    // The open succeeds on a folder; it is the read that fails.
    ASSERT_TRUE(read.Open(m_root.string(), HostOpen::Read));
    EXPECT_FALSE(read.ReadRest(text)) << "a folder";

    std::filesystem::create_symlink(Host("secret"), Host("link"));
    const auto followed = platform::HostEntryOf(Host("link").string());
    // With true the link itself is described, and a link is no plain file even when its target is
    // one.
    const auto link = platform::HostEntryOf(Host("link").string(), true);
    ASSERT_TRUE(followed && link);
    EXPECT_TRUE(followed->plainFile);
    EXPECT_FALSE(link->plainFile);
    const auto folder = platform::HostEntryOf(m_root.string());
    ASSERT_TRUE(folder.has_value());
    EXPECT_FALSE(folder->plainFile);
    EXPECT_FALSE(platform::HostEntryOf(Host("missing").string()).has_value());

    EXPECT_TRUE(platform::SetHostFileMode(Host("secret").string(), 0755));
    EXPECT_EQ(0755u, platform::HostEntryOf(Host("secret").string())->mode);
    EXPECT_FALSE(platform::SetHostFileMode(Host("missing").string(), 0755));
    EXPECT_TRUE(platform::HostCreationTime(Host("secret").string()).has_value());
    EXPECT_FALSE(platform::HostCreationTime(Host("missing").string()).has_value());

    // The link goes first, while its target still exists, so a removal that followed it would
    // show.
    EXPECT_TRUE(platform::RemoveHostFile(Host("link").string()));
    EXPECT_TRUE(std::filesystem::exists(Host("secret"))) << "the link went, not its target";
    EXPECT_TRUE(platform::RemoveHostFile(Host("secret").string()));
    EXPECT_FALSE(std::filesystem::exists(Host("secret")));
    // A file that is already gone counts as removed, so a cleanup can be repeated; a folder is
    // still refused.
    EXPECT_TRUE(platform::RemoveHostFile(Host("secret").string())) << "nothing there";
    EXPECT_FALSE(platform::RemoveHostFile(m_root.string())) << "a folder";
    // The parent folder is missing and is not created on the way.
    EXPECT_FALSE(platform::WriteHostFile(Host("missing/file").string(), "x"));
}

} // namespace
