// The request sender against the fake device: its connection codes and
// texts, what a request carries, the token, and every broken answer.
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "platform/ui/message_box.h"
#include "shared_types/protocol/archive_bytes.h"
#include "shared_types/records/system_settings.h"

#include <thread>

namespace {

using panel_testing::Fault;
using panel_testing::Reply;

// Keeps the two outcomes of a request apart: code is what SendRequest returns, result is what it
// reports for the command. A command can fail with code 0.
struct Sent {
    int code = 0;
    // 99 is a value no test expects, so a result that SendRequest never wrote does not pass for a
    // success or for one of its codes.
    int result = 99;
    CString error;
    CString out[5];
};

// The payloads stand in the opposite order to SendRequest's: here the record to be filled comes
// first, there the one to be sent. Both are CObject pointers, so a mix-up compiles. The five
// arguments are fixed letters, which lets a test see whether each arrived in its place.
Sent Send(const CString& command, CObject* payloadOut = nullptr, CObject* payloadIn = nullptr, int type = 0) {
    Sent sent;
    sent.code = CUICommunication::SendRequest(
        _T("CORE"), command, type, _T("a"), _T("b"), _T("c"), _T("d"), _T("e"), payloadIn, payloadOut,
        sent.result, sent.error, sent.out[0], sent.out[1], sent.out[2], sent.out[3], sent.out[4]);
    return sent;
}

// The connection is static state of CUICommunication, shared by all tests of the process, so each
// test gets a new link in SetUp and gives it up in TearDown.
class RequestSenderTest : public panel_testing::PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        CString message;
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // without its link. The message is filled on success as well.
        ASSERT_EQ(CUICommunication::Connect(_T("OperatorPanel"), TRUE, _T("127.0.0.1"),
                                            Device().CommandPort(), Device().LifeLinePort(), message),
                  0)
            << message.ToUtf8();
        EXPECT_EQ(message, CString(_T("COM object successfully created.")));
    }
    void TearDown() override {
        // The link goes before the base fixture is taken down. Disconnect is also reached with no
        // link left, after the test that has disconnected already.
        CUICommunication::Disconnect();
        CUICommunication::StopCOMThread();
        PanelFixture::TearDown();
    }
};

TEST(ValidateDeviceIPAddressTest, DottedAddressesAndTheirFaults) {
    const struct {
        const TCHAR* text;
        int expected;
    } rows[] = {{_T("127.0.0.1"), 0},   {_T(""), -1},        {_T("10.0.0"), -2},
                {_T("10"), -2},         {_T("10.0"), -2},    {_T("300.1.1.1"), -3},
                {_T("10.0.0.256"), -3}, {_T("a.b.c.d"), -2}, {_T("1.2.x.4"), -2},
                {_T("1.2.3."), -2},     {_T("0.0.0.0"), 0},  {_T("255.255.255.255"), 0}};
    for (const auto& row : rows) {
        EXPECT_EQ(ValidateDeviceIPAddress(row.text), row.expected) << CString(row.text).ToUtf8();
    }
}

