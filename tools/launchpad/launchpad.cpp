#include "tools/launchpad/launchpad.h"

#include "platform/core/cstring.h"
#include "platform/os/clock.h"
#include "platform/os/host_file.h"
#include "platform/os/host_path.h"
#include "platform/os/process.h"
#include "platform/os/registry.h"
#include "platform/os/win_error.h"
#include "platform/ui/application.h"
#include "platform/ui/message_box.h"
#include "tools/common/debug_output.h"
#include "tools/common/install_journal.h"
#include "tools/common/program_files.h"
#include "tools/common/update_manifest.h"
#include "tools/common/update_version.h"

#include <filesystem>
#include <thread>

namespace launchpad {
namespace {

using tools::DebugOutput;
using tools::FileExists;

constexpr const char* kHardDisk = "\\Hard Disk\\";
constexpr const char* kStorageCard = "\\Storage Card\\";
constexpr const char* kUpdateCaption = "Software update";
constexpr const char* kNotRestored = "Update failed.\nThe installed programs are not started: ";
constexpr DWORD kCalibrationDelay = 1000;
constexpr DWORD kProgramDelay = 3000;

// The program table in scan order: each find replaces the ones before, so
// the last found has the highest precedence.
struct TableEntry {
    const char* name;
    bool search;
};
constexpr TableEntry kProgramTable[] = {
    {"\\Nand_Flash\\QXCTOC\\DeviceHost.EXE", false},
    {"\\Nand_Flash\\QXCQ390\\QXCQ390Device.EXE", false},
    {"UPDATE_Q750.EXE", true},
    {"UPDATE_Q750.BAT", true},
    {"UPDATE_Q390.EXE", true},
    {"UPDATE_Q390.BAT", true},
    {"INSTALL_Q750.EXE", true},
    {"INSTALL_Q750.BAT", true},
    {"INSTALL_Q390.EXE", true},
    {"INSTALL_Q390.BAT", true},
};

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// A program on a removable store: its device path and where the host has it.
struct RemovableProgram {
    std::string device;
    std::string host;
};

// The removable copy of a bare name, "\Hard Disk\" first; nothing when none.
std::optional<RemovableProgram> RemovableCopy(const std::string& name) {
    for (const char* store : {kHardDisk, kStorageCard}) {
        if (const auto host = tools::ExistingHostPath(store + name)) {
            return RemovableProgram{store + name, *host};
        }
    }
    return std::nullopt;
}

// Splits "X.EXE -a" into the program and its command line: the name ends
// three characters after its first "."; the character after it is dropped.
void SplitCommandLine(const std::string& name, std::string& program, std::string& commandLine) {
    program = name;
    commandLine.clear();
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos && name.size() - dot - 1 >= 4) {
        program = name.substr(0, dot + 4);
        commandLine = name.substr(dot + 5);
    }
}

// Copies the removable program into the staging folder when the store's
// signed manifest lists it, the copy matches and, for a program that
// installs, the manifest's version may replace the installed one; the staged
// path, or empty with the reason.
std::string StageChecked(const std::string& path, bool installs, std::string& reason) {
    const std::size_t split = path.find('\\', 1);
    const std::string store = path.substr(0, split);
    const std::string name = path.substr(split + 1);
    update_check::Manifest manifest;
    if (!update_check::LoadSignedManifest(store, manifest, reason) ||
        (installs && !update_check::MayInstall(manifest.Release(), reason))) {
        return {};
    }
    const update_check::ManifestEntry* entry = manifest.Find(name);
    if (entry == nullptr) {
        reason = "not listed in the store's manifest";
        return {};
    }
    const auto source = tools::ExistingHostPath(path);
    const auto staging = platform::HostPath::Resolve(kStagingFolder);
    std::error_code error;
    if (!source || !staging || (std::filesystem::create_directories(*staging, error), error)) {
        reason = "the staging folder cannot be made";
        return {};
    }
    const std::string target = *staging + "/" + name;
    if (!update_check::CopyChecked(*source, target, *entry, reason) || !platform::SetHostFileMode(target, 0755)) {
        return {};
    }
    return std::string(kStagingFolder) + "\\" + name;
}

bool IsRemovable(const std::string& path) {
    const std::string folded = platform::HostPath::Fold(path);
    return folded.starts_with(platform::HostPath::Fold(kHardDisk)) ||
           folded.starts_with(platform::HostPath::Fold(kStorageCard));
}

// Tries one candidate; true when its process was started.
bool Launch(const Candidate& candidate) {
    DebugOutput("QX_Launch: Processing QX_Launch request " + Quoted(candidate.name) + "\n\r");
    std::string program;
    std::string commandLine;
    SplitCommandLine(candidate.name, program, commandLine);
    std::string path = LocateProgram(candidate, program);
    if (path.empty()) {
        DebugOutput("QX_Launch: Can't find file " + Quoted(program) + "\n\r");
        return false;
    }
    if (tools::HasExtension(program, ".BAT")) {
        DebugOutput("QX_Launch: Can't run batch file " + Quoted(path) + "\n\r");
        return false;
    }
    if (IsRemovable(path)) {
        std::string reason;
        const std::string staged = StageChecked(path, candidate.installs, reason);
        if (staged.empty()) {
            DebugOutput("QX_Launch: Not checked " + Quoted(path) + ": " + reason + "\n\r");
            return false;
        }
        path = staged;
    }
    const std::string given = commandLine.empty() ? "" : "(command line = [" + commandLine;
    DebugOutput("QX_Launch: Creating Process " + Quoted(path + given + "] )") + "\n\r");
    platform::Process process = platform::Process::Start(path, commandLine);
    if (!process.IsValid()) {
        DebugOutput("QX_Launch: Can't start " + Quoted(path) + "\n\r");
        return false;
    }
    return true;
}

DWORD LaunchThreadProc(const LaunchRequest& request) {
    platform::Clock::Sleep(request.delay);
    for (const Candidate& candidate : request.candidates) {
        if (Launch(candidate)) {
            break;
        }
    }
    return 0;
}

// Steps 3 to 6 of the decision: the request, or nothing to start.
std::optional<LaunchRequest> ScanTokens() {
    for (const char* store : {kHardDisk, kStorageCard}) {
        if (FileExists(std::string(store) + "TouchCalibrate.EXE")) {
            DebugOutput("QX_LAUNCH: found TOUCH_CALIBRATE token, running that utility.\r\n");
            return LaunchRequest{{{"TouchCalibrate.EXE", true}}, kCalibrationDelay};
        }
    }
    for (const char* store : {kHardDisk, kStorageCard, "\\Nand_Flash\\"}) {
        if (FileExists(std::string(store) + "SKIP_LAUNCH.TXT")) {
            DebugOutput("QX_LAUNCH: found SKIP_LAUNCH token, exiting.\r\n");
            return std::nullopt;
        }
    }
    DebugOutput("QX_LAUNCH: checking tokens.\r\n");
    LaunchRequest request;
    request.delay = kProgramDelay;
    for (const TableEntry& entry : kProgramTable) {
        const bool found = entry.search ? FileExists(kHardDisk + std::string(entry.name)) ||
                                              FileExists(kStorageCard + std::string(entry.name))
                                        : FileExists(entry.name);
        if (found) {
            // What the stores hold of the table are update and install programs.
            request.candidates.insert(request.candidates.begin(),
                                      Candidate{entry.name, entry.search, entry.search});
        }
    }
    if (request.candidates.empty()) {
        return std::nullopt;
    }
    DebugOutput("QX_LAUNCH: found at least one valid EXE, launching it.\r\n");
    return request;
}

} // namespace

