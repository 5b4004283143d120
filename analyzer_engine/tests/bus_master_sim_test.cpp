/*
 * Drives the ASCII bus master against the simulated instrument that the BusTest fixture holds in
 * m_sim. A test sets registers or a fault there, calls Bus(), and then compares up to three
 * records: the returned code, the transcript of frames on the line, and the trace texts the master
 * wrote. Faults, transcript and traces outlive a single call, so the tests clear them between
 * steps; otherwise the counts of one step would include those of the step before. Counting is done
 * on one string that Joined builds from the trace list.
 */
#include <cstring>
#include <functional>

#include "analyzer_engine/tests/bus_test_support.h"

namespace engine_test {
namespace {

// Appears as the leading "05" in the frames spelled out below, so a change here also breaks those
// literals and their LRC.
constexpr int kMainBoard = 0x05;

// The trace lines, each closed by a separator so that counts never run
// across two of them.
std::string Joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts) {
        // The separator also lets a pattern ending in \x1e match just at the end of a trace, which
        // the tests use to check that nothing follows the error text.
        all += text + '\x1e';
    }
    return all;
}

// Counts matches by restarting the search one character after the start of the last match, so
// overlapping matches count too: "aa" is found twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST_F(BusTest, ReadsAndWritesRegistersInAsciiFrames) {
    m_sim->SetRegister(kMainBoard, 0x0000, 0x1234);
    WORD value = 0;
    ASSERT_EQ(0, Bus().ReadSingleRegister(kMainBoard, 0x0000, value));
    EXPECT_EQ(0x1234, value);
    const std::vector<sim::TranscriptEntry> entries = m_sim->Transcript();
    ASSERT_EQ(2u, entries.size());
    // The LRC is the two's complement of the sum of the binary bytes, not of their hex characters:
    // 05 + 03 + 00 + 00 + 00 + 01 = 09, which gives F7. The two transcript entries are this
    // request and its reply.
    EXPECT_EQ(std::vector<std::uint8_t>(ByteBuffer{':', '0', '5', '0', '3', '0', '0', '0', '0', '0', '0', '0',
                                                   '1', 'F', '7', '\r', '\n'}),
              entries[0].bytes);

    EXPECT_EQ(0, Bus().WriteSingleRegister(kMainBoard, 0x0010, 0xBEEF));
    EXPECT_EQ(0xBEEF, m_sim->GetRegister(kMainBoard, 0x0010));

    // A step of 7 makes the values all different, 1000 to 1105, so a word that is shifted, swapped
    // or repeated in the reply fails the comparison.
    for (int i = 0; i < 16; ++i) {
        m_sim->SetRegister(0x20, static_cast<std::uint16_t>(0x40 + i),
                           static_cast<std::uint16_t>(1000 + 7 * i));
    }
    CWordArray words;
    ASSERT_EQ(0, Bus().ReadOutputRegisters(0x20, 0x40, 16, words, 1));
    ASSERT_EQ(16, words.GetSize());
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(1000 + 7 * i, words[i]);
    }
}

