// The data-file copy and removal service on a temporary flash store: what
// reaches the card and where, the counts, the failure that stays on show,
// the logs that come back empty, and the refusals.
#include <gtest/gtest.h>

#include <fstream>

#include "analyzer_engine/core_interface/file_cleanup_handler.h"
#include "analyzer_engine/tests/core_test_support.h"
#include "local_records/records/file_cleanup_service.h"
#include "platform/os/clock.h"
#include "platform/os/directory.h"
#include "platform/os/file.h"
#include "shared_types/settings/file_path.h"
#include "shared_types/status/status_struct.h"
#include "shared_types/util/toc_gen_util.h"

namespace engine_test {
namespace {

namespace fs = std::filesystem;

// Copy and Remove hand a list of category numbers to the service and return while a worker is
// still busy, so each test calls WaitForRun before it looks at the files or the counts. Progress
// and failures are published in the shared status, and m_error holds the text of the latest
// command.
class CoreMaintFilesTest : public CoreTest {
protected:
    void TearDown() override {
        // The worker must be finished before the base fixture is taken down, since it still uses
        // the folders and the status. The reset then removes counts and failures that would
        // otherwise stay on show.
        WaitForRun();
        CCoreInterface::ResetCopyRemoveProgressStatus(CString(), m_error);
        CoreTest::TearDown();
    }

    fs::path Wet() const { return Host(ModeFolder(kMode)); }
    fs::path Application() const { return Host(kApplicationFolder); }

    // Creates the missing parent folders first, as opening a file doesn't create them. Binary mode
    // keeps line ends and sizes as given on any host.
    static void Write(const fs::path& file, const std::string& content) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

    // Counts the files directly in the folder; subfolders and their contents are left out. The
    // tests use it because the fixture may have put files there before them.
    static std::size_t RegularFilesIn(const fs::path& folder) {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            count += entry.is_regular_file() ? 1 : 0;
        }
        return count;
    }

    // Returns at once when nothing is running and otherwise polls for as long as the run lasts,
    // without a time limit.
    static void WaitForRun() {
        while (CFileCleanupHandler::IsBusy()) {
            platform::Clock::Sleep(5);
        }
    }

    // The one time-stamped folder of the card's recovered files.
    fs::path CardRoot() const {
        const fs::path recovered = Host("Storage Card/Q750RecoveredFiles");
        // The loop only fetches the first entry, which is enough after a single copy. An empty
        // path comes back when the folder has no entry.
        for (const auto& entry : fs::directory_iterator(recovered)) {
            return entry.path();
        }
        return {};
    }

    int Copy(std::initializer_list<int> categories) {
        return Run(&CCoreInterface::CopySelectedFiles, categories);
    }
    int Remove(std::initializer_list<int> categories) {
        return Run(&CCoreInterface::RemoveSelectedFiles, categories);
    }

    // Shared by both commands through the function pointer. The list is local and may be gone
    // before the worker is done, so a command must not leave the worker a pointer to it.
    int Run(int (*command)(CString, CList<int, int>*, CString&), std::initializer_list<int> categories) {
        CList<int, int> list;
        for (const int category : categories) {
            list.AddTail(category);
        }
        // A preset text shows whether the command sets the error itself; a refusal because of a
        // running job, for instance, leaves it empty.
        m_error = _T("untouched");
        return command(_T("alice"), &list, m_error);
    }

