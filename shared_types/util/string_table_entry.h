#pragma once

// The one entry point of a text module (device_host_text, panel_text): a
// table of texts by number, sorted by number, each text UTF-8 and
// zero-terminated. The modules are loaded by name at run time, never linked.
#include "platform/os/wintypes.h"

#include <cstddef>

struct StringTableEntry {
    UINT id;
    const char* text;
};

// The exported symbol: returns the table and stores its length in *count.
#define QXCTOC_STRING_TABLE_SYMBOL "QxctocStringTable"
extern "C" {
using StringTableFunction = const StringTableEntry* (*)(std::size_t* count);
}
