// A stop request lasts for the rest of the process, so its scenario runs in a
// process of its own (a death-test child started afresh), which reports each
// check that failed on its error output and ends with 0 only when all held.
#include "sender_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using rsx_pc::Reaction;
using uplink_test::kBadFilesPath;
using uplink_test::kQueuePath;
using uplink_test::NamesIn;

class DTSSenderStopTest : public uplink_test::SenderTest {
protected:
    void Check(bool held, const char* what) {
        if (!held) {
            std::fprintf(stderr, "failed: %s\n", what);
            failures_ = true;
        }
    }

    // One worker started by hand, pumped until it has ended.
    void RunOneWorker() {
        Check(CTOCDTSSender::SendData(window_.Handle()) == 0, "SendData starts a worker");
        Check(PumpUntil([] { return CTOCDTSSender::IsBusySending() == 0; }), "the worker ends by itself");
    }

    [[noreturn]] void Finish() {
        std::fflush(stderr);
        std::_Exit(failures_ ? 1 : 0);
    }

    void StopScenario() {
        Queue(4);
        // The first packet is refused and moved: that is no accepted file.
        simulator_.Script({Reaction::Reject(-10)});
        Connect();
        CTOCDTSSender::RequestToStop();

        RunOneWorker();
        Check(ReceivedTags() == Tags({1, 2}), "the first worker sends up to the first accepted file");
        Check(NamesIn(kBadFilesPath).size() == 1, "the refused file was moved");
        Check(NamesIn(kQueuePath).size() == 2, "two files stay queued");
        Check(MessagesOfType(DTS_MESSAGE_FILE_SENT).size() == 1, "one acceptance reported");
        // The worker stopped with the re-check file time (an hour), not at once.
        Check(window_.timerTicks == 0, "no timer tick yet");

        RunOneWorker();
        Check(ReceivedTags() == Tags({1, 2, 3}), "a later worker sends a single accepted file");
        Check(NamesIn(kQueuePath).size() == 1, "one file stays queued");
        Finish();
    }

    bool failures_ = false;
};

TEST_F(DTSSenderStopTest, AStopRequestEndsEveryLaterWorkerAfterItsNextAcceptedFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StopScenario(), testing::ExitedWithCode(0), "");
}

} // namespace
