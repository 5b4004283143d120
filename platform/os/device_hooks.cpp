/*
 * Turns device requests into files under the host root: reboot and adapter requests are appended
 * as lines to text files, and the adapter lines are read back from there. Removable stores are
 * found by comparing device numbers and reading sysfs, or from a list file that the environment
 * names. Named locks are flock locks on files, tied to a descriptor that the object owns.
 */
#include "platform/os/device_hooks.h"

#include "platform/os/host_path.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace platform {
namespace {

void AppendLine(const std::string& file, std::string_view line) {
    std::ofstream out(HostPath::Root() + "/" + file, std::ios::app);
    out << line << '\n';
}

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return HostPath::Fold(a) == HostPath::Fold(b);
}

// The block device behind a mount point is removable when its disk says so
// in sysfs (a partition's disk is the folder above the partition's).
bool IsRemovableMountPoint(const std::string& folder) {
    struct stat here {};
    struct stat above {};
    // A folder on another device than its parent is a mount point; equal device numbers, or a
    // failed stat, count as nothing mounted.
    if (::stat(folder.c_str(), &here) != 0 || ::stat((folder + "/..").c_str(), &above) != 0 ||
        here.st_dev == above.st_dev) {
        return false;
    }
    const std::string device =
        "/sys/dev/block/" + std::to_string(major(here.st_dev)) + ":" + std::to_string(minor(here.st_dev));
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(device, error);
    if (error) {
        return false;
    }
    // A partition such as sda1 has no "removable" file of its own, so the read fails there and its
    // parent, sda, answers.
    for (const std::filesystem::path& disk : {real, real.parent_path()}) {
        std::ifstream removable(disk / "removable");
        int flag = 0;
        if (removable >> flag && flag == 1) {
            return true;
        }
    }
    return false;
}

} // namespace

int RecordRebootRequest() {
    AppendLine("power_request", "reboot");
    return 0;
}

bool IsRemovableStoreMounted(std::string_view volume) {
    if (const char* fake = std::getenv("QXCTOC_REMOVABLE_STORES_FILE"); fake != nullptr && *fake != '\0') {
        for (const std::string& mounted : Lines(fake)) {
            if (EqualIgnoringCase(mounted, volume)) {
                return true;
            }
        }
        return false;
    }
    const auto folder = HostPath::Resolve("\\" + std::string(volume));
    return folder && IsRemovableMountPoint(*folder);
}

NamedMutex::NamedMutex(std::string_view name) : m_name(name) {}

NamedMutex::~NamedMutex() {
    Release();
}

bool NamedMutex::TryAcquire() {
    // Asking again succeeds without a second open, whose flock would conflict with the one already
    // held.
    if (m_fd >= 0) {
        return true;
    }
    const std::string folder = HostPath::Root() + "/locks";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    // The name may hold blanks but no separator.
    std::string file = m_name;
    for (char& c : file) {
        if (c == '/' || c == '\\') {
            c = '_';
        }
    }
    const int fd = ::open((folder + "/" + file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    // LOCK_NB makes a held lock fail at once; the descriptor is closed here because Release only
    // knows m_fd.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void NamedMutex::Release() {
    // Closing the descriptor gives up the flock; the lock file stays, so later openers lock the
    // same inode.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void RebindAdapter(std::string_view adapter) {
    AppendLine("adapter_rebinds", adapter);
}

std::vector<std::string> AdapterRebinds() {
    return Lines(HostPath::Root() + "/adapter_rebinds");
}

} // namespace platform