TEST_F(BusTest, FailedOperationsRetryAndReportTheirCode) {
    // A row pairs a fault with the expected outcome. A tries value of -1 leaves the count to the
    // master, which then makes five attempts before giving up; writes take no such argument and
    // also make five.
    struct Case {
        const char* name;
        std::function<void(sim::testing::SimulatedInstrument&)> fault;
        bool write;
        int tries;
        ModbusErrorCode result;
        std::size_t attempts;
    };
    // Codes as the rows show them: 1 for no reply, 2 for a reply that does not fit the request, 3
    // for a bad checksum, and 0x8000 plus the exception number for a Modbus exception, so
    // exception 2 gives 0x8002. A reply split by 120 ms is still joined into one, while a 320 ms
    // split leaves a broken frame that ends as code 3.
    const Case cases[] = {
        {"silent", [](auto& s) { s.Silence(kMainBoard); }, false, -1, 1, 5},
        {"silent, one try", [](auto& s) { s.Silence(kMainBoard); }, false, 1, 1, 1},
        {"exception 2", [](auto& s) { s.ReplyException(kMainBoard, 2); }, false, -1, 0x8002, 5},
        {"other address", [](auto& s) { s.ReplyFromAddress(kMainBoard, 0x06); }, false, -1, 2, 5},
        {"other function", [](auto& s) { s.ReplyWithFunction(kMainBoard, 0x04); }, false, -1, 2, 5},
        {"wrong LRC", [](auto& s) { s.WrongChecksum(kMainBoard); }, false, -1, 3, 5},
        {"one word short", [](auto& s) { s.FewerWords(kMainBoard, 1); }, false, -1, 2, 5},
        {"changed echo", [](auto& s) { s.ReplyFromAddress(kMainBoard, 0x07); }, true, -1, 2, 5},
        {"write exception 3", [](auto& s) { s.ReplyException(kMainBoard, 3); }, true, -1, 0x8003, 5},
        {"split under the gap", [](auto& s) { s.SplitReply(kMainBoard, 120); }, false, -1, 0, 1},
        {"slow turnaround", [](auto& s) { s.SlowTurnaround(kMainBoard, 300); }, false, -1, 0, 1},
        {"split over the gap", [](auto& s) { s.SplitReply(kMainBoard, 320); }, false, -1, 3, 5},
    };
    m_sim->SetRegister(kMainBoard, 0x0010, 0x0101);
    m_sim->SetRegister(kMainBoard, 0x0011, 0x0202);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults of the previous row must go before the new one is set, or the two would act
        // together and the expected code would no longer belong to one cause.
        m_sim->ClearFaults();
        c.fault(*m_sim);
        m_sim->ClearTranscript();
        engine_test::ClearTraces();
        CWordArray words;
        // Markers that differ from the register contents, so that the checks below can tell an
        // untouched array from one that was filled.
        words.Add(0xAAAA);
        words.Add(0xBBBB);
        const ModbusErrorCode result = c.write
                                           ? Bus().WriteSingleRegister(kMainBoard, 0x0012, 0x0303)
                                           : Bus().ReadOutputRegisters(kMainBoard, 0x0010, 2, words, c.tries);
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.attempts, RequestsAfterWaitingFor(c.attempts));
        if (!c.write) {
            // A failed read leaves the caller's words alone.
            EXPECT_EQ(result == 0 ? 0x0101 : 0xAAAA, words[0]);
            EXPECT_EQ(result == 0 ? 0x0202 : 0xBBBB, words[1]);
        }
        const std::string traces = Joined(Traces());
        if (result != 0) {
            const std::string operation = c.write ? "PresetSingleRegister" : "ReadOutputRegisters";
            // The last attempt is traced with a different text from the earlier ones. Five
            // attempts give four "Failed after" lines and one "Failed even after the MAX Retries
            // of [5]"; a single try gives none of the first and one of the second, with [1]. The
            // error text itself comes once per attempt.
            EXPECT_EQ(c.attempts - 1, Count(traces, "\n" + operation + " - Failed after "));
            EXPECT_EQ(1u, Count(traces, "\n" + operation + " - Failed even after the MAX Retries of [" +
                                            std::to_string(c.attempts) + "]"));
            EXPECT_EQ(c.attempts,
                      Count(traces, "ERROR=> " + CModbus::GetErrorText(result).ToUtf8() + " \n\n\x1e"));
        }
    }
    m_sim->ClearFaults();
    // Both write rows reported failure, yet the value is in the register: an error from a write
    // does not prove that the device left its register unchanged.
    EXPECT_EQ(0x0303, m_sim->GetRegister(kMainBoard, 0x0012));
}

