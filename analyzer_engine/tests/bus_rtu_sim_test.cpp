// The master in RTU framing against the simulated instrument: a reply is
// read to the length its head gives, and only a reply that stops short
// waits for the read interval time-out.
#include <functional>

#include "analyzer_engine/tests/bus_test_support.h"

namespace engine_test {
namespace {

// Address of the board on which the faults and registers below are set.
constexpr int kMainBoard = 0x05;

class RtuBusTest : public BusTest {
protected:
    // Replaces the fixture's simulator with one that speaks RTU, then switches the master, since
    // both ends must use the same framing. The base SetUp runs first, and the old simulator is
    // released before the new one is built, so that the two do not exist side by side.
    void SetUp() override {
        BusTest::SetUp();
        sim::testing::SimulatedInstrumentOptions options;
        options.root = m_root.string();
        options.scenario.bus.framing = sim::Framing::Rtu;
        m_sim.reset();
        m_sim = std::make_unique<sim::testing::SimulatedInstrument>(std::move(options));
        CMemFile image;
        SwitchToRtu(Bus(), image);
        ASSERT_TRUE(Bus().IsPortOpen());
    }
};

TEST_F(RtuBusTest, RepliesOfEveryLengthAndTheirFaults) {
    for (int i = 0; i < 16; ++i) {
        // Values carry their own index, 0x0A00 to 0x0A0F, so a misplaced word shows.
        m_sim->SetRegister(kMainBoard, static_cast<std::uint16_t>(0x20 + i),
                           static_cast<std::uint16_t>(0x0A00 + i));
    }
    // Rows vary the reply length as well as the fault: a write echo has 8 bytes, an exception 5,
    // and sixteen registers 37, being address, function, byte count, 32 data bytes and two of CRC.
    // The split row uses the longest of these, and its short frame is reported as code 3, like a
    // wrong CRC.
    struct Case {
        const char* name;
        std::function<void(sim::testing::SimulatedInstrument&)> fault;
        bool write;
        int count;
        ModbusErrorCode result;
        std::size_t attempts;
    };
    // A reply split well over the 10 ms read interval leaves a frame short of
    // its length.
    const Case cases[] = {
        {"one register", [](auto&) {}, false, 1, 0, 1},
        {"sixteen registers", [](auto&) {}, false, 16, 0, 1},
        {"write echo", [](auto&) {}, true, 1, 0, 1},
        {"exception 2", [](auto& s) { s.ReplyException(kMainBoard, 2); }, false, 2, 0x8002, 5},
        {"write exception 3", [](auto& s) { s.ReplyException(kMainBoard, 3); }, true, 1, 0x8003, 5},
        {"one word short", [](auto& s) { s.FewerWords(kMainBoard, 1); }, false, 2, 2, 5},
        {"wrong CRC", [](auto& s) { s.WrongChecksum(kMainBoard); }, false, 2, 3, 5},
        {"silent", [](auto& s) { s.Silence(kMainBoard); }, false, 2, 1, 5},
        {"slow turnaround", [](auto& s) { s.SlowTurnaround(kMainBoard, 300); }, false, 2, 0, 1},
        {"split over the interval", [](auto& s) { s.SplitReply(kMainBoard, 150); }, false, 16, 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_sim->ClearFaults();
        c.fault(*m_sim);
        m_sim->ClearTranscript();
        CWordArray words;
        const ModbusErrorCode result = c.write
                                           ? Bus().WriteSingleRegister(kMainBoard, 0x0030, 0x0303)
                                           : Bus().ReadOutputRegisters(kMainBoard, 0x20, c.count, words, -1);
        EXPECT_EQ(c.result, result);
        // A success takes one request, and a lasting fault takes five, since a tries value of -1
        // leaves the count to the master.
        EXPECT_EQ(c.attempts, RequestsAfterWaitingFor(c.attempts));
        if (result == 0 && !c.write) {
            // Stops the test on a wrong size, before the loop would index past the end of the
            // array.
            ASSERT_EQ(c.count, words.GetSize());
            for (int i = 0; i < c.count; ++i) {
                EXPECT_EQ(0x0A00 + i, words[i]);
            }
        }
    }
    m_sim->ClearFaults();
    EXPECT_EQ(0x0303, m_sim->GetRegister(kMainBoard, 0x0030));
}

} // namespace
} // namespace engine_test
