#pragma once

// The peaks the detection tests read from the simulated CO2 detector: peak
// settings that end a detection within a minute, and a peak that rises in
// the search window of a detection started now.
#include <gtest/gtest.h>

#include <cmath>

#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "shared_types/records/detection_settings.h"
#include "sim/instrument/instrument_simulator.h"
#include "sim/instrument/testing/detector_peak.h"
#include "sim/instrument/testing/simulated_instrument.h"

namespace engine_test {

// A short search window and a low noise level as the active peak settings,
// so that a detection ends within a minute and leaves a tail far below 1 %
// of the area.
inline void InstallQuickPeakSettings() {
    CTOCCnfgPeakSettings settings;
    settings.Initialize();
    settings.nPeakMaxWindowEnd = 45;
    settings.nNoisePeakToPeak = 1;
    settings.nReturnToNoiseMultiplier = 10;
    CString error;
    ASSERT_EQ(0, CUnnamedActiveConfigHandler::GetInstance()->UpdateUnnamedConfigStruct(
                     &settings, UCT_CnfgPeakSettings, error));
}

// A peak of `area` rising 12 s after the plant's present second: the
// readers' lag puts its maximum inside the search window of a detection
// started now.
inline sim::testing::DetectorPeak PeakFromNow(sim::testing::SimulatedInstrument& instrument, double area) {
    sim::testing::DetectorPeak peak;
    peak.area = area;
    peak.tauSeconds = 3.0;
    const double now =
        instrument.Simulator().WithPlant([](const sim::Plant& plant) { return plant.SimulatedSeconds(); });
    peak.startSecond = std::floor(now) + 12.0;
    return peak;
}

} // namespace engine_test
