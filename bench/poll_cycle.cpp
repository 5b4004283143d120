// One status-poll cycle with every block due (the thirtieth after a reset:
// temperatures, pressure and flow, the NDIR module, the heater checks, the
// solids module, the Solids-EFC module and the CRDS status), against the same
// bus reads issued bare through the drivers, in the same run on the
// simulated instrument pacing its replies at 9600 baud. The closing line
// "ratio_to_bare" is the cycle's median time over the bare reads' (the cost
// of the cycle's own work; near 1 is good).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/local_modbus.h"
#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/ringdown_crd.h"
#include "analyzer_engine/peripherals/ringdown_device.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "bench/median_reporter.h"
#include "shared_types/records/maintenance.h"
#include "shared_types/records/named_config.h"
#include "shared_types/status/module_status.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace {

// The cycle on which every block is due: a multiple of 3, 5 and 10.
constexpr int kAllBlocksCycle = 30;

// The simulated instrument with the drivers of the poll bound to its bus and
// a configuration that has the solids module and the CRDS analyser polled.
class PolledInstrument {
public:
    PolledInstrument() {
        sim::testing::SimulatedInstrumentOptions options;
        options.scenario.bus.pacing = true;
        m_sim = std::make_unique<sim::testing::SimulatedInstrument>(std::move(options));
        CLocalModbus::Release();
        CLocalModbus* bus = CLocalModbus::GetInstance();
        CHardware::SetLocalModbus(bus);
        CSignalDataHandler::SetLocalModbus(bus);
        CSolidsModule::SetLocalModbus(bus);
        CRingdownDevice::SetLocalModbus(bus);
        CTOCHardwareResource::SetOxidationMode(1);
        TOCConfigStruct config;
        config.siActvIntroDevice = SI_MANUAL_SYRINGE;
        config.bWithSolidsCRDS = TRUE;
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
    }

    ~PolledInstrument() {
        CLifeLineDataHandler::GetInstance()->ResetPollCycle();
        CSystemErrorHandler::ClearAllSystemErrors();
        CActiveConfigHandler::Release();
        CTOCHardwareResource::SetOxidationMode(0);
        CRingdownCRD::Release();
        CRingdownDevice::Release();
        CSolidsModule::Release();
        CSignalDataHandler::Release();
        CHardware::Release();
        CRingdownDevice::SetLocalModbus(nullptr);
        CSolidsModule::SetLocalModbus(nullptr);
        CSignalDataHandler::SetLocalModbus(nullptr);
        CHardware::SetLocalModbus(nullptr);
        CLocalModbus::Release();
    }

private:
    std::unique_ptr<sim::testing::SimulatedInstrument> m_sim;
};

void BM_PollCycleAllBlocksDue(benchmark::State& state) {
    PolledInstrument instrument;
    CLifeLineDataHandler& lifeLine = *CLifeLineDataHandler::GetInstance();
    for (auto _ : state) {
        state.PauseTiming();
        lifeLine.ResetPollCycle();
        for (int cycle = 1; cycle < kAllBlocksCycle; ++cycle) {
            lifeLine.UpdateStatusStruct();
        }
        state.ResumeTiming();
        lifeLine.UpdateStatusStruct();
    }
}

// The reads of that cycle, straight through the drivers.
void BM_BareReadsOfTheCycle(benchmark::State& state) {
    PolledInstrument instrument;
    CHardware& board = *CHardware::GetInstance();
    CSignalDataHandler& detectors = *CSignalDataHandler::GetInstance();
    std::int64_t failures = 0;
    for (auto _ : state) {
        CString text;
        CTOCHeaterTemp temps;
        float epc = 0.0F;
        float efc = 0.0F;
        failures += board.GetTemperatures(temps, text) == 0 ? 0 : 1;
        failures += board.GetEPCAndEFCCurrentValue(epc, efc) == 0 ? 0 : 1;
        failures += detectors.ReadStatusRegister(0, text) == 0 ? 0 : 1;
        if (detectors.IsSkateOrOkapiConnected()) {
            float value = 0.0F;
            detectors.GetRelativeHumidity(value, text);
            detectors.GetCellPressure(value, text);
            detectors.GetDetectorTemperature(value, text);
            detectors.GetGasTemperature(value, text);
        }
        SolidsModuleInfo info;
        failures += CSolidsModule::GetInstance()->GetModuleInfo(info, text) == 0 ? 0 : 1;
        RingdownDeviceStatusMask mask;
        failures += CRingdownDevice::GetInstance()->GetDeviceStatusMask(mask, text) == 0 ? 0 : 1;
        RingdownCRDSStatusStruct crds;
        RingdownErrorCode code = RINGDOWN_ERR_UNKNOWN;
        CRingdownCRD::GetInstance()->Command_Instr_GetStatus(crds, text, code);
    }
    state.counters["failures"] = static_cast<double>(failures);
}

BENCHMARK(BM_BareReadsOfTheCycle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PollCycleAllBlocksDue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ratio = 0.0;
    if (reporter.Ratio("BM_PollCycleAllBlocksDue", "BM_BareReadsOfTheCycle", ratio)) {
        std::printf("ratio_to_bare %.3f\n", ratio);
    }
    benchmark::Shutdown();
    return 0;
}
