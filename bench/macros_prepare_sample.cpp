// Sample preparation on the simulated instrument, rotary and XYZ
// autosampler, with and without a dilution by 10: column "ratio_to_estimate"
// is the platform time the preparation took over the time that
// EstimateSamplePrepTime announced for it beforehand (the state-time display
// and the scheduling of the two machines rely on that estimate); it stays
// below 1 while the estimate is not too short.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/local_modbus.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/peripherals/xy_sampler.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/toc_active_run_params_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "platform/os/clock.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/util/toc_gen_util.h"
#include "sim/instrument/devices/syringe_pump.h"
#include "sim/instrument/instrument_simulator.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace {

// Runs the preparation macro against a simulated instrument and compares its duration with the
// estimate, both in platform time. Each benchmark hands a sampler type and a dilution flag to
// Measure, which builds an Instrument, calls RatioToEstimate in the loop and publishes the outcome
// as counters and a label. Instrument changes process-wide state (clock scale, active
// configuration, bus pointers) and restores or releases it in its destructor, so only one may
// exist at a time.
constexpr double kClockScale = 20.0;
constexpr int kSyringeUl = 25000;
constexpr int kVial = 5;

// Gives a pointer into the shared active configuration, so writing through it changes what the
// macros see. The type must belong to Record: a mismatch makes the cast null, and callers
// dereference the result directly.
template <class Record> Record* Block(UnnamedConfigType type) {
    CString error;
    return dynamic_cast<Record*>(CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(type, error));
}

class Instrument {
public:
    Instrument(SampleIntro device, bool dilute) {
        TOCGenUtil::SetResourceModule("device_host_text");
        sim::testing::SimulatedInstrumentOptions options;
        options.root = m_root.Path().string();
        options.scenario.syringeSizeUl = kSyringeUl;
        m_sim = std::make_unique<sim::testing::SimulatedInstrument>(std::move(options));
        // Speeds up platform time: at 20, a minute of it passes in about 3 host seconds. The ratio
        // is unaffected, as both of its parts are platform time.
        sim::testing::SimulatedInstrument::ScaleClock(kClockScale);

        // Works on a copy of the current configuration, so all but the two fields set below keep
        // their values.
        TOCConfigStruct config = *CActiveConfigHandler::GetInstance()->GetActiveConfig();
        config.syringeSizeActive = static_cast<SyringeSize>(kSyringeUl);
        config.siActvIntroDevice = device;
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
        CTOCCnfgSyringePumpHeader defaults;
        CTOCCnfgSyringePumpHeader::CreateDefaultSyringes(defaults);
        auto* pump = Block<CTOCCnfgSyringePump>(UCT_CnfgSyringePump);
        // Looks for the default record of the 25000 uL syringe and copies it over the active one.
        // GetNext returns the current record and moves the position on; without a match the active
        // record stays as it was.
        for (POSITION position = defaults.lstSyringePumps.GetHeadPosition(); position != nullptr;) {
            const CTOCCnfgSyringePump* record = defaults.lstSyringePumps.GetNext(position);
            if (record->syringesizePump == kSyringeUl) {
                *pump = *record;
            }
        }
        // Switched off for both samplers, whichever is measured, so that no needle wash at the
        // sample's start enters the comparison.
        Block<CTOCCnfgXyzAS>(UCT_CnfgXyzAS)->bWashNeedleAtStartSample = FALSE;
        Block<CTOCCnfgRotaryAS>(UCT_CnfgRotaryAS)->bWashNeedleAtStartSample = FALSE;
        // Has to follow the changes to the size and the pump record, which it is meant to pick up.
        m_ok = CTOCHardwareResource::UpdateSyringeConfigs() == 0;

        // The cast to a reference throws if the device is not a syringe pump.
        dynamic_cast<sim::SyringePump&>(*m_sim->Simulator().TextModel(sim::kSyringeDevice)).SetConfigValues(10, 6);
        CLocalModbus* bus = CLocalModbus::GetInstance();
        CSyringe::SetLocalModbus(bus);
        CHardware::SetLocalModbus(bus);
        CXYSampler::SetLocalModbus(bus);
        CRotarySampler::SetLocalModbus(bus);
        // The bus is assigned before the first GetInstance. If the configuration update failed,
        // the syringe is not created at all.
        m_ok = m_ok && CSyringe::GetInstance() != nullptr;

        m_method.bPreProcSmplDilution = dilute ? TRUE : FALSE;
        // Set in every case; the flag above decides whether the factor of 10 applies.
        m_method.usPreProcDF = 10;
        m_method.spgType = SPARGE_INTERNAL;
        m_row.nSeqRowID = 2;
        m_row.nVialNum = kVial;
        m_row.smplType = SMPL_TYPE_SAMPLE;
        // Registered for SM_FIRST, the same machine that RatioToEstimate prepares for.
        CTOCActiveRunParamsHandler::GetInstance()->SetActiveMethodForStateMc(m_method, SM_FIRST);
        CTOCActiveRunParamsHandler::GetInstance()->SetActiveSeqRowForStateMc(&m_row, SM_FIRST, CString());
    }

