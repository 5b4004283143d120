#pragma once

// Numbers of the device texts that the printer service uses in more than one
// place; the report lines name their texts where they print them.
#include "platform/os/wintypes.h"

namespace printer_text {

inline constexpr UINT kNoComPort = 266;       // "[E.01.0118] Unable to Open COM2 for Serial Printer"
inline constexpr UINT kPrintError = 434;      // "[E.01.0167] Error in printing."
inline constexpr UINT kFormatReadError = 492; // "[E.01.0212] Report Format read error.Bad file."
inline constexpr UINT kFormatOpenError = 493; // "[E.01.0213] Unable to open Report Format file."
inline constexpr UINT kNoPrinter = 503;       // "[E.01.0849] Could not open Serial Printer."
inline constexpr UINT kEqualsRule = 550;      // 38 "="
inline constexpr UINT kBanner = 1536;
inline constexpr UINT kDashRule = 1537;    // 38 "-"
inline constexpr UINT kResultsRule = 1634; // 38 "-"
inline constexpr UINT kAvg = 1559;
inline constexpr UINT kStDev = 1560;
inline constexpr UINT kRsd = 1561;
inline constexpr UINT kRepNo = 1555;
inline constexpr UINT kArea = 1556;
inline constexpr UINT kMass = 1557;
inline constexpr UINT kModeLine = 1570;       // "Mode : %s"
inline constexpr UINT kPrintingFailed = 1571; // "Error in Printing"
inline constexpr UINT kConcLine = 1572;       // "Conc : %s %s "
inline constexpr UINT kConcHeading = 1573;    // "Conc(%s)"
inline constexpr UINT kCompleted = 3068;      // "Sample Completed: %s"

} // namespace printer_text
