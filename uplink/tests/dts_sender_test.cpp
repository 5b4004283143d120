/*
 * Drives the packet sender from queued files to a simulated RSX PC and watches three places: the
 * packets the peer received, the messages posted to a test window, and the files left in the queue
 * and bad-file folders. A typical test queues numbered packets, scripts the peer's reactions,
 * connects and calls SendData, which starts a worker and returns. The test then pumps the window's
 * messages until the queue is drained or the worker has ended, since messages and timer ticks
 * arrive that way. Settings the sender reads when it is made have to be written before that.
 */
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/os/file.h"
#include "platform/os/thread.h"
#include "sender_test_support.h"
#include "shared_types/protocol/rsx_request_packet.h"
#include "shared_types/records/crds_results.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using rsx_pc::Reaction;
using uplink_test::kBadFilesPath;
using uplink_test::kQueuePath;
using uplink_test::NamesIn;
using uplink_test::PostedMessage;
using uplink_test::WriteRawFile;

class DTSSenderTest : public uplink_test::SenderTest {};

// A text shorter than the prefix compares unequal, as Left then returns the whole text.
bool StartsWith(const CString& text, const CString& prefix) {
    return text.Left(prefix.GetLength()) == prefix;
}

TEST_F(DTSSenderTest, AcceptedFilesAreSentInOrderAndDeleted) {
    Queue(4);
    Connect();
    // Returns 0 once the worker is started, not when the files are sent, so the results may be
    // read only after the pumping below.
    ASSERT_EQ(CTOCDTSSender::SendData(window_.Handle()), 0);
    ASSERT_TRUE(PumpUntil([&] { return Drained(); }));
    EXPECT_EQ(ReceivedTags(), Tags({1, 2, 3, 4}));
    const std::vector<PostedMessage> accepted = MessagesOfType(DTS_MESSAGE_FILE_SENT);
    ASSERT_EQ(accepted.size(), 4u);
    EXPECT_TRUE(accepted[0].text.IsEmpty());
    // Four messages in total, so nothing besides the four acceptances was reported.
    EXPECT_EQ(window_.messages.size(), 4u);
    // Each packet reached the RSX PC whole, with its record.
    for (const rsx_pc::ReceivedPacket& packet : simulator_.Received()) {
        EXPECT_EQ(packet.requestType, CString(_T("DATA")));
        EXPECT_EQ(packet.instrumentId, CString(_T("TOC-0042")));
        EXPECT_EQ(packet.dataType, 20);
        EXPECT_EQ(packet.payloadClass, "CTOCRawSignalDataBuffer");
    }
}

// Each round queues two packets and has the first one refused. A moved file is out of the way and
// the second follows; a kept file is sent once more and then accepted.
TEST_F(DTSSenderTest, RejectedFilesAreMovedKeptOrRetriedByTheirCode) {
    struct Case {
        const char* what;
        Reaction reaction;
        const char16_t* textPrefix;
        bool moved;
    };
    const Case cases[] = {
        {"duplicate", Reaction::Reject(-10),
         u"[E.01.0527] DTS: Duplicate data sent. Could not transfer file ", true},
        {"no parent", Reaction::Reject(-11),
         u"[E.01.0539] DTS: No parent record found. Could not transfer file ", true},
        {"bitmap", Reaction::Reject(-13), u"Error in converting Calibration Curve into Bitmap", false},
        {"database", Reaction::Reject(-5, _T("table locked")),
         u"[E.01.0525] DTS: Database Error.table locked [E.01.0230] Could not transfer file ", false},
    };
    Connect();
    // Tags go on from round to round (1, 3, 5, 7), so a packet from an earlier round cannot be
    // mistaken for a new one.
    int tag = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Queue(2, tag);
        // Taken before the worker starts, because the file has left the queue by the time its path
        // is compared.
        const CString first = kQueuePath + CString(NamesIn(kQueuePath).front());
        // The simulator's list grows over the whole test; this marks where the round begins.
        const std::size_t receivedBefore = simulator_.ReceivedCount();
        window_.messages.clear();
        // Only one reaction is scripted, so a second attempt at the same file gets the usual
        // acceptance.
        simulator_.Script({c.reaction});
        ASSERT_EQ(CTOCDTSSender::SendData(window_.Handle()), 0);
        ASSERT_TRUE(PumpUntil([&] { return Drained(); }));

        const std::vector<CString> received = ReceivedTags();
        // In the third round tag is 5 and the list already holds four packets; from index 4 on it
        // must read 5, 5, 6.
        const std::vector<CString> expected =
            c.moved ? Tags({tag, tag + 1}) : Tags({tag, tag, tag + 1}); // a kept file is sent again first
        EXPECT_EQ(std::vector<CString>(received.begin() + static_cast<long>(receivedBefore), received.end()),
                  expected);
        ASSERT_FALSE(window_.messages.empty());
        const PostedMessage& report = window_.messages.front();
        EXPECT_TRUE(StartsWith(report.text, c.textPrefix)) << report.text;
        if (c.moved) {
            EXPECT_EQ(report.type, static_cast<WPARAM>(DTS_MESSAGE_BAD_FILE));
            EXPECT_EQ(report.text,
                      CString(c.textPrefix) + first + _T(" [N.01.0232] File moved to Bad File folder"));
            // The file keeps its name when moved; Mid cuts the queue folder off the path.
            EXPECT_EQ(NamesIn(kBadFilesPath).back(), first.Mid(kQueuePath.GetLength()).ToUtf8());
        } else {
            EXPECT_EQ(report.type, static_cast<WPARAM>(DTS_MESSAGE_ERROR));
            EXPECT_TRUE(report.text.Right(first.GetLength()) == first) << report.text;
        }
        tag += 2;
    }
    // Only the duplicate and the packet without a parent were moved; the bitmap and database
    // refusals added no file.
    EXPECT_EQ(NamesIn(kBadFilesPath).size(), 2u);
}

