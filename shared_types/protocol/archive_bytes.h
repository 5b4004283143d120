#pragma once

// A record's archive image as bytes, and a record read from bytes.
#include <vector>

#include "platform/core/object.h"
#include "platform/os/wintypes.h"

namespace archive_bytes {

// Throws what the record's storing throws.
std::vector<BYTE> Store(CObject& record);

// True when the bytes load into the record and nothing is left over.
bool LoadWhole(CObject& record, const BYTE* data, int length);

} // namespace archive_bytes