// An answer cut anywhere, or one whose payload is of another class, is
// refused and leaves the caller's record as it was; the whole answer fills it.
TEST(ReadDeviceResponseTest, OnlyAWholeAnswerReachesTheCallersRecord) {
    // Its fields are set to unusual values, so that a refused answer which cleared the record or
    // filled it in part would show.
    CTOCCnfgPreferences kept;
    kept.volUnit = static_cast<VolUnits>(1);
    kept.wNumberOfReps = 9;
    kept.wNumberOfCalibReps = 8;
    kept.ThresholdFreeSpaceInKB = 77;
    kept.dMinSmplVolWithReagents = 1234.5;
    CTOCCnfgPreferences sent;
    sent.wNumberOfReps = 5;
    sent.bClearLogAtStartOfSequence = TRUE;
    sent.dMinSmplVolWithReagents = 2500.0;
    // Builds the bytes of an answer as the device would send them, with the given payload and type
    // number.
    const auto answer = [](CObject& payload, int type) {
        CTOCResponsePacket response;
        response.m_strErrorText = _T("fine");
        response.m_nPayloadType = static_cast<TOCDataType>(type);
        response.SetData(&payload);
        std::vector<BYTE> bytes = archive_bytes::Store(response);
        // The payload belongs to the caller, so the packet lets go of it before it goes out of
        // scope.
        response.SetData(nullptr);
        return bytes;
    };
    const std::vector<BYTE> whole = answer(sent, TOC_DT_CNFG_PREFERENCES);
    // Records are compared by their stored bytes, which covers every field that is stored without
    // naming each.
    const std::vector<BYTE> keptImage = archive_bytes::Store(kept);
    // Tries every length from 0 to one byte short of the whole, so the empty answer is among them.
    for (int cut = 0; cut < static_cast<int>(whole.size()); ++cut) {
        // A new copy for each length, so that damage done by one cut is not blamed on the next.
        CTOCCnfgPreferences read = kept;
        CTOCResponsePacket packet;
        EXPECT_EQ(ReadDeviceResponse(whole.data(), cut, &read, packet), -4) << cut;
        EXPECT_EQ(archive_bytes::Store(read), keptImage) << "cut at " << cut;
    }
    CTOCCnfgPrinterSettings printer;
    // This answer is complete and its type number fits its payload; it is refused only because the
    // caller's record is of another class.
    const std::vector<BYTE> otherClass = answer(printer, TOC_DT_CNFG_PRINTER_SETTINGS);
    CTOCCnfgPreferences read = kept;
    CTOCResponsePacket packet;
    EXPECT_EQ(ReadDeviceResponse(otherClass.data(), static_cast<int>(otherClass.size()), &read, packet), -4);
    EXPECT_EQ(archive_bytes::Store(read), keptImage);
    // The same record and packet are used again after the refusal, which shows that a refused
    // answer leaves both fit for the next.
    EXPECT_EQ(ReadDeviceResponse(whole.data(), static_cast<int>(whole.size()), &read, packet), 0);
    EXPECT_EQ(archive_bytes::Store(read), archive_bytes::Store(sent));
    EXPECT_EQ(packet.m_strErrorText, CString(_T("fine")));
}

// The fixture's link is up throughout. The blank name and the bad host still give -1 and -2, so
// the arguments are judged before the existing link; only the call with good ones gets -3.
TEST_F(RequestSenderTest, ConnectRefusesABlankNameABadHostAndASecondLink) {
    CString message;
    EXPECT_EQ(CUICommunication::Connect(_T(""), TRUE, _T("127.0.0.1"), 1, 2, message), -1);
    EXPECT_EQ(message, CString(_T("[E.02.0452] UserID cannot be blank")));
    EXPECT_EQ(CUICommunication::Connect(_T("x"), TRUE, _T("10.0.0"), 1, 2, message), -2);
    EXPECT_EQ(message, CString(_T("[E.02.0440] The device IP address [10.0.0] is not a valid IP Address.")));
    // An overlong host is refused with -2 too when the second argument is FALSE.
    EXPECT_EQ(CUICommunication::Connect(_T("x"), FALSE, CString(std::u16string(1024, u'1')), 1, 2, message),
              -2);
    EXPECT_EQ(CUICommunication::Connect(_T("x"), TRUE, _T("127.0.0.1"), 1, 2, message), -3);
    EXPECT_EQ(message,
              CString(_T("[N.02.0439] The console is already connected to Device with IP: 127.0.0.1.")));
    // Connect tells its refusals through the message alone and leaves it to the caller to show
    // them.
    EXPECT_TRUE(platform::ui::MessageBoxLog().empty());
}

TEST_F(RequestSenderTest, AnAnswerComesBackWithItsStringsAndANonZeroResultIsTheCommandsOwn) {
    // The -7 must come through as the result while the code stays 0: the exchange worked and the
    // command said no.
    Reply reply = Reply::Result(-7, _T("no"));
    // Only the first and the last string are set, so a shift by one place would show at either
    // end.
    reply.out[0] = _T("one");
    reply.out[4] = _T("five");
    Device().Answer(_T("Anything"), reply);
    const Sent sent = Send(_T("Anything"));
    EXPECT_EQ(sent.code, 0);
    EXPECT_EQ(sent.result, -7);
    EXPECT_EQ(sent.error, CString(_T("no")));
    EXPECT_EQ(sent.out[0], CString(_T("one")));
    EXPECT_EQ(sent.out[4], CString(_T("five")));
    // at() throws when no such request arrived, which fails the test instead of reading past the
    // end.
    const auto request = Device().RequestsOf(_T("Anything")).at(0);
    // Each argument is one letter, so the joined text is "abcde" only if all five arrived in
    // order.
    EXPECT_EQ(request.m_strArg1 + request.m_strArg2 + request.m_strArg3 + request.m_strArg4 +
                  request.m_strArg5,
              CString(_T("abcde")));
    EXPECT_EQ(request.m_strService, CString(_T("CORE")));
}

