// The instrument bus against the simulated instrument on a pseudo-terminal:
// reads of 1 and 16 registers in ASCII and RTU framing.
// - Paced line: the simulator holds each reply for its time on the wire at
//   9600 baud before it writes it; the request reaches it at once through
//   the pseudo-terminal, so the reply's bytes are the only ones paced and
//   their line time is the least a transaction can take. "ratio_to_line" is
//   the median transaction over that time (goal: at most 1.05).
// - Unpaced line, RTU: "ratio_to_libmodbus" is the median transaction over
//   that of an independent RTU master (libmodbus) reading the same registers
//   on the same line, the two taking turns in batches through the run so
//   that both meet the same load: the median over the rounds of one batch's
//   time over the other's (goal: at most 1.0). On the paced RTU line
//   the peer's own ratio to the line time is printed beside ours.
// The clock scale is 1 here, so host time is platform time; each transaction
// is timed on the host's steady clock, finer than the platform's ticks.
#include <modbus/modbus.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "analyzer_engine/bus/local_modbus.h"
#include "platform/core/archive.h"
#include "platform/core/mem_file.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace {

constexpr int kSlave = 0x05;
constexpr double kBaud = 9600.0;
constexpr double kBitsPerCharacter = 10.0; // start, 8 data, stop
constexpr int kBatch = 10;                 // transactions of one master before the other's turn

std::unique_ptr<sim::testing::SimulatedInstrument> StartSimulator(sim::Framing framing, bool pacing) {
    sim::testing::SimulatedInstrumentOptions options;
    options.scenario.bus.framing = framing;
    options.scenario.bus.pacing = pacing;
    auto simulator = std::make_unique<sim::testing::SimulatedInstrument>(std::move(options));
    for (int reg = 0; reg < 16; ++reg) {
        simulator->SetRegister(kSlave, static_cast<std::uint16_t>(reg),
                               static_cast<std::uint16_t>(100 + reg));
    }
    return simulator;
}

// The bus object on "COM1:"; RTU framing is reached through stored settings.
CLocalModbus& OpenBus(sim::Framing framing) {
    CLocalModbus::Release();
    CLocalModbus& bus = *CLocalModbus::GetInstance();
    if (framing == sim::Framing::Rtu) {
        CMemFile image;
        {
            CArchive ar(&image, CArchive::store);
            ar << WORD{5} << DWORD{0} << DWORD{0} << DWORD{10} << DWORD{500} << BYTE{1} << BYTE{0}
               << DWORD{9600} << DWORD{1} << BYTE{0} << BYTE{0} << WORD{CLocalModbus::kModeRtu} << WORD{8};
            ar.Close();
        }
        image.SeekToBegin();
        CArchive ar(&image, CArchive::load);
        bus.Serialize(ar);
    }
    return bus;
}

// Characters of the reply to a read of n registers: ':' + address, function,
// byte count, 2n data bytes and LRC in hexadecimal + CR LF; or address,
// function, byte count, 2n data bytes and the CRC.
double ReplyCharacters(sim::Framing framing, int count) {
    return framing == sim::Framing::Ascii ? 1.0 + 2.0 * (2.0 * count + 4.0) + 2.0 : 2.0 * count + 5.0;
}

double LineMilliseconds(double characters) {
    return characters * kBitsPerCharacter * 1000.0 / kBaud;
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The median over the rounds of the time of one batch of `ours` over that
// of the batch of `theirs` that followed it.
double PairedRatio(const std::vector<double>& ours, const std::vector<double>& theirs) {
    std::vector<double> ratios;
    for (std::size_t at = 0; at + kBatch <= std::min(ours.size(), theirs.size()); at += kBatch) {
        const auto batch = [at](const std::vector<double>& times) {
            return std::accumulate(times.begin() + static_cast<std::ptrdiff_t>(at),
                                   times.begin() + static_cast<std::ptrdiff_t>(at + kBatch), 0.0);
        };
        ratios.push_back(batch(ours) / batch(theirs));
    }
    return Median(std::move(ratios));
}

// Milliseconds of one call of `transaction`, appended to `times`; false when it failed.
bool Timed(const std::function<bool()>& transaction, std::vector<double>& times) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = transaction();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    return ok;
}

