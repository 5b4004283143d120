// The rotary maintenance handler against the simulated sampler: one
// operation at a time, failure texts for their own requester only, and the
// status poller with its clients and activity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyzer_engine/tests/rotary_test_support.h"

namespace {

using engine_test::RotaryTest;
using engine_test::Text;
using Board = sim::RotarySamplerBoard;

// Operations run in the background here: a request is accepted at once, the test waits until the
// handler is idle, and only then are registers, published flags and failure texts worth checking.
class RotaryMaintTest : public RotaryTest {
protected:
    void SetUp() override {
        RotaryTest::SetUp();
        // The call is made for its effect, since the result is dropped: the sampler is fetched
        // before a test reaches the handler.
        Sampler();
    }

    static CRotaryMaintHandler& Handler() { return *CRotaryMaintHandler::GetInstance(); }

    // A request whose payload names someone else than the session.
    static RotaryMaintInfoStruct Request(int operation, int value) {
        RotaryMaintInfoStruct request;
        request.nOperation = operation;
        request.nValue = value;
        // These names differ from the session's alice and panel-1 in Perform, so a failure text
        // shows which of the two the handler used.
        request.strUser = _T("mallory");
        request.strRequester = _T("panel-forged");
        return request;
    }

    int Perform(int operation, int value, CString& error) {
        // A return of 0 means only that the operation was taken on. Whether it worked shows after
        // WaitIdle, in IsFailurePending and the published status.
        return Handler().PerformRotaryMaint(Request(operation, value), CString(_T("alice")),
                                            CString(_T("panel-1")), error);
    }

    static bool WaitIdle() {
        return WaitUntil([] { return !Handler().IsBusy(); });
    }

