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
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/records/sequence.h"
#include "shared_types/records/system_settings.h"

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

// The records StoreDeviceRecords stores, for a client that stores them by
// other means (over the service protocol): the configuration with the XYZ
// autosampler, the method with its calibration, the sequence of the
// calibration and the samples (`methodName` as stored), the syringe pumps,
// the peak settings, the XYZ autosampler's page, the reagent-blank page,
// and transfer to the RSX PC on the loop-back port.
TOCConfigStruct HarnessConfiguration(const HarnessSetup& setup);
TOCMethodStruct HarnessMethod(const HarnessSetup& setup);
CTOCSequence HarnessSequence(const HarnessSetup& setup, const CString& methodName);
void HarnessSyringes(CTOCCnfgSyringePumpHeader& syringes);
CTOCCnfgPeakSettings HarnessPeakSettings();
CTOCCnfgXyzAS HarnessXyz();
CTOCCnfgRWRBSettings HarnessBlanks();
// The CSV export of every replicate (comma-separated, no statistics).
CTOCCnfgCSVSettings HarnessReplicateExport();
CTOCCnfgDTSSettings HarnessTransfer(std::uint16_t rsxPort);

// The simulator's scenario: the standards and samples in their vials.
sim::Scenario MakeScenario(const HarnessSetup& setup);

inline constexpr const WCHAR* kHarnessUser = _T("harness");
inline constexpr const WCHAR* kHarnessSequence = _T("HarnessSeq");
inline constexpr const WCHAR* kHarnessMethod = _T("HarnessNpoc");
inline constexpr int kFirstStandardVial = 1001;
// Carrier flow of a wet or solids analysis (mL/min). A combustion analysis
// of a liquid keeps the configuration's standby flow, for which the
// furnace's gas path is built.
inline constexpr float kCarrierFlow = 200.0f;

} // namespace engine_harness
