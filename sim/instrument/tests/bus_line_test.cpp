// The bus and secondary lines of the simulated instrument over real
// pseudo-terminals, opened by their device names as the system opens them.
#include <gtest/gtest.h>

#include <modbus.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <numeric>

#include "platform/os/host_path.h"
#include "platform/os/tests/test_wait.h"
#include "platform/os/win_error.h"
#include "sim/instrument/instrument_simulator.h"
#include "sim/instrument/testing/simulated_instrument.h"
#include "sim/instrument/tests/line_client.h"

namespace sim::testing {
namespace {

const std::string kRead0 = ":050300000001F7\r\n";

TEST(BusLineTest, AnswersThroughTheRegisteredPortAndKeepsATranscript) {
    SimulatedInstrument sim;
    sim.SetRegister(0x05, 0, 0x1234);
    LineClient bus("COM1:");

    EXPECT_EQ(bus.Exchange(kRead0), ":0503021234B0\r\n");
    EXPECT_EQ(bus.Exchange(":050600010002F2\r\n"), ":050600010002F2\r\n");
    EXPECT_EQ(sim.GetRegister(0x05, 1), 2);
    // Silence for a bad LRC, an unknown address and garbage: the next reply
    // on the line is that of the good frame that follows them.
    EXPECT_EQ(bus.Exchange(":050300000001F8\r\n:070300000001F5\r\n\x01\x02zz" + kRead0), ":0503021234B0\r\n");
    EXPECT_EQ(bus.Exchange("/1?\r", "\r"), "/0`0\r"); // an empty syringe
    EXPECT_EQ(bus.Exchange("^1STATUS\r", "\r"), "^0|1\r");
    EXPECT_EQ(sim.TextCommands(kSyringeDevice), std::vector<std::string>{"/1?"});
    EXPECT_EQ(sim.TextCommands(kXyzDevice), std::vector<std::string>{"^1STATUS"});

    // 5 answered exchanges, 2 silent frames; garbage is no frame.
    ASSERT_TRUE(sim.WaitForTranscript(12, 5000));
    const std::vector<TranscriptEntry> entries = sim.Transcript();
    ASSERT_EQ(entries.size(), 12u);
    EXPECT_EQ(std::string(entries[0].bytes.begin(), entries[0].bytes.end()), kRead0);
    EXPECT_EQ(entries[0].direction, Direction::ToDevice);
    EXPECT_EQ(entries[1].direction, Direction::FromDevice);
    EXPECT_EQ(entries[4].direction, Direction::ToDevice); // bad LRC: no reply follows
    EXPECT_EQ(entries[5].direction, Direction::ToDevice);
    for (std::size_t i = 1; i < entries.size(); ++i)
        EXPECT_LE(entries[i - 1].time, entries[i].time);
}

TEST(BusLineTest, SurvivesTheSystemReopeningItsEnd) {
    SimulatedInstrument sim;
    for (int round = 0; round < 3; ++round) {
        LineClient bus("COM1:");
        EXPECT_EQ(bus.Exchange(kRead0), ":0503020000F6\r\n") << "round " << round;
    }
}

TEST(BusLineTest, TimingFaultsStillDeliverTheWholeReply) {
    SimulatedInstrument sim;
    LineClient bus("COM1:");
    sim.SplitReply(0x05, 50);
    sim.SlowTurnaround(0x05, 30);
    EXPECT_EQ(sim.GetDeviceFaults(0x05).splitGapMs, 50u);
    EXPECT_EQ(sim.GetDeviceFaults(0x05).turnaroundMs, 30u);
    EXPECT_EQ(bus.Exchange(kRead0), ":0503020000F6\r\n");
    sim.Silence(kSyringeDevice);
    EXPECT_EQ(bus.Exchange("/1?\r" + kRead0), ":0503020000F6\r\n");
}

// A master that gave up on a reply has written its next request: a reply
// to the older one, sent late, would pass every check of the newer one when
// both read the same register count of the same board.
TEST(BusLineTest, OnlyTheNewestRequestIsAnsweredOnceTheMasterHasMovedOn) {
    SimulatedInstrument sim;
    sim.SetRegister(0x05, 0, 0x1234);
    sim.SetRegister(0x05, 10, 0x0102);
    LineClient bus("COM1:");
    const std::string read1 = ":0503000A0001ED\r\n";
    const std::string reply1 = ":0503020102F3\r\n";
    const std::string write2 = ":0506000C0007E2\r\n";

    // Read together, as when the line's thread was held off: the older
    // requests still take effect, only the newest is answered.
    BusLine& line = sim.Simulator().Bus();
    line.HoldReading(true);
    bus.Send(write2 + kRead0 + read1);
    line.HoldReading(false);
    EXPECT_EQ(bus.ReadCount(reply1.size()), reply1);
    EXPECT_EQ(bus.ReadUntil("\n", 300), "");
    EXPECT_EQ(sim.GetRegister(0x05, 12), 7);

    // Read one by one, but the newer request came during the older one's
    // turnaround: the older reply is dropped.
    sim.SlowTurnaround(0x05, 400);
    bus.Send(kRead0);
    ASSERT_TRUE(sim.WaitForTranscript(5, 5000));
    bus.Send(read1);
    EXPECT_EQ(bus.ReadUntil("\n"), reply1);
    EXPECT_EQ(bus.ReadUntil("\n", 600), "");
    std::size_t replies = 0;
    for (const TranscriptEntry& entry : sim.Transcript())
        replies += entry.direction == Direction::FromDevice ? 1 : 0;
    EXPECT_EQ(replies, 2u);
}

TEST(BusLineTest, PacingHoldsARepliesBytesForTheirTimeOnTheWire) {
    SimulatedInstrumentOptions options;
    options.scenario.bus.baud = 1200;
    options.scenario.bus.pacing = true;
    SimulatedInstrument sim(options);
    LineClient bus("COM1:");
    EXPECT_EQ(bus.Exchange(kRead0), ":0503020000F6\r\n");
    ASSERT_TRUE(sim.WaitForTranscript(2, 5000));
    const std::vector<TranscriptEntry> entries = sim.Transcript();
    // 15 bytes of 10 bits at 1200 baud.
    EXPECT_GE(entries[1].time - entries[0].time, 125u);
}

TEST(BusLineTest, LineFaultsLoseAndCorruptBytesBySeed) {
    SimulatedInstrument sim;
    LineClient bus("COM1:");
    LineFaults lose;
    lose.toDevice.lossRate = 1.0;
    sim.SetBusLineFaults(lose);
    bus.Send(kRead0);
    ByteFaultInjector& injector = sim.Simulator().Bus().Faults();
    ASSERT_TRUE(platform::testing::WaitUntil([&] { return injector.LostBytes() == kRead0.size(); }));
    sim.ClearFaults();
    EXPECT_EQ(bus.Exchange(kRead0), ":0503020000F6\r\n");
    EXPECT_EQ(sim.TranscriptLength(), 2u); // the lost frame never reached a device

    // Corrupted replies: the same seed corrupts the same bytes.
    LineFaults corrupt;
    corrupt.fromDevice.corruptRate = 0.5;
    corrupt.seed = 42;
    std::string first, second;
    for (std::string* reply : {&first, &second}) {
        sim.SetBusLineFaults(corrupt);
        bus.Send(kRead0);
        *reply = bus.ReadCount(15);
    }
    EXPECT_GT(injector.CorruptedBytes(), 0u);
    EXPECT_NE(first, ":0503020000F6\r\n");
    EXPECT_EQ(first, second);
}

TEST(BusLineTest, RtuFramingServesAnIndependentMaster) {
    SimulatedInstrumentOptions options;
    options.scenario.bus.framing = Framing::Rtu;
    SimulatedInstrument sim(options);
    sim.SetRegister(0x05, 10, 0x0102);
    sim.SetRegister(0x05, 11, 0xFFFE);

    modbus_t* master = modbus_new_rtu(sim.Com1Path().c_str(), 9600, 'N', 8, 1);
    ASSERT_NE(master, nullptr);
    ASSERT_EQ(modbus_connect(master), 0) << modbus_strerror(errno);
    modbus_set_response_timeout(master, 1, 0);
    ASSERT_EQ(modbus_set_slave(master, 0x05), 0);

    std::uint16_t words[2] = {};
    EXPECT_EQ(modbus_read_registers(master, 10, 2, words), 2) << modbus_strerror(errno);
    EXPECT_EQ(words[0], 0x0102);
    EXPECT_EQ(words[1], 0xFFFE);
    EXPECT_EQ(modbus_write_register(master, 12, 0xBEEF), 1) << modbus_strerror(errno);
    EXPECT_EQ(sim.GetRegister(0x05, 12), 0xBEEF);

    sim.ReplyException(0x05, 2);
    EXPECT_EQ(modbus_read_registers(master, 10, 1, words), -1);
    EXPECT_EQ(errno, EMBXILADD);
    sim.ClearFaults();

    modbus_set_response_timeout(master, 0, 300000);
    modbus_set_slave(master, 0x07);
    EXPECT_EQ(modbus_read_registers(master, 0, 1, words), -1);
    EXPECT_EQ(errno, ETIMEDOUT);

    modbus_close(master);
    modbus_free(master);
}

TEST(BusLineTest, SecondaryLineRecordsEveryByteForItsPeer) {
    SimulatedInstrument sim;
    EXPECT_EQ(sim.Com2Peer(), "printer");
    LineClient com2("COM2:");
    std::string all(256, '\0');
    std::iota(all.begin(), all.end(), '\0');
    com2.Send(all);
    const std::vector<std::uint8_t> expected(all.begin(), all.end());
    EXPECT_TRUE(platform::testing::WaitUntil([&] { return sim.Com2Bytes() == expected; }));

    sim.SetCom2Peer("crds");
    EXPECT_EQ(sim.Com2Peer(), "crds");
    EXPECT_THROW(sim.SetCom2Peer("modem"), std::invalid_argument);
}

TEST(BusLineTest, ScenarioRegisterPresetsAreServedFromTheStart) {
    SimulatedInstrumentOptions options;
    options.scenario = ParseScenario(R"({"registers": {"0x34": {"0x100": 4660}}})");
    SimulatedInstrument sim(std::move(options));
    LineClient bus("COM1:");
    // Register 0x100 of board 0x34 holds 0x1234 (each LRC: minus the byte sum).
    EXPECT_EQ(bus.Exchange(":340301000001C7\r\n"), ":340302123481\r\n");
}

TEST(BusLineTest, PortEntriesLiveAsLongAsTheSimulator) {
    std::string root = (std::filesystem::temp_directory_path() / "qxctoc-sim-entries-XXXXXX").string();
    ASSERT_NE(::mkdtemp(root.data()), nullptr);
    std::string com1;
    {
        SimulatedInstrumentOptions options;
        options.root = root;
        SimulatedInstrument sim(options);
        com1 = sim.Com1Path();
        std::string mapped;
        ASSERT_EQ(platform::QuerySerialPortMapping("COM1:", mapped),
                  static_cast<LONG>(platform::ERROR_SUCCESS));
        EXPECT_EQ(mapped, com1);
        ASSERT_EQ(platform::QuerySerialPortMapping("\\\\.\\COM2", mapped),
                  static_cast<LONG>(platform::ERROR_SUCCESS));
        EXPECT_EQ(mapped, sim.Com2Path());
    }
    platform::HostPath::SetRootForTesting(root);
    std::string mapped;
    EXPECT_EQ(platform::QuerySerialPortMapping("COM1:", mapped),
              static_cast<LONG>(platform::ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(platform::QuerySerialPortMapping("COM2:", mapped),
              static_cast<LONG>(platform::ERROR_FILE_NOT_FOUND));
    platform::HostPath::SetRootForTesting("");
    std::filesystem::remove_all(root);
}

} // namespace
} // namespace sim::testing
