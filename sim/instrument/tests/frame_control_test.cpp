// The control requests, run against a simulator in process (the program test
// goes through the socket itself).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sim/instrument/control/control_commands.h"
#include "sim/instrument/instrument_simulator.h"
#include "sim/instrument/printer/simulated_printer.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace sim::testing {
namespace {

using nlohmann::json;

// Sends JSON request lines to HandleControlLine against an in-process simulator, then checks both
// the reply and the state left behind, which is mostly read through the instrument's own accessors
// so that a wrong setter cannot hide behind a matching getter. googletest builds a new fixture,
// and so a new simulator, for each test. Within a test the requests share that simulator and their
// order matters: faults are set before they are cleared, and plant time counts up from the start.
// The second test sends only bad requests and ends by checking that they changed nothing.
class ControlTest : public ::testing::Test {
protected:
    // A reply that is not valid JSON makes json::parse throw, which fails the test at that
    // request.
    json Request(const std::string& line) { return json::parse(HandleControlLine(sim.Simulator(), line)); }

    SimulatedInstrument sim;
};

TEST_F(ControlTest, RequestsReachBanksFaultsLinesAndPlant) {
    EXPECT_EQ(Request(R"({"command":"set_register","address":5,"register":7,"value":4660})"),
              json({{"ok", true}}));
    EXPECT_EQ(sim.GetRegister(0x05, 7), 4660);
    // An address may be a number or hex text: 5 above and "0x05" here reach the same register.
    EXPECT_EQ(Request(R"({"command":"get_register","address":"0x05","register":7})")["value"], 4660);

    EXPECT_TRUE(Request(R"({"command":"set_faults","device":"syringe","silent":true})")["ok"]);
    EXPECT_TRUE(sim.GetDeviceFaults(kSyringeDevice).silent);
    ASSERT_TRUE(Request(R"({"command":"set_faults","device":"0x20","exception":3,"fewer_words":1,)"
                        R"("reply_address":6,"reply_function":4,"bad_checksum":true,)"
                        R"("split_gap_ms":20,"turnaround_ms":40})")["ok"]);
    // The whole struct is compared, so a key stored in the wrong field, or one that disturbs
    // another field, fails. The numbers all differ (3, 1, 6, 4, 20, 40) so that swapped fields
    // show up.
    DeviceFaults expected;
    expected.exception = 3;
    expected.fewerWords = 1;
    expected.replyAddress = 6;
    expected.replyFunction = 4;
    expected.badChecksum = true;
    expected.splitGapMs = 20;
    expected.turnaroundMs = 40;
    EXPECT_EQ(sim.GetDeviceFaults(0x20), expected);

    ASSERT_TRUE(Request(R"({"command":"set_line_faults","to_device":{"loss":0.25},)"
                        R"("from_device":{"corrupt":0.5},"seed":9})")["ok"]);
    LineFaults line;
    line.toDevice.lossRate = 0.25;
    line.fromDevice.corruptRate = 0.5;
    line.seed = 9;
    EXPECT_EQ(sim.Simulator().Bus().Faults().Get(), line);
    // One request clears the faults of the device and of the line; the comparison with a default
    // LineFaults means the seed 9 has to go as well.
    EXPECT_TRUE(Request(R"({"command":"clear_faults"})")["ok"]);
    EXPECT_EQ(sim.GetDeviceFaults(0x20), DeviceFaults{});
    EXPECT_EQ(sim.Simulator().Bus().Faults().Get(), LineFaults{});

    EXPECT_TRUE(Request(R"({"command":"set_com2_peer","peer":"crds"})")["ok"]);
    EXPECT_EQ(sim.Com2Peer(), "crds");

    EXPECT_TRUE(Request(R"({"command":"set_input","name":"epc.setpoint","value":20})")["ok"]);
    // No step comes between the two requests, so the output has to show the new set point at once.
    EXPECT_EQ(Request(R"({"command":"get_output","name":"epc.setpoint"})")["value"], 20.0);
    EXPECT_TRUE(Request(R"({"command":"step","seconds":2})")["ok"]);
    // Exactly 2.0 only because no earlier request moves plant time; a step added above would
    // change this total.
    EXPECT_DOUBLE_EQ(sim.Output("time"), 2.0);
    const json dump = Request(R"({"command":"dump"})");
    EXPECT_TRUE(dump["ok"]);
    EXPECT_EQ(dump["plant"], sim.DumpPlant());

    const json status = Request(R"({"command":"status"})");
    EXPECT_EQ(status["com1"], sim.Com1Path());
    EXPECT_EQ(status["com2"], sim.Com2Path());
    // Still 0 after all the requests above: control requests, register access included, leave no
    // entries in the transcript.
    EXPECT_EQ(Request(R"({"command":"transcript_length"})")["length"], 0);
}

TEST_F(ControlTest, BadRequestsAreRefusedNamingTheProblem) {
    struct Case {
        const char* request;
        const char* error; // a part of the error text
    };
    // The cases go from the outside in: text that is no JSON object, then the command, then its
    // keys, then their values. 65536 is one more than 16 bits hold, while address 9 is well formed
    // but has no bank behind it.
    const Case cases[] = {
        {"not json", "not JSON"},
        {"[1,2]", "JSON object"},
        {R"({"cmd":"dump"})", "missing \"command\""},
        {R"({"command":"reboot"})", "unknown command \"reboot\""},
        {R"({"command":"dump","extra":1})", "unknown key \"extra\""},
        {R"({"command":"get_register","address":5})", "missing \"register\""},
        {R"({"command":"get_register","address":5,"register":65536})", "\"register\""},
        {R"({"command":"get_register","address":"five","register":1})", "\"address\""},
        {R"({"command":"get_register","address":9,"register":1})", "no register bank"},
        {R"({"command":"set_register","address":5,"register":1,"value":-1})", "\"value\""},
        {R"({"command":"set_faults","device":"printer","silent":true})", "\"device\""},
        {R"({"command":"set_faults","device":5,"silent":1})", "\"silent\""},
        {R"({"command":"set_line_faults","to_device":{"loss":2}})", "\"loss\""},
        {R"({"command":"set_line_faults","to_device":{"drop":0.1}})", "unknown key \"drop\""},
        {R"({"command":"set_com2_peer","peer":"modem"})", "unknown peer"},
        {R"({"command":"set_input","name":"no.such.input","value":1})", "no.such.input"},
        {R"({"command":"get_output","name":"no.such.output"})", "no.such.output"},
        {R"({"command":"step","seconds":-1})", "\"seconds\""},
        {R"({"command":"set_printer","reply":"loud"})", "\"reply\""},
        {R"({"command":"set_printer","reply":"silent","status":"00"})", "\"status\""},
        {R"({"command":"set_printer","hold":1})", "\"hold\""},
        {R"({"command":"set_printer","slow_read_bytes":-1})", "\"slow_read_bytes\""},
        {R"({"command":"paper","file":""})", "cannot write the paper"},
        {R"({"command":"paper","file":"/nonexistent/folder/paper.txt"})", "cannot write the paper"},
        {R"({"command":"paper","clear":"yes"})", "\"clear\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const json reply = Request(c.request);
        EXPECT_EQ(reply["ok"], false);
        // value() gives an empty string when the reply has no "error", so a missing text is an
        // ordinary failure with the reply printed, not an exception.
        EXPECT_NE(reply.value("error", "").find(c.error), std::string::npos) << reply.dump();
    }
    // The cases share one simulator, so these checks after the loop cover them together. A refused
    // -1 that was cut to 16 bits and written would have left 65535 here.
    EXPECT_EQ(sim.GetRegister(0x05, 1), 0);
    EXPECT_EQ(sim.Com2Peer(), "printer");
    // The refused printer settings changed nothing: it still answers.
    EXPECT_EQ(sim.Printer().Feed(std::string("\x1DI1\r\0", 5)), std::string("/00\0", 4));
}

} // namespace
} // namespace sim::testing
