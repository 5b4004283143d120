// The on-the-fly peak processing of one 1200-point detection handed in point
// by point, as the detector readers do, for the CO2 and the TNb handler with
// the peak logs off and on. The peak never meets an end test, so the search
// runs to the end of the detection and the whole peak is integrated again at
// each of the last steps. Column "ratio_to_detector_rate": points processed
// per second over the detector's one point per second (above 1 keeps up).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/signal/toc_raw_signal_data_handler.h"
#include "analyzer_engine/signal/toc_raw_tnb_signal_data_handler.h"
#include "platform/os/clock.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/method.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr int kPoints = 1200;
// The detection's waits (and the 10 s tail after it) pass in a moment.
constexpr double kClockScale = 10000.0;

// A broad peak: baseline 100, up to 5100 at point 300 (inside the search
// window 10..400), slowly back down; still above a fifth of its height at
// the end of the detection.
WORD PointAt(int i) {
    if (i <= 200) {
        return 100;
    }
    if (i <= 300) {
        return static_cast<WORD>(100 + 50 * (i - 200));
    }
    return static_cast<WORD>(std::max(100, 5100 - 3 * (i - 300)));
}

// The flash store, the texts and the settings of every run: no end test on,
// the multiple80 prediction beyond the detection, identity linearisation.
class Setup {
public:
    Setup() {
        std::filesystem::create_directories(m_root.Path() / "NAND_FLASH/qxctoc");
        TOCGenUtil::SetResourceModule("device_host_text");
        platform::Clock::SetScaleForTesting(kClockScale);
        CTOCQ750IniConfig::GetInstance()->CO2NominalScalingFactor = 1.0F;
        CTOCCnfgPeakSettings peak;
        peak.bUseReturnToBaseline = FALSE;
        peak.bUseD1V = FALSE;
        peak.bUseReturnToNoise = FALSE;
        peak.nScalePeakWidthAt80PctReturn = 100;
        peak.nPeakMaxWindowStart = 10;
        peak.nPeakMaxWindowEnd = 400;
        CTOCCnfgCO2Detector co2;
        co2.m_dMantissaCoeff0 = 1.0;
        co2.m_nExponentCoeff0 = 0;
        co2.m_dMantissaCoeff1 = co2.m_dMantissaCoeff2 = co2.m_dMantissaCoeff3 = 0.0;
        co2.m_dMantissaCoeff4 = co2.m_dMantissaCoeff5 = 0.0;
        CTOCCnfgTNbModule tnb;
        tnb.m_dMantissaCoeff0 = 1.0;
        tnb.m_nExponentCoeff0 = 0;
        tnb.m_dMantissaCoeff1 = tnb.m_dMantissaCoeff2 = tnb.m_dMantissaCoeff3 = 0.0;
        CString error;
        CUnnamedActiveConfigHandler* configs = CUnnamedActiveConfigHandler::GetInstance();
        configs->UpdateUnnamedConfigStruct(&peak, UCT_CnfgPeakSettings, error);
        configs->UpdateUnnamedConfigStruct(&co2, UCT_CnfgCO2Detector, error);
        configs->UpdateUnnamedConfigStruct(&tnb, UCT_CnfgTNbModule, error);
        m_method.strName = CString("Bench");
    }

    // Switches the peak logs and empties them.
    void PeakLogs(bool on) {
        CTOCQ750IniConfig::GetInstance()->UsePeakDetectionLogs = on;
        CTOCRawSignalDataHandler::GetInstance()->InitializeCO2PeakLog();
        CTOCRawTNbSignalDataHandler::GetInstance()->InitializeN2PeakLog();
    }

    TOCMethodStruct* Method() { return &m_method; }

private:
    platform::testing::ScopedTempRoot m_root{"signal_peak_detection", true};
    TOCMethodStruct m_method;
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

void BM_CO2Detection(benchmark::State& state) {
    Setup& setup = TheSetup();
    setup.PeakLogs(state.range(0) != 0);
    CTOCRawSignalDataHandler& handler = *CTOCRawSignalDataHandler::GetInstance();
    for (auto _ : state) {
        state.PauseTiming();
        handler.StartBufferingForDetect(setup.Method(), kPoints, 0, nullptr, 0, 0);
        std::thread wait([&handler] { handler.ProcessPeakData(0); });
        while (handler.IsProcessingPeak() == 0) {
            std::this_thread::yield();
        }
        state.ResumeTiming();
        for (int i = 0; i < kPoints; ++i) {
            handler.AddDataPoint(PointAt(i), nullptr);
        }
        state.PauseTiming();
        handler.m_eventCO2PeakFound.Set();
        wait.join();
        state.ResumeTiming();
    }
    state.counters["ratio_to_detector_rate"] =
        benchmark::Counter(static_cast<double>(kPoints), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TNbDetection(benchmark::State& state) {
    Setup& setup = TheSetup();
    setup.PeakLogs(state.range(0) != 0);
    CTOCRawTNbSignalDataHandler& handler = *CTOCRawTNbSignalDataHandler::GetInstance();
    for (auto _ : state) {
        state.PauseTiming();
        handler.StartCapture(setup.Method(), kPoints, 1, nullptr);
        std::thread wait([&handler] { handler.ProcessPeakData(); });
        while (handler.IsProcessingPeak() == 0) {
            std::this_thread::yield();
        }
        state.ResumeTiming();
        for (int i = 0; i < kPoints; ++i) {
            handler.UpdateSignalData(PointAt(i), nullptr); // readings of range x1
        }
        state.PauseTiming();
        handler.m_eventTNbPeakEnd.Set();
        wait.join();
        state.ResumeTiming();
    }
    state.counters["ratio_to_detector_rate"] =
        benchmark::Counter(static_cast<double>(kPoints), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_CO2Detection)->ArgName("logs")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TNbDetection)->ArgName("logs")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
