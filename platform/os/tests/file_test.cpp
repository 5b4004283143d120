/*
 * Drives File and the free file functions through device paths under a temporary root, then checks
 * the result both through the same layer and in the host files behind it. A creating or truncating
 * open is expected to collect its data in a temporary beside the target, which closing puts in
 * place and Abort() or destruction discards; an open that keeps the content writes straight into
 * the file. A refusal shows as a false result with the reason in GetLastError(), which has to be
 * read before another call can change it.
 */
#include "platform/os/file.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/os/clock.h"
#include "platform/os/directory.h"
#include "platform/os/file_internal.h"
#include "platform/os/process.h"
#include "platform/os/tests/temp_root.h"
#include "platform/os/win_error.h"

namespace platform {
namespace {

// The device's spelling of the file that Stored() and Store() reach by its host path; the three
// must name the same place.
constexpr const char* kPath = "\\NAND_FLASH\\qxctoc\\Database\\Record.cnf";

class FileTest : public testing::TempRootTest {
protected:
    // The folder has to be there before a test opens anything: a missing folder fails even
    // CreateAlways, with ERROR_PATH_NOT_FOUND.
    void SetUp() override {
        TempRootTest::SetUp();
        MakeFolder("NAND_FLASH/qxctoc/Database");
    }

    // Reads on the host side and so takes no part in the share checks, which lets a test look at
    // the content while a File holds it exclusively.
    std::string Stored() { return ReadHost("NAND_FLASH/qxctoc/Database/Record.cnf"); }
    // Puts content there without a File, so no open is recorded and no temporary is made.
    void Store(const std::string& content) { WriteHost("NAND_FLASH/qxctoc/Database/Record.cnf", content); }

    static bool Write(File& file, const std::string& text) { return file.Write(text.data(), text.size()); }

    // One read from the current position, cut to the bytes that arrived. At the end of the file
    // Read still succeeds with a count of 0, which gives an empty text; content beyond 1024 bytes
    // would be left out.
    static std::string ReadAll(File& file) {
        std::string text(1024, '\0');
        std::size_t count = 0;
        EXPECT_TRUE(file.Read(text.data(), text.size(), &count));
        text.resize(count);
        return text;
    }