    CString m_error;
};

TEST_F(CoreMaintFilesTest, CopyPutsEachCategoryInItsPlaceOnTheCard) {
    Write(Wet() / "a.res", "first");
    Write(Wet() / "b.res", "second");
    Write(Wet() / "DTSBuffer" / "p.dts", "pending");
    Write(Wet() / "Maint" / "inner.txt", "in a subfolder");
    Write(Application() / "CO2PeakLog", std::string(3000, 'c'));
    // No N2 peak log, no combustion folders.
    const std::size_t wetFiles = RegularFilesIn(Wet());

    // Category 46 takes the files directly in the mode's folder and 45 the DTSBuffer folder; 47
    // and 52 are the peak logs, one of which is missing, and 49 has no folder here.
    ASSERT_EQ(0, Copy({46, 45, 47, 52, 49}));
    WaitForRun();

    const fs::path card = CardRoot();
    // With an empty path the checks below would look in relative folders, so the test stops here.
    ASSERT_FALSE(card.empty());
    EXPECT_EQ("first", ReadText(card / "qxctoc/Database/W/a.res"));
    EXPECT_EQ("second", ReadText(card / "qxctoc/Database/W/b.res"));
    EXPECT_EQ("pending", ReadText(card / "qxctoc/Database/W/DTSBuffer/p.dts"));
    EXPECT_EQ(std::string(3000, 'c'), ReadText(card / "qxctoc/CO2PeakLog"));
    // Category 46 doesn't go down into subfolders. DTSBuffer is on the card only because it has a
    // category of its own.
    EXPECT_FALSE(fs::exists(card / "qxctoc/Database/W/Maint"));
    EXPECT_FALSE(fs::exists(card / "qxctoc/N2PeakLog"));

    // The missing peak log counts as done; the missing folder counts nothing.
    const int expected = static_cast<int>(wetFiles) + 1 + 1 + 1;
    // The sum is the files in the mode's folder, p.dts, the CO2 log and the missing N2 log. With
    // just the two .res files in that folder it would be 2 + 1 + 1 + 1 = 5.
    EXPECT_EQ(expected, Status().GetNoOfFilesToCopy());
    EXPECT_EQ(expected, Status().GetNoOfFilesCopied());
    // The state stays "in progress" even after a good run; the end shows in the copied count
    // reaching the count to copy.
    EXPECT_EQ(COPY_REMOVE_IN_PROGRESS, Status().GetCopyRemoveCompleted());
    EXPECT_EQ("", Status().GetCopyRemoveErrorMessage().ToUtf8());
}

TEST_F(CoreMaintFilesTest, ARemovalStopsAtAReadOnlyFileAndShowsItUntilTheReset) {
    Policy(1, TOCQ750_AUDIT_MAINT_PERFORM_SYS_MAINT);
    Write(Wet() / "DTSBuffer" / "BadFiles" / "r1", "kept");
    Write(Wet() / "DTSBuffer" / "p.dts", "pending");
    // The path is built from the service's own source folder, because the failure text below must
    // contain it in exactly this form.
    const CString readOnly = CFileCleanupService::GetItemSource(44) + _T("r1");
    ASSERT_TRUE(platform::SetFileAttributes(readOnly.ToUtf8(), platform::FILE_ATTRIBUTE_READONLY));

    // Category 44 comes first and fails on the read-only file, so the run never gets to 45 and
    // p.dts survives as well.
    ASSERT_EQ(0, Remove({44, 45}));
    WaitForRun();

    EXPECT_TRUE(fs::exists(Wet() / "DTSBuffer" / "BadFiles" / "r1"));
    EXPECT_TRUE(fs::exists(Wet() / "DTSBuffer" / "p.dts"));
    CString text;
    text.Format(TOCGenUtil::LoadStringW(4068), readOnly.GetString());
    EXPECT_EQ(COPY_REMOVE_FAILED, Status().GetCopyRemoveCompleted());
    EXPECT_EQ(text.ToUtf8(), Status().GetCopyRemoveErrorMessage().ToUtf8());
    const auto audits = AuditEntries();
    // The command leaves one audit entry that lists both categories, although the removal itself
    // failed.
    ASSERT_EQ(1u, audits.size());
    EXPECT_NE(std::string::npos, audits[0].text.find("44, 45"));

    // Only this reset takes the failure off show; it clears the state, the message and the count
    // together.
    EXPECT_EQ(0, CCoreInterface::ResetCopyRemoveProgressStatus(_T("alice"), m_error));
    EXPECT_EQ(COPY_REMOVE_RESET, Status().GetCopyRemoveCompleted());
    EXPECT_EQ("", Status().GetCopyRemoveErrorMessage().ToUtf8());
    EXPECT_EQ(0, Status().GetNoOfFilesToRemove());
}

TEST_F(CoreMaintFilesTest, RemovedLogsComeBackEmpty) {
    for (const char* log : {"CO2PeakLog", "Commands", "N2PeakLog"}) {
        Write(Application() / log, std::string(5000, 'x'));
    }
    ASSERT_EQ(0, Remove({47, 48, 52}));
    WaitForRun();
    for (const char* log : {"CO2PeakLog", "Commands", "N2PeakLog"}) {
        SCOPED_TRACE(log);
        // Removing a log leaves an empty file in its place, so the file must exist and have size
        // 0.
        ASSERT_TRUE(fs::exists(Application() / log));
        EXPECT_EQ(0u, fs::file_size(Application() / log));
    }
    EXPECT_EQ(3, Status().GetNoOfFilesToRemove());
    EXPECT_EQ(3, Status().GetNoOfFilesRemoved());
    EXPECT_EQ(COPY_REMOVE_IN_PROGRESS, Status().GetCopyRemoveCompleted());
}

// The command log is open for writing whenever a line goes in: the copy
// takes it as it stands instead of failing.
TEST_F(CoreMaintFilesTest, ALogOpenForWritingIsCopiedAsItStands) {
    Write(Application() / "Commands", "line 1\n");
    platform::File writer;
    // The writer shares the file with everyone and stays open until after the run, so the copy
    // meets a log that is in use.
    ASSERT_TRUE(writer.Open(CFilePath::GetCommandDatabasePath().ToUtf8(), platform::FileAccess::Write,
                            platform::FileShare::DenyNone, platform::FileCreation::OpenExisting));
    ASSERT_EQ(0, Copy({48}));
    WaitForRun();
    EXPECT_EQ(COPY_REMOVE_IN_PROGRESS, Status().GetCopyRemoveCompleted());
    EXPECT_EQ("", Status().GetCopyRemoveErrorMessage().ToUtf8());
    EXPECT_EQ(1, Status().GetNoOfFilesCopied());
    // This log goes to the top of the card's folder, while the peak logs go below qxctoc.
    EXPECT_EQ("line 1\n", ReadText(CardRoot() / "Commands"));
}

TEST_F(CoreMaintFilesTest, RefusalsLeaveTheRunningRunAlone) {
    // 43 and 53 lie just outside the categories used here, 44 to 52. The second list also holds a
    // good category, and the command still refuses it as a whole.
    for (const std::initializer_list<int> bad : {std::initializer_list<int>{43}, {46, 53}}) {
        EXPECT_EQ(-1, Copy(bad));
        EXPECT_EQ("Bad Data", m_error.ToUtf8());
    }
    EXPECT_EQ(-1, CCoreInterface::RemoveSelectedFiles(_T("alice"), nullptr, m_error));

    // An empty list starts a worker that publishes nothing.
    ASSERT_EQ(0, Copy({}));
    WaitForRun();
    EXPECT_EQ(COPY_REMOVE_RESET, Status().GetCopyRemoveCompleted());

    // So many files keep the first run busy long enough for the next command to find it at work.
    constexpr int kFiles = 400;
    for (int n = 0; n < kFiles; ++n) {
        Write(Wet() / ("f" + std::to_string(n) + ".res"), "result");
    }
    const int total = static_cast<int>(RegularFilesIn(Wet()));
    ASSERT_EQ(0, Copy({46}));
    // The first run holds the service from its start on.
    EXPECT_EQ(1, Remove({46}));
    // A busy service answers with 1 and no text, which keeps it apart from the -1 and "Bad Data"
    // of a wrong list.
    EXPECT_EQ("", m_error.ToUtf8());
    WaitForRun();
    EXPECT_EQ(total, Status().GetNoOfFilesCopied());
    // All the files are still in place, so the refused removal wasn't queued to run later.
    EXPECT_EQ(static_cast<std::size_t>(total), RegularFilesIn(Wet()));
}

} // namespace
} // namespace engine_test
