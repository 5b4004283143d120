// Syringe macros on the simulated instrument: a prime of 12000 uL of rinse
// water through a 5000 uL syringe (strokes of 5000, 5000 and 2000 uL) and a
// rinse of chamber 1. Column "ratio_to_busy": the platform time the macro
// took over the time the pump was busy running its commands (worked out
// here from the commands it received); it shows what the waits between
// commands cost. "ratio_to_limit" divides that by the goal and must stay
// below 1: the prime waits for little but the pump, the rinse also for the
// drains' pressure and drain times.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/local_modbus.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "platform/os/clock.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/util/toc_gen_util.h"
#include "bench/pump_clock.h"
#include "sim/instrument/devices/syringe_pump.h"
#include "sim/instrument/instrument_simulator.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace {

constexpr double kClockScale = 20.0;
constexpr int kSyringeUl = 5000;
// The loop volume that makes the prime move 12000 uL (loop + 1000).
constexpr double kLoopUl = 11000.0;
constexpr double kPrimeGoal = 1.25;
constexpr double kRinseGoal = 4.0;

class Instrument {
public:
    Instrument() {
        TOCGenUtil::SetResourceModule("device_host_text");
        sim::testing::SimulatedInstrumentOptions options;
        options.root = m_root.Path().string();
        options.scenario.syringeSizeUl = kSyringeUl;
        m_sim = std::make_unique<sim::testing::SimulatedInstrument>(std::move(options));
        sim::testing::SimulatedInstrument::ScaleClock(kClockScale);

        TOCConfigStruct config = *CActiveConfigHandler::GetInstance()->GetActiveConfig();
        config.syringeSizeActive = static_cast<SyringeSize>(kSyringeUl);
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
        CTOCCnfgSyringePumpHeader defaults;
        CTOCCnfgSyringePumpHeader::CreateDefaultSyringes(defaults);
        CString error;
        auto* pump = dynamic_cast<CTOCCnfgSyringePump*>(
            CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgSyringePump, error));
        for (POSITION position = defaults.lstSyringePumps.GetHeadPosition(); position != nullptr;) {
            const CTOCCnfgSyringePump* record = defaults.lstSyringePumps.GetNext(position);
            if (record->syringesizePump == kSyringeUl) {
                *pump = *record;
            }
        }
        pump->dSyringeLoopVol = kLoopUl;
        m_ok = CTOCHardwareResource::UpdateSyringeConfigs() == 0;

        dynamic_cast<sim::SyringePump&>(*m_sim->Simulator().TextModel(sim::kSyringeDevice)).SetConfigValues(10, 6);
        CSyringe::SetLocalModbus(CLocalModbus::GetInstance());
        CHardware::SetLocalModbus(CLocalModbus::GetInstance());
        m_ok = m_ok && CSyringe::GetInstance() != nullptr;
        // The drains push the chambers out with carrier pressure.
        m_sim->SetInput("epc.setpoint", 20.0);
        m_sim->Step(600.0);
        m_sim->RunPlant(true);
    }

    ~Instrument() {
        m_sim->RunPlant(false);
        CSyringe::Release();
        CSyringe::SetLocalModbus(nullptr);
        CHardware::Release();
        CLocalModbus::Release();
        CTOCHardwareResource::ForgetSyringeConfigs();
        CActiveConfigHandler::GetInstance()->SetActiveConfig(nullptr);
        CUnnamedActiveConfigHandler::Release();
        m_sim.reset();
        sim::testing::SimulatedInstrument::ScaleClock(1.0);
    }

    bool Ok() const { return m_ok; }

    // Runs the macro once: its platform time over the pump's busy time.
    template <class Macro> double RatioToBusy(Macro&& macro, bool& failed) {
        m_sim->ClearTimeline();
        bench_support::PumpClock pump;
        pump.position = dynamic_cast<sim::SyringePump&>(*m_sim->Simulator().TextModel(sim::kSyringeDevice)).Position();
        const DWORD start = platform::Clock::GetTickCount();
        failed = macro() != 0;
        const double elapsed = static_cast<double>(platform::Clock::GetTickCount() - start);
        for (const sim::TimelineEntry& entry : m_sim->Timeline()) {
            if (entry.device == sim::TimelineDevice::Syringe && !entry.statusQuery) {
                pump.Run(entry.what);
            }
        }
        return pump.busyMs > 0.0 ? elapsed / pump.busyMs : 0.0;
    }

private:
    platform::testing::ScopedTempRoot m_root{"macros_prime_rinse"};
    std::unique_ptr<sim::testing::SimulatedInstrument> m_sim;
    bool m_ok = false;
};

template <class Macro> void Measure(benchmark::State& state, double goal, Macro&& macro) {
    Instrument instrument;
    if (!instrument.Ok()) {
        state.SkipWithError("the simulated syringe could not be set up");
        return;
    }
    double ratio = 0.0;
    std::int64_t failures = 0;
    for (auto _ : state) {
        bool failed = false;
        ratio = instrument.RatioToBusy(macro, failed);
        failures += failed ? 1 : 0;
    }
    state.counters["ratio_to_busy"] = ratio;
    state.counters["ratio_to_limit"] = ratio / goal;
    state.counters["failures"] = static_cast<double>(failures);
}

void BM_SyringePrime12000On5000(benchmark::State& state) {
    Measure(state, kPrimeGoal, [] {
        CString error;
        return CTOCHardwareResource::SyringePrime(0, error);
    });
}

void BM_Chamber1Rinse(benchmark::State& state) {
    Measure(state, kRinseGoal, [] {
        CString error;
        return CTOCHardwareResource::C1Rinse(1, 1000, 0, SM_FIRST, error);
    });
}

} // namespace

BENCHMARK(BM_SyringePrime12000On5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Chamber1Rinse)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
