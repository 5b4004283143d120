#pragma once

// Synthetic detections for the peak processing: a trace (the point of each
// second as a function) is handed point by point to the CO2 handler's
// AddDataPoint while its detection wait runs in a thread, with peak settings
// and linearisation coefficients installed as the active configuration.
// The clock runs fast so that the wait's 10 s tail after the peak end passes
// quickly. Expected values come from the rules of the processing worked out
// by hand, and areas from ReferenceArea below.
#include <array>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/signal/toc_raw_signal_data_handler.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/tests/engine_test_support.h"
#include "platform/os/clock.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/method.h"

namespace engine_test {

// The point of second i of a detection.
using Signal = std::function<WORD(int i)>;

// A flat baseline of 100 counts with a linear rise from `riseStart` to a
// maximum of 1100 at `top`, then a fall of `fallPerPoint` counts a point back
// to the baseline.
inline Signal TrianglePeak(int riseStart, int top, double fallPerPoint) {
    return [=](int i) -> WORD {
        if (i <= riseStart) {
            return 100;
        }
        if (i <= top) {
            return static_cast<WORD>(100 + 1000 * (i - riseStart) / (top - riseStart));
        }
        return static_cast<WORD>(std::max(100.0, 1100.0 - fallPerPoint * (i - top)));
    };
}

// The integration rule applied to the trace with the identity linearisation:
// the sum of (point - offset), each truncated toward zero, over the points
// from `from` to `to`; 0 when the sum is not positive.
inline double ReferenceArea(const Signal& signal, int from, int to, float offset) {
    double sum = 0.0;
    for (int i = from; i <= to; ++i) {
        sum += std::trunc(static_cast<float>(signal(i)) - offset);
    }
    return sum > 0.0 ? sum : 0.0;
}

// Peak settings with every end test off: search window 10..90, baseline
// search down to point 5, noise 2 counts x 15, width multiplier 6, four
// points for the counted tests, 99 % return to baseline, D1V at 80 %.
inline CTOCCnfgPeakSettings QuietPeakSettings() {
    CTOCCnfgPeakSettings settings;
    settings.bUseReturnToBaseline = FALSE;
    settings.bUseD1V = FALSE;
    settings.bUseReturnToNoise = FALSE;
    settings.nPeakMaxWindowStart = 10;
    settings.nPeakMaxWindowEnd = 90;
    settings.nPeakStartMinimum = 5;
    settings.nNoisePeakToPeak = 2;
    settings.nReturnToNoiseMultiplier = 15;
    settings.nScalePeakWidthAt80PctReturn = 6;
    settings.nCutoffCounterEndOfPeak = 4;
    settings.nMinReturnToBaseline = 80;
    settings.sReturnToBaselinePct = 99;
    settings.nPeakStartD1VThreshold = 1;
    settings.nTCPeakStartMinimum = 5;
    settings.nTCPeakMaxWindowStart = 10;
    settings.nTCPeakMaxWindowEnd = 90;
    return settings;
}

// On EngineTest, or on a fixture built on it (the simulated instrument's).
template <class Base> class PeakDetectionFixture : public Base {
protected:
    // Platform seconds per host second.
    static constexpr double kClockScale = 50.0;

    void SetUp() override {
        Base::SetUp();
        platform::Clock::SetScaleForTesting(kClockScale);
        RunFlags::systemAbort = false;
        Base::Settings().CO2NominalScalingFactor = 1.0F;
        Base::Settings().UsePeakDetectionLogs = false;
        CCoreInterface::SetRunLogService([this](const CString& text, RunLogType type) {
            std::lock_guard lock(m_runLogLock);
            m_runLog.emplace_back(text.ToUtf8(), type);
        });
        InstallPeakSettings(QuietPeakSettings());
        InstallCoefficients({{{1.0, 0}}}); // c0 = 1, the rest 0: the identity
        m_method.strName = CString("Peak trace");
    }

    void TearDown() override {
        Finish();
        CTOCRawSignalDataHandler::Release();
        CCoreInterface::SetRunLogService(nullptr);
        RunFlags::systemAbort = false;
        platform::Clock::SetScaleForTesting(1.0);
        Base::TearDown();
    }

    static CTOCRawSignalDataHandler& Handler() { return *CTOCRawSignalDataHandler::GetInstance(); }

    static void InstallPeakSettings(const CTOCCnfgPeakSettings& settings) {
        CString error;
        ASSERT_EQ(0, CUnnamedActiveConfigHandler::GetInstance()->UpdateUnnamedConfigStruct(
                         &settings, UCT_CnfgPeakSettings, error));
    }

    // Mantissa and exponent of c0..c5.
    static void InstallCoefficients(const std::array<std::pair<double, int>, 6>& coefficients) {
        CTOCCnfgCO2Detector detector;
        double* mantissas[] = {&detector.m_dMantissaCoeff0, &detector.m_dMantissaCoeff1,
                               &detector.m_dMantissaCoeff2, &detector.m_dMantissaCoeff3,
                               &detector.m_dMantissaCoeff4, &detector.m_dMantissaCoeff5};
        INT* exponents[] = {&detector.m_nExponentCoeff0, &detector.m_nExponentCoeff1,
                            &detector.m_nExponentCoeff2, &detector.m_nExponentCoeff3,
                            &detector.m_nExponentCoeff4, &detector.m_nExponentCoeff5};
        for (std::size_t k = 0; k < coefficients.size(); ++k) {
            *mantissas[k] = coefficients[k].first;
            *exponents[k] = coefficients[k].second;
        }
        CString error;
        ASSERT_EQ(0, CUnnamedActiveConfigHandler::GetInstance()->UpdateUnnamedConfigStruct(
                         &detector, UCT_CnfgCO2Detector, error));
    }

    // Starts a detection of `seconds` and its wait, and returns once the
    // wait has switched the processing on, so that the steps do not depend
    // on how fast the thread starts. The run log then holds only what the
    // detection adds (installing settings logs their change).
    void Start(long seconds, CStateMachine1* machine = nullptr) {
        {
            std::lock_guard lock(m_runLogLock);
            m_runLog.clear();
        }
        ASSERT_EQ(0, Handler().StartBufferingForDetect(&m_method, seconds, 0, machine, 0, 0));
        m_wait = std::thread([this] { m_waitResult = Handler().ProcessPeakData(0); });
        while (Handler().IsProcessingPeak() == 0) {
            platform::Clock::Sleep(10);
        }
    }

    // Hands points from..to-1 of the signal to the handler.
    static void Feed(const Signal& signal, int from, int to) {
        for (int i = from; i < to; ++i) {
            ASSERT_EQ(0, Handler().AddDataPoint(signal(i), nullptr)) << "point " << i;
        }
    }

    // Ends the detection's wait (as a found peak end does) and joins it.
    void Finish() {
        if (m_wait.joinable()) {
            Handler().m_eventCO2PeakFound.Set();
            m_wait.join();
        }
    }

    std::vector<std::pair<std::string, RunLogType>> RunLog() {
        std::lock_guard lock(m_runLogLock);
        return m_runLog;
    }

    // Lines of the debug trace that contain the text; read once the threads
    // that trace are done.
    static int TraceLinesWith(const std::string& text) {
        int count = 0;
        for (const std::string& line : Traces()) {
            count += line.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    TOCMethodStruct m_method;
    std::thread m_wait;
    int m_waitResult = -1;
    std::mutex m_runLogLock;
    std::vector<std::pair<std::string, RunLogType>> m_runLog;
};

using PeakDetectionTest = PeakDetectionFixture<EngineTest>;

} // namespace engine_test
