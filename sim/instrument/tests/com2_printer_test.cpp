// The report printer on the simulated instrument's COM2 line, reached by the
// system through the registry as "COM2:": it prints and answers the presence
// query while it is the line's peer, its behaviours are scripted through the
// control requests, and it falls silent while the CRDS analyser has the line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/os/tests/test_wait.h"
#include "sim/instrument/control/control_commands.h"
#include "sim/instrument/instrument_simulator.h"
#include "sim/instrument/printer/simulated_printer.h"
#include "sim/instrument/testing/simulated_instrument.h"
#include "sim/instrument/tests/line_client.h"

namespace sim::testing {
namespace {

using namespace std::string_literals;
using nlohmann::json;

// GS I 1 CR, sent as one transmission.
const std::string kQuery = "\x1DI1\r\0"s;
// The length is given because a view built from the bare literal would stop at the NUL and be
// empty. The printer's replies end in this byte, so it is the end mark handed to Exchange.
const std::string_view kNul("\0", 1);

class Com2PrinterTest : public ::testing::Test {
protected:
    // Calls the request handler directly, with no socket between. A reply that is not JSON makes
    // parse throw, which fails the test.
    json Request(const std::string& line) { return json::parse(HandleControlLine(sim.Simulator(), line)); }

    SimulatedInstrument sim;
};

TEST_F(Com2PrinterTest, PrintsAndAnswersUntilTheCrdsAnalyserHasTheLine) {
    LineClient com2("COM2:");
    // The literal is split after each \x1B because a hex escape takes in every hex digit that
    // follows, and E and F are hex digits. The s suffix keeps the closing NUL in the string.
    const std::string printed = "\x1B"
                                "Ehello\x1B"
                                "F\r\n\0"s;
    com2.Send(printed);
    EXPECT_EQ(com2.Exchange(kQuery, kNul), "/00\0"s);
    EXPECT_EQ(sim.Printer().Paper(), "<b>hello</b>\n");

    sim.SetCom2Peer("crds");
    const std::string lost = "lost\r\n\0"s;
    com2.Send(lost + kQuery);
    // Com2Bytes counts from the start of the test and under both peers: 12 + 5 + 7 + 5 = 29 bytes.
    const std::size_t sent = printed.size() + kQuery.size() + lost.size() + kQuery.size();
    // The silence checked next means something only once the line has taken all the bytes.
    ASSERT_TRUE(platform::testing::WaitUntil([&] { return sim.Com2Bytes().size() == sent; }));
    EXPECT_EQ(com2.ReadCount(1, 300), "");
    EXPECT_EQ(sim.Printer().Paper(), "<b>hello</b>\n");

    EXPECT_TRUE(Request(R"({"command":"set_com2_peer","peer":"printer"})")["ok"]);
    EXPECT_EQ(com2.Exchange(kQuery, kNul), "/00\0"s);
}

TEST_F(Com2PrinterTest, ControlRequestsScriptTheReplies) {
    LineClient com2("COM2:");
    const struct {
        const char* request;
        std::string sent;
        std::string reply;
    } cases[] = {
        {R"({"command":"set_printer","reply":"noise"})", kQuery, "\xA5"},
        {R"({"command":"set_printer","reply":"echo"})", "abc\0"s, "abc\0"s},
        {R"({"command":"set_printer","reply":"over_long","over_long_length":3})", kQuery, "/0xxx\0"s},
        {R"({"command":"set_printer","reply":"normal","status":"S"})", kQuery, "/0S\0"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        ASSERT_TRUE(Request(c.request)["ok"]);
        com2.Send(c.sent);
        // Reads by count, not up to a NUL, because the noise reply is the single byte 0xA5 with no
        // end mark.
        EXPECT_EQ(com2.ReadCount(c.reply.size()), c.reply);
    }
    // Kept out of the table, where an empty reply would ask for zero bytes and so prove nothing.
    ASSERT_TRUE(Request(R"({"command":"set_printer","reply":"silent"})")["ok"]);
    com2.Send(kQuery);
    EXPECT_EQ(com2.ReadCount(1, 300), "");
}

TEST_F(Com2PrinterTest, HeldLineSendsXoffAndPrintsWhatWaitedAfterXon) {
    LineClient com2("COM2:");
    ASSERT_TRUE(Request(R"({"command":"set_printer","hold":true})")["ok"]);
    EXPECT_EQ(com2.ReadCount(1), "\x13");
    com2.Send("held\r\n\0"s);
    EXPECT_EQ(com2.ReadCount(1, 300), "");
    EXPECT_TRUE(sim.Printer().Transmissions().empty());

    ASSERT_TRUE(Request(R"({"command":"set_printer","hold":false})")["ok"]);
    EXPECT_EQ(com2.ReadCount(1), "\x11");
    // The XON can be read before the waiting text is on paper, so the count is polled.
    ASSERT_TRUE(platform::testing::WaitUntil([&] { return sim.Printer().Transmissions().size() == 1; }));
    EXPECT_EQ(Request(R"({"command":"status"})")["printer_transmissions"], 1);
    EXPECT_EQ(Request(R"({"command":"paper"})"),
              json({{"ok", true}, {"paper", "held\n"}, {"transmissions", 1}}));
}

TEST_F(Com2PrinterTest, PaperGoesToANamedFileAndIsCleared) {
    LineClient com2("COM2:");
    // The space ends the hex escape; a 5 straight after \x80 would be read as part of it.
    com2.Send("\x80 5\r\n\0"s);
    ASSERT_TRUE(platform::testing::WaitUntil([&] { return sim.Printer().Transmissions().size() == 1; }));
    const std::string file = sim.Root() + "/paper.txt";
    // Building the request with dump escapes whatever the path holds. The file is read right after
    // the reply, so it must be complete by then.
    EXPECT_TRUE(Request(json({{"command", "paper"}, {"file", file}, {"clear", true}}).dump())["ok"]);
    std::ifstream in(file, std::ios::binary);
    std::ostringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), "\xE2\x82\xAC 5\n"); // the euro sign of Windows-1252, in UTF-8
    EXPECT_EQ(Request(R"({"command":"paper"})")["paper"], "");
}

} // namespace
} // namespace sim::testing
