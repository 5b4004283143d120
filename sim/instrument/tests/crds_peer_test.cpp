// The CRDS analyser on the simulated instrument's COM2 line, reached as
// "COM2:": its replies in each grammar, its error buffer and pulse state,
// and the faults set by tests and the control socket.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <regex>
#include <string>

#include "sim/instrument/control/control_commands.h"
#include "sim/instrument/instrument_simulator.h"
#include "sim/instrument/lines/secondary_line.h"
#include "sim/instrument/testing/simulated_instrument.h"
#include "sim/instrument/tests/line_client.h"

namespace sim::testing {
namespace {

using nlohmann::json;

// Sends commands to the analyser as a client of the COM2 line and compares the replies byte for
// byte or by pattern. These options make the analyser the line's peer from the start, so no test
// has to switch it over. Faults, errors and the gas are changed between commands, either on the
// line's own objects or through control requests. The analyser keeps its buffers, errors and
// faults from one command to the next, so the order of steps within a test matters. The pacing
// test needs no line: it feeds a bare analyser and looks at the writes it plans.
SimulatedInstrumentOptions CrdsOptions() {
    SimulatedInstrumentOptions options;
    options.scenario.com2Peer = "crds";
    return options;
}

class CrdsPeerTest : public ::testing::Test {
protected:
    json Request(const std::string& line) { return json::parse(HandleControlLine(sim.Simulator(), line)); }
    // Both the command and the reply end in CR, and the reply is returned with its CR, so the
    // expected strings include it.
    std::string Ask(const std::string& command) { return com2.Exchange(command + "\r", "\r"); }

