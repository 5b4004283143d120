#pragma once

// Numbers of the device string table that the method, sequence and sample ID
// services use, beyond the frame's (local_records/settings/record_file_frame.h).
#include "platform/os/wintypes.h"

namespace methods_text {
inline constexpr UINT kDuplicateEntry = 5;     // "Duplicate entry found."
inline constexpr UINT kActiveCannotDelete = 7; // "Active %s can not be deleted."
inline constexpr UINT kActiveNotFound = 15;    // "Unable to find active %s."
inline constexpr UINT kNoRecords = 84;         // "There are no %s records in the database."
inline constexpr UINT kInconsistent = 86;      // "Data found is inconsistent."
inline constexpr UINT kReadOnly = 88;          // "Data file is either read-only or corrupted."
inline constexpr UINT kInsufficientData = 133; // "Sufficient data has not been provided"
inline constexpr UINT kMinorNotCalibrated = 134;
inline constexpr UINT kOutdatedVersion = 135;
inline constexpr UINT kReplicateChanged = 2009; // "\r\n\tReplication %d of Standard %d is %s"
inline constexpr UINT kStandardExcluded = 2010; // "\r\n\tStandard %d is excluded"
inline constexpr UINT kStandardIncluded = 2011; // "\r\n\tStandard %d is included"
inline constexpr UINT kModeMismatch = 2061;   // "Analysis mode of primary and Alternate Methods are not same"
inline constexpr UINT kSequence = 2455;       // "Sequence"
inline constexpr UINT kSampleIDs = 2493;      // "Sample IDs"
inline constexpr UINT kReading = 2547;        // "Reading"
inline constexpr UINT kNoSummary = 2663;      // "no records there!"
inline constexpr UINT kMinor = 2685;          // "Min"
inline constexpr UINT kMethod = 2686;         // "Method"
inline constexpr UINT kMajor = 2705;          // "Maj"
inline constexpr UINT kExcluded = 2761;       // "Excluded"
inline constexpr UINT kIncluded = 2933;       // "Included"
inline constexpr UINT kUsedBySequence = 4902; // "Method %s is used by the Active Sequence ..."
inline constexpr UINT kKeyChanged = 83;       // "Primary Key data cannot be modified."
} // namespace methods_text
