// The pre-run check on a healthy simulated instrument (a rotary
// configuration, a loaded sequence of two samples, the main board, the
// syringe pump and the rotary sampler answering), against the sum of the
// device round trips that it makes, issued bare through the drivers in the
// same run, the simulator pacing its replies at 9600 baud. The closing line
// "ratio_to_round_trips" is the check's median time over the bare trips'
// (the cost of the check's own work: records, settings and the pre-load
// check of the sequence; near 1 is good).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/local_modbus.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/core_util.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "bench/median_reporter.h"
#include "local_records/records/config_service.h"
#include "local_records/records/method_service.h"
#include "local_records/settings/active_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/maintenance_services.h"
#include "local_records/settings/sample_intro_services.h"
#include "shared_types/records/maintenance.h"
#include "shared_types/records/named_config.h"
#include "shared_types/util/toc_gen_util.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace {

// EPC calibrated in pressure mode, EFC attached, calibrated, in flow mode.
constexpr std::uint16_t kGasReady = 0x02 | 0x20 | 0x80 | 0x08 | 0x10;
// StoreRecords writes this speed into each syringe of the default list, in place of the speed that
// came with it.
constexpr short kDispenseSpeed = 30; // percent, below the non-solids maximum
constexpr unsigned short kCO2Signal = 5000;

// The records of a loaded run in a wet-chemistry store, and the instrument's
// drivers bound to the paced simulator.
class ReadyInstrument {
public:
    // The order matters: the simulator comes first because its root holds the record folders, the
    // oxidation modes are set before a service stores anything, and StoreRecords runs last, once
    // folders, modes and bus are in place.
    ReadyInstrument() {
        sim::testing::SimulatedInstrumentOptions options;
        options.scenario.bus.pacing = true;
        m_sim = std::make_unique<sim::testing::SimulatedInstrument>(std::move(options));
        const std::filesystem::path database =
            std::filesystem::path(m_sim->Root()) / "NAND_FLASH/qxctoc/Database/W";
        // create_directories also makes the missing parents and accepts a folder that already
        // exists, so the order of the names is free.
        for (const char* folder :
             {"Methods", "Sequences", "Active", "Configs", "UnNamedConfig", "TestResults"}) {
            std::filesystem::create_directories(database / folder);
        }
        TOCGenUtil::SetResourceModule("device_host_text");
        // Each class takes the mode through its own setter, so a service added to StoreRecords
        // needs its line here too, ahead of its first use.
        CTOCDeviceIniConfigs::GetInstance()->SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        CTOCHardwareResource::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        CMethodService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        CActiveService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        CConfigService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        CCnfgSyringePumpService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        CTOCLeakTestService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        CTOCSelfTestService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);

        // Releasing first makes GetInstance build the bus after the simulator exists, instead of
        // handing back one left from earlier. The board, syringe and rotary drivers then share
        // this one pointer.
        CLocalModbus::Release();
        CLocalModbus* bus = CLocalModbus::GetInstance();
        CHardware::SetLocalModbus(bus);
        CSyringe::SetLocalModbus(bus);
        CRotarySampler::SetLocalModbus(bus);
        // The flags of kGasReady add up to 0xBA (2 + 8 + 16 + 32 + 128), written straight into the
        // simulated board's register, with no bus traffic.
        m_sim->SetRegister(CHardware::kSlave, CHardware::kEpcEfcStatusRegister, kGasReady);
        m_sim->SetRegister(CHardware::kSlave, CHardware::kEpcPressureRegister, 0);
        CLifeLineDataHandler::GetInstance()->GetStatusStruct()->SetCO2DetectorSignal(kCO2Signal);
        // A constructor has no return value, so the outcome is kept for Ready(), which both
        // benchmarks ask before they measure.
        m_ready = StoreRecords();
    }

    // Each driver is released before its bus pointer is cleared, and the bus goes after all three
    // drivers. The simulator outlives all of this, because m_sim is destroyed only after this body
    // has run.
    ~ReadyInstrument() {
        CSyringe::Release();
        CSyringe::SetLocalModbus(nullptr);
        CRotarySampler::Release();
        CRotarySampler::SetLocalModbus(nullptr);
        CHardware::Release();
        CHardware::SetLocalModbus(nullptr);
        CLocalModbus::Release();
        CActiveSeqHandler::Release();
        CActiveConfigHandler::Release();
        CUnnamedActiveConfigHandler::Release();
        CTOCLeakTestService::Release();
        CTOCSelfTestService::Release();
        CCnfgSyringePumpService::Release();
        CMethodService::Release();
        CConfigService::Release();
        CActiveService::Release();
        CTOCDeviceIniConfigs::Release();
        CTOCHardwareResource::SetOxidationMode(0);
        CSystemErrorHandler::ClearAllSystemErrors();
    }

    // The destructor releases process-wide singletons, so a second copy would release them while
    // the first is still in use.
    ReadyInstrument(const ReadyInstrument&) = delete;
    ReadyInstrument& operator=(const ReadyInstrument&) = delete;

    bool Ready() const { return m_ready; }

