/*
 * Builds a throwaway device in a temporary host folder and runs the real tool programs against it.
 * Device paths go through Host, while the programs run as separate processes that learn the root
 * from QXCTOC_ROOT. Stub programs append to "launches" in that root, and Launches reads the lines
 * back. InstallKey or LayOutWithKey must come before Sign, because they fill the secret key it
 * signs with. PowerUp joins emptying, calibration and Launchpad in that order.
 */
#include "tools/testing/tool_root.h"

#include "platform/os/host_path.h"
#include "platform/os/registry.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/test_wait.h"
#include "platform/os/win_error.h"
#include "tools/common/update_manifest.h"
#include "tools/common/update_signing.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tools_testing {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so callers cannot tell missing from
// empty.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

// The first pass finds extra and changed files, the second missing ones. With actual {a: "12", b:
// "x"} and expected {a: "123", c: ""} the text is "changed a (2 bytes, expected 3)", "extra b",
// "missing c".
std::string Differences(const Snapshot& actual, const Snapshot& expected) {
    std::string text;
    for (const auto& [path, content] : actual) {
        const auto found = expected.find(path);
        if (found == expected.end()) {
            text += "extra " + path + "\n";
        } else if (found->second != content) {
            // Only sizes are printed, so two equal numbers here still mean that the bytes differ.
            text += "changed " + path + " (" + std::to_string(content.size()) + " bytes, expected " +
                    std::to_string(found->second.size()) + ")\n";
        }
    }
    for (const auto& [path, content] : expected) {
        if (actual.count(path) == 0) {
            text += "missing " + path + "\n";
        }
    }
    return text;
}

// The fork keeps the dropped capabilities out of the test process. The child leaves through _exit,
// so it runs no exit handlers and flushes no buffers inherited from the parent. A body that
// returns 255 looks the same as a failed capability call.
int RunBoundByPermissions(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        // Root passes over permission bits through these capabilities only.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        // Version 3 of the call spreads each capability set over two 32-bit words, hence an array.
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
        if (::syscall(SYS_capget, &header, data) != 0) {
            ::_exit(255);
        }
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
            // CAP_DAC_OVERRIDE is 1, so it clears bit 1 of word 0. Only the effective set changes,
            // which needs no privilege.
            data[capability / 32].effective &= ~(1u << (capability % 32));
        }
        ::_exit(::syscall(SYS_capset, &header, data) == 0 ? body() : 255);
    }
    int status = 0;
    // A child ended by a signal has no exit code and also counts as -1.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

ToolRoot::ToolRoot(bool inMemory) : m_root("qxctoc-tools", inMemory) {
    if (!m_root.Ok()) {
        throw std::runtime_error("no temporary root");
    }
}

fs::path ToolRoot::Host(std::string_view devicePath) const {
    const auto host = platform::HostPath::Resolve(devicePath);
    // An empty result becomes an exception, so a mistyped path stops the test instead of touching
    // some other host file.
    if (!host) {
        throw std::runtime_error("not a device path: " + std::string(devicePath));
    }
    return *host;
}

void ToolRoot::WriteFile(std::string_view devicePath, std::string_view content, unsigned mode) const {
    const fs::path path = Host(devicePath);
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the content is written before
    // the mode is set. A new file can therefore be given a mode without write permission.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    fs::permissions(path, static_cast<fs::perms>(mode));
}

std::string ToolRoot::ReadFile(std::string_view devicePath) const {
    return Slurp(Host(devicePath));
}

void ToolRoot::InstallStub(std::string_view devicePath) const {
    const fs::path path = Host(devicePath);
    fs::create_directories(path.parent_path());
    // It has to be a copy: the stub finds its own path through /proc/self/exe, which would lead
    // through a symbolic link to the build folder.
    fs::copy_file(fs::path(platform::testing::BuildBin()) / "tools_stub_program", path,
                  fs::copy_options::overwrite_existing);
    fs::permissions(path, static_cast<fs::perms>(0755));
}

// Folders without files leave no trace in the snapshot, and a missing application folder throws.
Snapshot ToolRoot::Application() const {
    Snapshot files;
    const fs::path folder = Host("\\NAND_Flash\\QXCTOC");
    for (const fs::directory_entry& item : fs::recursive_directory_iterator(folder)) {
        if (item.is_regular_file()) {
            files[fs::relative(item.path(), folder).string()] = Slurp(item.path());
        }
    }
    return files;
}

