#pragma once

// FactorySetup's debug log, "\NAND_Flash\FactorySetup_DbgLog.txt": each
// line appended on its own; a line that cannot be written is dropped.
#include "platform/core/cstring.h"

namespace factory_setup {

inline constexpr const char* kDebugLogPath = "\\NAND_Flash\\FactorySetup_DbgLog.txt";

void WriteDebugLog(const CString& text);

} // namespace factory_setup