TEST_F(DTSSenderTest, ASilentPeerTimesOutAndTheFilesStay) {
    CTOCDTSConfiguration::GetInstance()->SetDTSResponseTimeout(30);
    // An hour between retries keeps the timer from starting another attempt before the checks
    // below.
    CTOCDTSConfiguration::GetInstance()->SetDTSRetryPoolingTime(3600);
    Queue(2);
    simulator_.Script({Reaction::Of(Reaction::Kind::Silent)});
    Connect();
    ASSERT_EQ(CTOCDTSSender::SendData(window_.Handle()), 0);
    // Waits for the worker to end, not for an empty queue: both files are meant to stay.
    ASSERT_TRUE(PumpUntil([&] { return CTOCDTSSender::IsBusySending() == 0; }));
    EXPECT_FALSE(CTOCDTSSender::IsConnected());
    EXPECT_EQ(NamesIn(kQueuePath).size(), 2u);
    // One message for two files: the worker gave up after the first and did not try the second.
    ASSERT_EQ(window_.messages.size(), 1u);
    EXPECT_TRUE(
        StartsWith(window_.messages[0].text,
                   _T("[W.01.0541] DTS: Packet Receive from RSX failed. Could not confirm transfer file ")));

    // The next attempt connects again and delivers both. The sender takes
    // its times from the settings when it is made.
    CTOCDTSConfiguration::GetInstance()->SetDTSResponseTimeout(kAnswerAlwaysAwaited);
    CTOCDTSConfiguration::GetInstance()->SetDTSRetryPoolingTime(1);
    // Drops the sender that still holds the 30-second and one-hour times; Connect then works with
    // a new one.
    CTOCDTSSender::Release();
    Connect();
    ASSERT_EQ(CTOCDTSSender::SendData(window_.Handle()), 0);
    ASSERT_TRUE(PumpUntil([&] { return Drained(); }));
    // Packet 1 appears twice because the silent peer had received it before the sender gave up
    // waiting.
    EXPECT_EQ(ReceivedTags(), Tags({1, 1, 2}));
    EXPECT_EQ(simulator_.AcceptedConnections(), 2);
}

