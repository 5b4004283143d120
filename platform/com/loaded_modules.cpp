/*
 * Loads shared libraries by absolute path and looks up symbols in them, keeping one handle for
 * each path string. Map lookups and loads share one mutex, and no handle is closed here, so the
 * addresses returned stay usable.
 */
#include "platform/com/loaded_modules.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace platform {

void* ServerModuleSymbol(const std::string& path, const char* symbol, bool* loaded) {
    static std::mutex mutex;
    static std::map<std::string, void*> handles;
    void* handle = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = handles.find(path);
        if (found == handles.end()) {
            // A relative path would be looked up along the library path.
            handle = path.starts_with('/') ? dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
            // A failed load is not stored, so a later call tries the path again.
            if (handle != nullptr) {
                handles.emplace(path, handle);
            }
        } else {
            handle = found->second;
        }
    }
    if (loaded != nullptr) {
        *loaded = handle != nullptr;
    }
    return handle == nullptr ? nullptr : dlsym(handle, symbol);
}

} // namespace platform