// Without the tries argument a failed read clears the caller's array, unlike the five-argument
// form tested above, which leaves it alone. The array keeps its size, and the third word is zeroed
// too although just two were requested. ReadSingleRegister clears its value in the same way.
TEST_F(BusTest, ShortFormZeroesTheWordsAfterAFailure) {
    m_sim->ReplyException(kMainBoard, 2);
    CWordArray words;
    for (WORD word : {0x1111, 0x2222, 0x3333}) {
        words.Add(word);
    }
    EXPECT_EQ(0x8002, Bus().ReadOutputRegisters(kMainBoard, 0x0000, 2, words));
    EXPECT_EQ("[E.01.0313] A Modbus Exception occurred", CModbus::GetErrorText(0x8002).ToUtf8());
    ASSERT_EQ(3, words.GetSize());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(0, words[i]);
    }
    WORD value = 0x4444;
    EXPECT_EQ(0x8002, Bus().ReadSingleRegister(kMainBoard, 0x0000, value));
    EXPECT_EQ(0, value);
}

TEST_F(BusTest, FailuresAreNamedInTheTrace) {
    m_sim->Silence(kMainBoard);
    WORD value = 0;
    EXPECT_EQ(1, Bus().ReadSingleRegister(kMainBoard, 0x0010, value));
    const std::string traces = Joined(Traces());
    EXPECT_EQ(5u, Count(traces, " CLocalModbus::TxRxMessageAscii - ERROR TIMEOUT {ThreadID - ["));
    // The length of 17 counts CR and LF as two bytes, though the text spells them as the four
    // letters CRLF: one colon, 14 hex characters and the two line-end bytes.
    EXPECT_EQ(5u, Count(traces,
                        "Heater Set Points (Read): :Zero byte Response (Base Address 0x05 - Register 0x10) "
                        "\n\t\tRequest Packet =>  [ASCII Packet] length = 17, Data =  <:050300100001E7CRLF>"
                        "\n\tERROR=> [E.01.0583] Request Timed out \n"));
    EXPECT_EQ(5u, Count(traces, " ReadResponseASCII did not find CR_LF in the Response packet. "));

    // A reply is traced before its LRC is checked.
    m_sim->ClearFaults();
    m_sim->WrongChecksum(kMainBoard);
    engine_test::ClearTraces();
    EXPECT_EQ(3, Bus().ReadSingleRegister(kMainBoard, 0x0010, value));
    const std::string lrc = Joined(Traces());
    EXPECT_EQ(5u,
              Count(lrc, "Heater Set Points (Read): (Base Address 0x05 - Register 0x10) \n\t\tREQUEST  => "));
    EXPECT_EQ(5u, Count(lrc, " CLocalModbus::TxRxMessageAscii - ERROR LRC {ThreadID - ["));
    EXPECT_EQ(5u, Count(lrc, " CModbus::VerifyRespLRC failed. The calculated LRC did not match"));

    // Without the logging switch only the LRC lines of the copy taken at start remain.
    Settings().EnableModbusErrorLogging = false;
    engine_test::ClearTraces();
    EXPECT_EQ(3, Bus().ReadSingleRegister(kMainBoard, 0x0010, value));
    const std::string quiet = Joined(Traces());
    // With the switch off the request and retry texts disappear, while the code returned and the
    // five attempts stay as they were.
    EXPECT_EQ(0u, Count(quiet, "REQUEST  =>"));
    EXPECT_EQ(0u, Count(quiet, "MAX Retries"));
    EXPECT_EQ(5u, Count(quiet, "ERROR LRC"));
}

