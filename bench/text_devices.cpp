// The text devices on a line paced at 9600 baud by the simulated
// instrument: a syringe pump command (status query, then the command) and an
// XYZ autosampler status query. Column "ratio_to_line": the exchange's time
// over the time its reply bytes take on the line (10 bits a byte; the
// simulator paces only what the devices send); near 1 means that replies
// end at their CR, not at the 300 ms gap, which alone would give about 40.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "analyzer_engine/bus/local_modbus.h"
#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/peripherals/xy_sampler.h"
#include "platform/os/clock.h"
#include "sim/instrument/devices/syringe_pump.h"
#include "sim/instrument/instrument_simulator.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace {

constexpr double kMsPerByte = 10.0 * 1000.0 / 9600.0;

std::unique_ptr<sim::testing::SimulatedInstrument> PacedInstrument() {
    sim::testing::SimulatedInstrumentOptions options;
    options.scenario.bus.pacing = true;
    auto instrument = std::make_unique<sim::testing::SimulatedInstrument>(std::move(options));
    CLocalModbus::Release();
    return instrument;
}

template <class Exchange> void Measure(benchmark::State& state, double lineBytes, Exchange&& exchange) {
    std::int64_t failures = 0;
    const DWORD start = platform::Clock::GetTickCount();
    for (auto _ : state) {
        failures += exchange() ? 0 : 1;
    }
    const double exchangeMs = static_cast<double>(platform::Clock::GetTickCount() - start) /
                              static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["ratio_to_line"] = exchangeMs / (lineBytes * kMsPerByte);
    state.counters["failures"] = static_cast<double>(failures);
}

void BM_SyringeSendCommand(benchmark::State& state) {
    auto instrument = PacedInstrument();
    auto& pump = dynamic_cast<sim::SyringePump&>(*instrument->Simulator().TextModel(sim::kSyringeDevice));
    pump.SetConfigValues(10, 6);
    CSyringe::SetLocalModbus(CLocalModbus::GetInstance());
    // The initialisation's fixed pauses pass quickly.
    sim::testing::SimulatedInstrument::ScaleClock(20);
    CSyringe& syringe = *CSyringe::GetInstance();
    sim::testing::SimulatedInstrument::ScaleClock(1);
    // Replies "/0`\r" to the status query and to the command, which leaves
    // nothing to wait for.
    const CString command = _T("/1V10000R\r");
    const double bytes = 4 + 4;
    Measure(state, bytes, [&] { return syringe.SendCommand(command) == 0; });
    CSyringe::Release();
    CSyringe::SetLocalModbus(nullptr);
    CLocalModbus::Release();
}

void BM_XyzStatusQuery(benchmark::State& state) {
    auto instrument = PacedInstrument();
    CXYSampler::SetLocalModbus(CLocalModbus::GetInstance());
    CXYSampler& sampler = *CXYSampler::GetInstance();
    // The reply "^0|1\r".
    const double bytes = 5;
    Measure(state, bytes, [&] {
        CString error;
        return sampler.GetXYZSamplerStatus(error) == CXYSampler::kReady;
    });
    CXYSampler::Release();
    CXYSampler::SetLocalModbus(nullptr);
    CLocalModbus::Release();
}

} // namespace

BENCHMARK(BM_SyringeSendCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK(BM_XyzStatusQuery)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
