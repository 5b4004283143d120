#pragma once

// The device's own records as DeviceHost finds them at start, laid out in a
// flash-store root for the in-process harness: folders of the oxidation
// mode, the shipped settings file and report templates, the record services
// switched to the mode, and the active configuration, the method with its
// calibration and the stored sequence of the harness's setup.
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/core/cstring.h"

#include "analyzer_engine/testing/analysis_harness.h"

namespace engine_harness {

// Folders of the mode below the root, and the application folder's files.
void LayOutDeviceRoot(const std::filesystem::path& root, TOCOxidationMode mode);

// Every record service in (or out of, with OXIDATION_MODE_NONE) the mode.
void SetServiceModes(TOCOxidationMode mode);

// The records the setup needs, stored through their services; 0 or -1 with
// the reason. Transfer goes to the RSX PC on the loop-back port;
// `methodName`: the method's name as stored.
int StoreDeviceRecords(const HarnessSetup& setup, std::uint16_t rsxPort, CString& methodName, std::string& error);

// The chemistry waits of one replicate by the harness's method (seconds):
// sparge, reaction, detection and drain.
double MethodChemistrySecondsPerReplicate(TOCOxidationMode mode);

// The simulator's scenario: the standards and samples in their vials.
sim::Scenario MakeScenario(const HarnessSetup& setup);

inline constexpr const WCHAR* kHarnessUser = _T("harness");
inline constexpr const WCHAR* kHarnessSequence = _T("HarnessSeq");
inline constexpr const WCHAR* kHarnessMethod = _T("HarnessNpoc");
inline constexpr int kFirstStandardVial = 1001;
// Carrier flow of the analysis (mL/min).
inline constexpr float kCarrierFlow = 200.0f;

} // namespace engine_harness