    static bool Polling() {
        return CActivityController::GetInstance()->IsExecutingActivity(
                   CActivityController::ROTARY_AS_MAINTENANCE) == 1;
    }
};

TEST_F(RotaryMaintTest, OneOperationAtATime) {
    CString error;
    ASSERT_EQ(0, Perform(CRotaryMaintHandler::kGoToVial, 999, error));
    // There is deliberately no wait before this request: the tray move must still be under way for
    // the refusal with text 2500 to appear.
    EXPECT_EQ(-1, Perform(CRotaryMaintHandler::kHomeNeedle, 0, error));
    EXPECT_EQ(Text(2500), error.ToUtf8());
    ASSERT_TRUE(WaitIdle());
    // The move to vial 999 drives the tray to the wash station.
    EXPECT_EQ(999, SimRegister(Board::kVial));
    // The list is compared as a whole, so a repeated move command would fail the check as well.
    EXPECT_EQ(std::vector<int>{999}, WritesTo(CRotarySampler::kGoToVialRegister));
    EXPECT_FALSE(Handler().IsFailurePending());

    // The value's low 16 bits are the vial; switches are on only for 1.
    ASSERT_EQ(0, Perform(CRotaryMaintHandler::kGoToVial, 0x10000 + 5, error));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(5, SimRegister(Board::kVial));
    ASSERT_EQ(0, Perform(CRotaryMaintHandler::kWashPump, 2, error));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(std::vector<int>{0}, WritesTo(CRotarySampler::kWashPumpRegister));
    EXPECT_FALSE(Handler().IsFailurePending());
}

TEST_F(RotaryMaintTest, AnUnknownCodePublishesTheInvalidServiceText) {
    CString error;
    // Even a code without an operation is accepted with 0; the failure appears only once the
    // handler has worked on it.
    EXPECT_EQ(0, Perform(14, 0, error));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(CRotaryMaintHandler::kFailurePendingFlags, Published().byStatus);
    EXPECT_EQ(1, Published().byUpdateCounter);
    EXPECT_TRUE(Handler().IsFailurePending());

    CString text;
    // The panel that sent the request gets nothing, and asking does not use the text up: the next
    // call, with an empty requester, still receives it.
    EXPECT_EQ(0, Handler().GetRotaryMaintLastError(0, text, CString(_T("panel-1"))));
    EXPECT_TRUE(text.IsEmpty());
    // Its requester is empty.
    EXPECT_EQ(0, Handler().GetRotaryMaintLastError(0, text, CString()));
    EXPECT_EQ(Text(2805), text.ToUtf8());
    // Fetching the text also ends the pending state.
    EXPECT_FALSE(Handler().IsFailurePending());
}

TEST_F(RotaryMaintTest, AFailureTextNamesTheSessionUserAndGoesToItsRequesterOnly) {
    SimSampler().SetErrorBits(0x1000);
    CString error;
    ASSERT_EQ(0, Perform(CRotaryMaintHandler::kGoToVial, 12, error));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(CRotaryMaintHandler::kFailurePendingFlags, Published().byStatus);

    // The old content shows that the call empties the text when it has nothing for the caller. The
    // empty requester in the list below is no wildcard either: it gets no text that belongs to
    // panel-1.
    CString text = _T("stale");
    for (const char* other : {"panel-forged", "panel-2", ""}) {
        EXPECT_EQ(0, Handler().GetRotaryMaintLastError(0, text, CString(other)));
        EXPECT_TRUE(text.IsEmpty()) << other;
    }
    EXPECT_EQ(0, Handler().GetRotaryMaintLastError(0, text, CString(_T("panel-1"))));
    // The message is put together from the operation's name (text 22), the session user and the
    // sampler's reason. Error bit 0x1000 gives the lead text 2501 followed by 2184.
    const std::string expected = "[E.01.0405] Unable to perform last \"" + Text(22) +
                                 "\" operation requested by user \"alice\".\nReason: " + Text(2501) +
                                 Text(2184);
    EXPECT_EQ(expected, text.ToUtf8());
    EXPECT_FALSE(Handler().IsFailurePending());
    // A text is handed out once; the same requester asking again gets an empty one.
    EXPECT_EQ(0, Handler().GetRotaryMaintLastError(0, text, CString(_T("panel-1"))));
    EXPECT_TRUE(text.IsEmpty());

    // Stopping the poll drops the requester's text.
    SimSampler().SetErrorBits(0x4000);
    ASSERT_EQ(0, Perform(CRotaryMaintHandler::kHomeNeedle, 0, error));
    ASSERT_TRUE(WaitIdle());
    // This test has started no poll, yet the stop returns 0 and still discards the text waiting
    // for panel-1.
    EXPECT_EQ(0, Handler().StartRotaryStatusPolling(0, CString(_T("panel-1")), error));
    EXPECT_EQ(0, Handler().GetRotaryMaintLastError(0, text, CString(_T("panel-1"))));
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(RotaryMaintTest, ThePollerRunsWhileAClientWatches) {
    CString error;
    // The tray is moved first so that the poller has a position to publish, which the wait for 12
    // below can recognise.
    ASSERT_EQ(0, Sampler().GoToVialPos(12, error));
    ASSERT_EQ(0, Handler().StartRotaryStatusPolling(1, CString(_T("panel-1")), error));
    // The same requester starting twice counts as one client, so a single stop is enough to end
    // the poll.
    ASSERT_EQ(0, Handler().StartRotaryStatusPolling(1, CString(_T("panel-1")), error));
    EXPECT_EQ(1, Handler().GetPollerClientCount());
    EXPECT_TRUE(Polling());
    ASSERT_TRUE(WaitUntil([] { return Published().wRegister2 == 12; }));
    EXPECT_EQ(CRotaryMaintHandler::kPollingFlags, Published().byStatus);

    // The poller publishes what the sampler does.
    SimSampler().SetCoverOff(true);
    ASSERT_TRUE(WaitUntil([] { return (Published().wRegister1 & CRotarySampler::kCoverOff) != 0; }));

    EXPECT_EQ(0, Handler().StartRotaryStatusPolling(0, CString(_T("panel-1")), error));
    EXPECT_EQ(0, Handler().GetPollerClientCount());
    // The client count falls at once, but the poller ends on its own time, so its last status and
    // then its activity each need a wait.
    ASSERT_TRUE(WaitUntil([] { return Published().byStatus == CRotaryMaintHandler::kPollerStoppedFlags; }));
    EXPECT_EQ(1, Published().byUpdateCounter);
    ASSERT_TRUE(WaitUntil([] { return !Polling(); }));

    // A second client keeps the poller running after the first leaves.
    ASSERT_EQ(0, Handler().StartRotaryStatusPolling(1, CString(_T("panel-1")), error));
    ASSERT_EQ(0, Handler().StartRotaryStatusPolling(1, CString(_T("panel-2")), error));
    EXPECT_EQ(2, Handler().GetPollerClientCount());
    Handler().StartRotaryStatusPolling(0, CString(_T("panel-1")), error);
    EXPECT_EQ(1, Handler().GetPollerClientCount());
    // Putting the cover back changes a register after panel-1 has left; only a poller that still
    // runs can publish the cleared bit.
    SimSampler().SetCoverOff(false);
    ASSERT_TRUE(WaitUntil([] { return (Published().wRegister1 & CRotarySampler::kCoverOff) == 0; }));
    EXPECT_EQ(CRotaryMaintHandler::kPollingFlags, Published().byStatus);
}

TEST_F(RotaryMaintTest, APendingFailureKeepsItsMarkWhilePolling) {
    CString error;
    // Polling starts before the failure, so that ordinary polls follow the failure notice and
    // could overwrite its mark.
    ASSERT_EQ(0, Handler().StartRotaryStatusPolling(1, CString(_T("panel-1")), error));
    SimSampler().SetErrorBits(0x2000);
    ASSERT_EQ(0, Perform(CRotaryMaintHandler::kHomeTrayTheta, 0, error));
    ASSERT_TRUE(WaitIdle());
    // The notice counted 1; a poll after it counts 0 again and keeps the mark.
    ASSERT_TRUE(WaitUntil([] { return Published().byUpdateCounter == 0; }));
    EXPECT_EQ(CRotaryMaintHandler::kFailurePendingFlags, Published().byStatus);
    CString text;
    // Once the text is fetched, a later poll goes back to the plain polling flags, which the wait
    // below looks for.
    Handler().GetRotaryMaintLastError(0, text, CString(_T("panel-1")));
    EXPECT_FALSE(text.IsEmpty());
    ASSERT_TRUE(WaitUntil([] { return Published().byStatus == CRotaryMaintHandler::kPollingFlags; }));
}

TEST_F(RotaryMaintTest, ARefusedActivityStartsNoPoller) {
    // A run with the rotary autosampler excludes its maintenance.
    CActivityController& activities = *CActivityController::GetInstance();
    // The exclusion depends on which autosampler is active, so it is chosen before the sequence
    // activity is set.
    activities.SetActiveAutoSampler(SI_ROTARY_AS);
    CString error;
    ASSERT_EQ(0, activities.SetActivity(CActivityController::RUNNING_SEQUENCE, error));
    // A refusal must leave nothing behind: neither a counted client nor the maintenance activity.
    EXPECT_EQ(-1, Handler().StartRotaryStatusPolling(1, CString(_T("panel-1")), error));
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(0, Handler().GetPollerClientCount());
    EXPECT_FALSE(Polling());

    activities.ResetActivity(CActivityController::RUNNING_SEQUENCE, error);
    // The same request succeeds once the sequence activity is reset, so the earlier refusal does
    // not stick to the panel.
    EXPECT_EQ(0, Handler().StartRotaryStatusPolling(1, CString(_T("panel-1")), error));
    EXPECT_EQ(1, Handler().GetPollerClientCount());
    EXPECT_TRUE(Polling());
    // Release stops the poller and waits for it.
    CRotaryMaintHandler::Release();
    // The status and the activity are checked without WaitUntil, because the poller has ended by
    // the time Release returns.
    EXPECT_EQ(CRotaryMaintHandler::kPollerStoppedFlags, Published().byStatus);
    EXPECT_FALSE(Polling());
}

} // namespace
