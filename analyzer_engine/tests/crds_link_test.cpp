// The CRDS analyser link against the simulated analyser on "COM2:": the
// port's life, the requests and their records, the retries, every kind of
// bad reply, and the data files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/ringdown_crd.h"
#include "analyzer_engine/tests/engine_test_support.h"
#include "platform/os/clock.h"
#include "platform/os/directory.h"
#include "platform/os/host_path.h"
#include "platform/os/tests/test_wait.h"
#include "shared_types/status/module_status.h"
#include "sim/instrument/lines/secondary_line.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace {

using engine_test::EngineTest;
using engine_test::Traces;
using platform::Clock;
using sim::CrdsFaults;

// Drives the analyser link over the simulated COM2 line and checks what it sends, what it makes of
// the replies and what it writes to its data files. A request goes down as a word ended by CR,
// SendAndReceive tries it up to three times, and the Command_ methods turn the reply into a
// record. Faults set on the line spoil the replies, and the analyser's command list and the
// captured traces show how many tries were made. The link is a singleton, so the fixtures release
// it after each test. The data file tests need no simulator, just a folder chosen by the oxidation
// mode.
constexpr const char* kReceiveFailed = "Failed to receive response from Ringdown CRD Device";
constexpr const char* kSendFailed = "Failed to send command to Ringdown CRD Device : COM Failure";
// The simulated analyser's status while it measures, with data buffered.
constexpr int kRunningStatus = 0x1 | 0x2 | 0x40 | 0x80 | 0x20;

// Puts the simulated analyser on COM2 and offers the link in short steps: Connected opens it,
// Faults spoils the replies, and ExpectGoodExchange proves that it still works.
class CrdsLinkTest : public EngineTest {
protected:
    // The silence a reply may keep: long for the good paths, short where the
    // analyser is made to stay silent.
    static constexpr DWORD kPatientMs = 5000;
    static constexpr DWORD kShortMs = 300;

    void SetUp() override {
        EngineTest::SetUp();
        sim::testing::SimulatedInstrumentOptions options;
        options.root = m_root.string();
        // Chooses the analyser as the device at the far end of COM2; it must be set before the
        // options move into the simulator.
        options.scenario.com2Peer = "crds";
        m_sim = std::make_unique<sim::testing::SimulatedInstrument>(std::move(options));
        CTOCHardwareResource::SetOxidationMode(1);
    }

    void TearDown() override {
        // The link goes before the simulator, because it may still hold the simulated port open.
        CRingdownCRD::Release();
        m_sim.reset();
        CTOCHardwareResource::SetOxidationMode(0);
        EngineTest::TearDown();
    }

    // Only the receive time-out and the port vary between tests; port 2 is the "COM2:" where the
    // simulated analyser sits.
    static RingdownConnectionSettings Settings(DWORD receiveTimeout, DWORD port = 2) {
        RingdownConnectionSettings settings;
        settings.dwPortNumber = port;
        settings.dwBaudRate = 38400;
        settings.byDataBits = 8;
        settings.dwInputBufferSize = 2048;
        settings.lReadTimeout = 1000;
        settings.dwReceiveTimeout = receiveTimeout;
        return settings;
    }

    static CRingdownCRD& Link() { return *CRingdownCRD::GetInstance(); }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; the reference
    // is handed back even if the connection failed.
    CRingdownCRD& Connected(DWORD receiveTimeout = kPatientMs) {
        EXPECT_EQ(0, Link().Connect(Settings(receiveTimeout)));
        return Link();
    }

    sim::SecondaryLine& Line() { return m_sim->Com2Line(); }
    // Replaces the whole set of faults, so Faults({}) brings back normal replies.
    void Faults(const CrdsFaults& faults) { Line().SetCrdsFaults(faults); }
    // Counts the commands the analyser has received so far. Tests take the difference around a
    // call to get the number of tries.
    std::size_t CommandCount() { return Line().Crds().Commands().size(); }

    // The status request succeeds with the running status: the link is good.
    void ExpectGoodExchange() {
        // The code starts as busy, so finding it unknown afterwards shows that a good exchange
        // resets it.
        RingdownCRDSStatusStruct status;
        CString error;
        RingdownErrorCode code = RINGDOWN_ERR_BUSY;
        EXPECT_EQ(0, Link().Command_Instr_GetStatus(status, error, code));
        // The status bits add up to 1 + 2 + 32 + 64 + 128 = 227, the number seen as "227\r" in the
        // raw replies.
        EXPECT_EQ(kRunningStatus, status.nCRDSStatus);
        EXPECT_EQ(RINGDOWN_ERR_UNKNOWN, code);
    }