    // Peripherals go before the bus they point to, and the bus before the simulator. The clock
    // scale returns to 1 at the end, so the next Instrument starts from normal time.
    ~Instrument() {
        CSyringe::Release();
        CSyringe::SetLocalModbus(nullptr);
        CXYSampler::Release();
        CXYSampler::SetLocalModbus(nullptr);
        CRotarySampler::Release();
        CRotarySampler::SetLocalModbus(nullptr);
        CHardware::Release();
        CLocalModbus::Release();
        CTOCActiveRunParamsHandler::Release();
        CTOCHardwareResource::ForgetSyringeConfigs();
        CActiveConfigHandler::GetInstance()->SetActiveConfig(nullptr);
        CUnnamedActiveConfigHandler::Release();
        m_sim.reset();
        sim::testing::SimulatedInstrument::ScaleClock(1.0);
    }

    bool Ok() const { return m_ok; }

    // One preparation: its platform time over the estimate taken before it.
    double RatioToEstimate(bool& failed, std::string& why) {
        DWORD estimate = 0;
        // A zero estimate also counts as a failure, since nothing can be divided by it. The
        // preparation still runs, and the estimate's own cost falls before the start tick.
        failed = CTOCHardwareResource::EstimateSamplePrepTime(SM_FIRST, &m_method, estimate) != 0 || estimate == 0;
        const DWORD start = platform::Clock::GetTickCount();
        CString error;
        const int result = CTOCHardwareResource::PrepareSample(SM_FIRST, SMPL_TYPE_SAMPLE, kVial, &m_method, error);
        if (result != 0) {
            why = "result " + std::to_string(result) + ": " + error.ToUtf8();
        }
        // Keeps an earlier estimate failure even when the preparation itself succeeds.
        failed = result != 0 || failed;
        // Unsigned subtraction stays right if the tick counter wraps in between.
        const double elapsed = static_cast<double>(platform::Clock::GetTickCount() - start);
        // For example, 45000 ms against an estimate of 60000 ms gives 0.75; above 1 the estimate
        // was too short.
        return estimate > 0 ? elapsed / static_cast<double>(estimate) : 0.0;
    }

private:
    platform::testing::ScopedTempRoot m_root{"macros_prepare_sample"};
    std::unique_ptr<sim::testing::SimulatedInstrument> m_sim;
    TOCMethodStruct m_method;
    CTOCActiveSequenceRow m_row;
    bool m_ok = false;
};

// Set-up and teardown stay outside the timed loop. The ratio is that of the last iteration, while
// failures add up.
void Measure(benchmark::State& state, SampleIntro device, bool dilute) {
    Instrument instrument(device, dilute);
    if (!instrument.Ok()) {
        state.SkipWithError("the simulated syringe could not be set up");
        return;
    }
    double ratio = 0.0;
    std::int64_t failures = 0;
    std::string why;
    for (auto _ : state) {
        bool failed = false;
        ratio = instrument.RatioToEstimate(failed, why);
        failures += failed ? 1 : 0;
    }
    // Empty unless a preparation failed. A failure count with an empty label therefore points to
    // the estimate.
    state.SetLabel(why);
    // Published even after a failure, so it means something only while failures is 0.
    state.counters["ratio_to_estimate"] = ratio;
    state.counters["failures"] = static_cast<double>(failures);
}

void BM_PrepareXyz(benchmark::State& state) {
    Measure(state, SI_XYZ_AS, false);
}
void BM_PrepareXyzDiluted(benchmark::State& state) {
    Measure(state, SI_XYZ_AS, true);
}
void BM_PrepareRotary(benchmark::State& state) {
    Measure(state, SI_ROTARY_AS, false);
}
void BM_PrepareRotaryDiluted(benchmark::State& state) {
    Measure(state, SI_ROTARY_AS, true);
}

} // namespace

// One iteration is one whole preparation; without the fixed count the library would pick its own
// number. The time column shows host milliseconds, not the platform time behind the ratio.
BENCHMARK(BM_PrepareXyz)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PrepareXyzDiluted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PrepareRotary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PrepareRotaryDiluted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