TEST_F(DTSSenderTest, APeerThatClosesOrGarblesLosesNothing) {
    Queue(3);
    // Packet 1 uses the first reaction and packet 2 the other three; what follows is accepted
    // without a script.
    simulator_.Script({Reaction::Accept(), Reaction::Of(Reaction::Kind::Close),
                       Reaction::Of(Reaction::Kind::BadFrame), Reaction::Of(Reaction::Kind::Garbage)});
    Connect();
    ASSERT_EQ(CTOCDTSSender::SendData(window_.Handle()), 0);
    ASSERT_TRUE(PumpUntil([&] { return Drained(); }));
    // File 2 met a closed connection, a bad frame and an unreadable answer
    // before it was accepted; the window's timer reconnected each time.
    EXPECT_EQ(ReceivedTags(), Tags({1, 2, 2, 2, 2, 3}));
    // The first connection plus one after the close and one after the bad frame make three.
    EXPECT_GE(simulator_.AcceptedConnections(), 3);
    EXPECT_TRUE(NamesIn(kBadFilesPath).empty());
    const std::vector<PostedMessage> errors = MessagesOfType(DTS_MESSAGE_ERROR);
    // A closed connection and a bad frame are both reported as a failed receive; an answer that
    // arrives whole but cannot be read has its own text.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_TRUE(StartsWith(errors[0].text, _T("[W.01.0541] DTS: Packet Receive from RSX failed.")));
    EXPECT_TRUE(StartsWith(errors[1].text, _T("[W.01.0541] DTS: Packet Receive from RSX failed.")));
    EXPECT_TRUE(StartsWith(errors[2].text,
                           _T("[E.01.0526] DTS: De-serializing of Packet Received from RSX Error - ")))
        << errors[2].text;
    EXPECT_EQ(MessagesOfType(DTS_MESSAGE_FILE_SENT).size(), 3u);
}

TEST_F(DTSSenderTest, SplitAndMergedAnswerFramesAreRead) {
    Queue(4);
    simulator_.Script({Reaction::Of(Reaction::Kind::Split), Reaction::Of(Reaction::Kind::MergeWithNext)});
    Connect();
    ASSERT_EQ(CTOCDTSSender::SendData(window_.Handle()), 0);
    ASSERT_TRUE(PumpUntil([&] { return Drained(); }));
    // No tag is repeated, so neither form of answer made the sender repeat a packet.
    EXPECT_EQ(ReceivedTags(), Tags({1, 2, 3, 4}));
    EXPECT_EQ(MessagesOfType(DTS_MESSAGE_FILE_SENT).size(), 4u);
    // A misread frame would have cost the connection and shown up here as a second one.
    EXPECT_EQ(simulator_.AcceptedConnections(), 1);
}

TEST_F(DTSSenderTest, WithoutConnectionNoWorkerStarts) {
    Queue(1);
    // Creates the sender without connecting it, which is the state under test.
    CTOCDTSSender::GetInstance();
    EXPECT_EQ(CTOCDTSSender::SendData(window_.Handle()), -100);
    EXPECT_EQ(CTOCDTSSender::IsBusySending(), 0);
    // The failed-retry timer fires, the window connects and the file goes.
    ASSERT_TRUE(PumpUntil([&] { return Drained(); }));
    EXPECT_GE(window_.timerTicks, 1);
    EXPECT_EQ(ReceivedTags(), Tags({1}));
}

TEST_F(DTSSenderTest, AnEmptyQueueEndsTheWorkerAtOnce) {
    Connect();
    ASSERT_EQ(CTOCDTSSender::SendData(window_.Handle()), 0);
    ASSERT_TRUE(PumpUntil([&] { return CTOCDTSSender::IsBusySending() == 0; }));
    // Finding nothing to send is not reported to the window.
    EXPECT_TRUE(window_.messages.empty());
    EXPECT_EQ(simulator_.ReceivedCount(), 0u);
}

TEST_F(DTSSenderTest, ASecondSendDataWhileBusyDoesNothing) {
    Queue(1);
    // The delayed answer keeps the worker busy while the next two checks run.
    simulator_.Script({Reaction::Delay(20000)});
    Connect();
    ASSERT_EQ(CTOCDTSSender::SendData(window_.Handle()), 0);
    EXPECT_EQ(CTOCDTSSender::IsBusySending(), 1);
    // The return value is 0 here as well, so a caller cannot tell from it whether a new worker was
    // started.
    EXPECT_EQ(CTOCDTSSender::SendData(window_.Handle()), 0);
    ASSERT_TRUE(PumpUntil([&] { return Drained(); }));
    EXPECT_EQ(ReceivedTags(), Tags({1}));
}

// A packet whose data type names no record the packet class loads, stored
// with its record all the same.
void WriteUnloadablePacket(const CString& path) {
    // The record itself is of no importance; the data type 3 below is what makes loading fail.
    CRingdownSniffResultsData record;
    uplink_test::WritePacket(path, 3, CString(), record);
}

