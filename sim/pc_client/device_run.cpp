/*
 * Runs the simulated instrument and DeviceHost as child processes on a store folder, and measures
 * running processes through /proc. LayOut fills the store and runs flash_layout to its end,
 * StartSimulator waits for a ready line in the simulator's output file, and StartHost returns
 * without waiting, so the calls go in that order. Spawn starts the programs and Reap collects
 * their exit codes. m_simulator and m_host are -1 when there is no child to stop, which the
 * destructor relies on.
 */
#include "sim/pc_client/device_run.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/os/event.h"
#include "platform/os/tests/free_port.h"

namespace pc_client {
namespace {

constexpr DWORD kPollMs = 50;
// The simulator's ready line is looked for more often: its start is timed.
constexpr DWORD kReadyPollMs = 5;

void Pause(DWORD ms = kPollMs) {
    platform::Event(true, false).Wait(ms);
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Adds up one number of every thread's file `name` in /proc/<process>/task:
// the first of the file, or of its line that starts with `line` when one is
// given; -1 when the process cannot be read.
double SumOverThreads(pid_t process, const char* name, const std::string& line) {
    std::error_code error;
    double sum = 0;
    bool any = false;
    for (std::filesystem::directory_iterator task("/proc/" + std::to_string(process) + "/task", error);
         !error && task != std::filesystem::directory_iterator(); task.increment(error)) {
        std::ifstream file(task->path() / name);
        for (std::string text; std::getline(file, text);) {
            // With an empty `line` this test is skipped and each line of the file adds its first
            // number, which suits a one-line file such as schedstat. A thread's file that cannot
            // be opened adds nothing.
            if (!line.empty() && text.rfind(line, 0) != 0) {
                continue;
            }
            std::istringstream words(text.substr(line.size()));
            double value = 0;
            words >> value;
            sum += value;
            any = true;
        }
    }
    return any ? sum : -1;
}

bool FileHas(const std::string& path, const std::string& text) {
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    return content.str().find(text) != std::string::npos;
}

// The exit code of an ended child; -1 while it runs (or on failure).
int Reap(pid_t child, bool block) {
    int status = 0;
    if (waitpid(child, &status, block ? 0 : WNOHANG) != child) {
        return -1;
    }
    // An exit code of 3 comes back as 3, and an end by SIGKILL (9) as 128 + 9 = 137. Both are 0 or
    // more, so -1 stays free for a child that still runs.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

DeviceRun::DeviceRun(std::string bin, std::string root, std::string iniFile)
    : m_bin(std::move(bin)), m_root(std::move(root)), m_iniFile(std::move(iniFile)) {
    for (std::uint16_t& port : m_ports) {
        port = platform::testing::FreePort();
    }
}

// DeviceHost is stopped first, so that the simulated instrument is still there while it shuts
// down. The check matters because kill takes a process id of -1 as every process the caller may
// signal.
DeviceRun::~DeviceRun() {
    if (m_host > 0) {
        StopHost(60);
    }
    StopSimulator();
}

pid_t DeviceRun::Spawn(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& output) {
    // Everything the child needs is made before the fork: after it, only
    // calls that are safe in a copy of a threaded process are made.
    const std::string path = m_bin + "/" + program;
    std::vector<std::string> settings{"QXCTOC_ROOT=" + m_root, "QXCTOC_TIME_SCALE=" + m_timeScale};
    if (program == "flash_layout") {
        settings.push_back("QXCTOC_ADMIN_PASSWORD=" + m_password);
    }
    // One clock for each scale, as the scale may change between starts.
    if (m_shareClock && std::stod(m_timeScale) != 1.0) {
        settings.push_back("QXCTOC_CLOCK_SHARE=" + m_root + "/clock-" + m_timeScale);
    }
    // The vector holds pointers into the strings of `settings`, so `settings` must be complete by
    // now: a later push_back could move the strings and leave the pointers dangling. The same
    // holds for `words` and `argv` below.
    std::vector<char*> environment;
    for (std::string& setting : settings) {
        environment.push_back(setting.data());
    }
    // Inherited values of these names are dropped even when no new one was set above, so a
    // password or clock share in the caller's own environment does not reach the child.
    std::vector<std::string_view> replaced{
        "QXCTOC_ROOT=", "QXCTOC_TIME_SCALE=", "QXCTOC_ADMIN_PASSWORD=", "QXCTOC_CLOCK_SHARE="};
    if (program == "device_host" && !m_display) {
        replaced.insert(replaced.end(), {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="});
    }
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view name(*entry);
        if (std::none_of(replaced.begin(), replaced.end(),
                         [name](std::string_view prefix) { return name.rfind(prefix, 0) == 0; })) {
            environment.push_back(*entry);
        }
    }
    environment.push_back(nullptr);
    std::vector<std::string> words = arguments;
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // Close-on-exec takes care of `out` itself; dup2 clears that flag on its copies, so
        // standard output and error stay open in the program. If the open fails, the child keeps
        // the parent's output.
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        execve(path.c_str(), argv.data(), environment.data());
        _exit(127);
    }
    return child;
}

bool DeviceRun::InstallIni(const std::string& target) const {
    std::ifstream in(m_iniFile);
    std::ofstream out(target);
    for (std::string line; std::getline(in, line);) {
        const std::string end = !line.empty() && line.back() == '\r' ? "\r" : "";
        if (line.rfind("CommandResponseServerPortForHostGUI", 0) == 0) {
            line = "CommandResponseServerPortForHostGUI = " + std::to_string(m_ports[2]) + end;
        } else if (line.rfind("LifeLineServerPortForHostGUI", 0) == 0) {
            line = "LifeLineServerPortForHostGUI = " + std::to_string(m_ports[3]) + end;
        }
        out << line << "\n";
    }
    // The loop leaves eof set when it has read to the end of the file. A settings file that cannot
    // be opened fails without eof and so gives false.
    return in.eof() && out.good();
}

bool DeviceRun::LinkPrograms(const std::string& folder) const {
    std::vector<std::pair<std::string, std::string>> links{{"device_host", folder + "/DeviceHost"}};
    if (m_panel) {
        links.insert(links.end(), {{"operator_panel", folder + "/OperatorPanel"},
                                   {"help_viewer", m_root + "/peghelp.exe"}});
    }
    for (const auto& [program, link] : links) {
        std::error_code error;
        // create_symlink fails on an existing name, so the link of an earlier layout goes first.
        // The target is made absolute because a relative one would be looked up from the link's
        // own folder.
        std::filesystem::remove(link, error);
        std::filesystem::create_symlink(std::filesystem::absolute(m_bin + "/" + program), link, error);
        if (error) {
            return false;
        }
    }
    return true;
}

bool DeviceRun::LayOut(const std::string& password) {
    const std::filesystem::path folder = std::filesystem::path(m_root) / "NAND_FLASH" / "qxctoc";
    std::filesystem::create_directories(folder);
    if (!InstallIni((folder / "TOCIniSettings.ini").string()) || !LinkPrograms(folder.string()) ||
        !LayOutReportTemplates(folder)) {
        return false;
    }
    // The panel's pictures, when the build drew them (a run without the
    // panel has none).
    if (std::filesystem::is_directory(std::filesystem::path(m_bin) / "panel_flash") &&
        !LayOutPanelPictures(m_bin, m_root)) {
        return false;
    }
    // Spawn reads m_password when it builds the environment of flash_layout, so it is set before
    // that call. The time taken from here covers flash_layout alone, not the copying above.
    m_password = password;
    const auto start = std::chrono::steady_clock::now();
    const pid_t layout =
        Spawn("flash_layout",
              {"--root", m_root, "--crsl", std::to_string(m_ports[0]), "--llsl", std::to_string(m_ports[1])},
              m_root + "/flash_layout.out");
    if (layout < 0 || Reap(layout, true) != 0) {
        return false;
    }
    m_layoutSeconds = SecondsSince(start);
    return true;
}

// The report templates shipped beside the INI settings, which the device only
// reads: without them every printout fails before its first line.
bool DeviceRun::LayOutReportTemplates(const std::filesystem::path& folder) const {
    const std::filesystem::path shipped =
        std::filesystem::path(m_iniFile).parent_path() / "SerialPrintFormat";
    std::error_code error;
    if (!std::filesystem::is_directory(shipped, error)) {
        return true;
    }
    std::filesystem::create_directories(folder / "SerialPrintFormat", error);
    std::filesystem::copy(
        shipped, folder / "SerialPrintFormat",
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

bool DeviceRun::LayOutPanelPictures(const std::string& bin, const std::string& root) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(root) / "NAND_FLASH" / "qxctoc";
    std::filesystem::create_directories(folder, error);
    std::filesystem::copy(
        std::filesystem::path(bin) / "panel_flash", folder,
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

bool DeviceRun::StartSimulator() {
    const std::string simulatorOut = m_root + "/instrument_sim.out";
    std::vector<std::string> simulatorArguments{"--root", m_root};
    if (!m_scenario.empty()) {
        simulatorArguments.insert(simulatorArguments.end(), {"--scenario", m_scenario});
    }
    const auto start = std::chrono::steady_clock::now();
    m_simulator = Spawn("instrument_sim", simulatorArguments, simulatorOut);
    for (int round = 0; round < 30000 / static_cast<int>(kReadyPollMs); ++round) {
        if (FileHas(simulatorOut, "instrument_sim ready")) {
            m_simulatorSeconds = SecondsSince(start);
            return true;
        }
        // The child has ended without a ready line and is now collected. Its id may go to another
        // process, so it is forgotten here and StopSimulator cannot signal a stranger. After a
        // timeout the id is kept, and the destructor still stops the child.
        if (Reap(m_simulator, false) >= 0) {
            m_simulator = -1;
            return false;
        }
        Pause(kReadyPollMs);
    }
    return false;
}

std::string DeviceRun::Control(const std::string& request) const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = m_root + "/instrument_sim.sock";
    // The path must leave room for a closing zero byte, which the zeroed `address` supplies. With
    // the 108 bytes that Linux gives sun_path, 107 characters is the longest path that passes.
    if (path.size() >= sizeof address.sun_path) {
        return {};
    }
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return {};
    }
    std::string reply;
    const std::string line = request + "\n";
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE, which would
    // by default end the calling process.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
        char byte = 0;
        while (recv(fd, &byte, 1, 0) == 1 && byte != '\n') {
            reply += byte;
        }
    }
    close(fd);
    return reply;
}

pid_t DeviceRun::StartHost() {
    m_host = Spawn("device_host", {}, m_root + "/device_host.out");
    return m_host;
}

// Polls every 50 ms, so 60 seconds make 60 * 1000 / 50 = 1200 rounds. A DeviceHost that SIGTERM
// (15) ends outright gives 143, not the -1 of a timeout.
int DeviceRun::WaitHost(int seconds) {
    for (int round = 0; round < seconds * 1000 / static_cast<int>(kPollMs); ++round) {
        if (const int code = Reap(m_host, false); code >= 0) {
            m_host = -1;
            return code;
        }
        Pause();
    }
    kill(m_host, SIGKILL);
    Reap(m_host, true);
    m_host = -1;
    return -1;
}

// Needs a DeviceHost that was started and not yet collected by WaitHost: m_host is -1 otherwise,
// and kill would then signal every process it may.
int DeviceRun::StopHost(int seconds) {
    kill(m_host, SIGTERM);
    return WaitHost(seconds);
}

void DeviceRun::StopSimulator() {
    if (m_simulator > 0) {
        kill(m_simulator, SIGTERM);
        Reap(m_simulator, true);
        m_simulator = -1;
    }
}

namespace {

// A "VmXxx:" field of the process's status in KiB; -1 when it cannot be read.
long StatusKiB(pid_t process, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) {
            // For a line "VmRSS:   1234 kB" the text after the field name is "   1234 kB"; stol
            // skips the blanks and stops at the unit, giving 1234.
            return std::stol(line.substr(field.size()));
        }
    }
    return -1;
}

} // namespace

long ResidentKiB(pid_t process) {
    return StatusKiB(process, "VmRSS:");
}

bool ResetPeakResident(pid_t process) {
    std::ofstream clear("/proc/" + std::to_string(process) + "/clear_refs");
    clear << "5";
    // A refusal by the kernel shows only when the buffered text is written, so the flush has to
    // come before the stream's state is read.
    clear.flush();
    return static_cast<bool>(clear);
}

long PeakResidentKiB(pid_t process) {
    return StatusKiB(process, "VmHWM:");
}

int OpenDescriptors(pid_t process) {
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator entry("/proc/" + std::to_string(process) + "/fd", error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        ++count;
    }
    return error ? -1 : count;
}

double CpuSeconds(pid_t process) {
    // The first number of a thread's schedstat: nanoseconds on a CPU.
    const double nanoseconds = SumOverThreads(process, "schedstat", "");
    return nanoseconds < 0 ? -1 : nanoseconds / 1e9;
}

long Wakeups(pid_t process) {
    const double voluntary = SumOverThreads(process, "status", "voluntary_ctxt_switches:");
    // This name contains the one above from its fourth letter on. The two are still counted apart,
    // since SumOverThreads matches at the start of a line only.
    const double forced = SumOverThreads(process, "status", "nonvoluntary_ctxt_switches:");
    return voluntary < 0 || forced < 0 ? -1 : static_cast<long>(voluntary + forced);
}

int LoadedLibraries(pid_t process) {
    std::ifstream maps("/proc/" + std::to_string(process) + "/maps");
    if (!maps) {
        return -1;
    }
    // A library is usually mapped in several pieces, each with a line of its own; the set of paths
    // counts it once. Searching for ".so" anywhere in the path also takes names such as
    // "libc.so.6".
    std::set<std::string> libraries;
    for (std::string line; std::getline(maps, line);) {
        const std::size_t path = line.find('/');
        if (path != std::string::npos && line.find(".so", path) != std::string::npos) {
            libraries.insert(line.substr(path));
        }
    }
    return static_cast<int>(libraries.size());
}

int PeerAddresses(pid_t process, std::uint16_t port) {
    std::ifstream table("/proc/" + std::to_string(process) + "/net/tcp");
    if (!table) {
        return -1;
    }
    constexpr const char* kEstablished = "01";
    std::set<std::string> peers;
    std::string line;
    std::getline(table, line); // the column names
    while (std::getline(table, line)) {
        // "sl local_address rem_address st ...", addresses as hex "ADDRESS:PORT".
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        const std::size_t colon = local.find(':');
        // A local address "0100007F:1F90" has port 0x1F90 = 8080, and the state test leaves out
        // listening and closing sockets. Only the remote address goes into the set, so two
        // connections from one machine count as one peer.
        if (colon != std::string::npos && state == kEstablished &&
            std::stoul(local.substr(colon + 1), nullptr, 16) == port) {
            peers.insert(remote.substr(0, remote.find(':')));
        }
    }
    return static_cast<int>(peers.size());
}

} // namespace pc_client