void ToolRoot::InstallKey() {
    std::string publicKey;
    // Each call replaces the secret key, so stores signed earlier no longer match the installed
    // public key.
    if (!update_check::MakeKeyPair(publicKey, m_secretKey)) {
        throw std::runtime_error("no key pair");
    }
    WriteFile(update_check::kPublicKeyPath, publicKey + "\n");
}

int ToolRoot::LayOutWithKey() {
    std::string publicKey;
    if (!update_check::MakeKeyPair(publicKey, m_secretKey)) {
        throw std::runtime_error("no key pair");
    }
    // The public key goes unquoted into a shell command, so it must hold no blanks or shell
    // characters.
    return RunProgram("flash_layout", "--root '" + Path().string() + "'",
                      "QXCTOC_ADMIN_PASSWORD=test-admin QXCTOC_UPDATE_PUBLIC_KEY=" + publicKey,
                      Path() / "flash_layout.trace");
}

void ToolRoot::Sign(std::string_view volume, const update_check::UpdateRelease& release) const {
    std::string error;
    // A volume "Hard Disk" becomes the device path "\Hard Disk". A negative count means failure,
    // with the reason in the error text.
    if (update_check::SignStore(Host("\\" + std::string(volume)).string(), m_secretKey, error, release) < 0) {
        throw std::runtime_error(error);
    }
}

void ToolRoot::SignWithStrangerKey(std::string_view volume) const {
    std::string publicKey;
    std::string secretKey;
    std::string error;
    // The pair stays local, so m_secretKey is kept and a later Sign still matches the installed
    // key.
    if (!update_check::MakeKeyPair(publicKey, secretKey) ||
        update_check::SignStore(Host("\\" + std::string(volume)).string(), secretKey, error) < 0) {
        throw std::runtime_error("cannot sign: " + error);
    }
}

std::vector<std::string> ToolRoot::Launches() const {
    std::vector<std::string> lines;
    std::ifstream in(Path() / "launches");
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool ToolRoot::WaitForLaunches(std::size_t count) const {
    // Extra launches satisfy this too; a test that needs an exact number must check Launches
    // afterwards.
    return platform::testing::WaitUntil([&] { return Launches().size() >= count; }, 10000, 5);
}

void ToolRoot::EmptyRamArea() const {
    // The registry and the records of the device's requests are the host's
    // stand-ins for persistent stores, not files of the RAM area.
    for (const fs::directory_entry& item : fs::directory_iterator(Path())) {
        const std::string name = item.path().filename().string();
        // Folders in the root stand for stores and stay. Trace files from earlier runs are
        // removed.
        if (item.is_regular_file() && !name.starts_with("registry.") && name != "power_request" &&
            name != "adapter_rebinds" && name != "launches") {
            fs::remove(item.path());
        }
    }
    fs::remove_all(Host("\\Staging"));
}

void ToolRoot::StandInCalibration() const {
    platform::RegistryKey key;
    DWORD value = 0;
    // Only a pending request, the value 1, is cleared; a missing key or value is not created.
    if (platform::Registry::OpenKey(platform::RegistryRoot::LocalMachine, "HARDWARE\\DEVICEMAP\\TOUCH",
                                    key) == platform::ERROR_SUCCESS &&
        key.QueryDword("ForceCalibration", value) == platform::ERROR_SUCCESS && value == 1) {
        key.SetDword("ForceCalibration", 0);
    }
}

std::string ToolRoot::PowerUp() const {
    EmptyRamArea();
    StandInCalibration();
    return RunLaunchpad();
}

std::string ToolRoot::RunLaunchpad() const {
    const fs::path trace = Path() / "launchpad.trace";
    // The exit code is dropped; callers judge the run by its traces.
    RunProgram("launchpad", "", "", trace);
    return Slurp(trace);
}

int ToolRoot::RunProgram(std::string_view program, std::string_view arguments,
                         std::string_view extraEnvironment, const fs::path& errors) const {
    // The shell parses this line. Paths are in single quotes and so must contain none, while the
    // arguments go in as they are and need the caller's own quoting.
    const std::string command = "env QXCTOC_ROOT='" + Path().string() + "' QXCTOC_TIME_SCALE=" + kTimeScale +
                                " " + std::string(extraEnvironment) + " '" + platform::testing::BuildBin() +
                                "/" + std::string(program) + "' " + std::string(arguments) + " 2>'" +
                                errors.string() + "'";
    const int status = std::system(command.c_str());
    // The cast restores negative results: a program returning -1 exits with 255, which becomes -1
    // again. -1000 lies outside -128 to 127, so it cannot be mistaken for an exit code.
    return WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : -1000;
}

} // namespace tools_testing
