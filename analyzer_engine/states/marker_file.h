#pragma once

// The marker files of the application folder that ask for an automatic
// start of a run or shut-down of the device: plain text holding one
// decimal number. They may hold anything, so they are read bounded.
#include "platform/core/cstring.h"

namespace marker_file {

enum class Outcome { kMissing, kUnopenable, kNoNumber, kNumber };

struct Value {
    Outcome outcome = Outcome::kMissing;
    int number = 0;
};

// The file's leading decimal number (blanks and a sign allowed before the
// digits); a number beyond the int range counts as none.
Value Read(const CString& devicePath);

} // namespace marker_file