    // Looks at the traces captured since they were last cleared, so a test that counts them clears
    // them first or counts from its start.
    static std::vector<std::string> TracesStartingWith(const std::string& prefix) {
        std::vector<std::string> found;
        std::copy_if(Traces().begin(), Traces().end(), std::back_inserter(found),
                     [&](const std::string& line) { return line.starts_with(prefix); });
        return found;
    }

    std::unique_ptr<sim::testing::SimulatedInstrument> m_sim;
};

TEST_F(CrdsLinkTest, PortLife) {
    // Nothing has been opened yet, and closing a port that is not open is an error.
    EXPECT_EQ(-1, Link().Disconnect());
    EXPECT_EQ(-1, Link().Connect(Settings(kPatientMs, 9)));
    EXPECT_FALSE(Link().IsConnected());

    // The failed attempt on port 9 leaves nothing behind that would stop a proper connection.
    EXPECT_EQ(0, Link().Connect(Settings(kPatientMs)));
    EXPECT_TRUE(Link().IsConnected());
    // The port refuses a second opening: the flag drops, the port stays open
    // and still answers.
    EXPECT_EQ(-1, Link().Connect(Settings(kPatientMs)));
    // IsConnected reports the flag and not the port: it says no here while the exchange below
    // still gets its answer.
    EXPECT_FALSE(Link().IsConnected());
    ExpectGoodExchange();
    // Closed whatever the flag said, so the link can connect again.
    EXPECT_EQ(0, Link().Disconnect());
    // The second of two closings fails, which shows that the first one really closed the port.
    EXPECT_EQ(-1, Link().Disconnect());
    EXPECT_EQ(0, Link().Connect(Settings(kPatientMs)));
    ExpectGoodExchange();
    // Initialize drops the flag but leaves the port open, which is why the Disconnect below still
    // succeeds.
    Link().Initialize();
    EXPECT_FALSE(Link().IsConnected());
    EXPECT_EQ(0, Link().Disconnect());

    // Closed, the line refuses to send.
    engine_test::ClearTraces();
    CString reply;
    CString error;
    RingdownErrorCode code = RINGDOWN_ERR_UNKNOWN;
    EXPECT_EQ(-1, Link().SendAndReceive(CString("_Instr_GetStatus\r"), reply, error, code));
    EXPECT_EQ(kSendFailed, error.ToUtf8());
    // A failed sending is repeated as a silent line would be: three tries, each with one trace.
    EXPECT_EQ(3u, TracesStartingWith("Reties=>").size());
}

TEST_F(CrdsLinkTest, RequestsSendTheirWordAndNothingForAnUnknownRequest) {
    CRingdownCRD& link = Connected();
    // The argument list is passed to each request but has no effect on the bytes sent.
    CList<CString, const CString&> arguments;
    arguments.AddTail(CString("ignored"));
    CString reply;
    CString error;
    RingdownErrorCode code = RINGDOWN_ERR_UNKNOWN;
    // The valid requests run from 0 to 12, so 13 is the first number past the end and -1 the first
    // before the start. Neither leaves a trace, so no try was made.
    EXPECT_EQ(-1, link.GetCommandResponse(RINGDOWN_COMMAND_REQUEST{13}, arguments, reply, error, code));
    EXPECT_EQ("Invalid Ringdown Command", error.ToUtf8());
    EXPECT_EQ(-1, link.GetCommandResponse(RINGDOWN_COMMAND_REQUEST{-1}, arguments, reply, error, code));
    EXPECT_TRUE(Traces().empty());

    EXPECT_EQ(0, link.GetCommandResponse(RINGDOWN_INSTR_GETSTATUS, arguments, reply, error, code));
    EXPECT_EQ(std::to_string(kRunningStatus) + "\r", reply.ToUtf8());
    // Taken after exactly one request, so the bytes must be that word and its CR and nothing from
    // the refused ones.
    const std::vector<std::uint8_t> sent = m_sim->Com2Bytes();
    EXPECT_EQ("_Instr_GetStatus\r", std::string(sent.begin(), sent.end()));

    // The position in this table is the request's number, for instance 2 for "_Instr_GetStatus"; a
    // change in the order of the requests must be made here as well.
    const char* words[] = {"_Meas_GetConc",      "_Meas_Readvalues",      "_Instr_GetStatus",
                           "_Instr_GetError",    "_Instr_ClearErrors",    "_Pulse_Trigger_ON",
                           "_Pulse_Trigger_OFF", "_Pulse_GetBufferFirst", "_Pulse_GetBuffer",
                           "_Pulse_ClearBuffer", "_Pulse_GetStatus",      "_Meas_ClearBuffer",
                           "_Meas_GetConcEx"};
    for (int request = 0; request < RINGDOWN_COMMAND_COUNT; ++request) {
        SCOPED_TRACE(words[request]);
        // The count before the call is also the index of the command about to arrive. If none
        // arrives, at() throws and the test fails.
        const std::size_t before = CommandCount();
        EXPECT_EQ(0,
                  link.GetCommandResponse(RINGDOWN_COMMAND_REQUEST{request}, arguments, reply, error, code));
        EXPECT_TRUE(reply.ToUtf8().ends_with("\r"));
        EXPECT_EQ(words[request], Line().Crds().Commands().at(before));
    }
}

