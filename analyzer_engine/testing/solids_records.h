#pragma once

// What a solids run of the harness changes in the device's records and in
// the simulator's scenario: the solids module as the sample introduction
// (with the CRDS analyser in the CRDS modes), a solids method, sample rows
// of weighed cups, the solids and CRDS pages with short times, and cups of
// known carbon in the simulated module. Each call does nothing for a setup
// that is not a solids run.
#include <string>

#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/sequence.h"
#include "sim/instrument/scenario.h"

#include "analyzer_engine/testing/analysis_harness.h"

namespace engine_harness {

bool IsSolidsRun(const HarnessSetup& setup);
// The solids analysis modes with the CRDS analyser.
bool IsCrdsRun(const HarnessSetup& setup);

void ApplySolidsConfiguration(const HarnessSetup& setup, TOCConfigStruct& config);
void ApplySolidsMethod(const HarnessSetup& setup, TOCMethodStruct& method);
void ApplySolidsRow(const HarnessSetup& setup, CTOCSequenceRow& row);
// The solids module's page, the CRDS page and the syringe pumps' faster
// sample dispense; 0 or -1 with the reason.
int StoreSolidsPages(const HarnessSetup& setup, std::string& error);
void ApplySolidsScenario(const HarnessSetup& setup, sim::Scenario& scenario);

// The solids and CRDS drivers the run used, released with the bus.
void ReleaseSolidsDrivers();

// The weight of each cup (g), as the sample rows give it.
inline constexpr double kCupMassGrams = 0.05;

} // namespace engine_harness