    // Host entries of the folder, temporaries included.
    std::vector<std::string> HostEntries() {
        // Walks the host folder itself because FindFiles leaves temporaries out. The iteration
        // order is unspecified, so compare whole lists only where a single entry is expected.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Host("NAND_FLASH/qxctoc/Database"))) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
};

TEST_F(FileTest, WritesReadsSeeksAndSizes) {
    File file;
    // Nothing is stored yet, so OpenAlways has to create the file here.
    ASSERT_TRUE(file.Open(kPath, FileAccess::ReadWrite, FileShare::Exclusive, FileCreation::OpenAlways));
    ASSERT_TRUE(Write(file, "hello world"));
    std::uint64_t length = 0;
    ASSERT_TRUE(file.GetLength(length));
    EXPECT_EQ(length, 11u);
    std::uint64_t position = 0;
    // From the end, 11 - 5 = 6, which leaves exactly the five bytes of "world" to read.
    ASSERT_TRUE(file.Seek(-5, SeekOrigin::End, &position));
    EXPECT_EQ(position, 6u);
    EXPECT_EQ(ReadAll(file), "world");
    EXPECT_EQ(ReadAll(file), ""); // at the end
    EXPECT_FALSE(file.Seek(-1, SeekOrigin::Begin));
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    // 11 + INT64_MAX does not fit a signed 64-bit offset; the seek has to fail rather than wrap to
    // a negative position.
    EXPECT_FALSE(file.Seek(INT64_MAX, SeekOrigin::End));
    ASSERT_TRUE(file.SetLength(5));
    // Shortening the file is no rewind: the last read ended at 11, so the position is set
    // explicitly before reading the five bytes left.
    ASSERT_TRUE(file.Seek(0, SeekOrigin::Begin));
    EXPECT_EQ(ReadAll(file), "hello");
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(Stored(), "hello");
    // Once closed, the object holds no file, and using it is an error of the handle and not of the
    // path.
    EXPECT_FALSE(Write(file, "x"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FileTest, CreationDispositionsFollowWindows) {
    File file;
    // With no file stored, both dispositions that need an existing one report the file as missing,
    // whatever access is asked for.
    EXPECT_FALSE(file.Open(kPath, FileAccess::Read, FileShare::DenyNone, FileCreation::OpenExisting));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(file.Open(kPath, FileAccess::Write, FileShare::DenyNone, FileCreation::TruncateExisting));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // CreateAlways makes a missing file but not a missing folder, and the error tells the two
    // apart.
    EXPECT_FALSE(file.Open("\\NAND_FLASH\\qxctoc\\Missing\\Record.cnf", FileAccess::Write,
                           FileShare::DenyNone, FileCreation::CreateAlways));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // A folder is refused by its kind, even for plain reading.
    EXPECT_FALSE(file.Open("\\NAND_FLASH\\qxctoc\\Database", FileAccess::Read, FileShare::DenyNone,
                           FileCreation::OpenExisting));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    Store("old");
    EXPECT_FALSE(file.Open(kPath, FileAccess::Write, FileShare::DenyNone, FileCreation::CreateNew));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    // The device ignores letter case, so another case names the same file.
    EXPECT_FALSE(file.Open("\\nand_flash\\QXCTOC\\database\\RECORD.CNF", FileAccess::Write,
                           FileShare::DenyNone, FileCreation::CreateNew));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    // This open succeeds and still sets an error code: ERROR_ALREADY_EXISTS is how a caller learns
    // that OpenAlways found a file instead of making one.
    ASSERT_TRUE(file.Open(kPath, FileAccess::Read, FileShare::DenyNone, FileCreation::OpenAlways));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(ReadAll(file), "old");
    // The access given at the open binds every later call, so a file opened for reading refuses a
    // write.
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    file.Close();

    // Truncating and closing without a write commits an empty file, so "old" is gone afterwards.
    ASSERT_TRUE(file.Open(kPath, FileAccess::Write, FileShare::DenyNone, FileCreation::TruncateExisting));
    char byte = 0;
    EXPECT_FALSE(file.Read(&byte, 1, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(Stored(), "");
}

// Records hold password hashes and results: whatever the process's mask,
// every way of making a file makes it its user's only.
TEST_F(FileTest, NewFilesAreTheirUsersOnly) {
    // Under mask 022 a file requested with 0666 would end as 0644. Getting 0600 therefore shows
    // that the narrow mode is asked for by the code and does not come from the mask.
    const mode_t mask = ::umask(022);
    // Uses EXPECT because ASSERT returns without a value, which a lambda that returns the mode
    // cannot do. The 0777 drops the file type bits from st_mode.
    const auto modeOf = [this](const char* name) {
        struct stat info {};
        EXPECT_EQ(0, ::stat(Host(std::string("NAND_FLASH/qxctoc/Database/") + name).c_str(), &info)) << name;
        return info.st_mode & 0777;
    };
    // Two of these go through a temporary and OpenAlways creates the file under its own name, so
    // both ways of creating are covered.
    const struct {
        const char* name;
        FileCreation creation;
    } cases[] = {{"New.cnf", FileCreation::CreateNew},
                 {"Always.cnf", FileCreation::CreateAlways},
                 {"InPlace.log", FileCreation::OpenAlways}};
    for (const auto& c : cases) {
        File file;
        ASSERT_TRUE(file.Open(std::string("\\NAND_FLASH\\qxctoc\\Database\\") + c.name, FileAccess::Write,
                              FileShare::Exclusive, c.creation));
        ASSERT_TRUE(Write(file, "x"));
        ASSERT_TRUE(file.Close());
        EXPECT_EQ(0600u, modeOf(c.name)) << c.name;
    }
    // CopyFile creates its target without an Open here, so its mode needs a check of its own.
    ASSERT_TRUE(CopyFile("\\NAND_FLASH\\qxctoc\\Database\\New.cnf",
                         "\\NAND_FLASH\\qxctoc\\Database\\Copy.cnf", true));
    EXPECT_EQ(0600u, modeOf("Copy.cnf"));
    ::umask(mask);
}

TEST_F(FileTest, ConflictingOpensInOneProcessAreSharingViolations) {
    Store("content");
    // Two opens fit only if each one's access is permitted by the other's share, checked in both
    // directions. In row 4 the first open denies nothing, but the second denies writing while the
    // first already writes, so it is refused. In row 5 the first denies reading and the second
    // only writes, so both may stay.
    const struct {
        FileAccess firstAccess;
        FileShare firstShare;
        FileAccess secondAccess;
        FileShare secondShare;
        bool allowed;
    } cases[] = {
        {FileAccess::Read, FileShare::DenyNone, FileAccess::Read, FileShare::DenyNone, true},
        {FileAccess::Read, FileShare::Exclusive, FileAccess::Read, FileShare::DenyNone, false},
        {FileAccess::Read, FileShare::DenyWrite, FileAccess::Read, FileShare::DenyWrite, true},
        {FileAccess::Read, FileShare::DenyWrite, FileAccess::Write, FileShare::DenyNone, false},
        {FileAccess::Write, FileShare::DenyNone, FileAccess::Read, FileShare::DenyWrite, false},
        {FileAccess::Write, FileShare::DenyRead, FileAccess::Write, FileShare::DenyNone, true},
        {FileAccess::Write, FileShare::DenyRead, FileAccess::Read, FileShare::DenyNone, false},
        {FileAccess::ReadWrite, FileShare::DenyNone, FileAccess::ReadWrite, FileShare::DenyNone, true},
        {FileAccess::Read, FileShare::DenyNone, FileAccess::Read, FileShare::DenyRead, false},
    };
    int row = 0;
    for (const auto& c : cases) {
        // Declared inside the loop so that both are closed when the row ends; an open left over
        // would decide the next row.
        File first;
        File second;
        ASSERT_TRUE(first.Open(kPath, c.firstAccess, c.firstShare, FileCreation::OpenExisting)) << row;
        EXPECT_EQ(second.Open(kPath, c.secondAccess, c.secondShare, FileCreation::OpenExisting), c.allowed)
            << row;
        if (!c.allowed) {
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << row;
        }
        ++row;
    }
    // Once the first open is closed the file is free again.
    File first;
    // Exclusive on both sides: the second open can succeed only if Close() has withdrawn the first
    // from the record of opens.
    ASSERT_TRUE(first.Open(kPath, FileAccess::Read, FileShare::Exclusive, FileCreation::OpenExisting));
    first.Close();
    File second;
    EXPECT_TRUE(second.Open(kPath, FileAccess::Write, FileShare::Exclusive, FileCreation::OpenExisting));
}

TEST_F(FileTest, ReadOnlyFilesRefuseWritingReplacingAndDeletingUntilCleared) {
    Store("kept");
    ASSERT_TRUE(SetFileAttributes(kPath, FILE_ATTRIBUTE_READONLY));
    // ARCHIVE is reported although only READONLY was set, and it stays when NORMAL clears the rest
    // below.
    EXPECT_EQ(GetFileAttributes(kPath), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    File file;
    // Both ways of writing have to check the attribute themselves. On a POSIX host, putting a new
    // file over a name needs rights on the folder, not on the old file, so the host alone would
    // let CreateAlways through.
    for (const FileCreation creation : {FileCreation::OpenExisting, FileCreation::CreateAlways}) {
        EXPECT_FALSE(file.Open(kPath, FileAccess::Write, FileShare::DenyNone, creation));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    // The same holds for deleting, which the host also decides by the folder's rights.
    EXPECT_FALSE(DeleteFile(kPath));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ASSERT_TRUE(file.Open(kPath, FileAccess::Read, FileShare::DenyNone, FileCreation::OpenExisting));
    EXPECT_EQ(ReadAll(file), "kept");
    file.Close();

    ASSERT_TRUE(SetFileAttributes(kPath, FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributes(kPath), FILE_ATTRIBUTE_ARCHIVE);
    ASSERT_TRUE(file.Open(kPath, FileAccess::Write, FileShare::DenyNone, FileCreation::CreateAlways));
    ASSERT_TRUE(file.Close());
    EXPECT_TRUE(DeleteFile(kPath));
}

TEST_F(FileTest, ReplacementShowsTheOldContentUntilClosed) {
    Store("old content");
    File writer;
    // DenyWrite leaves room for the reader below, whose DenyNone in turn accepts this writer.
    ASSERT_TRUE(writer.Open(kPath, FileAccess::Write, FileShare::DenyWrite, FileCreation::CreateAlways));
    ASSERT_TRUE(Write(writer, "new"));
    // Flushing moves the data on but does not publish it; only closing puts the new content under
    // the name.
    ASSERT_TRUE(writer.Flush());
    File reader;
    ASSERT_TRUE(reader.Open(kPath, FileAccess::Read, FileShare::DenyNone, FileCreation::OpenExisting));
    EXPECT_EQ(ReadAll(reader), "old content");
    reader.Close();
    EXPECT_EQ(FindFiles("\\NAND_FLASH\\qxctoc\\Database\\*").size(), 1u); // the temporary is not listed
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(Stored(), "new");
    // Looks at the host folder, since a temporary left behind would not show in FindFiles.
    EXPECT_EQ(HostEntries(), std::vector<std::string>{"Record.cnf"});
}

TEST_F(FileTest, ANewFileCreatedMeanwhileByAnotherProcessIsKept) {
    File writer;
    // The name is free at this moment, so CreateNew passes its first check. It has to hold again
    // at Close(), because the name can be taken while the data is still in the temporary.
    ASSERT_TRUE(writer.Open(kPath, FileAccess::Write, FileShare::Exclusive, FileCreation::CreateNew));
    ASSERT_TRUE(Write(writer, "second"));
    Store("first"); // another process, past this one's registry of opens
    EXPECT_FALSE(writer.Close());
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(Stored(), "first");
    // A Close() that fails must clear its temporary away as well.
    EXPECT_EQ(HostEntries(), std::vector<std::string>{"Record.cnf"});
}

TEST_F(FileTest, AbandonedReplacementLeavesTheOldFile) {
    Store("old content");
    {
        File aborted;
        ASSERT_TRUE(aborted.Open(kPath, FileAccess::Write, FileShare::Exclusive, FileCreation::CreateAlways));
        ASSERT_TRUE(Write(aborted, "half"));
        // Gives the replacement up explicitly; the next block gets the same result from the
        // destructor, this time with TruncateExisting.
        aborted.Abort();
    }
    {
        File dropped;
        ASSERT_TRUE(
            dropped.Open(kPath, FileAccess::Write, FileShare::Exclusive, FileCreation::TruncateExisting));
        ASSERT_TRUE(Write(dropped, "half"));
    } // destroyed without Close()
    EXPECT_EQ(Stored(), "old content");
    EXPECT_EQ(HostEntries(), std::vector<std::string>{"Record.cnf"});
}

TEST_F(FileTest, AWriterKilledInTheMiddleLeavesTheOldFile) {
    Store("old content");
    InstallHelper("NAND_FLASH/qxctoc", "OsTestHelper");
    // The marker lies at the root, outside the Database folder, so it does not add to the entries
    // counted below.
    const std::string marker = Host("started").string();
    // The root and the marker are host paths that may contain spaces, hence the quotes.
    Process writer = Process::Start("\\NAND_FLASH\\qxctoc\\OsTestHelper.exe",
                                    "write \"" + m_root.string() + "\" " + kPath + " \"" + marker + "\"");
    ASSERT_TRUE(writer.IsValid());
    // The helper creates the marker after 17 blocks of 64 KiB, so its temporary surely exists by
    // then. The deadline keeps a stuck helper from hanging the test, and the exit code check ends
    // the wait at once if it dies.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < deadline) {
        DWORD code = 0;
        ASSERT_TRUE(writer.GetExitCode(code));
        ASSERT_EQ(code, STILL_ACTIVE) << "the writer ended early";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(std::filesystem::exists(marker));
    // Our first write in the folder sweeps leftovers, but not the temporary
    // that the live writer holds.
    File other;
    ASSERT_TRUE(other.Open("\\NAND_FLASH\\qxctoc\\Database\\Other.cnf", FileAccess::Write,
                           FileShare::Exclusive, FileCreation::CreateAlways));
    ASSERT_TRUE(other.Close());
    // Record.cnf, Other.cnf and the live writer's temporary.
    EXPECT_EQ(HostEntries().size(), 3u);
    ::kill(writer.Id(), SIGKILL);
    // The process must be gone before the folder is judged, or it might still be writing.
    ASSERT_TRUE(writer.Wait(INFINITE));

    EXPECT_EQ(Stored(), "old content");
    // The killed writer's temporary stays behind but is never listed.
    EXPECT_EQ(HostEntries().size(), 3u);
    const std::vector<FindData> listed = FindFiles("\\NAND_FLASH\\qxctoc\\Database\\Record.cnf");
    ASSERT_EQ(listed.size(), 1u);
    // Two of the three host entries: the pattern matches everything but still hides the temporary.
    EXPECT_EQ(FindFiles("\\NAND_FLASH\\qxctoc\\Database\\*.*").size(), 2u);
    // A folder holding only such leftovers can be removed.
    ASSERT_TRUE(DeleteFile(kPath));
    ASSERT_TRUE(DeleteFile("\\NAND_FLASH\\qxctoc\\Database\\Other.cnf"));
    EXPECT_TRUE(RemoveDirectory("\\NAND_FLASH\\qxctoc\\Database"));
}

// A killed writer of an earlier process with the same pid left a temporary
// under the very name this process takes next: the store still succeeds and
// the leftover goes, whether the folder's first-write sweep or the name
// collision finds it.
TEST_F(FileTest, ALeftoverUnderTheNextTemporaryNameNeitherBlocksNorStays) {
    Store("old content");
    const std::string host = Host("NAND_FLASH/qxctoc/Database/Record.cnf").string();
    // The first round is this process's first write in the folder, so the sweep can meet the
    // leftover. By the second round that sweep is over, and only the collision on the name
    // remains.
    for (const char* content : {"first", "second"}) {
        // The stream is a temporary object, closed at the end of this statement, so the leftover
        // is complete and held by nobody when File opens. Asking for the next name has to come
        // before the open that uses it up.
        std::ofstream(file_internal::NextTemporaryPathFor(host)) << "stale";
        EXPECT_EQ(HostEntries().size(), 2u);
        File file;
        ASSERT_TRUE(file.Open(kPath, FileAccess::Write, FileShare::Exclusive, FileCreation::CreateAlways));
        ASSERT_TRUE(Write(file, content));
        ASSERT_TRUE(file.Close());
        EXPECT_EQ(Stored(), content);
        EXPECT_EQ(HostEntries(), std::vector<std::string>{"Record.cnf"});
    }
}

TEST_F(FileTest, OpenForWritingWithoutTruncationWritesInPlace) {
    Store("0123456789");
    File file;
    ASSERT_TRUE(file.Open(kPath, FileAccess::ReadWrite, FileShare::Exclusive, FileCreation::OpenExisting));
    // Offset 2 makes "ab" cover "23" and leaves the other bytes alone.
    ASSERT_TRUE(file.Seek(2, SeekOrigin::Begin));
    ASSERT_TRUE(Write(file, "ab"));
    EXPECT_EQ(Stored(), "01ab456789"); // visible before Close()
    ASSERT_TRUE(file.Seek(0, SeekOrigin::End));
    ASSERT_TRUE(Write(file, "!"));
    // In place there is no temporary to discard, so Abort() cannot take back what was written: the
    // "!" stays.
    file.Abort();
    EXPECT_EQ(Stored(), "01ab456789!");
}

// A log's append and a replacement both end in place through
// CloseAfterAppend: only the forced write to the disk is left out.
TEST_F(FileTest, CloseAfterAppendKeepsTheLinesAndStillCommitsAReplacement) {
    Store("line 1\n");
    File log;
    ASSERT_TRUE(log.Open(kPath, FileAccess::Write, FileShare::DenyNone, FileCreation::OpenExisting));
    ASSERT_TRUE(log.Seek(0, SeekOrigin::End));
    ASSERT_TRUE(Write(log, "line 2\n"));
    ASSERT_TRUE(log.CloseAfterAppend());
    EXPECT_EQ(Stored(), "line 1\nline 2\n");

    File replacement;
    // With CreateAlways the data sits in a temporary, so CloseAfterAppend() must still move it
    // under the name; leaving out the disk write must not leave out the commit.
    ASSERT_TRUE(replacement.Open(kPath, FileAccess::Write, FileShare::DenyWrite, FileCreation::CreateAlways));
    ASSERT_TRUE(Write(replacement, "new"));
    ASSERT_TRUE(replacement.CloseAfterAppend());
    EXPECT_EQ(Stored(), "new");
    EXPECT_EQ(HostEntries(), std::vector<std::string>{"Record.cnf"});
}

TEST_F(FileTest, RefusedPathsOpenNothing) {
    File file;
    // The first ".." returns to the root and the second climbs above it, so the path is refused as
    // a name before any file is made.
    EXPECT_FALSE(file.Open("\\NAND_FLASH\\..\\..\\x", FileAccess::Write, FileShare::DenyNone,
                           FileCreation::CreateAlways));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    EXPECT_FALSE(file.IsOpen());
}

} // namespace
} // namespace platform
