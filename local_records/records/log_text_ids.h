#pragma once

// Numbers of the device string table that the log services use, beyond the
// frame's (local_records/settings/record_file_frame.h).
#include "platform/os/wintypes.h"

namespace log_text {
inline constexpr UINT kModeNotSet = 4;           // "Oxidation mode is not set"
inline constexpr UINT kDuplicateEntry = 5;       // "Duplicate entry found."
inline constexpr UINT kFileMissing = 60;         // "The file %s is missing."
inline constexpr UINT kNoEntryBeyondId = 92;     // "No entry beyond the requested log ID"
inline constexpr UINT kSaveLogFailed = 94;       // "failed to save Log File"
inline constexpr UINT kInstrumentLogError = 132; // "Error retreiving data for Instrument Log"
inline constexpr UINT kReasons = 162;            // "\r\nReasons:\r\n%s"
inline constexpr UINT kMaintenanceLogName = 461;
inline constexpr UINT kOperatorLogName = 462;
inline constexpr UINT kServiceLogName = 463;
inline constexpr UINT kNoRecordsBetween = 464; // "No %s records found between dates %s and %s"
inline constexpr UINT kClearRawFailed = 2177;
inline constexpr UINT kCounter = 2368;       // "Counter"
inline constexpr UINT kRawSignalData = 2554; // "Raw Signal Data"

// Headlines of the record services' audit entries.
inline constexpr UINT kConfigCreated = 163;
inline constexpr UINT kConfigModified = 164;
inline constexpr UINT kConfigDeleted = 165;
inline constexpr UINT kConfigActivated = 166;
inline constexpr UINT kSequenceCreated = 167;
inline constexpr UINT kSequenceModified = 168;
inline constexpr UINT kSequenceDeleted = 169;
inline constexpr UINT kSampleIdListModified = 170;
inline constexpr UINT kMethodChanged = 2694;
} // namespace log_text
