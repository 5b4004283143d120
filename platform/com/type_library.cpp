/*
 * Asks the server module for its type library entry point and calls it; a missing entry and a null
 * library both end as TYPE_E_CANTLOADLIBRARY.
 */
#include "platform/com/type_library.h"

#include "platform/com/loaded_modules.h"

namespace platform {

HRESULT LoadTypeLibrary(const std::string& modulePath, const TypeLibrary** library) {
    if (library == nullptr) {
        return E_POINTER;
    }
    auto* entry = reinterpret_cast<TypeLibraryEntry*>(ServerModuleSymbol(modulePath, kTypeLibrarySymbol));
    *library = entry != nullptr ? entry() : nullptr;
    return *library != nullptr ? S_OK : TYPE_E_CANTLOADLIBRARY;
}

} // namespace platform
