/*
 * Loads shared libraries by bare name and looks up symbols in them. Load checks the name, walks
 * the search folders in order and opens the first regular file that matches. The handle lives in a
 * shared pointer whose deleter closes it, and the loader's text is kept per thread beside the last
 * error.
 */
#include "platform/os/module.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/os/host_path.h"
#include "platform/os/win_error.h"

namespace platform {

namespace {

// The device's application folder, the last place searched.
constexpr std::string_view kApplicationFolder = "\\NAND_FLASH\\qxctoc";

thread_local std::string t_loadError;

std::string FolderOfRunningProgram() {
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return {};
    }
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/'));
}

std::vector<std::string> SearchFolders() {
    std::vector<std::string> folders;
    if (std::string own = FolderOfRunningProgram(); !own.empty()) {
        folders.push_back(std::move(own));
    }
    if (const char* buildBin = std::getenv("QXCTOC_BUILD_BIN"); buildBin != nullptr && *buildBin != '\0') {
        folders.emplace_back(buildBin);
    }
    if (std::optional<std::string> application = HostPath::Resolve(kApplicationFolder)) {
        folders.push_back(std::move(*application));
    }
    return folders;
}

bool Exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

Module Module::Load(std::string_view name) {
    Module module;
    t_loadError.clear();
    // "Twice.DLL" becomes "Twice" and then "libTwice.so"; a bare ".dll" is too short to be cut.
    if (name.size() > 4 && HostPath::Fold(name.substr(name.size() - 4)) == ".dll") {
        name.remove_suffix(4);
    }
    // Separators are refused so that a name cannot lead out of the search folders.
    if (name.empty() || name.find_first_of("/\\:") != std::string_view::npos || name == "." || name == "..") {
        SetLastError(ERROR_INVALID_NAME);
        return module;
    }
    const std::string fileName = "lib" + std::string(name) + ".so";
    for (const std::string& folder : SearchFolders()) {
        const std::string path = folder + "/" + fileName;
        if (!Exists(path)) {
            continue;
        }
        // RTLD_NOW makes unresolved functions fail here rather than at their first call. A file
        // that exists but fails to load ends the search; later folders are not tried.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* error = ::dlerror();
            t_loadError = error != nullptr ? error : path;
            SetLastError(ERROR_MOD_NOT_FOUND);
            return module;
        }
        // The deleter runs when the last copy goes, so symbol addresses must not be used after
        // that.
        module.m_handle = std::shared_ptr<void>(handle, [](void* loaded) { ::dlclose(loaded); });
        module.m_path = path;
        SetLastError(ERROR_SUCCESS);
        return module;
    }
    t_loadError = fileName + " not found";
    SetLastError(ERROR_MOD_NOT_FOUND);
    return module;
}

void* Module::GetSymbol(std::string_view name) const {
    if (!m_handle) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* symbol = ::dlsym(m_handle.get(), std::string(name).c_str());
    if (symbol == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
    }
    return symbol;
}

std::string Module::LoadError() {
    return t_loadError;
}

void Module::Reset() {
    m_handle.reset();
    m_path.clear();
}

} // namespace platform