TEST_F(CrdsLinkTest, RecordsFollowTheAnalysersGas) {
    CRingdownCRD& link = Connected();
    // 13CO2 from 12CO2 and delta 13C by the reference ratio.
    const double co2 = 400.0;
    // For 400 ppm and a delta of -25 this is 400 * 0.0112372 * 0.975, about 4.3825.
    const double co2Heavy = co2 * 0.0112372 * (1.0 - 25.0 / 1000.0);
    CString error;
    RingdownErrorCode code = RINGDOWN_ERR_UNKNOWN;

    Ringdown_Meas_GetConcStruct conc;
    ASSERT_EQ(0, link.Command_Meas_GetConc(conc, error, code));
    // The count is asserted first, because the reads below walk the list without checking for its
    // end.
    ASSERT_EQ(4, conc.m_listConc.GetCount());
    // GetNext returns the current value and moves on, so the four checks depend on their order:
    // 12CO2, 13CO2, delta, then the last value.
    POSITION at = conc.m_listConc.GetHeadPosition();
    EXPECT_FLOAT_EQ(static_cast<float>(co2), conc.m_listConc.GetNext(at));
    EXPECT_NEAR(co2Heavy, conc.m_listConc.GetNext(at), 1e-4);
    EXPECT_FLOAT_EQ(-25.0f, conc.m_listConc.GetNext(at));
    EXPECT_FLOAT_EQ(0.85f, conc.m_listConc.GetNext(at));
    EXPECT_EQ("In Command_Meas_GetConc\n\n", Traces().front());
    EXPECT_EQ(1u, TracesStartingWith("Command_Meas_GetConc:: Response String=>").size());

    Ringdown_Meas_GetConcExStruct concEx;
    ASSERT_EQ(0, link.Command_Meas_GetConcEx(concEx, error, code));
    // Ten characters of date, a space and eight of time make 19.
    EXPECT_EQ(19, concEx.m_strTimeStamp.GetLength()); // "YYYY-MM-DD hh:mm:ss"
    EXPECT_EQ(4, concEx.m_listConc.GetCount());

    Ringdown_Meas_ReadValues values;
    ASSERT_EQ(0, link.Command_Meas_Readvalues(values, error, code));
    ASSERT_EQ(4, values.m_listValues.GetCount());
    EXPECT_EQ("12CO2", values.m_listValues.GetHead().m_strName.ToUtf8());
    EXPECT_EQ("400.000", values.m_listValues.GetHead().m_strValue.ToUtf8());
    EXPECT_EQ("ppm", values.m_listValues.GetHead().m_strUnit.ToUtf8());

    // An error waiting in the analyser: the status shows it, the error
    // request reads it (and is never checked for "ERR:" itself).
    Line().Crds().RaiseError(2001);
    RingdownCRDSStatusStruct status;
    ASSERT_EQ(0, link.Command_Instr_GetStatus(status, error, code));
    // The waiting error adds two bits to the running status: 227 + 4 + 16384 = 16615.
    EXPECT_EQ(kRunningStatus | 0x4 | 0x4000, status.nCRDSStatus);
    PulseInstr_GetErrorStruct failure;
    ASSERT_EQ(0, link.Commane_Instr_GetError(failure, error, code));
    EXPECT_EQ(2001, failure.m_nErrorCode);
    EXPECT_EQ("Error 2001", failure.m_strErrorText.ToUtf8());
    // Here the reply to the error request is itself "ERR:3002". It is read as a plain record: the
    // number becomes 0 and the whole reply becomes the text, with result 0.
    Faults({.errorCode = 3002, .errorReplies = 1});
    ASSERT_EQ(0, link.Commane_Instr_GetError(failure, error, code));
    EXPECT_EQ(0, failure.m_nErrorCode);
    EXPECT_EQ("ERR:3002", failure.m_strErrorText.ToUtf8());
    // The other requests trace this line when they meet an error reply; its absence shows that the
    // check was not applied.
    EXPECT_TRUE(TracesStartingWith("Commane_Instr_GetError:: Recieved").empty());

    // The old text makes sure that "OK" was written by the command and not left from before.
    CString text = _T("old");
    EXPECT_EQ(0, link.Command_Pulse_Trigger_ON(text, error, code));
    EXPECT_EQ("OK", text.ToUtf8());
    // These commands share one signature, so a pointer to member runs them all through the same
    // check.
    for (auto command : {&CRingdownCRD::Command_Instr_ClearErrors, &CRingdownCRD::Command_Pulse_Triger_OFF,
                         &CRingdownCRD::Command_Pulse_ClearBuffer, &CRingdownCRD::Command_Meas_ClearBuffer}) {
        text = _T("old");
        EXPECT_EQ(0, (link.*command)(text, error, code));
        EXPECT_EQ("OK", text.ToUtf8());
    }
    EXPECT_EQ(1u, TracesStartingWith("In Command_Pulse_Triger_OFF\n").size());

    // The loop above switched the trigger off and cleared the buffers, so a new pulse has to be
    // started before there are entries to read.
    ASSERT_EQ(0, link.Command_Pulse_Trigger_ON(text, error, code));
    Ringdown_Pulse_GetBuffer buffer;
    ASSERT_EQ(0, link.Command_Pulse_GetBuffer(buffer, error, code));
    EXPECT_EQ(1, buffer.m_nLeadingNumber);
    ASSERT_EQ(3, buffer.m_listEntries.GetCount());
    EXPECT_EQ("Time", buffer.m_listEntries.GetHead().m_strLabel.ToUtf8());
    // The last entry carries the same delta of -25 that the concentration request returned.
    EXPECT_EQ(-25.0, buffer.m_listEntries.GetTail().m_dValue);
    Ringdown_Pulse_GetBufferFirst first;
    ASSERT_EQ(0, link.Command_Pulse_GetBufferFirst(first, error, code));
    // The pulse's start, then five statistics of each of three gases.
    ASSERT_EQ(16, first.m_listEntries.GetCount());
    EXPECT_EQ("H2O_slope", first.m_listEntries.GetTail().m_strLabel.ToUtf8());
    Ringdown_Pulse_GetStatusStruct pulse;
    ASSERT_EQ(0, link.Command_Pulse_GetStatus(pulse, error, code));
    // The status record keeps its final name and value apart from the columns, which are counted
    // separately below.
    EXPECT_EQ("Triggered", pulse.m_lastItem.m_strToken.ToUtf8());
    EXPECT_EQ("1", pulse.m_lastItem.m_strValue.ToUtf8());
    EXPECT_EQ(16, pulse.m_columns.m_listValues.GetCount());

    // This call answers 1 for connected and 0 for not connected, unlike the commands, where 0
    // means success.
    EXPECT_EQ(1, link.IsRingdownConnected(error));
    EXPECT_EQ(0, Link().Disconnect());
    EXPECT_EQ(0, link.IsRingdownConnected(error));
}

