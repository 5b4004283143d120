// Thousands of reads and writes on a line that corrupts or loses about 1 %
// of its bytes each way: what is reported as success must be right, and
// what gives up must say why.
#include <random>

#include "analyzer_engine/tests/bus_test_support.h"
#include "sim/instrument/bus/bus_slave.h"

namespace engine_test {
namespace {

constexpr int kMainBoard = 0x05;

class NoisyLineTest : public BusTest {
protected:
    void SetUp() override {
        BusTest::SetUp();
        // The master's waits and the simulator's both run on the platform
        // clock, so speeding it keeps their ratios.
        sim::testing::SimulatedInstrument::ScaleClock(20);
        // Every lost request is a silent device: its failed attempts wait
        // out the bus's time-outs in host time, 25 ms for a first byte as
        // the scale of 20 made of 500 ms. Hundreds of them are most of the
        // test's time.
        ShortenReplyWait(25);
    }
    void TearDown() override {
        sim::testing::SimulatedInstrument::ScaleClock(1);
        BusTest::TearDown();
    }
};

bool Contains(const std::vector<std::string>& traces, const std::string& part) {
    for (const std::string& trace : traces) {
        if (trace.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The frames of one request that reached the device intact. Only these
// count: the device's line thread may still be reading the previous
// operation's attempts when the next operation clears the transcript.
std::size_t AttemptsSeen(const sim::testing::SimulatedInstrument& simulator,
                         const std::vector<std::uint8_t>& pdu) {
    const std::vector<std::uint8_t> frame = sim::AsciiFrame(pdu);
    std::size_t count = 0;
    for (const sim::TranscriptEntry& entry : simulator.Transcript()) {
        count += entry.direction == sim::Direction::ToDevice && entry.bytes == frame ? 1 : 0;
    }
    return count;
}

// Runs the operations on the faulty line and returns how many gave up.
int RunOperations(sim::testing::SimulatedInstrument& simulator, int operations, std::uint32_t seed) {
    const WORD registers[] = {0x10, 0x11, 0x12, 0x14};
    std::mt19937 random(seed);
    int failures = 0;
    for (int i = 0; i < operations; ++i) {
        const WORD reg = registers[random() % 4];
        const bool write = i % 2 == 0;
        const WORD written = static_cast<WORD>(random());
        simulator.ClearTranscript();
        engine_test::ClearTraces();
        WORD read = 0;
        CLocalModbus& bus = *CLocalModbus::GetInstance();
        const ModbusErrorCode result = write ? bus.WriteSingleRegister(kMainBoard, reg, written)
                                             : bus.ReadSingleRegister(kMainBoard, reg, read);
        SCOPED_TRACE(testing::Message()
                     << "operation " << i << (write ? " write " : " read ") << reg << " result " << result);
        const WORD data = write ? written : WORD{1};
        EXPECT_LE(
            AttemptsSeen(simulator, {kMainBoard, static_cast<std::uint8_t>(write ? 6 : 3),
                                     static_cast<std::uint8_t>(reg >> 8), static_cast<std::uint8_t>(reg),
                                     static_cast<std::uint8_t>(data >> 8), static_cast<std::uint8_t>(data)}),
            5u);
        if (result == 0) {
            EXPECT_EQ(write ? written : read, simulator.GetRegister(kMainBoard, reg));
            continue;
        }
        ++failures;
        const std::string text = CModbus::GetErrorText(result).ToUtf8();
        EXPECT_FALSE(text.empty());
        EXPECT_TRUE(Contains(Traces(), "Failed even after the MAX Retries of [5]"));
        EXPECT_TRUE(Contains(Traces(), "ERROR=> " + text + " \n\n"));
        CString registerPart;
        registerPart.Format(_T("(Base Address 0x05 - Register 0x%02x)"), reg);
        if (result == ModbusError::TimeOut) {
            EXPECT_TRUE(Contains(Traces(), "Zero byte Response " + registerPart.ToUtf8()));
        }
        if (result == ModbusError::ChecksumMismatch) {
            EXPECT_TRUE(Contains(Traces(), "CLocalModbus::TxRxMessageAscii - ERROR LRC"));
        }
    }
    return failures;
}

TEST_F(NoisyLineTest, NothingWrongPassesAsSuccess) {
    struct Case {
        double rate; // per byte and direction, half corrupted and half lost
        int operations;
        int mostFailures;
    };
    // On the 1 % line five attempts make a give-up rare; the 3 % line makes
    // enough of them to check how they are reported.
    for (const Case& c : {Case{0.01, 2000, 20}, Case{0.03, 300, 300}}) {
        SCOPED_TRACE(c.rate);
        sim::LineFaults faults;
        faults.toDevice = {c.rate / 2, c.rate / 2};
        faults.fromDevice = {c.rate / 2, c.rate / 2};
        faults.seed = 20261212;
        m_sim->SetBusLineFaults(faults);
        const int failures = RunOperations(*m_sim, c.operations, 7);
        EXPECT_LE(failures, c.mostFailures);
        if (c.rate > 0.02) {
            EXPECT_GT(failures, 0);
        }
    }
}

} // namespace
} // namespace engine_test