TEST_F(DTSSenderTest, UnreadableFilesAreMovedAndNeverSentEmpty) {
    // Two bytes are too few for a packet, so reading fails before a data type is known.
    WriteRawFile(kQueuePath + _T("000001-20240101000000000.aul"), {0x54, 0x00});
    WriteUnloadablePacket(kQueuePath + _T("000002-20240101000000000.rpl"));
    // The good packet carries tag 3 and comes after both unreadable files, so its arrival shows
    // that they do not hold up the queue.
    Queue(1, 3);
    Connect();
    ASSERT_EQ(CTOCDTSSender::SendData(window_.Handle()), 0);
    ASSERT_TRUE(PumpUntil([&] { return Drained(); }));
    EXPECT_EQ(ReceivedTags(), Tags({3}));
    EXPECT_EQ(NamesIn(kBadFilesPath),
              (std::vector<std::string>{"000001-20240101000000000.aul", "000002-20240101000000000.rpl"}));
    const std::vector<PostedMessage> moved = MessagesOfType(DTS_MESSAGE_BAD_FILE);
    ASSERT_EQ(moved.size(), 2u);
    for (const PostedMessage& message : moved) {
        EXPECT_TRUE(StartsWith(message.text, _T("[E.01.0537] DTS: File De-serialization Error - ")))
            << message.text;
    }
    // Files are taken in the order of their numbers, so the second message belongs to the packet
    // with the unknown data type.
    EXPECT_TRUE(StartsWith(moved[1].text,
                           _T("[E.01.0537] DTS: File De-serialization Error - Unrecognized File Type")));
}

TEST_F(DTSSenderTest, NamesWithoutAPositiveNumberAreNeverSent) {
    // A name without a leading digit and the number 0 both count as no number, so neither file
    // enters the send order.
    WriteRawFile(kQueuePath + _T("notes.txt"), {1, 2, 3});
    WriteRawFile(kQueuePath + _T("000000-20240101000000000.aul"), {1, 2, 3});
    Queue(1, 5);
    Connect();
    ASSERT_EQ(CTOCDTSSender::SendData(window_.Handle()), 0);
    // The two unnumbered files never leave, so the test waits for exactly these two to remain and
    // for the worker to end.
    ASSERT_TRUE(
        PumpUntil([&] { return NamesIn(kQueuePath).size() == 2 && CTOCDTSSender::IsBusySending() == 0; }));
    EXPECT_EQ(ReceivedTags(), Tags({5}));
}

TEST_F(DTSSenderTest, AFileThatCannotBeMovedStays) {
    // With the target folder gone, the move after the refusal has to fail.
    ASSERT_TRUE(platform::RemoveDirectory(kBadFilesPath.ToUtf8()));
    // The file stays at the head of the queue, and a timer retry would send it again and disturb
    // the counts below.
    CTOCDTSConfiguration::GetInstance()->SetDTSRetryPoolingTime(3600);
    Queue(1);
    simulator_.Script({Reaction::Reject(-10)});
    Connect();
    ASSERT_EQ(CTOCDTSSender::SendData(window_.Handle()), 0);
    ASSERT_TRUE(PumpUntil([&] { return CTOCDTSSender::IsBusySending() == 0; }));
    EXPECT_EQ(NamesIn(kQueuePath).size(), 1u);
    ASSERT_EQ(window_.messages.size(), 1u);
    // The code -10 normally gives a bad-file message; with the move failed it is reported as an
    // error instead.
    EXPECT_EQ(window_.messages[0].type, static_cast<WPARAM>(DTS_MESSAGE_ERROR));
    // The system's own error text follows this part, so only the fixed words are looked for.
    EXPECT_GE(window_.messages[0].text.Find(
                  _T(" [E.01.0231] File could not be moved to Bad File folder. MoveFile Error: ")),
              0)
        << window_.messages[0].text;
}

TEST_F(DTSSenderTest, ALockedFileWaitsAndIsReportedOnlyAfterFifteenMinutes) {
    // One hour is also longer than the jump of the clock below, so only the calls in this test
    // start a worker.
    CTOCDTSConfiguration::GetInstance()->SetDTSRetryPoolingTime(3600);
    Queue(1);
    const CString path = kQueuePath + CString(NamesIn(kQueuePath).front());
    platform::File lock;
    // Opened for exclusive use, the file cannot be opened by the worker, just as while its writer
    // still holds it.
    ASSERT_TRUE(lock.Open(path.ToUtf8(), platform::FileAccess::ReadWrite, platform::FileShare::Exclusive,
                          platform::FileCreation::OpenExisting));
    Connect();
    ASSERT_EQ(CTOCDTSSender::SendData(window_.Handle()), 0);
    ASSERT_TRUE(PumpUntil([&] { return CTOCDTSSender::IsBusySending() == 0; }));
    // A file that is merely locked is passed over in silence at first; this attempt also starts
    // the waiting time.
    EXPECT_TRUE(window_.messages.empty());

    // Fifteen minutes are 900,000 ms; one more puts the next attempt just past the limit.
    platform::Clock::SetTickForTesting(platform::Clock::GetTickCount() + 900001);
    ASSERT_EQ(CTOCDTSSender::SendData(window_.Handle()), 0);
    ASSERT_TRUE(PumpUntil([&] { return CTOCDTSSender::IsBusySending() == 0; }));
    ASSERT_EQ(window_.messages.size(), 1u);
    EXPECT_EQ(window_.messages[0].text,
              _T("[E.01.0538] DTS: File OpenError - [E.01.0792] FileException - Sharing "
                 "Violation [E.01.0230] Could not transfer file ") +
                  path);
    // The lock has to go before the last SendData, or the worker would find the file closed to it
    // again.
    lock.Close();
    ASSERT_EQ(CTOCDTSSender::SendData(window_.Handle()), 0);
    ASSERT_TRUE(PumpUntil([&] { return Drained(); }));
    // Received once: the two attempts under the lock never reached the peer.
    EXPECT_EQ(ReceivedTags(), Tags({1}));
}