TEST_F(CrdsLinkTest, BusyAndUnrecognisedRepliesAreTriedThreeTimes) {
    // A row without `errorReplies` keeps its error through all three tries. With 1002 sent twice
    // the third try gets "227\r", so the result is 0, yet the code still tells of the last busy
    // reply.
    const struct {
        CrdsFaults faults;
        int result;
        int code;
        const char* reply;
        std::size_t tries;
    } cases[] = {
        {{.errorCode = 1001, .errorReplies = 3}, -1, 1001, "ERR:1001\r", 3},
        {{.errorCode = 1002}, -1, 1002, "ERR:1002\r", 3},
        {{.errorCode = 1001, .errorReplies = 1}, 0, 1001, "227\r", 2},
        {{.errorCode = 1002, .errorReplies = 2}, 0, 1002, "227\r", 3},
        {{.errorCode = 3002, .errorReplies = 1}, 0, -1, "ERR:3002\r", 1},
    };
    CRingdownCRD& link = Connected();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        Faults(c.faults);
        engine_test::ClearTraces();
        const std::size_t before = CommandCount();
        CString reply;
        // SendAndReceive reports an error reply through the code and the reply alone; the message
        // must stay as it was.
        CString error = _T("untouched");
        RingdownErrorCode code = RINGDOWN_ERR_UNKNOWN;
        EXPECT_EQ(c.result, link.SendAndReceive(CString("_Instr_GetStatus\r"), reply, error, code));
        EXPECT_EQ(c.code, code);
        EXPECT_EQ(c.reply, reply.ToUtf8());
        EXPECT_EQ("untouched", error.ToUtf8());
        EXPECT_EQ(c.tries, CommandCount() - before);
        const auto tries = TracesStartingWith("Reties=>");
        ASSERT_EQ(c.tries, tries.size());
        // The first trace shows the first reply. With one try that is the row's own reply; with
        // more it is the busy error, even where the final reply is good.
        EXPECT_EQ("Reties=>0,\tfor Command=>_Instr_GetStatus\r,  nSuccessCode=>0 , strResponse=>" +
                      std::string(c.tries == 1                 ? c.reply
                                  : c.faults.errorCode == 1001 ? "ERR:1001\r"
                                                               : "ERR:1002\r") +
                      "\n",
                  tries.front());
        // Tries are numbered from zero in the trace, so three tries end with "Reties=>2,".
        EXPECT_TRUE(tries.back().starts_with("Reties=>" + std::to_string(c.tries - 1) + ","));
    }
    Faults({});

    // Through a request, an error that is not repeated gives its text.
    Faults({.errorCode = 3002, .errorReplies = 1});
    // SendAndReceive gave 0 for this same reply in the table; turning it into -1 and a message is
    // the work of the request above it.
    Ringdown_Meas_GetConcStruct conc;
    CString error;
    RingdownErrorCode code = RINGDOWN_ERR_UNKNOWN;
    EXPECT_EQ(-1, link.Command_Meas_GetConc(conc, error, code));
    EXPECT_EQ(3002, code);
    EXPECT_EQ("No measurement data exists yet", error.ToUtf8());
    // A failed request leaves the record without values, so a caller does not find half a reading.
    EXPECT_EQ(0, conc.m_listConc.GetCount());
    EXPECT_EQ(1u, TracesStartingWith("Command_Meas_GetConc:: Recieved String=>No measurement data").size());
    ExpectGoodExchange();
}

