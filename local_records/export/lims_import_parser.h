#pragma once

// The sample list of one LIMS import file: one sequence row per line of up
// to ten comma-separated fields (sample id, replicates, primary method, two
// alternate methods, sample type, customer id, priority, comment, sample
// mass in milligrams), in RFC 4180 quoting. Fields keep their places: an empty one keeps the row's
// default. A file that cannot be taken whole is refused with its name, the
// line and the reason, and yields no row.
#include "platform/core/cstring.h"
#include "shared_types/records/owned_list.h"
#include "shared_types/records/sequence.h"

#include <string_view>

namespace lims_import {

inline constexpr std::size_t kMaxFileBytes = 1024 * 1024;
inline constexpr int kMaxLineLength = 199;
inline constexpr int kRefused = -1;
// A file without a single character (a byte-order mark alone counts as
// none); one of blank lines is a list without rows.
inline constexpr int kEmptyFile = -3;

// Appends the file's rows to `rows` and returns 0, or returns kRefused or
// kEmptyFile with the reason in `error` and appends nothing. UTF-8, else
// Windows-1252.
int ParseFile(std::string_view bytes, const CString& fileName, OwnedList<CTOCSequenceRow>& rows,
              CString& error);

} // namespace lims_import
