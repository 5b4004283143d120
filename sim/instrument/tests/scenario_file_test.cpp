// The scenario file: defaults, the shipped wet TOC scenario, and refusal of
// unknown keys and bad values by name.
#include "sim/instrument/scenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>

namespace {

// The folder is a macro set by the build, so the shipped files are found whatever the working
// directory is.
std::string ShippedScenario(const char* name) {
    return (std::filesystem::path(QXCTOC_INSTRUMENT_SCENARIOS) / name).string();
}

TEST(ScenarioFile, EmptyObjectGivesTheDefaults) {
    const sim::Scenario s = sim::ParseScenario("{}");
    EXPECT_EQ(s.seed, 1u);
    EXPECT_EQ(s.oxidation, sim::OxidationMode::Wet);
    EXPECT_EQ(s.bus.framing, sim::Framing::Ascii);
    EXPECT_EQ(s.bus.baud, 9600u);
    EXPECT_FALSE(s.bus.pacing);
    EXPECT_EQ(s.com2Peer, "printer");
    // The addresses are held as int because a uint8_t would be printed as a character in the
    // failure message.
    for (int address : {0x05, 0x06, 0x08, 0x12, 0x13, 0x14, 0x20, 0x25, 0x34}) {
        EXPECT_TRUE(s.Answers(static_cast<std::uint8_t>(address))) << address;
    }
    EXPECT_FALSE(s.Answers(0x07));
    EXPECT_TRUE(s.syringe);
    EXPECT_TRUE(s.xyz);
    EXPECT_EQ(s.syringeSizeUl, 2500);
    EXPECT_EQ(s.epcEfcRevision, 'I');
    EXPECT_TRUE(s.vials.empty());
    EXPECT_FALSE(s.gas.leakRatesPsiPerMinute) << "no leaks unless given";
}

TEST(ScenarioFile, ShippedWetTocScenarioLoads) {
    const sim::Scenario s = sim::LoadScenario(ShippedScenario("wet_toc.json"));
    EXPECT_EQ(s.oxidation, sim::OxidationMode::Wet);
    // An assertion, because the at() calls below would throw for a vial that is not in the map.
    ASSERT_EQ(s.vials.count(2), 1u);
    // Vial 2 holds the 10 mg/L standard, 40 mL; so does the XYZ
    // autosampler's standard position S5.
    EXPECT_DOUBLE_EQ(s.vials.at(2).content.toc, 10.0);
    EXPECT_DOUBLE_EQ(s.vials.at(2).volumeUl, 40000.0);
    // Standard positions of the XYZ autosampler share the map with the vials and are numbered from
    // 1000, so S5 is 1005.
    EXPECT_DOUBLE_EQ(s.vials.at(1005).content.toc, 10.0);
    // Vial 4: TC is TIC + TOC + POC = 4 + 7.5 + 0.2.
    EXPECT_NEAR(s.vials.at(4).content.Tc(), 11.7, 1e-12);
    EXPECT_DOUBLE_EQ(s.vials.at(4).content.tnb, 1.5);
    // A vial can be listed with a volume of zero, which differs from a position that is not listed
    // at all.
    EXPECT_DOUBLE_EQ(s.vials.at(13).volumeUl, 0.0);
    // The instrument's syringe: 10 mL.
    EXPECT_EQ(s.syringeSizeUl, 10000);
    // The main board's relay inputs at rest: bits 0x4 and 0x8 read 1 (0 is a trigger).
    EXPECT_EQ(s.registers.at(0x05).at(0), 0x0C);
}

TEST(ScenarioFile, DevicesAndLinesAreTaken) {
    // Board addresses may be numbers or hex strings. A given modbus list replaces the default one
    // and does not extend it: 0x06 answers by default but is silent here.
    const sim::Scenario s = sim::ParseScenario(R"({
        "devices": {"modbus": [5, "0x20"], "syringe": false, "xyz": true},
        "lines": {"bus": {"framing": "rtu", "baud": 19200, "pacing": true}},
        "com2Peer": "crds", "oxidation": "combustion", "seed": 77, "epcEfcRevision": "J"})");
    EXPECT_TRUE(s.Answers(0x05));
    EXPECT_TRUE(s.Answers(0x20));
    EXPECT_FALSE(s.Answers(0x06));
    EXPECT_FALSE(s.syringe);
    EXPECT_EQ(s.bus.framing, sim::Framing::Rtu);
    EXPECT_EQ(s.bus.baud, 19200u);
    EXPECT_TRUE(s.bus.pacing);
    EXPECT_EQ(s.com2Peer, "crds");
    EXPECT_EQ(s.oxidation, sim::OxidationMode::Combustion);
    EXPECT_EQ(s.seed, 77u);
    EXPECT_EQ(s.epcEfcRevision, 'J');
}