// Each bad reply ends its request as the link says, with nothing left on the
// line for the next one.
TEST_F(CrdsLinkTest, BadRepliesFailCleanlyAndTheNextExchangeIsGood) {
    const char* kUnknown = "Invalid Error Message found in GetErrorMessage";
    // `status` is -1 where the request failed and the record was not filled, and 0 where a reply
    // came but held no usable number.
    const struct {
        const char* name;
        CrdsFaults faults;
        int result;
        int code;
        const char* error;
        int status; // the status word afterwards
        std::size_t tries;
    } cases[] = {
        {"silent", {.silent = true}, -1, -1, kReceiveFailed, -1, 3},
        {"endless text", {.endless = true}, -1, -1, kReceiveFailed, -1, 3},
        {"over-long reply", {.length = 4097}, -1, -1, kReceiveFailed, -1, 3},
        // The status filled with zeros to 4096 characters: too large a number.
        {"longest reply", {.length = 4096}, 0, -1, "", 0, 1},
        {"gap inside the silence", {.gapMs = 100}, 0, -1, "", kRunningStatus, 1},
        {"lone CR", {.loneCr = true}, 0, -1, "", 0, 1},
        {"ERR: alone", {.bareError = true}, -1, -1, "", -1, 1},
        {"unknown code", {.errorCode = 9999}, -1, -1, kUnknown, -1, 1},
        {"other code", {.errorCode = 2001}, -1, 2001, "Thermal systems not locked", -1, 1},
        {"non-numeric", {.nonNumeric = true}, 0, -1, "", 0, 1},
        {"overflow", {.overflow = true}, 0, -1, "", 0, 1},
    };
    // The rows that get no usable reply wait out the silence on each of three tries, about 0.9
    // seconds in all instead of 15 with the patient setting.
    CRingdownCRD& link = Connected(kShortMs);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Faults(c.faults);
        const std::size_t before = CommandCount();
        RingdownCRDSStatusStruct status;
        CString error;
        // Starts as busy, so the -1 expected in most rows must have been written by the request.
        RingdownErrorCode code = RINGDOWN_ERR_BUSY;
        // The length rows mark the limit: 4096 characters are still a reply, 4097 are not. The gap
        // of 100 ms passes because it is shorter than the 300 ms of silence allowed.
        EXPECT_EQ(c.result, link.Command_Instr_GetStatus(status, error, code));
        EXPECT_EQ(c.code, code);
        EXPECT_EQ(c.error, error.ToUtf8());
        EXPECT_EQ(c.status, status.nCRDSStatus);
        // Unlike a missing or over-long reply, one that arrives whole but makes no sense is not
        // asked for again.
        EXPECT_EQ(c.tries, CommandCount() - before);
        // The faults end before the next exchange, so a failure there can only come from what the
        // bad reply left behind.
        Faults({});
        ExpectGoodExchange();
    }
}