TEST_F(DTSSenderTest, ResetWaitsForTheFileInTransfer) {
    Queue(1);
    // Holds the answer back so that the reset below meets a file still in transfer.
    simulator_.Script({Reaction::Delay(20000)});
    Connect();
    ASSERT_EQ(CTOCDTSSender::SendData(window_.Handle()), 0);
    // Without this wait the reset could come before the worker has sent the file, and would then
    // find it in the queue.
    ASSERT_TRUE(simulator_.WaitForReceived(1, 600000));
    CString error;
    // The worker finishes the file first: nothing is left to reset.
    EXPECT_EQ(CTOCDTSSender::ResetDTSFile(error), -1);
    EXPECT_EQ(error, CString(_T("[E.01.0613] No file exists.")));
    ASSERT_TRUE(PumpUntil([&] { return CTOCDTSSender::IsBusySending() == 0; }));
    // The transfer was completed and reported as usual, although a reset was asked for meanwhile.
    EXPECT_EQ(MessagesOfType(DTS_MESSAGE_FILE_SENT).size(), 1u);
    EXPECT_EQ(window_.messages.size(), 1u);
}

TEST_F(DTSSenderTest, ResetDeletesTheLowestNumberedFile) {
    Queue(2);
    // The sender has to exist but needs no connection for a reset.
    CTOCDTSSender::GetInstance();
    const std::string first = NamesIn(kQueuePath).front();
    const std::string second = NamesIn(kQueuePath).back();
    CString error;
    // The answer is the removed file's number.
    EXPECT_EQ(CTOCDTSSender::ResetDTSFile(error),
              std::stoi(first.substr(0, first.find_first_not_of("0123456789"))));
    EXPECT_EQ(NamesIn(kQueuePath), std::vector<std::string>{second});
}

TEST_F(DTSSenderTest, ConnectionRules) {
    CTOCDTSSender::GetInstance();
    CString error;
    // Blanks alone count as an empty user.
    EXPECT_EQ(CTOCDTSSender::ConnectToPC(_T("  "), error), -1);
    EXPECT_EQ(error, CString(_T("[E.01.0174] Unable to connect to RSX. UserID cannot be blank")));
    EXPECT_EQ(CTOCDTSSender::ConnectToPC(_T("qxctoc"), error), 0);
    EXPECT_EQ(CTOCDTSSender::ConnectToPC(_T("qxctoc"), error), -3);
    EXPECT_EQ(error, CString(_T("[E.01.0175] Already connected to RSX at PC with IP: 127.0.0.1")));

    // Reconnect takes the new place from the settings.
    rsx_pc::RsxPcSimulator other;
    ASSERT_TRUE(other.Start());
    CTOCDTSConfiguration::GetInstance()->SetRSXLPort(other.Port());
    // Works while a connection is open, where ConnectToPC would answer -3.
    EXPECT_EQ(CTOCDTSSender::GetInstance()->Reconnect(_T("qxctoc"), error), 0) << error;
    // The connection can be complete for the sender before the simulator has counted it, so the
    // count is awaited.
    ASSERT_TRUE(PumpUntil([&] { return other.AcceptedConnections() == 1; }));
    CTOCDTSSender::Disconnect();
    EXPECT_FALSE(CTOCDTSSender::IsConnected());
    other.Stop();
    // Emptied so that the text compared below can only come from this failed call.
    error.Empty();
    EXPECT_EQ(CTOCDTSSender::GetInstance()->Reconnect(_T("qxctoc"), error), -4);
    CString expected;
    expected.Format(_T("[E.01.0176] Failed to connect to the RSX at IP 127.0.0.1, Port %u"),
                    static_cast<unsigned int>(other.Port()));
    EXPECT_EQ(error, expected);
}