// The rows build on one another, as the token lasts from one to the next. It stays empty through a
// failed registration, one without a token and one in lower case, becomes SID-7, and is then kept
// through a registration without a token and a SwitchUser that offers SID-8.
TEST_F(RequestSenderTest, TheTokenChangesOnlyWithARegistrationThatGivesOne) {
    const struct {
        const TCHAR* command;
        int result;
        const TCHAR* token;
        const TCHAR* expected;
    } rows[] = {
        {_T("RegisterUser"), -1, _T("SID-5"), _T("")}, {_T("RegisterUser"), 0, _T(""), _T("")},
        {_T("registeruser"), 0, _T("SID-6"), _T("")},  {_T("RegisterUser"), 0, _T("SID-7"), _T("SID-7")},
        {_T("RegisterUser"), 1, _T(""), _T("SID-7")},  {_T("SwitchUser"), 0, _T("SID-8"), _T("SID-7")}};
    Reply current;
    for (const TCHAR* command : {_T("RegisterUser"), _T("SwitchUser")}) {
        // The handlers hold a reference to current, so each row changes their answer by assigning
        // to it, with no need to register them again.
        Device().On(command, [&current](const CTOCRequestPacket&) { return std::optional<Reply>(current); });
    }
    for (const auto& row : rows) {
        current = Reply::Result(row.result);
        // The token travels in the last of the five answer strings.
        current.out[4] = row.token;
        Send(row.command);
        EXPECT_EQ(CUICommunication::GetToken(), CString(row.expected)) << CString(row.command).ToUtf8();
    }
    // Shows that the token is not only remembered but sent along with the next request.
    Send(_T("Next"));
    EXPECT_EQ(Device().RequestsOf(_T("Next")).at(0).m_strRegistrationToken, CString(_T("SID-7")));
}

TEST_F(RequestSenderTest, APayloadGoesWithANonZeroTypeOnlyAndComesBackIntoTheCallersRecord) {
    CTOCCnfgPreferences preferences;
    preferences.wNumberOfReps = 7;
    // The record is given but the type is 0, so the request must go out without it.
    Send(_T("WithoutType"), nullptr, &preferences, 0);
    Send(_T("WithType"), nullptr, &preferences, TOC_DT_CNFG_PREFERENCES);
    EXPECT_FALSE(Device().RequestsOf(_T("WithoutType")).at(0).m_bPayloadPresent);
    EXPECT_TRUE(Device().RequestsOf(_T("WithType")).at(0).m_bPayloadPresent);

    CTOCCnfgPreferences stored;
    // 4 differs from the 7 sent above, so the value read can only be the stored record's.
    stored.wNumberOfReps = 4;
    Device().SetPreferences(stored);
    CTOCCnfgPreferences read;
    EXPECT_EQ(Send(_T("GetPreferencesCnfg"), &read).code, 0);
    EXPECT_EQ(read.wNumberOfReps, 4);
}

TEST_F(RequestSenderTest, BrokenAnswersAreMinusFourAndTheLinkServesTheNextRequest) {
    Reply otherClass;
    // A well-formed answer with the wrong contents: printer settings, where the request below
    // hands in a preferences record.
    otherClass.payload = std::make_shared<CTOCCnfgPrinterSettings>();
    otherClass.payloadType = TOC_DT_CNFG_PRINTER_SETTINGS;
    const struct {
        const char* name;
        Reply reply;
        const TCHAR* error;
    } rows[] = {
        {"garbage", Reply::Failing(Fault::garbage), _T("[E.02.0429] Invalid response received from device.")},
        {"truncated", Reply::Failing(Fault::truncated),
         _T("[E.02.0429] Invalid response received from device.")},
        {"a payload of another class", otherClass, _T("[E.02.0429] Invalid response received from device.")}};
    // Names the row being answered. The handler looks at it on each request, so one registration
    // serves all rows; while it is null the handler gives no reply of its own.
    const Reply* current = nullptr;
    Device().On(_T("GetPreferencesCnfg"), [&current](const CTOCRequestPacket&) {
        return current != nullptr ? std::optional(*current) : std::nullopt;
    });
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        current = &row.reply;
        CTOCCnfgPreferences read;
        const Sent sent = Send(_T("GetPreferencesCnfg"), &read);
        EXPECT_EQ(sent.code, -4);
        // The result is set to -4 as well, so a caller that looks at the result alone still sees
        // the failure.
        EXPECT_EQ(sent.result, -4);
        EXPECT_EQ(sent.error, CString(row.error));
        // Sent without connecting again: the broken answer must have been read off the link
        // completely, or this request would meet its remains.
        EXPECT_EQ(Send(_T("Fine")).code, 0);
    }
}