TEST_F(CrdsLinkTest, NumbersTooLargeOrNotNumbersReadAsZero) {
    CRingdownCRD& link = Connected();
    // Both kinds of bad number count as a successful reply with zeros in it, so the result alone
    // does not tell a caller that the reading is real.
    for (const CrdsFaults& faults : {CrdsFaults{.nonNumeric = true}, CrdsFaults{.overflow = true}}) {
        Faults(faults);
        Ringdown_Meas_GetConcStruct conc;
        CString error;
        RingdownErrorCode code = RINGDOWN_ERR_UNKNOWN;
        ASSERT_EQ(0, link.Command_Meas_GetConc(conc, error, code));
        std::vector<float> values;
        // GetNext moves the position on and makes it null after the last element, which ends the
        // loop.
        for (POSITION at = conc.m_listConc.GetHeadPosition(); at != nullptr;) {
            values.push_back(conc.m_listConc.GetNext(at));
        }
        // The list keeps its four places; a bad number is replaced and not left out.
        EXPECT_EQ(std::vector<float>(4, 0.0f), values);
        Ringdown_Pulse_GetBuffer buffer;
        ASSERT_EQ(0, link.Command_Pulse_GetBuffer(buffer, error, code));
        EXPECT_EQ(0, buffer.m_nLeadingNumber);
        EXPECT_EQ(0.0, buffer.m_listEntries.GetTail().m_dValue);
    }
}

// A reply, or the end of one, that comes after its request gave up is
// dropped before the next request is sent, so it never passes for the next
// request's reply.
TEST_F(CrdsLinkTest, ALateReplyNeverAnswersTheNextRequest) {
    CRingdownCRD& link = Connected(kShortMs);
    // With `lateMs` the whole reply is late, with `gapMs` its end is. Both waits of 1500 ms are
    // well past the 300 ms the link allows.
    for (const CrdsFaults& faults : {CrdsFaults{.lateMs = 1500}, CrdsFaults{.gapMs = 1500}}) {
        SCOPED_TRACE(faults.lateMs);
        Faults(faults);
        RingdownCRDSStatusStruct status;
        CString error;
        RingdownErrorCode code = RINGDOWN_ERR_UNKNOWN;
        EXPECT_EQ(-1, link.Command_Instr_GetStatus(status, error, code));
        EXPECT_EQ(kReceiveFailed, error.ToUtf8());
        Faults({});
        // What the three tries left is all in by now.
        Clock::Sleep(2500);
        // Asks for a different record on purpose: a left-over status reply such as "227\r" could
        // not pass for four concentrations beginning with 400.
        Ringdown_Meas_GetConcStruct conc;
        ASSERT_EQ(0, link.Command_Meas_GetConc(conc, error, code));
        EXPECT_EQ(4, conc.m_listConc.GetCount());
        EXPECT_FLOAT_EQ(400.0f, conc.m_listConc.GetHead());
    }
}

TEST_F(CrdsLinkTest, ACommandLineIsCutAtItsCrOrAt1024Characters) {
    CRingdownCRD& link = Connected();
    CString error;
    // Without a CR the line is cut at 1024 characters, and the call still reports success though
    // 476 were dropped.
    EXPECT_EQ(0, link.SendCommand(CString(_T('A'), 1500), error));
    EXPECT_TRUE(platform::testing::WaitUntil([&] { return m_sim->Com2Bytes().size() >= 1024; }));
    // Gives further bytes time to arrive, so that the comparison would catch a 1025th.
    Clock::Sleep(100);
    EXPECT_EQ(std::vector<std::uint8_t>(1024, 'A'), m_sim->Com2Bytes());

    // The line of A's is no command; the next is answered, sent up to its CR.
    EXPECT_EQ(0, link.SendCommand(CString("\r"), error));
    EXPECT_EQ(0, link.SendCommand(CString("_Instr_GetStatus\rtail"), error));
    CString reply;
    // Waits for one reply, which must be the status, since the line of A's gets none.
    EXPECT_EQ(0, link.ReceiveCommand(reply, error));
    EXPECT_EQ(std::to_string(kRunningStatus) + "\r", reply.ToUtf8());
    // 1024 A's, the lone CR, and 17 for "_Instr_GetStatus" with its CR give 1042; "tail" was not
    // sent.
    EXPECT_EQ(1024u + 1 + 17, m_sim->Com2Bytes().size());
}

TEST_F(CrdsLinkTest, AReceiveTimeOutOfZeroEndsAtTheFirstEmptyRead) {
    CRingdownCRD& link = Connected(0);
    // The old text must be gone after the failure, so a caller cannot take it for a reply.
    CString reply = _T("old");
    CString error;
    EXPECT_EQ(-1, link.ReceiveCommand(reply, error));
    EXPECT_EQ(kReceiveFailed, error.ToUtf8());
    EXPECT_EQ("", reply.ToUtf8());
}