TEST(ScenarioFile, RegisterPresetsAreTakenByBoardAndRegister) {
    // JSON keys are strings, so board and register numbers are parsed from decimal or hex text:
    // "0x10" becomes register 16 and "32" becomes board 0x20. A preset of 0, as for register 300,
    // is kept as an entry.
    const sim::Scenario s = sim::ParseScenario(R"({
        "devices": {"modbus": ["0x05", "0x20"]},
        "registers": {"0x05": {"0": 1, "0x10": 65535, "300": 0}, "32": {"7": 4660}}})");
    const std::map<std::uint8_t, std::map<std::uint16_t, std::uint16_t>> expected{
        {0x05, {{0, 1}, {16, 65535}, {300, 0}}}, {0x20, {{7, 4660}}}};
    // Comparing the whole map also catches entries that should not be there.
    EXPECT_EQ(s.registers, expected);
    EXPECT_TRUE(sim::ParseScenario("{}").registers.empty());
}

// One refused scenario with the texts its error message has to contain, so that a user can find
// the mistake from the message alone.
struct Refusal {
    const char* json;
    const char* named; // the key path the message must name
    const char* value; // and the value, when it is a bad value
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Refusal.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.json;
}

class ScenarioRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(ScenarioRefusal, NamesTheOffender) {
    const Refusal& r = GetParam();
    // Reaching FAIL means the scenario was accepted. An exception of another type is not caught
    // here and fails the test too.
    try {
        sim::ParseScenario(r.json);
        FAIL() << "accepted " << r.json;
    } catch (const sim::ScenarioError& e) {
        const std::string what = e.what();
        // The quotes are part of the search, so the message must hold the complete path: "TOC"
        // alone would not do for "vials[0].TOC".
        EXPECT_NE(what.find(std::string("\"") + r.named + "\""), std::string::npos) << what;
        EXPECT_NE(what.find(r.value), std::string::npos) << what;
    }
}

// Paths join object keys with dots and give array places as zero-based indexes, as in
// vials[0].TOK. A key is judged where it stands: framing is known under lines.bus but refused
// under lines.com2.
INSTANTIATE_TEST_SUITE_P(
    UnknownKeys, ScenarioRefusal,
    ::testing::Values(
        Refusal{R"({"colour": 1})", "colour", "unknown key"},
        Refusal{R"({"vials": [{"position": 1, "TOK": 3}]})", "vials[0].TOK", "unknown key"},
        Refusal{R"({"detectors": {"ndir": {"gian": 1}}})", "detectors.ndir.gian", "unknown key"},
        Refusal{R"({"lines": {"com2": {"framing": "rtu"}}})", "lines.com2.framing", "unknown key"},
        Refusal{R"({"standards": {"A": {"TC": 1}}})", "standards.A.TC", "unknown key"},
        Refusal{R"({"gas": {"leaks": {"chamber3": 1}}})", "gas.leaks.chamber3", "unknown key"}));

