#pragma once

// The preparing and running texts of the state table's rows: a device text
// by number, or a fixed text of the program where the row has no number.
#include "platform/core/cstring.h"

namespace state_texts {

CString Preparing(int row);
CString Running(int row);
// Repeat Seq has no running text of its own.
bool HasRunning(int row);

} // namespace state_texts
