#pragma once

// The exception files that DeviceHost's own threads leave in the database
// folder of the current oxidation mode when they catch an exception: a
// header line with the thread and the time, then lines of the writer's own.
// The text is written as it is, never used as a format.
#include "platform/core/cstring.h"

namespace exception_file {

// `headerFormat` has two placeholders: the thread's identifier and the time.
// Returns the file's path; empty when it could not be written.
CString Write(const CString& prefix, const CString& headerFormat, const CString& lines);

} // namespace exception_file