private:
    // Stores the syringes, configuration, method and sequence in that order and gives up at the
    // first failure. The services report success as 0. The method precedes the sequence because
    // the rows refer to it by name.
    bool StoreRecords() {
        CString error;
        CString user = _T("bench");
        CTOCCnfgSyringePumpHeader syringes;
        CTOCCnfgSyringePumpHeader::CreateDefaultSyringes(syringes);
        // GetNext returns the element at the position and moves the position on, which becomes
        // null after the last one and ends the loop.
        for (POSITION position = syringes.lstSyringePumps.GetHeadPosition(); position != nullptr;) {
            syringes.lstSyringePumps.GetNext(position)->sSmplDispenseSpeedpct = kDispenseSpeed;
        }
        if (CCnfgSyringePumpService::GetInstance()->UpdateCnfgSyringePumps(user, &syringes, error) != 0) {
            return false;
        }

        TOCConfigStruct config;
        config.strName = _T("Bench");
        config.siActvIntroDevice = SI_ROTARY_AS;
        config.syringeSizeActive = SYRINGE_25ML;
        config.m_bEnableChamber1 = FALSE;
        config.m_bEnableChamber2 = FALSE;
        // The configuration is activated by name, so it must be created first; the || skips the
        // activation when the creation fails.
        if (CConfigService::GetInstance()->CreateConfig(user.GetString(), &config, 0, CString(), error) !=
                0 ||
            CActiveService::GetInstance()->SetActiveConfiguration(
                user.GetString(), config.strName.GetString(), 0, CString(), error) != 0) {
            return false;
        }
        // The service call above records the active configuration in the store; this call gives it
        // to the handler in memory.
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);

        TOCMethodStruct method;
        // The name and the mode are assigned after Initialize, so nothing it fills in can replace
        // them.
        method.Initialize(OXIDATION_MODE_WET_CHEMISTRY);
        method.strName = _T("Plain");
        method.amActive = AM_NPOC;
        if (CMethodService::GetInstance()->CreateMethod(user.GetString(), &method, error) != 0) {
            return false;
        }
        CTOCActiveSequence sequence;
        sequence.strSeqNm = _T("Loaded");
        // Gives two rows of one replicate each: row 1 for vial 1 and row 2 for vial 2, both run
        // with the method stored above.
        for (int vial : {1, 2}) {
            auto* row = new CTOCActiveSequenceRow;
            row->nSeqRowID = vial;
            row->nVialNum = vial;
            row->usReps = 1;
            row->smplType = SMPL_TYPE_SAMPLE;
            row->strSmplID = _T("Sample");
            row->strPrimaryMthNm = method.strName;
            row->nSmplPriority = PRIORITY_NORMAL;
            sequence.lstRows.AddTail(row);
        }
        // The && keeps the order: the sequence is stored, then loaded by its handler, then the
        // unnamed configurations are loaded. A step runs only if the one before returned 0.
        return CActiveService::GetInstance()->SetActiveSequence(user.GetString(), &sequence, error) == 0 &&
               CActiveSeqHandler::GetInstance()->LoadActiveSeq() == 0 &&
               CUnnamedActiveConfigHandler::GetInstance()->LoadAllConfigs(error) == 0;
    }

    std::unique_ptr<sim::testing::SimulatedInstrument> m_sim;
    bool m_ready = false;
};

