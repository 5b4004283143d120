#pragma once

// In-process server modules loaded by the full host path the registry holds
// for them. A module stays loaded for the life of the process: objects and
// factories it handed out may outlive any one creation.
#include <string>

namespace platform {

// The address of `symbol` in the module at `path`, loading the module on
// first use; null when the module cannot be loaded or lacks the symbol.
// `loaded` (if given) tells whether the module itself could be loaded.
void* ServerModuleSymbol(const std::string& path, const char* symbol, bool* loaded = nullptr);

} // namespace platform