bool IsCalibrationForced() {
    platform::RegistryKey key;
    if (platform::Registry::OpenKey(platform::RegistryRoot::LocalMachine, "HARDWARE\\DEVICEMAP\\TOUCH",
                                    key) != platform::ERROR_SUCCESS) {
        return false;
    }
    // Only a readable DWORD of 1 asks for a calibration.
    DWORD value = 0;
    return key.QueryDword("ForceCalibration", value) == platform::ERROR_SUCCESS && value == 1;
}

std::string LocateProgram(const Candidate& candidate, const std::string& program) {
    if (!candidate.search) {
        return program;
    }
    // The removable copy is looked up once: a stick pulled after that makes
    // it a copy that cannot be found, which the comparison counts as missing.
    const std::optional<RemovableProgram> removable = RemovableCopy(program);
    if (const auto installed = tools::ExistingHostPath(program)) {
        if (removable && CompareCopies(*installed, removable->host) < 1) {
            return removable->device;
        }
        return program;
    }
    return removable ? removable->device : std::string();
}

int CompareCopies(const std::string& installed, const std::string& removable) {
    const auto installedTime = platform::HostCreationTime(installed);
    if (!installedTime) {
        return -1;
    }
    const auto removableTime = platform::HostCreationTime(removable);
    if (!removableTime) {
        return 1;
    }
    return *installedTime < *removableTime ? -1 : *installedTime == *removableTime ? 0 : 1;
}

int Run() {
    DebugOutput("QX_LAUNCH: last mod 2011-12-01B\r\n");
    std::string report;
    const bool restored = install_journal::RollBackUnfinished(report);
    if (!report.empty()) {
        DebugOutput("QX_LAUNCH: " + report + (restored ? "" : "; nothing is started") + ".\r\n");
    }
    if (!restored) {
        // The application folder holds parts of two installations: nothing
        // is started until the next start has put the old one back whole.
        platform::ui::EnsureApplication();
        MessageBox(nullptr,
                   CString(kNotRestored) + CString(report.c_str()) +
                       _T(".\nRestart the device to try again."),
                   CString(kUpdateCaption), MB_OK | MB_ICONSTOP | MB_TOPMOST);
        return 0;
    }
    if (IsCalibrationForced()) {
        return 0;
    }
    const std::optional<LaunchRequest> request = ScanTokens();
    if (!request) {
        return 0;
    }
    std::thread thread([&request] { LaunchThreadProc(*request); });
    thread.join();
    return 0;
}

} // namespace launchpad