// Made and released by main, around the runs.
ReadyInstrument* g_instrument = nullptr;

void BM_CheckPreRunSanity(benchmark::State& state) {
    if (!g_instrument->Ready()) {
        state.SkipWithError("records not stored");
        return;
    }
    // The outputs are declared inside the loop, so no iteration sees what the one before left in
    // them.
    for (auto _ : state) {
        unsigned long failed = 0;
        unsigned long preLoad = 0;
        CString error;
        // Only the return code decides; the two masks are not looked at. SkipWithError does not
        // leave the loop by itself, hence the break.
        if (const int result = CCoreUtil::CheckPreRunSanity(failed, preLoad, error); result != 0) {
            state.SkipWithError(("the check failed: " + error.ToUtf8()).c_str());
            break;
        }
    }
}

// The device round trips of that check, straight through the drivers: gas
// control, the main board, the syringe pump, the rotary sampler, pressure and
// the heated zones.
void BM_DeviceRoundTripsOfTheCheck(benchmark::State& state) {
    if (!g_instrument->Ready()) {
        state.SkipWithError("records not stored");
        return;
    }
    CHardware& board = *CHardware::GetInstance();
    CRotarySampler& rotary = *CRotarySampler::GetInstance();
    // The result is dropped on purpose: the presence check below is static, and asking for the
    // instance here keeps its creation out of the timed loop.
    CSyringe::GetInstance();
    std::int64_t failures = 0;
    for (auto _ : state) {
        CString text;
        BOOL flag = FALSE;
        // Success is judged call by call: a negative result is a failure for the board, 1 is the
        // good answer for the two presence checks, and 0 for the cover query. The values read are
        // discarded.
        failures += board.CheckEPCStatus(flag, text) < 0 ? 1 : 0;
        failures += board.IsEFCAttached(flag, text) < 0 ? 1 : 0;
        failures += board.CheckEFCStatus(flag, text) < 0 ? 1 : 0;
        CTOCHeaterTemp temperatures;
        failures += board.GetTemperatures(temperatures, text) < 0 ? 1 : 0;
        failures += CSyringe::IsSyringePumpPresent() == 1 ? 0 : 1;
        failures += rotary.IsResponding() == 1 ? 0 : 1;
        BYTE off = 0;
        failures += rotary.IsCoverOff(off) == 0 ? 0 : 1;
        float psi = 0.0F;
        failures += board.GetEPCPressureCurrentValue(psi) < 0 ? 1 : 0;
        failures += board.GetEPCPressureSetPoint(psi) < 0 ? 1 : 0;
        failures += board.GetSetPointsForTemperatures(temperatures, text) < 0 ? 1 : 0;
        // The temperatures are read a second time to match the round trips of the check, so this
        // is not a duplicate to remove.
        failures += board.GetTemperatures(temperatures, text) < 0 ? 1 : 0;
    }
    // The total over all iterations, not an average: 11 calls in each of 5 iterations allow at
    // most 55. Anything above 0 means that the baseline was not timed on good replies.
    state.counters["failures"] = static_cast<double>(failures);
}

// Real time is used because most of a paced round trip is spent waiting, which CPU time would not
// show. The function names are also the keys that main passes to Ratio, so rename them together.
BENCHMARK(BM_DeviceRoundTripsOfTheCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CheckPreRunSanity)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ReadyInstrument instrument;
    // Must be set before the benchmarks run, as both dereference it without a null check. Sharing
    // one instrument also keeps its setup out of the measured times.
    g_instrument = &instrument;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ratio = 0.0;
    // The line is printed only when Ratio succeeds, so the initial 0.0 never appears as a result.
    // Medians of 1050 ms and 1000 ms would print 1.050.
    if (reporter.Ratio("BM_CheckPreRunSanity", "BM_DeviceRoundTripsOfTheCheck", ratio)) {
        std::printf("ratio_to_round_trips %.3f\n", ratio);
    }
    benchmark::Shutdown();
    return 0;
}
