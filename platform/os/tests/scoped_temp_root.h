#pragma once

// A flash-store root in a fresh temporary folder for as long as the object
// lives: the host paths and the registry point into it, and both point back
// to the default root once it is removed. For tests, benchmarks and fuzzers.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/os/host_path.h"
#include "platform/os/registry.h"

namespace platform::testing {

class ScopedTempRoot {
public:
    // `prefix` names the folder; with `inMemory` it is made in /dev/shm when
    // there is one, for runs whose many small writes would otherwise
    // dominate on a disk, and for whole runs on a scaled clock: a thread
    // waiting for a busy disk is not waiting for a processor, so the clock
    // runs on at its scale, and a plant ten times faster than the host
    // outruns a detector reader held up by one log line.
    explicit ScopedTempRoot(const std::string& prefix, bool inMemory = false) {
        const std::filesystem::path base = inMemory && std::filesystem::is_directory("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        m_path = pattern;
        HostPath::SetRootForTesting(m_path.string());
        Registry::ReloadForTesting();
    }

    ~ScopedTempRoot() {
        if (m_path.empty()) {
            return;
        }
        HostPath::SetRootForTesting("");
        Registry::ReloadForTesting();
        // A test may have left read-only files or folders behind.
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }

    ScopedTempRoot(const ScopedTempRoot&) = delete;
    ScopedTempRoot& operator=(const ScopedTempRoot&) = delete;

    // False when no folder could be made (the root is then unchanged).
    bool Ok() const { return !m_path.empty(); }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace platform::testing
