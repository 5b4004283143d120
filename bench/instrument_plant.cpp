// The simulated instrument's plant at the default scenario, mid-analysis
// (heaters on, carrier flowing, a peak on its way): simulated seconds per
// host second of Plant::Step. Tests run the simulator at time scales in the
// hundreds, so the goal is 1000 simulated seconds per host second; the
// "ratio_to_goal" counter must stay above 1.
#include "sim/instrument/physics/plant.h"

#include <benchmark/benchmark.h>

namespace {

constexpr double kGoalSimulatedPerHostSecond = 1000.0;
constexpr double kStepSeconds = 1.0; // the detectors are read once a second

void BM_PlantStep(benchmark::State& state) {
    sim::Scenario scenario;
    scenario.vials[1] = sim::Vial{1, 40000.0, sim::Composition{2.0, 10.0, 0.5, 1.0}};
    sim::Plant plant(scenario);
    plant.SetInput("epc.setpoint", 20.0);
    plant.SetInput("efc.setpoint", 200.0);
    plant.SetHeaterEnableMask(0x3);
    plant.SetInput("heater.0.setpoint", 50.0);
    plant.SetInput("heater.1.setpoint", 95.0);
    plant.SetValveBankB(0x6);  // both carriers
    plant.SetValveBankA(0x36); // both flows, chamber 2 selected
    plant.SetInput("sampler.vial", 1);
    plant.SetInput("syringe.port", 6);
    plant.SetInput("syringe.volume", 1000.0);
    plant.SetInput("syringe.port", 3);
    plant.SetInput("syringe.volume", 0.0);

    for (auto _ : state) {
        plant.Step(kStepSeconds);
        benchmark::DoNotOptimize(plant.Output("ndir.counts"));
    }
    const double simulated = static_cast<double>(state.iterations()) * kStepSeconds;
    state.counters["simulated_s_per_host_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["ratio_to_goal"] =
        benchmark::Counter(simulated / kGoalSimulatedPerHostSecond, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlantStep);

} // namespace