    SimulatedInstrument sim{CrdsOptions()};
    // Declared after sim, so the port is opened once the instrument exists and is closed before
    // the instrument goes.
    LineClient com2{"COM2:"};
};

TEST_F(CrdsPeerTest, EachCommandAnswersInItsGrammar) {
    const std::string number = R"(-?\d+\.\d+)";
    // The cases share one analyser and run in order: the trigger is switched on before the pulse
    // buffer is read, which is why the pulse status ends in Triggered=1. The 13CO2 figure follows
    // from the other two: 400 x 0.0112372 x (1 - 0.025) = 4.3825.
    const struct {
        const char* command;
        std::string pattern;
    } cases[] = {
        {"_Meas_GetConc", "400\\.000;4\\.3825;-25\\.00;0\\.850\r"},
        {"_Meas_GetConcEx",
         "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d;400\\.000;4\\.3825;-25\\.00;0\\.850\r"},
        {"_Meas_Readvalues", "12CO2=400\\.000 ppm;13CO2=4\\.3825 ppm;Delta=-25\\.00 permil;H2O=0\\.850 %\r"},
        {"_Instr_GetStatus", "227\r"},
        {"_Instr_GetError", "\\d\\d:\\d\\d:\\d\\d:0\tNo errors\r"},
        {"_Instr_ClearErrors", "OK\r"},
        {"_Pulse_Trigger_ON", "OK\r"},
        {"_Pulse_GetBufferFirst", number + ";" + number + ";12CO2_mean;400\\.0000;12CO2_std_dev;0\\.0000;" +
                                      "12CO2_min;400\\.0000;12CO2_max;400\\.0000;12CO2_slope;0\\.0000;" +
                                      "Delta_30sec_mean;-25\\.0000;.*;H2O_slope;0\\.0000\r"},
        {"_Pulse_GetBuffer", "1;Time\t" + number + ";12CO2\t400\\.000;Delta\t-25\\.00\r"},
        {"_Pulse_GetStatus", "Pulse COLUMNS=Days_Since_Jan_mean;12CO2_mean;12CO2_std_dev;12CO2_min;12CO2_max;"
                             "12CO2_slope;Delta_30sec_mean;.*;H2O_slope;Triggered=1\r"},
        {"_Pulse_Trigger_OFF", "OK\r"},
        {"_Pulse_ClearBuffer", "OK\r"},
        {"_Meas_ClearBuffer", "OK\r"},
        {"_Nonsense", "ERR:1002\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string reply = Ask(c.command);
        // regex_match has to cover the whole reply, so stray text before the fields or after the
        // CR fails the case.
        EXPECT_TRUE(std::regex_match(reply, std::regex(c.pattern))) << reply;
    }
    // The measurement buffer was just cleared; the next status poll shows a
    // new measurement again.
    EXPECT_EQ("195\r", Ask("_Instr_GetStatus"));
    // The 195 before it is 227 without bit 0x20. The bit is missing for one poll only and returns
    // with no other command in between.
    EXPECT_EQ("227\r", Ask("_Instr_GetStatus"));

    // Line noise is not answered; a CR LF before a command is.
    com2.Send("hello\r");
    EXPECT_EQ("", com2.ReadCount(1, 300));
    // The LF completes the CR that ended "hello", as from a sender that ends its lines in CR LF.
    EXPECT_EQ("227\r", com2.Exchange("\n_Instr_GetStatus\r", "\r"));
    // The 14 cases, the two status polls and the command after the LF make 17. The unknown
    // _Nonsense counts as a command, while "hello" does not.
    EXPECT_EQ(17u, sim.Com2Line().Crds().Commands().size());
}

TEST_F(CrdsPeerTest, TheErrorBufferAndTheGasSource) {
    sim.Com2Line().Crds().RaiseError(2001);
    ASSERT_TRUE(Request(R"({"command":"crds_error","code":4003})")["ok"]);
    // The two errors add bits 0x4 and 0x4000 to the usual status: 227 + 4 + 16384 = 16615.
    EXPECT_EQ(std::to_string(227 | 0x4 | 0x4000) + "\r", Ask("_Instr_GetStatus"));
    // The error raised first is reported, though 4003 came later. The reply opens with a time of
    // day, so only its tail is compared.
    EXPECT_TRUE(Ask("_Instr_GetError").ends_with(":2001\tError 2001\r"));
    EXPECT_EQ("OK\r", Ask("_Instr_ClearErrors"));
    EXPECT_TRUE(Ask("_Instr_GetError").ends_with(":0\tNo errors\r"));

    sim.Com2Line().Crds().SetGasSource([] { return CrdsGas{1000.0, 0.0, 1.5}; });
    // At a delta of 0 the 13CO2 value is the bare ratio: 1000 x 0.0112372 = 11.2372.
    EXPECT_EQ("1000.000;11.2372;0.00;1.500\r", Ask("_Meas_GetConc"));
}

// The pulse buffer's first row holds the statistics of the readings from
// the trigger on to its end, each after its column's name; a cleared buffer
// starts a new pulse.
TEST_F(CrdsPeerTest, ThePulseBufferSumsUpTheReadingsOfThePulse) {
    std::atomic<double> co2{400.0}; // read by the line's thread
    // The source holds a reference to a local, while the simulator belongs to the fixture and
    // outlives this body. The source must therefore be reset before the test returns; an ASSERT in
    // between could leave early and skip that.
    sim.Com2Line().Crds().SetGasSource([&co2] { return CrdsGas{co2.load(), -20.0, 1.0}; });
    EXPECT_EQ("OK\r", Ask("_Pulse_ClearBuffer"));
    EXPECT_EQ("OK\r", Ask("_Pulse_Trigger_ON"));
    // ON has been answered by now, so its reading was taken at 400; OFF takes the second at 600.
    // The sample deviation divides by n - 1: sqrt((100² + 100²) / 1) = 141.42.
    co2.store(600.0);
    EXPECT_EQ("OK\r", Ask("_Pulse_Trigger_OFF"));
    const std::string row = Ask("_Pulse_GetBufferFirst");
    // Two readings, 400 and 600: mean 500, sample deviation 141.42.
    for (const char* field : {";12CO2_mean;500.0000;", ";12CO2_std_dev;141.4214;", ";12CO2_min;400.0000;",
                              ";12CO2_max;600.0000;", ";Delta_30sec_mean;-20.0000;", ";H2O_max;1.0000;"}) {
        // The semicolons on both sides make the match cover a whole name and a whole value.
        EXPECT_NE(std::string::npos, row.find(field)) << field << " in " << row;
    }
    EXPECT_EQ("OK\r", Ask("_Pulse_ClearBuffer"));
    EXPECT_NE(std::string::npos, Ask("_Pulse_GetBufferFirst").find(";12CO2_std_dev;0.0000;"))
        << "the present gas alone";
    sim.Com2Line().Crds().SetGasSource(nullptr);
}

TEST_F(CrdsPeerTest, FaultsMisshapeTheReplies) {
    // A length of 10 counts the CR, so 227 is filled up with six zeros. The overflow number is
    // larger than 32 bits can hold. The gap and the delay change only the timing, so the text
    // stays 227.
    const struct {
        CrdsFaults faults;
        std::string reply;
    } cases[] = {
        {{.errorCode = 3002}, "ERR:3002\r"},
        {{.bareError = true}, "ERR:\r"},
        {{.loneCr = true}, "\r"},
        {{.nonNumeric = true}, "n/a\r"},
        {{.overflow = true}, "99999999999\r"},
        {{.length = 10}, "227000000\r"},
        {{.gapMs = 50}, "227\r"},
        {{.lateMs = 50}, "227\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // Each call replaces the whole set, so no fault of one case reaches the next.
        sim.Com2Line().SetCrdsFaults(c.faults);
        EXPECT_EQ(c.reply, Ask("_Instr_GetStatus"));
    }

    sim.Com2Line().SetCrdsFaults({.errorCode = 1001, .errorReplies = 2});
    EXPECT_EQ("ERR:1001\r", Ask("_Instr_GetStatus"));
    EXPECT_EQ("ERR:1001\r", Ask("_Instr_GetStatus"));
    EXPECT_EQ("227\r", Ask("_Instr_GetStatus"));
    // Once its two replies are used up, the error fault is gone completely, code included.
    EXPECT_EQ(CrdsFaults{}, sim.Com2Line().Crds().Faults());

    sim.Com2Line().SetCrdsFaults({.silent = true});
    com2.Send("_Instr_GetStatus\r");
    EXPECT_EQ("", com2.ReadCount(1, 300));

    // Endless text: no CR in far more than a reply holds, until the next
    // command ends it.
    sim.Com2Line().SetCrdsFaults({.endless = true});
    com2.Send("_Instr_GetStatus\r");
    const std::string text = com2.ReadCount(5000);
    EXPECT_EQ(5000u, text.size());
    EXPECT_EQ(std::string::npos, text.find('\r'));
    sim.Com2Line().SetCrdsFaults({});
    // Endless text still waiting in the receive buffer would otherwise be read ahead of the 227.
    com2.Port().PurgeComm(platform::PURGE_RXCLEAR);
    EXPECT_EQ("227\r", Ask("_Instr_GetStatus"));
}

TEST_F(CrdsPeerTest, TheControlSocketSetsAndClearsTheFaults) {
    ASSERT_TRUE(Request(R"({"command":"set_crds_faults","error_code":1002,"error_replies":1})")["ok"]);
    EXPECT_EQ("ERR:1002\r", Ask("_Meas_GetConc"));
    ASSERT_TRUE(Request(R"({"command":"set_crds_faults","lone_cr":true,"late_ms":20})")["ok"]);
    // The request names two faults and the rest stand at their defaults.
    EXPECT_EQ((CrdsFaults{.loneCr = true, .lateMs = 20}), sim.Com2Line().Crds().Faults());
    EXPECT_EQ("\r", Ask("_Meas_GetConc"));
    ASSERT_TRUE(Request(R"({"command":"clear_faults"})")["ok"]);
    EXPECT_EQ(CrdsFaults{}, sim.Com2Line().Crds().Faults());

    // In turn: a number where a boolean belongs, a negative time, an unknown key and a missing
    // code.
    for (const char* refused :
         {R"({"command":"set_crds_faults","silent":1})", R"({"command":"set_crds_faults","gap_ms":-5})",
          R"({"command":"set_crds_faults","loud":true})", R"({"command":"crds_error"})"}) {
        SCOPED_TRACE(refused);
        const json reply = Request(refused);
        EXPECT_FALSE(reply["ok"]);
        EXPECT_FALSE(reply["error"].get<std::string>().empty());
    }
    // A refused request leaves the faults as they were.
    EXPECT_EQ(CrdsFaults{}, sim.Com2Line().Crds().Faults());
}

// Builds its own instrument because the solids gas has to be in the scenario before the simulator
// is constructed.
TEST(CrdsPeerGas, MeasuresTheSolidsSampleGas) {
    SimulatedInstrumentOptions options = CrdsOptions();
    options.scenario.solids.backgroundCO2Ppm = 555.0;
    options.scenario.solids.delta13C = -10.0;
    SimulatedInstrument sim(std::move(options));
    LineClient com2("COM2:");
    EXPECT_TRUE(com2.Exchange("_Meas_GetConc\r", "\r").starts_with("555.000;6.1743;-10.00;"))
        << "13CO2: 555 x 0.0112372 x 0.99";
}

TEST(CrdsPeerPacing, RepliesTakeTheirLineTimeAtTheScenariosBaudRate) {
    CrdsAnalyser analyser;
    analyser.SetPacingBaud(9600);
    analyser.SetFaults({.gapMs = 100});
    // "227\r": two bytes, the gap, two bytes; 10 bits a byte at 9600 baud.
    const auto writes = analyser.Feed("_Instr_GetStatus\r");
    ASSERT_EQ(2u, writes.size());
    EXPECT_EQ("22", writes[0].bytes);
    // Two bytes are 20 bits, 2.08 ms at 9600 baud, rounded up to 3.
    EXPECT_EQ(3u, writes[0].delayMs);
    EXPECT_EQ("7\r", writes[1].bytes);
    // The delay of the second write counts from the command, not from the first write, so it is
    // 106 ms in all.
    EXPECT_EQ(3u + 100 + 3, writes[1].delayMs);
    // A line longer than any command is dropped up to its CR.
    EXPECT_TRUE(analyser.Feed(std::string(CrdsAnalyser::kMaxLine + 1, '_') + "\r").empty());
    // The dropped line is not recorded; the one command is the status query fed first.
    EXPECT_EQ(1u, analyser.Commands().size());
}

} // namespace
} // namespace sim::testing
