// The core's logging services: run log, instrument log, counters, thread
// exception files and the activity entries.
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

#include "analyzer_engine/states/state_thread.h"
#include "analyzer_engine/tests/core_test_support.h"
#include "platform/os/clock.h"
#include "shared_types/records/maintenance.h"

namespace engine_test {
namespace {

// Drives the core's logging commands through CCoreInterface and checks where their effects show:
// the stored logs, the files on disk, the published status and the system-error flags. Three tests
// release a service's singleton and set its oxidation mode to OXIDATION_MODE_NONE, which brings
// the command to the path where it finds no service. The exception tests go from the file written
// for a thread to the run log entry and the kThreadException flag, and they clear the flags at
// their end because they are static state. The last test follows the activity mask from the
// controller to the status.
class CoreLoggingTest : public CoreTest {};

TEST_F(CoreLoggingTest, AddLogStampsTheActiveUserClearsFirstWhenAskedAndPublishesTheChange) {
    // This entry exists only to be cleared: the last argument is 0 here and 1 in the second call,
    // which empties the log before it adds its own entry.
    EXPECT_EQ(0, CCoreInterface::AddLog(_T("first"), RUNLOG_INFO, 0));
    // The first entry may already have moved the count, so it is zeroed here and the check below
    // speaks for the second call alone.
    Status().SetRunLogChangeCnt(0);
    CCoreInterface::SetActiveUserID(_T("bob"));
    EXPECT_EQ(0, CCoreInterface::AddLog(_T("second"), RUNLOG_ERROR, 1));
    const auto entries = StoredRunLog();
    ASSERT_EQ(1u, entries.size()) << "cleared before the new entry";
    EXPECT_EQ("bob", entries[0].user);
    EXPECT_EQ("second", entries[0].text);
    EXPECT_NE(0, Status().GetRunLogChangeCnt());

    CTOCRunLogService::Release();
    CTOCRunLogService::m_stcOxidationMode = OXIDATION_MODE_NONE;
    // The result is 0 even here, so a caller can't learn from it whether the entry was stored.
    // AddInstrumentLog differs: it returns -1 in the same situation.
    EXPECT_EQ(0, CCoreInterface::AddLog(_T("nowhere"), RUNLOG_INFO, 0)) << "without the service";
}

TEST_F(CoreLoggingTest, InstrumentLogEntriesAreDatedNowUnderTheActiveUser) {
    CTOCInstrumentLogStruct entry;
    entry.eLogType = INST_LOG_OPERATOR;
    entry.m_strComment = _T("changed the tubing");
    // A date far in the past shows that the caller's stamp is replaced. The entry is passed by
    // reference, so the new date can be read from the same struct.
    entry.dtDateTime = COleDateTime(2001, 1, 1, 0, 0, 0);
    CString error;
    ASSERT_EQ(0, CCoreInterface::AddInstrumentLog(entry, error)) << error.ToUtf8();
    EXPECT_NE(2001, entry.dtDateTime.GetYear());

    CTOCInstrumentLogService::Release();
    CTOCInstrumentLogService::m_stcOxidationMode = OXIDATION_MODE_NONE;
    EXPECT_EQ(-1, CCoreInterface::AddInstrumentLog(entry, error));
    EXPECT_EQ(Text(243), error.ToUtf8());
}

TEST_F(CoreLoggingTest, ACounterThatCannotBeIncrementedLeavesAFailureEntry) {
    // The core's own pointer is set to null before the singleton is released, so that it can't go
    // on using an instance that is gone.
    CCoreInterface::SetCounterService(nullptr);
    CTOCCounterService::Release();
    CTOCCounterService::m_stcOxidationMode = OXIDATION_MODE_NONE;
    EXPECT_EQ(-1, CCoreInterface::IncrementCounter(3, CString()));
    const auto entries = StoredRunLog();
    ASSERT_EQ(1u, entries.size());
    // The failure entry joins two texts with a line break, 2777 first and then 2367.
    EXPECT_EQ(Text(2777) + "\n" + Text(2367), entries[0].text);
    EXPECT_EQ(RUNLOG_ERROR, RunLog().back().second);
}

TEST_F(CoreLoggingTest, ExceptionFileNameAndText) {
    const platform::SystemTime before = platform::Clock::GetLocalTime();
    // With the third argument 0 and no text number, the call leaves its file but must not raise
    // the thread-exception flag, which is checked below.
    EXPECT_EQ(0, CCoreInterface::LogExceptionFileGenerate(_T("CCoreStarter::Run"), _T("CoreStarterThreadException"), 0,
                                                          0, 0));
    // The whole file name has to match, fourteen digits included, so other files in the mode's
    // folder are passed over.
    const std::regex name(R"(CoreStarterThreadException-(\d{14})\.txt)");
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(Host(ModeFolder(kMode)))) {
        if (std::regex_match(entry.path().filename().string(), name)) {
            files.push_back(entry.path());
        }
    }
    ASSERT_EQ(1u, files.size());
    // "CoreStarterThreadException" has 26 characters and the hyphen is the 27th, so position 27 is
    // the first digit of the stamp and the four digits from there are the year.
    EXPECT_EQ(std::to_string(before.wYear), files[0].filename().string().substr(27, 4));
    const std::string text = ReadText(files[0]);
    // A find result of 0 means that the file begins with this text, not merely that it contains
    // it.
    EXPECT_EQ(0u, text.find("CCoreStarter::Run \n\t{ThreadID - ["));
    EXPECT_NE(std::string::npos, text.find("]} : Encountered Exception at around ")) << text;
    EXPECT_FALSE(CSystemErrorHandler::IsExtendedSystemErrorSet(CSystemErrorHandler::kThreadException));

