// One cycle of the status poll's bus traffic against the simulated
// instrument pacing its replies at 9600 baud: the main board's temperatures
// and present EPC/EFC values, both detectors' status words and one buffered
// signal read of each. Column "ratio_to_limit": the cycle's time over the
// 1 s in which the poll must fit (below 1 fits).
#include <benchmark/benchmark.h>

#include <memory>

#include "analyzer_engine/bus/local_modbus.h"
#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/signal_data_handler.h"
#include "platform/os/clock.h"
#include "shared_types/records/maintenance.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace {

constexpr double kPollPeriodMs = 1000.0;

void BM_StatusPollCycle(benchmark::State& state) {
    sim::testing::SimulatedInstrumentOptions options;
    options.scenario.bus.pacing = true;
    auto simulator = std::make_unique<sim::testing::SimulatedInstrument>(std::move(options));
    CLocalModbus::Release();
    CLocalModbus& bus = *CLocalModbus::GetInstance();
    CHardware& board = *CHardware::GetInstance();
    CHardware::SetLocalModbus(&bus);
    CSignalDataHandler::SetLocalModbus(&bus);
    CSignalDataHandler& detectors = *CSignalDataHandler::GetInstance();
    std::int64_t failures = 0;
    const DWORD start = platform::Clock::GetTickCount();
    for (auto _ : state) {
        CTOCHeaterTemp temps;
        CString text;
        float psi = 0;
        float flow = 0;
        CWordArray points;
        failures += board.GetTemperatures(temps, text) == 0 ? 0 : 1;
        failures += board.GetEPCAndEFCCurrentValue(psi, flow) == 0 ? 0 : 1;
        failures += detectors.ReadStatusRegister(0, text) == 0 ? 0 : 1;
        failures += detectors.ReadStatusRegister(1, text) == 0 ? 0 : 1;
        failures += detectors.ReadBufferedSignal(0, points, 15, text) == 0 ? 0 : 1;
        failures += detectors.ReadBufferedSignal(1, points, 15, text) == 0 ? 0 : 1;
    }
    const double cycleMs = static_cast<double>(platform::Clock::GetTickCount() - start) /
                           static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["ratio_to_limit"] = cycleMs / kPollPeriodMs;
    state.counters["failures"] = static_cast<double>(failures);
    CSignalDataHandler::Release();
    CSignalDataHandler::SetLocalModbus(nullptr);
    CHardware::Release();
    CLocalModbus::Release();
}

} // namespace

BENCHMARK(BM_StatusPollCycle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
