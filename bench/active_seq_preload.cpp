// The check before a sequence is loaded, on 200 rows that name 50 stored
// methods, against reading those 50 methods once each in the same run. The
// last line gives the ratio (goal: at most 3, the check reads every method
// for its key list and once more for its rows).
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "bench/median_reporter.h"
#include "local_records/records/method_service.h"
#include "local_records/settings/active_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "shared_types/util/toc_gen_util.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a small method database under a temporary root, times two operations on it and prints how
// they compare. The Store constructor sets up the process-wide handlers and services, writes the
// methods and fills the sequence in memory; main publishes that one object through g_store, and
// both benchmarks reach it through Shared(). The store therefore has to exist before the
// benchmarks run and outlive them. If its setup stops early, Ready() stays false and both
// benchmarks report an error instead of a time.
constexpr int kMethods = 50;
constexpr int kRows = 200;

// A wet-chemistry store with the methods, the sequence of rows naming them
// in turn, and a rotary configuration active.
class Store {
public:
    Store() {
        if (!m_root.Ok()) {
            return;
        }
        for (const char* folder : {"Methods", "Sequences", "Active", "Configs", "UnNamedConfig"}) {
            std::filesystem::create_directories(m_root.Path() / "NAND_FLASH/qxctoc/Database/W" / folder);
        }
        TOCGenUtil::SetResourceModule("device_host_text");
        // The mode is set on each of these four classes separately, and before the first method is
        // created, so that configuration, services and methods all agree on wet chemistry.
        CTOCDeviceIniConfigs::GetInstance()->SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        CMethodService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        CActiveService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        CTOCHardwareResource::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        TOCConfigStruct config;
        config.strName = _T("Bench");
        config.siActvIntroDevice = SI_ROTARY_AS;
        config.syringeSizeActive = SYRINGE_25ML;
        CActiveConfigHandler::GetInstance()->SetActiveConfig(&config);
        for (int i = 0; i < kMethods; ++i) {
            TOCMethodStruct method;
            method.Initialize(OXIDATION_MODE_WET_CHEMISTRY);
            method.strName = CString(("Method " + std::to_string(i)).c_str());
            method.amActive = AM_NPOC;
            // Each method gets one calibration analysis with four standards, numbered 0 to 3, of
            // three replicates, so a read has nested lists to restore and not just a name.
            auto* analysis = new TOCMthCalibAnaStruct;
            analysis->amaMode = PRIMARY_TOC;
            for (int s = 0; s < 4; ++s) {
                auto* standard = new TOCMthCalibAnaStd;
                standard->nStdNo = s;
                standard->nNoOfRepls = 3;
                analysis->lstStandards.AddTail(standard);
            }
            method.lstCalibAna.AddTail(analysis);
            CString error;
            // Leaving here keeps m_ready false, so a partly filled store is not measured.
            if (CMethodService::GetInstance()->CreateMethod(_T("bench"), &method, error) != 0) {
                return;
            }
            m_names.push_back(method.strName);
        }
        m_sequence.strSeqNm = _T("Bench");
        for (int i = 0; i < kRows; ++i) {
            auto* row = new CTOCSequenceRow;
            row->strSmplID = _T("S");
            row->usReps = 2;
            // Row i names method i % 50: rows 0, 50, 100 and 150 all name "Method 0", so each
            // method is named four times. The index is in range because this point is reached only
            // with all 50 names stored.
            row->strPrimaryMthNm = m_names[static_cast<std::size_t>(i % kMethods)];
            m_sequence.lstRows.AddTail(row);
        }
        m_ready = true;
    }

    // The body runs before the members are destroyed, so the singletons are released while the
    // temporary root still exists.
    ~Store() {
        CActiveSeqHandler::Release();
        CActiveConfigHandler::Release();
        CMethodService::Release();
        CActiveService::Release();
        CTOCDeviceIniConfigs::Release();
    }

    // A copy would release the same singletons a second time when destroyed.
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    bool Ready() const { return m_ready; }
    const std::vector<CString>& Names() const { return m_names; }
    const CTOCSequence& Sequence() const { return m_sequence; }

private:
    platform::testing::ScopedTempRoot m_root{"active_seq_preload", true};
    std::vector<CString> m_names;
    CTOCSequence m_sequence;
    bool m_ready = false;
};

// Made and released by main, around the runs.
Store* g_store = nullptr;

Store& Shared() {
    return *g_store;
}

void BM_CheckPreLoadSanity(benchmark::State& state) {
    if (!Shared().Ready()) {
        state.SkipWithError("no store");
        return;
    }
    for (auto _ : state) {
        CString error;
        // One iteration checks the whole 200-row sequence, which pairs it with the 50 reads of one
        // iteration below.
        if (CActiveSeqHandler::GetInstance()->CheckPreLoadSanity(&Shared().Sequence(), 0, 0, error) != 0) {
            state.SkipWithError(error.ToUtf8().c_str());
            break;
        }
    }
}

void BM_LoadEachMethodOnce(benchmark::State& state) {
    if (!Shared().Ready()) {
        state.SkipWithError("no store");
        return;
    }
    for (auto _ : state) {
        for (const CString& name : Shared().Names()) {
            // A fresh object for each read keeps the lists of one method from carrying over into
            // the next.
            TOCMethodStruct method;
            CString error;
            if (CMethodService::GetInstance()->FindMethodByName(name.GetString(), &method, error) != 0) {
                state.SkipWithError(error.ToUtf8().c_str());
                return;
            }
        }
    }
}

// Wall time is used because time spent waiting on files would not show as CPU time.
BENCHMARK(BM_CheckPreLoadSanity)->Iterations(20)->UseRealTime()->Repetitions(5)->DisplayAggregatesOnly();
BENCHMARK(BM_LoadEachMethodOnce)->Iterations(20)->UseRealTime()->Repetitions(5)->DisplayAggregatesOnly();


} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Store store;
    g_store = &store;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ratio = 0;
    // Without a ratio the summary line is left out; the goal is only printed and does not affect
    // the exit code.
    if (reporter.Ratio("BM_CheckPreLoadSanity", "BM_LoadEachMethodOnce", ratio)) {
        std::printf("check of %d rows / reading %d methods once: %.2f (goal: at most 3)\n", kRows, kMethods, ratio);
    }
    benchmark::Shutdown();
    return 0;
}