// Unlike a garbled answer, these two faults cost the link: the next request fails as well, until
// the panel connects anew.
TEST_F(RequestSenderTest, AnAnswerThatNeverArrivesIsMinusFourAndLaterRequestsFailTheSameWay) {
    for (const Fault fault : {Fault::close, Fault::oversized}) {
        Device().Answer(_T("Breaks"), Reply::Failing(fault));
        const Sent sent = Send(_T("Breaks"));
        EXPECT_EQ(sent.code, -4);
        EXPECT_EQ(sent.result, -4);
        EXPECT_EQ(sent.error, CString(_T("[E.02.0423] Failed to receive response from the device.")));
        // Only the sign is checked, so any failure code will do here.
        EXPECT_LT(Send(_T("After")).code, 0);
        // Needed although the link is broken, since Connect refuses with -3 while it still counts
        // as connected. The new link lets the second fault start from a working one.
        CUICommunication::Disconnect();
        CString message;
        ASSERT_EQ(CUICommunication::Connect(_T("x"), TRUE, _T("127.0.0.1"), Device().CommandPort(),
                                            Device().LifeLinePort(), message),
                  0);
    }
}

TEST_F(RequestSenderTest, AfterDisconnectEveryRequestIsNotConnected) {
    CUICommunication::Disconnect();
    // Disconnect gives up the life line together with the command link.
    EXPECT_EQ(CUICommunication::GetLifeLineConnection(), nullptr);
    const Sent sent = Send(_T("Late"));
    EXPECT_EQ(sent.code, -1);
    EXPECT_EQ(sent.result, -1);
    EXPECT_EQ(sent.error, CString(_T("[E.02.0430] Not connected to any device.")));
    // The refusal is made in the panel; nothing of the request reached the device.
    EXPECT_TRUE(Device().RequestsOf(_T("Late")).empty());
}

TEST_F(RequestSenderTest, RequestsOfSeveralThreadsEachGetTheirOwnAnswer) {
    Device().On(_T("Echo"), [](const CTOCRequestPacket& request) {
        Reply reply;
        // The answer repeats the request's own argument, so an answer handed to the wrong thread
        // is recognised by its text.
        reply.out[0] = request.m_strArg1;
        return std::optional(reply);
    });
    constexpr int kThreads = 4;
    constexpr int kRounds = 25;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([t, &mismatches] {
            for (int round = 0; round < kRounds; ++round) {
                CString mine;
                // Unique over the whole test: thread 2 in round 13 sends "2-13", and no other
                // request has that text.
                mine.Format(_T("%d-%d"), t, round);
                int result = 0;
                CString error, out1, out2, out3, out4, out5;
                // Called directly because Send always passes "a" as its first argument.
                CUICommunication::SendRequest(_T("CORE"), _T("Echo"), 0, mine, CString(), CString(),
                                              CString(), CString(), nullptr, nullptr, result, error, out1,
                                              out2, out3, out4, out5);
                // The strings are new and empty in each round, so an answer that never filled out1
                // counts as a mismatch too.
                mismatches += out1 == mine ? 0 : 1;
            }
        });
    }
    // All threads must have ended before the counter is judged and before it goes out of scope, as
    // they hold a reference to it.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, 0);
    // 4 threads of 25 rounds make 100 requests: none was lost, and none was sent twice.
    EXPECT_EQ(Device().RequestsOf(_T("Echo")).size(), static_cast<std::size_t>(kThreads * kRounds));
}

} // namespace