// An independent RTU master on the simulator's line.
class Libmodbus {
public:
    explicit Libmodbus(const std::string& path) : m_context(modbus_new_rtu(path.c_str(), 9600, 'N', 8, 1)) {
        m_ok = m_context != nullptr && modbus_set_slave(m_context, kSlave) == 0 &&
               modbus_connect(m_context) == 0;
    }
    ~Libmodbus() {
        if (m_context != nullptr) {
            modbus_close(m_context);
            modbus_free(m_context);
        }
    }
    bool Ok() const { return m_ok; }
    bool Read(int count) {
        std::uint16_t words[16];
        return modbus_read_registers(m_context, 0, count, words) == count;
    }

private:
    modbus_t* m_context;
    bool m_ok = false;
};

struct Outcome {
    double ratioToLine = 0;      // paced
    double peerRatioToLine = 0;  // paced RTU
    double ratioToLibmodbus = 0; // unpaced RTU
};
std::map<std::string, Outcome> g_outcomes;

void BM_BusRead(benchmark::State& state) {
    const auto framing = static_cast<sim::Framing>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    const bool paced = state.range(2) != 0;
    auto simulator = StartSimulator(framing, paced);
    // The peer opens the line first: its settings (reads that return at once
    // with nothing) would otherwise replace ours on the shared terminal, and
    // ours suit its waits as well.
    std::unique_ptr<Libmodbus> peer;
    if (framing == sim::Framing::Rtu) {
        peer = std::make_unique<Libmodbus>(simulator->Com1Path());
        if (!peer->Ok()) {
            state.SkipWithError("libmodbus could not open the line");
            return;
        }
    }
    CLocalModbus& bus = OpenBus(framing);
    CWordArray words;
    std::vector<double> ours;
    std::vector<double> theirs;
    std::int64_t failures = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            failures +=
                Timed([&] { return bus.ReadOutputRegisters(kSlave, 0, count, words, 1) == 0; }, ours) ? 0 : 1;
        }
        for (int i = 0; peer && i < kBatch; ++i) {
            failures += Timed([&] { return peer->Read(count); }, theirs) ? 0 : 1;
        }
    }
    const double line = LineMilliseconds(ReplyCharacters(framing, count));
    Outcome outcome;
    state.counters["median_ms"] = Median(ours);
    if (paced) {
        outcome.ratioToLine = Median(ours) / line;
        state.counters["ratio_to_line"] = outcome.ratioToLine;
        if (peer) {
            outcome.peerRatioToLine = Median(theirs) / line;
            state.counters["libmodbus_ratio_to_line"] = outcome.peerRatioToLine;
        }
    } else if (peer) {
        outcome.ratioToLibmodbus = PairedRatio(ours, theirs);
        state.counters["ratio_to_libmodbus"] = outcome.ratioToLibmodbus;
    }
    state.counters["failures"] = static_cast<double>(failures);
    g_outcomes[std::string(framing == sim::Framing::Ascii ? "ASCII" : "RTU") + ", " + std::to_string(count) +
               (count == 1 ? " register" : " registers") + (paced ? ", paced" : ", unpaced")] = outcome;
    CLocalModbus::Release();
}

constexpr int kAscii = static_cast<int>(sim::Framing::Ascii);
constexpr int kRtu = static_cast<int>(sim::Framing::Rtu);

} // namespace

// Arguments: framing, registers, paced. An iteration is a batch of each master.
BENCHMARK(BM_BusRead)
    ->ArgNames({"framing", "registers", "paced"})
    ->Args({kAscii, 1, 1})
    ->Args({kAscii, 16, 1})
    ->Args({kRtu, 1, 1})
    ->Args({kRtu, 16, 1})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BusRead)
    ->ArgNames({"framing", "registers", "paced"})
    ->Args({kAscii, 1, 0})
    ->Args({kRtu, 1, 0})
    ->Args({kRtu, 16, 0})
    ->Iterations(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& [name, outcome] : g_outcomes) {
        if (outcome.ratioToLine > 0) {
            std::printf("%s: %.3f x the reply's line time (goal: at most 1.05)", name.c_str(),
                        outcome.ratioToLine);
            if (outcome.peerRatioToLine > 0) {
                std::printf("; libmodbus %.3f", outcome.peerRatioToLine);
            }
            std::printf("\n");
        }
        if (outcome.ratioToLibmodbus > 0) {
            std::printf("%s: %.3f x libmodbus (goal: at most 1.0)\n", name.c_str(), outcome.ratioToLibmodbus);
        }
    }
    benchmark::Shutdown();
    return 0;
}
