// Files named by host paths, as the update tools copy and journal them.
#include "platform/os/host_file.h"
#include "platform/os/tests/file_text.h"
#include "platform/os/tests/temp_root.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

using platform::HostFile;
using platform::HostOpen;

class HostFileTest : public platform::testing::TempRootTest {
protected:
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
    ASSERT_EQ("", Write("program", HostOpen::CreateTruncate, "first", 0700));
    struct stat info {};
    ASSERT_EQ(0, ::stat(Host("program").c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777) << "the mode given (within the creation mask)";
    ASSERT_EQ("", Write("program", HostOpen::CreateTruncate, "2nd"));
    EXPECT_EQ("2nd", platform::testing::FileText(Host("program")));
    ASSERT_EQ("", Write("program", HostOpen::Append, "+3"));
    ASSERT_EQ("", Write("journal", HostOpen::Append, "line\n"));
    EXPECT_EQ("2nd+3", platform::testing::FileText(Host("program")));
    EXPECT_EQ("line\n", platform::testing::FileText(Host("journal")));

    HostFile read;
    ASSERT_TRUE(read.Open(Host("program").string(), HostOpen::Read));
    std::uint64_t size = 0;
    EXPECT_TRUE(read.IsPlainFile(&size));
    EXPECT_EQ(5u, size);
    char buffer[8] = {};
    EXPECT_EQ(5, read.Read(buffer, sizeof buffer));
    EXPECT_EQ(0, read.Read(buffer, sizeof buffer)) << "the end";
    EXPECT_TRUE(read.SetMode(0600));
    ASSERT_EQ(0, ::stat(Host("program").c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777);
    EXPECT_TRUE(read.Close());
    EXPECT_TRUE(read.Close()) << "closing a closed file";
    EXPECT_FALSE(read.Open(Host("missing").string(), HostOpen::Read));
}

TEST_F(HostFileTest, WithoutFollowingALinkAsTheLastNameIsRefusedAndItsTargetKept) {
    ASSERT_EQ("", Write("target", HostOpen::CreateTruncate, "kept"));
    std::filesystem::create_symlink(Host("target"), Host("link"));
    EXPECT_EQ("not opened", Write("link", HostOpen::CreateTruncate, "lost", 0644, true));
    HostFile read;
    EXPECT_FALSE(read.Open(Host("link").string(), HostOpen::Read, 0, true));
    EXPECT_EQ("kept", platform::testing::FileText(Host("target")));
    // Followed when asked to: the tools' own staging reads.
    EXPECT_TRUE(read.Open(Host("link").string(), HostOpen::Read));

    HostFile folder;
    ASSERT_TRUE(folder.Open(m_root.string(), HostOpen::Read));
    EXPECT_FALSE(folder.IsPlainFile()) << "a folder";
    EXPECT_TRUE(platform::SyncHostFolder(m_root.string()));
    EXPECT_FALSE(platform::SyncHostFolder(Host("missing").string()));
}

} // namespace