// The debug log as the system has it: one writer at a time.
int LockedTrace(CString text) {
    // Static, so that all threads calling the function share the one lock.
    static std::mutex lock;
    std::lock_guard hold(lock);
    return engine_test::CaptureTrace(std::move(text));
}

TEST_F(CrdsLinkTest, ExchangesFromSeveralThreadsKeepTheirOwnReplies) {
    // Installed before the second thread starts, because both threads trace through it and
    // CaptureTrace is then entered by one at a time.
    TOCGenUtil::SetWriteToDebugFileFuntionPtr(&LockedTrace);
    CRingdownCRD& link = Connected();
    constexpr int kRounds = 15;
    int statusFailures = 0;
    int concFailures = 0;
    // Each thread adds to its own counter, so neither counter needs a lock. The two ask for
    // different records, so a reply given to the wrong one would show.
    std::thread poller([&] {
        for (int i = 0; i < kRounds; ++i) {
            RingdownCRDSStatusStruct status;
            CString error;
            RingdownErrorCode code = RINGDOWN_ERR_UNKNOWN;
            // The condition adds 1 for each bad round; a status of zero or less counts too, as a
            // reply that did not hold the analyser's status.
            statusFailures +=
                link.Command_Instr_GetStatus(status, error, code) != 0 || status.nCRDSStatus <= 0;
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        Ringdown_Meas_GetConcStruct conc;
        CString error;
        RingdownErrorCode code = RINGDOWN_ERR_UNKNOWN;
        concFailures += link.Command_Meas_GetConc(conc, error, code) != 0 || conc.m_listConc.GetCount() != 4;
    }
    // The poller uses locals of this function by reference, and its counter may be read only once
    // it has ended.
    poller.join();
    EXPECT_EQ(0, statusFailures);
    EXPECT_EQ(0, concFailures);
}

// Gives the data file tests the wet-chemistry folder and helpers to find the files in it.
// WriteWithin handles the one difficulty: a file's name holds the second in which it was written.
class CrdsDataFileTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        CTOCHardwareResource::SetOxidationMode(1);
    }
    void TearDown() override {
        CRingdownCRD::Release();
        CTOCHardwareResource::SetOxidationMode(0);
        EngineTest::TearDown();
    }

    // "W" is the folder for oxidation mode 1 and "C" the one for mode 2; the device path is
    // resolved to the host's folder under the test's root.
    static std::filesystem::path Folder(const char* mode = "W") {
        return *platform::HostPath::Resolve(std::string("\\NAND_FLASH\\qxctoc\\Database\\") + mode +
                                            "\\Ringdown");
    }

    // Builds the same ending as the link's file names, for instance "-20240305;070809" for five
    // March 2024 at 07:08:09.
    static std::string Stamp() {
        const platform::SystemTime now = Clock::GetLocalTime();
        char text[64];
        std::snprintf(text, sizeof text, "-%d%02d%02d;%02d%02d%02d", now.wYear, now.wMonth, now.wDay,
                      now.wHour, now.wMinute, now.wSecond);
        return text;
    }

    std::vector<std::filesystem::path> Files() const {
        std::vector<std::filesystem::path> files;
        std::error_code ignored;
        // The error code keeps a folder that does not exist from throwing; the list is then empty.
        for (const auto& entry : std::filesystem::directory_iterator(Folder(), ignored)) {
            files.push_back(entry.path());
        }
        // Directory order is not defined. Sorted by name, files of one kind come in the order of
        // their time stamps.
        std::sort(files.begin(), files.end());
        return files;
    }

    // Writes once a name made under `prepare` stands for the second of the write.
    template <class Prepare> int WriteWithin(Prepare prepare) {
        // If the clock moves to the next second between the stamp and the write, the prepared name
        // no longer matches the link's, and the round is repeated with a new one.
        for (;;) {
            const std::string stamp = Stamp();
            prepare(Folder() / ("SniffDataLog" + stamp));
            const int result =
                CRingdownCRD::GetInstance()->WriteToRingdownDebugFile(CString("x"), RINGDOWN_SNIFF_MACRO);
            if (stamp == Stamp()) {
                return result;
            }
        }
    }
};