// The third text is the offending value as JSON writes it, so strings keep their quotes, or else a
// phrase of the message. Of two vials at position 2 the second is blamed, hence vials[1]. A vial
// naming a standard may not give its own TOC as well. Register paths repeat the key as the file
// spells it, so board 5 appears as registers.5 or registers.0x05, and a board must be among the
// answering ones before it can have presets.
INSTANTIATE_TEST_SUITE_P(
    BadValues, ScenarioRefusal,
    ::testing::Values(
        Refusal{R"({"seed": -1})", "seed", "-1"}, Refusal{R"({"oxidation": "dry"})", "oxidation", "\"dry\""},
        Refusal{R"({"syringeSize": 300})", "syringeSize", "300"},
        Refusal{R"({"devices": {"modbus": ["0x07"]}})", "devices.modbus[0]", "\"0x07\""},
        Refusal{R"({"devices": {"syringe": "yes"}})", "devices.syringe", "\"yes\""},
        Refusal{R"({"vials": [{"position": 1, "TOC": -2}]})", "vials[0].TOC", "-2"},
        Refusal{R"({"vials": [{"position": 0}]})", "vials[0].position", "0"},
        Refusal{R"({"vials": [{"position": 2}, {"position": 2}]})", "vials[1].position", "2"},
        Refusal{R"({"vials": [{"position": 1, "standard": "nope"}]})", "vials[0].standard", "\"nope\""},
        Refusal{R"({"standards": {"S": {"TOC": 1}}, "vials": [{"position": 1, "standard": "S",
                                 "TOC": 2}]})",
                "vials[0].standard", "\"S\""},
        Refusal{R"({"vials": [{"volume": 5}]})", "vials[0].position", "missing"},
        Refusal{R"({"lines": {"bus": {"baud": 9601}}})", "lines.bus.baud", "9601"},
        Refusal{R"({"detectors": {"tnb": {"noise": "low"}}})", "detectors.tnb.noise", "\"low\""},
        Refusal{R"({"heaters": {"tc": {"maxRate": 0}}})", "heaters.tc.maxRate", "0"},
        Refusal{R"({"gas": {"leaks": {"chamber1": -0.5}}})", "gas.leaks.chamber1", "-0.5"},
        Refusal{R"({"gas": {"leaks": [0, 3, 0]}})", "gas.leaks", "[0,3,0]"},
        Refusal{R"({"vials": [{"position": 1009}]})", "vials[0].position", "1009"},
        Refusal{R"({"com2Peer": "modem"})", "com2Peer", "\"modem\""},
        Refusal{R"({"epcEfcRevision": "i"})", "epcEfcRevision", "\"i\""},
        Refusal{R"({"epcEfcRevision": "IJ"})", "epcEfcRevision", "\"IJ\""},
        Refusal{R"({"epcEfcRevision": 73})", "epcEfcRevision", "73"},
        Refusal{R"({"registers": [1]})", "registers", "[1]"},
        Refusal{R"({"registers": {"0x07": {"0": 1}}})", "registers.0x07", "answering board"},
        Refusal{R"({"devices": {"modbus": [6]}, "registers": {"5": {"0": 1}}})", "registers.5",
                "answering board"},
        Refusal{R"({"registers": {"five": {"0": 1}}})", "registers.five", "answering board"},
        Refusal{R"({"registers": {"0x05": 1}})", "registers.0x05", "1"},
        Refusal{R"({"registers": {"0x05": {"65536": 1}}})", "registers.0x05.65536", "register number"},
        Refusal{R"({"registers": {"0x05": {"-1": 1}}})", "registers.0x05.-1", "register number"},
        Refusal{R"({"registers": {"0x05": {"0": 65536}}})", "registers.0x05.0", "65536"},
        Refusal{R"({"registers": {"0x05": {"0": -1}}})", "registers.0x05.0", "-1"},
        Refusal{R"({"registers": {"0x05": {"0": 1.5}}})", "registers.0x05.0", "1.5"},
        Refusal{R"({"registers": {"0x05": {"0": "1"}}})", "registers.0x05.0", "\"1\""}));

// Broken JSON, valid JSON that is not an object, and a missing file all raise the same
// ScenarioError, so a caller needs one handler. For the file, the message must carry its path.
TEST(ScenarioFile, TextThatIsNoScenarioIsRefused) {
    EXPECT_THROW(sim::ParseScenario("{\"seed\": "), sim::ScenarioError);
    EXPECT_THROW(sim::ParseScenario("[1, 2]"), sim::ScenarioError);
    try {
        sim::LoadScenario("/nonexistent/scenario.json");
        FAIL();
    } catch (const sim::ScenarioError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/scenario.json"), std::string::npos);
    }
}

} // namespace