    // With 1 and text 243, the same call also raises the flag and puts text 243 in the run log,
    // followed by a reason that names the thread.
    EXPECT_EQ(0, CCoreInterface::LogExceptionFileGenerate(_T("Poller"), _T("PollerException"), 1, 243, 0));
    EXPECT_TRUE(CSystemErrorHandler::IsExtendedSystemErrorSet(CSystemErrorHandler::kThreadException));
    const auto texts = RunLogTexts();
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(),
                                     Text(243) + "\nReason(s): Thread exception occurred at Poller for some "
                                                 "unexpected error"));
    CSystemErrorHandler::ClearAllSystemErrors();
}

// A state's thread that throws writes its exception file; the CRDS threads
// give a text, with which it raises the thread-exception system error too.
TEST_F(CoreLoggingTest, AStateThreadThatThrowsRaisesTheSystemErrorOfItsText) {
    // The order matters: the flag isn't cleared between the passes, so the pass without a text
    // must come first. After the pass with 4235 the flag would be set whatever text 0 did.
    for (const UINT text : {0u, 4235u}) {
        SCOPED_TRACE(text);
        const platform::Thread thread = state_thread::Start(
            "CStateDetect::ThreadProcRingdownValveOperation", "RingdownValveThreadException",
            [] { throw std::runtime_error("valve"); }, text);
        // The flag and the run log are read only after the thread has ended, because it is the
        // thread that writes them.
        ASSERT_TRUE(thread.Wait(60000));
        EXPECT_EQ(text != 0, CSystemErrorHandler::IsExtendedSystemErrorSet(CSystemErrorHandler::kThreadException));
    }
    const auto texts = RunLogTexts();
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(),
                                     Text(4235) + "\nReason(s): Thread exception occurred at "
                                                  "CStateDetect::ThreadProcRingdownValveOperation for some "
                                                  "unexpected error"));
    CSystemErrorHandler::ClearAllSystemErrors();
}

TEST_F(CoreLoggingTest, ARefusedActivityLeavesThePublishedMaskAsItWas) {
    CString error;
    ASSERT_EQ(0, CCoreInterface::SetActivityToController(CActivityController::RUNNING_SEQUENCE, error));
    EXPECT_EQ(1ULL, Status().GetOngoingActivityMask());
    // What the panel was last shown stays until a change is granted.
    Status().SetOngoingActivityMask(0x80);
    // The running sequence makes the controller refuse this activity. The status was set to 0x80,
    // which differs from the real mask 1, so a publication made in spite of the refusal would show
    // as 1.
    EXPECT_EQ(-1, CCoreInterface::SetActivityToController(CActivityController::ACTIVATE_NAMED_CONFIG, error));
    // Only the first ten characters are compared, which leaves the rest of the message open.
    EXPECT_EQ(Text(1689).substr(0, 10), error.ToUtf8().substr(0, 10));
    EXPECT_EQ(0x80ULL, Status().GetOngoingActivityMask());

    // CLEAR_RUN_LOG was never granted, yet its release succeeds and replaces the 0x80 with the
    // controller's real mask, 1 for the running sequence.
    EXPECT_EQ(0, CCoreInterface::ResetActivityToController(CActivityController::CLEAR_RUN_LOG, error));
    EXPECT_EQ(1ULL, Status().GetOngoingActivityMask()) << "releasing what does not run publishes the mask";
    int result = 0;
    CCoreInterface::ResetActivityToController(CActivityController::RUNNING_SEQUENCE, error, result);
    EXPECT_EQ(0, result);
    // The sequence was the last activity held, so its release publishes an empty mask.
    EXPECT_EQ(0ULL, Status().GetOngoingActivityMask());
}

} // namespace
} // namespace engine_test