TEST_F(DTSSenderTest, ThousandPacketsQueuedWhileThePeerIsDownArriveOnceInOrder) {
    constexpr int kPackets = 1000;
    // Kept so that the simulator can come back later at the place the sender already knows.
    const std::uint16_t port = simulator_.Port();
    simulator_.Stop();
    Queue(kPackets);
    // At this scale the 60-second retry interval set below lasts 3 ms on the host, which makes the
    // repeated failures quick.
    platform::Clock::SetScaleForTesting(20000);
    // Has to precede GetInstance, as the sender takes its times from the settings when it is made.
    CTOCDTSConfiguration::GetInstance()->SetDTSFailedRetryInterval(60);
    CTOCDTSSender::GetInstance();
    EXPECT_EQ(CTOCDTSSender::SendData(window_.Handle()), -100);
    // Three ticks mean that the window has tried to connect several times while nobody listened.
    ASSERT_TRUE(PumpUntil([&] { return window_.timerTicks >= 3; }));
    // The failed attempts neither removed nor moved a file.
    EXPECT_EQ(NamesIn(kQueuePath).size(), static_cast<std::size_t>(kPackets));

    ASSERT_TRUE(simulator_.Start(port));
    // Both conditions are needed: the last packet is received before the worker has handled its
    // answer and deleted the file.
    ASSERT_TRUE(PumpUntil(
        [&] { return simulator_.ReceivedCount() >= kPackets && CTOCDTSSender::IsBusySending() == 0; }));
    EXPECT_TRUE(NamesIn(kQueuePath).empty());
    const std::vector<CString> tags = ReceivedTags();
    // Exactly 1000 packets, so none was sent twice; the loop then checks the order, tag i + 1 at
    // index i.
    ASSERT_EQ(tags.size(), static_cast<std::size_t>(kPackets));
    for (int i = 0; i < kPackets; ++i) {
        CString expected;
        expected.Format(_T("%d"), i + 1);
        ASSERT_EQ(tags[static_cast<std::size_t>(i)], expected);
    }
}

// The records of a failure the worker cannot report otherwise: the
// exception file, replaced when it exists, and the debug log, appended to.
TEST_F(DTSSenderTest, ExceptionFileAndDebugLogRecordWhatHappened) {
    // The second call finds the file of the first when both fall within the same second.
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(CTOCDTSSender::LogExceptionFileGenerate(_T("CTOCDTSSender::PostData"),
                                                          _T("PostDataThreadException")),
                  0);
    }
    char thread[16];
    // Eight hex digits with leading zeros, to match the thread number in the file's first line.
    std::snprintf(thread, sizeof thread, "%08x", static_cast<unsigned>(platform::CurrentThreadId()));
    const std::string head = std::string("CTOCDTSSender::PostData \n\t{ThreadID - [") + thread +
                             "]} : Encountered Exception at around ";
    // Both calls within one second write one file; across a second, two.
    int files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(scope_->Path() / "NAND_FLASH/qxctoc/Database/W")) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file()) {
            continue;
        }
        ++files;
        // Only the length is compared, as the 14 digits of the time are not known in advance.
        EXPECT_EQ(name.size(), std::string("PostDataThreadException-YYYYMMDDhhmmss.txt").size()) << name;
        EXPECT_EQ(name.rfind("PostDataThreadException-", 0), 0u) << name;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text.substr(0, head.size()), head) << text;
        // The search starts at 1, past the heading at the beginning; a second heading would mean
        // that the text had been appended.
        EXPECT_EQ(text.find(head, 1), std::string::npos) << "replaced, not appended: " << text;
        EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
    }
    EXPECT_GE(files, 1);
    EXPECT_LE(files, 2);

    EXPECT_EQ(CTOCDTSSender::WriteDebugStringToFile(_T("first\n")), 0);
    EXPECT_EQ(CTOCDTSSender::WriteDebugStringToFile(_T("second")), 0);
    std::ifstream log(scope_->Path() / "NAND_FLASH/qxctoc/TOCDTSLog.txt", std::ios::binary);
    // The log takes the texts as they are: the line break comes from the first text, and none is
    // added after the second.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(log)), {}), "first\nsecond");
}

} // namespace
