#pragma once

// Shared modules loaded by name at run time (resource tables, in-process
// servers). A name "X" or "X.dll" (letter case of the suffix ignored) is the
// file "libX.so", as CMake names shared libraries. It is searched in the
// folder of the running program, then in $QXCTOC_BUILD_BIN when set, then in
// the application folder of the device ("\NAND_FLASH\qxctoc"). Copies of a
// Module share the loaded module; it is unloaded with the last copy.
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Module {
public:
    Module() = default;

    // Not IsLoaded() on failure: ERROR_MOD_NOT_FOUND (not found or not
    // loadable, the reason in LoadError()), ERROR_INVALID_NAME (a name holding
    // a path separator).
    static Module Load(std::string_view name);

    bool IsLoaded() const { return m_handle != nullptr; }

    // The host file that was loaded.
    const std::string& FilePath() const { return m_path; }

    // The address of an exported symbol, or null (ERROR_PROC_NOT_FOUND).
    void* GetSymbol(std::string_view name) const;

    // An exported function by name: GetProc<int(int)>("Twice").
    template <class Function> Function* GetProc(std::string_view name) const {
        return reinterpret_cast<Function*>(GetSymbol(name));
    }

    // The loader's message of the last failed Load() of this thread.
    static std::string LoadError();

    // Drops this reference (the module unloads with the last one).
    void Reset();

private:
    std::shared_ptr<void> m_handle;
    std::string m_path;
};

} // namespace platform