TEST_F(CrdsDataFileTest, EachTextIsKept) {
    ASSERT_TRUE(std::filesystem::exists(m_root / "NAND_FLASH/qxctoc")) << "the application folder";
    CRingdownCRD& link = *CRingdownCRD::GetInstance();
    EXPECT_EQ(0, link.WriteToRingdownDebugFile(CString("first\n"), RINGDOWN_SNIFF_MACRO));
    EXPECT_EQ(0, link.WriteToRingdownDebugFile(CString("second\n"), RINGDOWN_SNIFF_MACRO));
    EXPECT_EQ(0, link.WriteToRingdownDebugFile(CString("pulse\n"), RINGDOWN_PULSE_MACRO));
    std::string sniff;
    std::string pulse;
    // The two sniff texts may share a file or fall into two if the second changes between them;
    // joining the sorted files gives the same text either way.
    for (const auto& file : Files()) {
        const std::string name = file.filename().string();
        EXPECT_TRUE(name.starts_with("SniffDataLog-") || name.starts_with("PulseDataLog-")) << name;
        // Twelve characters of name, a hyphen, eight of date, a semicolon and six of time make 28.
        EXPECT_EQ(28u, name.size()) << name; // NAME-YYYYMMDD;hhmmss
        (name.starts_with("S") ? sniff : pulse) += engine_test::ReadText(file);
    }
    EXPECT_EQ("first\nsecond\n", sniff);
    EXPECT_EQ("pulse\n", pulse);

    // The folder is chosen at the time of the write, so the same link now writes under "C".
    CTOCHardwareResource::SetOxidationMode(2);
    EXPECT_EQ(0, link.WriteToRingdownDebugFile(CString("burnt"), RINGDOWN_SNIFF_MACRO));
    EXPECT_TRUE(std::filesystem::is_directory(Folder("C")));
}

TEST_F(CrdsDataFileTest, RefusalsAndTheSwitch) {
    CRingdownCRD& link = *CRingdownCRD::GetInstance();
    // An unknown kind is refused after the folder has been made, which is why the folder exists
    // but holds no file.
    EXPECT_EQ(-1, link.WriteToRingdownDebugFile(CString("x"), RINGDOWN_CRDS_MACROS{2}));
    EXPECT_TRUE(std::filesystem::is_directory(Folder()));
    EXPECT_TRUE(Files().empty());

    // Mode 3 has no folder for these files, so the write is refused; mode 1 is put back for the
    // cases below.
    CTOCHardwareResource::SetOxidationMode(3);
    EXPECT_EQ(-1, link.WriteToRingdownDebugFile(CString("x"), RINGDOWN_SNIFF_MACRO));
    CTOCHardwareResource::SetOxidationMode(1);

    // A directory already standing under the file's name gives -2.
    EXPECT_EQ(-2, WriteWithin(
                      [](const std::filesystem::path& path) { std::filesystem::create_directories(path); }));
    // A read-only file under that name gives -3. The folder is emptied inside the preparation, so
    // each repeated round starts without the directory or the read-only file of an earlier one.
    EXPECT_EQ(-3, WriteWithin([&](const std::filesystem::path& path) {
        std::error_code ignored;
        std::filesystem::remove_all(Folder(), ignored);
        std::filesystem::create_directories(Folder());
        std::ofstream(path) << "kept";
        const std::string device = "\\NAND_FLASH\\qxctoc\\Database\\W\\Ringdown\\" + path.filename().string();
        ASSERT_TRUE(platform::SetFileAttributes(device, platform::FILE_ATTRIBUTE_READONLY));
    }));

    std::error_code ignored;
    // Removed first, so that its absence at the end shows that the switched-off log makes no
    // folder either.
    std::filesystem::remove_all(Folder(), ignored);
    Settings().RingdownDebugLogEnabled = 0;
    // The switch gives its own result, 1, which is neither the 0 of a write nor one of the
    // negative refusals.
    EXPECT_EQ(1, link.WriteToRingdownDebugFile(CString("x"), RINGDOWN_SNIFF_MACRO));
    EXPECT_FALSE(std::filesystem::exists(Folder()));
}

TEST_F(CrdsDataFileTest, ConfirmDestDirMakesEachFolderOfThePath) {
    EXPECT_TRUE(CRingdownCRD::ConfirmDestDir(CString("\\NAND_FLASH\\qxctoc\\a\\b\\c\\")));
    EXPECT_TRUE(std::filesystem::is_directory(m_root / "NAND_FLASH/qxctoc/a/b/c"));
    // The last element without a backslash after it is not made.
    EXPECT_TRUE(CRingdownCRD::ConfirmDestDir(CString("\\NAND_FLASH\\qxctoc\\d\\e")));
    EXPECT_TRUE(std::filesystem::is_directory(m_root / "NAND_FLASH/qxctoc/d"));
    EXPECT_FALSE(std::filesystem::exists(m_root / "NAND_FLASH/qxctoc/d/e"));
    // A file in the way.
    std::ofstream(m_root / "NAND_FLASH/qxctoc/f") << "file";
    // "f" is a plain file, so no folder can be made beneath it and the call answers false.
    EXPECT_FALSE(CRingdownCRD::ConfirmDestDir(CString("\\NAND_FLASH\\qxctoc\\f\\g\\")));
}

} // namespace
