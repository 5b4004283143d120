#pragma once

// Numbers of the configuration dialogs' texts in PanelText's string table.
#include "platform/os/wintypes.h"

namespace config_text {

// The life cycle.
inline constexpr UINT kLoading = 1986;
inline constexpr UINT kUpdating = 1927;
inline constexpr UINT kPrinting = 2477;
inline constexpr UINT kRetrieveFailedDefaults = 1618;
inline constexpr UINT kRetrieveFailed = 1588;
inline constexpr UINT kSaveFailed = 1640;
inline constexpr UINT kUpdateFailed = 1614;
inline constexpr UINT kPrintFailed = 2465;
inline constexpr UINT kIndent = 1707;
inline constexpr UINT kVerbAdvanced = 2106;
inline constexpr UINT kVerbSampleIntro = 2105;

// The CO2 detector.
inline constexpr UINT kCO2DetectorName = 1984;
inline constexpr UINT kDetectorChanged = 2489;
inline constexpr UINT kDetectorNotice = 2403;
inline constexpr UINT kMantissaPrompt = 1747;
inline constexpr UINT kExponentPrompt = 1748;
inline constexpr UINT kBreakpointPrompt = 1749;
inline constexpr UINT kAlarmLow = 57862;
inline constexpr UINT kWarningLow = 57863;
inline constexpr UINT kAlarmHigh = 57864;
inline constexpr UINT kRelativeHumidity = 57865;
inline constexpr UINT kCellPressure = 57866;
inline constexpr UINT kDetectorTemp = 57867;
inline constexpr UINT kGasTemp = 57868;
inline constexpr UINT kThresholdOrder = 57869;
inline constexpr UINT kWarningHigh = 57870;
inline constexpr UINT kFor = 57871;
inline constexpr UINT kSolidState = 57907;
inline constexpr UINT kGolayCell = 57908;

} // namespace config_text
