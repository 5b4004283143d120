// The instrument bus against the simulated instrument on a pseudo-terminal:
// reads of 1 and 16 registers in ASCII and RTU framing. Columns:
// - "ratio_to_line": the time of one transaction over the time its bytes
//   take on a 9600-baud line (the simulator does not pace here, so this is
//   the share of the line time that the master and the pty add);
// - "ratio_to_libmodbus": over the time of an independent RTU master
//   (libmodbus) reading the same registers on the same kind of line, measured
//   in the same run;
// - for the paced line, "per_second" and "ratio_to_line_limit": transactions
//   per second over what a 9600-baud line allows for their bytes both ways.
//   The simulator paces its replies only (the pty takes requests at once),
//   so the ratio may pass 1 by up to the request's share of the bytes.
#include <modbus/modbus.h>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <utility>

#include "analyzer_engine/bus/local_modbus.h"
#include "platform/core/archive.h"
#include "platform/core/mem_file.h"
#include "platform/os/clock.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace {

constexpr int kSlave = 0x05;
constexpr double kBaud = 9600.0;
constexpr double kBitsPerCharacter = 10.0; // start, 8 data, stop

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

// Characters of one read of n registers, request and reply.
double CharactersOfRead(sim::Framing framing, int count) {
    return framing == sim::Framing::Ascii ? 17.0 + (4.0 * count + 11.0) : 8.0 + (2.0 * count + 5.0);
}

double LineMilliseconds(double characters) {
    return characters * kBitsPerCharacter * 1000.0 / kBaud;
}

// Mean milliseconds of a libmodbus RTU read of n registers on a fresh line.
double LibmodbusMilliseconds(int count) {
    static std::map<int, double> measured;
    if (measured.count(count) != 0) {
        return measured[count];
    }
    auto simulator = StartSimulator(sim::Framing::Rtu, false);
    modbus_t* context = modbus_new_rtu(simulator->Com1Path().c_str(), 9600, 'N', 8, 1);
    double result = 0;
    if (context != nullptr && modbus_set_slave(context, kSlave) == 0 && modbus_connect(context) == 0) {
        constexpr int kReads = 300;
        std::uint16_t words[16];
        const DWORD start = platform::Clock::GetTickCount();
        int done = 0;
        for (int i = 0; i < kReads; ++i) {
            done += modbus_read_registers(context, 0, count, words) == count ? 1 : 0;
        }
        result = done > 0 ? static_cast<double>(platform::Clock::GetTickCount() - start) / done : 0;
        modbus_close(context);
    }
    modbus_free(context);
    measured[count] = result;
    return result;
}

void BM_BusRead(benchmark::State& state) {
    const auto framing = static_cast<sim::Framing>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    const double peer = LibmodbusMilliseconds(count);
    auto simulator = StartSimulator(framing, false);
    CLocalModbus& bus = OpenBus(framing);
    CWordArray words;
    std::int64_t failures = 0;
    const DWORD start = platform::Clock::GetTickCount();
    for (auto _ : state) {
        failures += bus.ReadOutputRegisters(kSlave, 0, count, words, 1) == 0 ? 0 : 1;
    }
    const double ours = static_cast<double>(platform::Clock::GetTickCount() - start) /
                        static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["ratio_to_line"] = ours / LineMilliseconds(CharactersOfRead(framing, count));
    state.counters["ratio_to_libmodbus"] = peer > 0 ? ours / peer : 0;
    state.counters["failures"] = static_cast<double>(failures);
    CLocalModbus::Release();
}

void BM_PacedLineThroughput(benchmark::State& state) {
    const auto framing = static_cast<sim::Framing>(state.range(0));
    auto simulator = StartSimulator(framing, true);
    CLocalModbus& bus = OpenBus(framing);
    CWordArray words;
    const DWORD start = platform::Clock::GetTickCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bus.ReadOutputRegisters(kSlave, 0, 1, words, 1));
    }
    const double seconds = static_cast<double>(platform::Clock::GetTickCount() - start) / 1000.0;
    const double perSecond = seconds > 0 ? static_cast<double>(state.iterations()) / seconds : 0;
    state.counters["per_second"] = perSecond;
    state.counters["ratio_to_line_limit"] =
        perSecond * LineMilliseconds(CharactersOfRead(framing, 1)) / 1000.0;
    CLocalModbus::Release();
}

constexpr int kAscii = static_cast<int>(sim::Framing::Ascii);
constexpr int kRtu = static_cast<int>(sim::Framing::Rtu);

} // namespace

BENCHMARK(BM_BusRead)
    ->Args({kAscii, 1})
    ->Args({kAscii, 16})
    ->Args({kRtu, 1})
    ->Args({kRtu, 16})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PacedLineThroughput)->Arg(kAscii)->Arg(kRtu)->Unit(benchmark::kMillisecond)->UseRealTime();
