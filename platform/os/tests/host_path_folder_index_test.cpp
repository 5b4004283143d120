// Lookups in folders already searched stay true to what the folder holds,
// whoever changed it: this process through the layer, direct host calls,
// another process, or a folder replaced by another at the same place.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/directory.h"
#include "platform/os/host_path.h"
#include "platform/os/tests/temp_root.h"

namespace platform {
namespace {

class HostPathFolderIndexTest : public testing::TempRootTest {
protected:
    void SetUp() override {
        TempRootTest::SetUp();
        MakeFolder("V/Queue");
        // A first lookup of a name not there lists (and from then on keeps) the folder.
        ASSERT_EQ(Resolved("\\V\\Queue\\absent"), Under("V/Queue/absent"));
    }

    std::string Resolved(std::string_view device) {
        const std::optional<std::string> host = HostPath::Resolve(device);
        return host ? *host : "<refused>";
    }
    std::string Under(const std::string& relative) const { return Host(relative).string(); }

    // Makes an empty file with a direct host call, past the layer.
    void Touch(const std::string& relative) const {
        const int fd = ::open(Under(relative).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << relative;
        ::close(fd);
    }
};

TEST_F(HostPathFolderIndexTest, EntriesChangedByDirectHostCallsAreSeen) {
    Touch("V/Queue/NEW.TXT");
    EXPECT_EQ(Resolved("\\V\\Queue\\new.txt"), Under("V/Queue/NEW.TXT"));

    // Later entries differing in case: the first in byte order, until it goes.
    Touch("V/Queue/New.txt");
    EXPECT_EQ(Resolved("\\V\\Queue\\nEW.TXT"), Under("V/Queue/NEW.TXT"));
    ASSERT_EQ(::unlink(Under("V/Queue/NEW.TXT").c_str()), 0);
    EXPECT_EQ(Resolved("\\V\\Queue\\nEW.TXT"), Under("V/Queue/New.txt"));

    ASSERT_EQ(::rename(Under("V/Queue/New.txt").c_str(), Under("V/Queue/MOVED.txt").c_str()), 0);
    EXPECT_EQ(Resolved("\\V\\Queue\\moved.TXT"), Under("V/Queue/MOVED.txt"));
    EXPECT_EQ(Resolved("\\V\\Queue\\nEW.TXT"), Under("V/Queue/nEW.TXT"));

    ASSERT_EQ(::mkdir(Under("V/Queue/SUB").c_str(), 0755), 0);
    EXPECT_EQ(Resolved("\\V\\queue\\sub\\x"), Under("V/Queue/SUB/x"));
}

TEST_F(HostPathFolderIndexTest, EntriesMadeAndRemovedThroughTheLayerAreSeen) {
    ASSERT_TRUE(CreateDirectory("\\V\\Queue\\Made"));
    EXPECT_EQ(Resolved("\\V\\QUEUE\\MADE"), Under("V/Queue/Made"));
    ASSERT_TRUE(MoveFile("\\V\\Queue\\made", "\\V\\Queue\\Kept"));
    EXPECT_EQ(Resolved("\\V\\QUEUE\\MADE"), Under("V/Queue/MADE"));
    EXPECT_EQ(Resolved("\\V\\QUEUE\\KEPT"), Under("V/Queue/Kept"));
    ASSERT_TRUE(RemoveDirectory("\\V\\Queue\\kept"));
    EXPECT_EQ(Resolved("\\V\\QUEUE\\KEPT"), Under("V/Queue/KEPT"));
}

TEST_F(HostPathFolderIndexTest, AnEntryMadeByAnotherProcessIsSeen) {
    // The child looks up in the same folder too: were it to share this
    // process's notifications, it would take the news of its own entry away.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(Under("V/Queue/FROM-CHILD.aul").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        const bool seen = HostPath::Resolve("\\V\\Queue\\from-child.AUL") == Under("V/Queue/FROM-CHILD.aul");
        ::_exit(fd >= 0 && seen ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Resolved("\\V\\Queue\\from-child.aul"), Under("V/Queue/FROM-CHILD.aul"));
}

TEST_F(HostPathFolderIndexTest, AFolderReplacedAtTheSamePlaceIsListedAfresh) {
    Touch("V/Queue/OLD.txt");
    ASSERT_EQ(Resolved("\\V\\Queue\\old.txt"), Under("V/Queue/OLD.txt"));
    std::filesystem::rename(Host("V/Queue"), Host("V/Gone"));
    MakeFolder("V/Queue");
    Touch("V/Queue/FRESH.txt");
    EXPECT_EQ(Resolved("\\V\\Queue\\old.txt"), Under("V/Queue/old.txt"));
    EXPECT_EQ(Resolved("\\V\\Queue\\fresh.txt"), Under("V/Queue/FRESH.txt"));
    // The moved folder is still known by what it holds.
    EXPECT_EQ(Resolved("\\V\\gone\\OLD.TXT"), Under("V/Gone/OLD.txt"));
}

TEST_F(HostPathFolderIndexTest, ThreadsAddingAndLookingUpAgreeOnEveryEntry) {
    constexpr int kThreads = 4;
    constexpr int kFiles = 50;
    std::vector<std::thread> threads;
    std::vector<int> wrong(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t, &wrong] {
            for (int n = 0; n < kFiles; ++n) {
                char upper[32];
                char lower[32];
                std::snprintf(upper, sizeof upper, "T%d-FILE-%03d.AUL", t, n);
                std::snprintf(lower, sizeof lower, "t%d-file-%03d.aul", t, n);
                const std::string host = Under(std::string("V/Queue/") + upper);
                const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    ::close(fd);
                }
                if (HostPath::Resolve(std::string("\\V\\Queue\\") + lower) != host) {
                    ++wrong[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

} // namespace
} // namespace platform
