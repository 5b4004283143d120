#pragma once

// Helpers of the utility, timer and activity tests: a text module's whole
// table, read past the utilities, and local times built from their parts.
#include "platform/os/clock.h"
#include "platform/os/module.h"
#include "shared_types/util/string_table_entry.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace util_test {

// Every text of a module by number.
inline std::map<UINT, std::string> ReadTextModule(const char* moduleName) {
    std::map<UINT, std::string> table;
    const platform::Module module = platform::Module::Load(moduleName);
    EXPECT_TRUE(module.IsLoaded()) << platform::Module::LoadError();
    if (auto* entries = module.GetProc<const StringTableEntry*(std::size_t*)>(QXCTOC_STRING_TABLE_SYMBOL)) {
        std::size_t count = 0;
        const StringTableEntry* first = entries(&count);
        for (std::size_t i = 0; i < count; ++i) {
            table[first[i].id] = first[i].text;
        }
    }
    return table;
}

inline platform::SystemTime LocalTime(int year, int month, int day, int hour, int minute, int second = 0) {
    platform::SystemTime time;
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = static_cast<WORD>(second);
    return time;
}

} // namespace util_test