// The texts are read through the class, not from a call's result, and hold the latest attempt: a
// silent device leaves an empty response beside the request. Register 158 is 009E in the frame.
TEST_F(BusTest, FlowReadTextsFollowEveryAttempt) {
    CString request;
    CString response;
    m_sim->Silence(kMainBoard);
    CWordArray words;
    EXPECT_EQ(1, Bus().ReadOutputRegisters(kMainBoard, 158, 2, words, 1));
    CModbus::GetFlowReadTexts(request, response);
    EXPECT_EQ(" [ASCII Packet] length = 17, Data =  <:0503009E000258CRLF>", request.ToUtf8());
    EXPECT_EQ(" [ASCII Packet] length = 0, Data =  <>", response.ToUtf8());
    m_sim->ClearFaults();
    m_sim->ClearTranscript();
    EXPECT_EQ(0, Bus().ReadOutputRegisters(kMainBoard, 158, 2, words, 1));
    CModbus::GetFlowReadTexts(request, response);
    // The image of the reply the simulator sent, spelled out here.
    std::string reply;
    // Keeps the last frame sent by the device. Two words make 19 bytes: a colon, 16 hex characters
    // for address, function, byte count, four data bytes and LRC, then CR LF.
    for (const sim::TranscriptEntry& entry : m_sim->Transcript()) {
        if (entry.direction == sim::Direction::FromDevice) {
            reply.assign(entry.bytes.begin(), entry.bytes.end());
        }
    }
    ASSERT_EQ(19u, reply.size());
    EXPECT_EQ(" [ASCII Packet] length = 19, Data =  <" + reply.substr(0, 17) + "CRLF>", response.ToUtf8());
}

// SendCommand returns 1 when a reply came and 0 when none did, the reverse of the register calls,
// where 0 is success.
TEST_F(BusTest, TextCommandsShareTheLine) {
    BYTE reply[CLocalModbus::kTextReplySize] = {};
    ASSERT_EQ(1, Bus().SendCommand(_T("/1TR\r"), reply));
    EXPECT_EQ("/0`\r", std::string(reinterpret_cast<const char*>(reply)));
    EXPECT_EQ(std::vector<std::string>{"/1TR"}, m_sim->TextCommands(sim::kSyringeDevice));

    // Clears what the last reply left, since the buffer is compared as a zero-terminated string
    // and old bytes could otherwise follow a shorter reply.
    std::memset(reply, 0, sizeof reply);
    ASSERT_EQ(1, Bus().SendCommand(_T("^1STATUS\r"), reply));
    EXPECT_EQ("^0|1\r", std::string(reinterpret_cast<const char*>(reply)));
    EXPECT_NE(std::string::npos,
              Joined(Traces()).find("CLocalModbus:: Communication with XYZ A/s \n\t\tRequest (ASCII) "
                                    "=> GenericASCII485 -- query (length 9) looks like [^1STATUS]"));

    m_sim->Silence(sim::kSyringeDevice);
    m_sim->ClearTranscript();
    engine_test::ClearTraces();
    EXPECT_EQ(0, Bus().SendCommand(_T("/1TR\r"), reply));
    // A silent text device gets the command twice, the first attempt and one retry, against five
    // attempts for registers.
    EXPECT_EQ(2u, RequestsAfterWaitingFor(2));
    const std::string traces = Joined(Traces());
    EXPECT_EQ(
        1u, Count(traces, "[CLocalModbus::SendCommand] - Retrying 1 times to execute command /1TR\r\n\x1e"));
    EXPECT_EQ(2u, Count(traces, "ERROR=> [E.01.0583] Request Timed out \n\n\x1e"));

    m_sim->ClearFaults();
    // Under the 300 ms gap a split reply is read whole; over it, the first
    // part is all the command gets.
    m_sim->SplitReply(sim::kSyringeDevice, 220);
    std::memset(reply, 0, sizeof reply);
    ASSERT_EQ(1, Bus().SendCommand(_T("/1\r"), reply));
    EXPECT_EQ("/0`\r", std::string(reinterpret_cast<const char*>(reply)));
    m_sim->SplitReply(sim::kSyringeDevice, 420);
    std::memset(reply, 0, sizeof reply);
    // A cut reply still returns 1, so the result alone does not show that the closing CR arrived.
    ASSERT_EQ(1, Bus().SendCommand(_T("/1\r"), reply));
    EXPECT_EQ("/0", std::string(reinterpret_cast<const char*>(reply)));
}

} // namespace
} // namespace engine_test
