// The device as scripts/run runs it, on a display of the device's size:
// DeviceHost with its windows and the panel it launches, logged in and idle
// on the Monitor with its life line running. The panel's resident and
// proportional memory against the 64 MiB goal and its share of one core
// against the 1 % goal, beside a plain Qt Widgets program with one 480x640
// window on the same display in the same run; DeviceHost's resident memory
// against the 24 MiB goal idle, and against the 32 MiB goal once 64 PC
// clients have logged in and been served, after they left and at its peak
// (VmHWM) while they came and went, with the mappings that hold the most of
// it. Beside each resident figure its proportional share (pages
// shared with other processes, such as the window libraries, counted in
// parts) and its private memory (what the process alone holds). Without a
// display it starts itself again on a display server of the device's size.
// A step that fails fails the bench.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "operator_panel/launch/launched_panel.h"
#include "platform/os/event.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "sim/pc_client/device_run.h"
#include "sim/pc_client/pc_session.h"

namespace {

constexpr const char* kPassword = "Bench-Footprint-1";
constexpr int kReadySeconds = 180;
constexpr int kSettleSeconds = 10;
constexpr int kIdleSeconds = 30;
constexpr double kMemoryGoalMiB = 64;
constexpr double kCpuGoalPercent = 1;
constexpr double kHostIdleGoalMiB = 24;
constexpr double kHostClientsGoalMiB = 32;
constexpr int kClients = 64;
constexpr int kMappingsShown = 8;

struct Footprint {
    double rssMiB = -1;
    double pssMiB = -1;
    double privateMiB = -1;
    double cpuPercent = -1;
};

// The sum of the named fields of a process's memory summary, in KiB; -1 when
// unreadable.
long RollupKiB(pid_t process, const std::vector<std::string>& fields) {
    std::ifstream rollup("/proc/" + std::to_string(process) + "/smaps_rollup");
    long sum = 0;
    std::size_t found = 0;
    for (std::string line; std::getline(rollup, line);) {
        for (const std::string& field : fields) {
            if (line.rfind(field + ":", 0) == 0) {
                sum += std::stol(line.substr(field.size() + 1));
                ++found;
            }
        }
    }
    return found == fields.size() ? sum : -1;
}

// A process's resident, proportional and private memory now.
Footprint MemoryOf(pid_t process) {
    Footprint footprint;
    footprint.rssMiB = pc_client::ResidentKiB(process) / 1024.0;
    footprint.pssMiB = RollupKiB(process, {"Pss"}) / 1024.0;
    footprint.privateMiB = RollupKiB(process, {"Private_Clean", "Private_Dirty"}) / 1024.0;
    return footprint;
}

// False when its memory could not be read: the process has gone.
bool Read(const Footprint& footprint) {
    return footprint.rssMiB >= 0 && footprint.pssMiB >= 0 && footprint.privateMiB >= 0;
}

// False when its memory or its CPU over the idle time could not be read.
bool ReadIdle(const Footprint& footprint) {
    return Read(footprint) && footprint.cpuPercent >= 0;
}

void Pause(int seconds) {
    platform::Event(true, false).Wait(static_cast<DWORD>(seconds) * 1000);
}

// After a settling time, each process's memory and its CPU over the same
// idle time.
std::vector<Footprint> Measure(const std::vector<pid_t>& processes) {
    Pause(kSettleSeconds);
    std::vector<double> cpuBefore;
    for (const pid_t process : processes) {
        cpuBefore.push_back(pc_client::CpuSeconds(process));
    }
    const auto start = std::chrono::steady_clock::now();
    Pause(kIdleSeconds);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<Footprint> footprints;
    for (std::size_t i = 0; i < processes.size(); ++i) {
        const double cpuAfter = pc_client::CpuSeconds(processes[i]);
        Footprint footprint = MemoryOf(processes[i]);
        footprint.cpuPercent = cpuBefore[i] < 0 || cpuAfter < 0 ? -1 : 100 * (cpuAfter - cpuBefore[i]) / wall;
        footprints.push_back(footprint);
    }
    return footprints;
}

// The mappings that hold the most of a process's resident memory, in KiB,
// one line each: by file, anonymous memory (the heaps, the stacks) together.
std::string ResidentByMapping(pid_t process) {
    std::ifstream smaps("/proc/" + std::to_string(process) + "/smaps");
    std::map<std::string, long> byName;
    std::string name;
    for (std::string line; std::getline(smaps, line);) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first == "Rss:") {
            long kib = 0;
            fields >> kib;
            byName[name] += kib;
        } else if (first.find('-') != std::string::npos && first.back() != ':') {
            std::string skip, path;
            fields >> skip >> skip >> skip >> skip;
            std::getline(fields >> std::ws, path);
            name = path.empty() || path[0] == '[' ? "anonymous " + path : path;
        }
    }
    std::multimap<long, std::string, std::greater<>> largest;
    for (const auto& [mapping, kib] : byName) {
        largest.emplace(kib, mapping);
    }
    std::string text;
    int shown = 0;
    for (const auto& [kib, mapping] : largest) {
        if (shown++ == kMappingsShown) {
            break;
        }
        text += "    " + std::to_string(kib) + " KiB  " + mapping + "\n";
    }
    return text;
}

// Its proportional memory counts the pages it shares with the panel (the
// window libraries) half.
void PrintHost(const std::string& when, const Footprint& footprint, double goalMiB) {
    std::printf("DeviceHost %-34s RSS %6.1f MiB (%.2f of %.0f MiB)  PSS %6.1f MiB (%.2f)  private %6.1f MiB "
                "(%.2f)\n",
                when.c_str(), footprint.rssMiB, footprint.rssMiB / goalMiB, goalMiB, footprint.pssMiB,
                footprint.pssMiB / goalMiB, footprint.privateMiB, footprint.privateMiB / goalMiB);
}

// A PC client logged in, with its life line: it stays connected while it lives.
struct Client {
    pc_client::Session session;
    pc_client::LifeLine lifeLine;
};

// kClients PC clients logged in one after another, each served a life-line
// poll and a core request; empty (the reason printed) when one is refused.
std::vector<std::unique_ptr<Client>> ServeClients(const pc_client::DeviceRun& run) {
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kClients; ++i) {
        auto client = std::make_unique<Client>();
        CTOCResponsePacket response;
        CTOCStatusStruct status;
        if (!client->session.Connect(pc_client::OwnAddress(), run.CommandPort()) ||
            client->session.LogIn(_T("admin"), kPassword) != 0 ||
            !client->lifeLine.Connect(pc_client::OwnAddress(), run.LifeLinePort()) ||
            !client->lifeLine.Poll(status) || !client->session.Core(pc_client::kCoreProbe, {}, response)) {
            std::fprintf(stderr, "PC client %d was not served\n", i + 1);
            return {};
        }
        clients.push_back(std::move(client));
    }
    return clients;
}

void Print(const char* name, const Footprint& footprint) {
    std::printf("%-22s RSS %6.1f MiB (%.2f of %.0f MiB)  PSS %6.1f MiB (%.2f)  private %6.1f MiB (%.2f)  "
                "CPU %.3f %% of a core (%.2f of %.0f %%)\n",
                name, footprint.rssMiB, footprint.rssMiB / kMemoryGoalMiB, kMemoryGoalMiB, footprint.pssMiB,
                footprint.pssMiB / kMemoryGoalMiB, footprint.privateMiB,
                footprint.privateMiB / kMemoryGoalMiB, footprint.cpuPercent,
                footprint.cpuPercent / kCpuGoalPercent, kCpuGoalPercent);
}

// The baseline: one plain 480x640 window until it is ended.
int RunPlainWindow(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(480, 640);
    window.move(0, 0);
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--plain-window") {
        return RunPlainWindow(argc, argv);
    }
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    if (std::getenv("DISPLAY") == nullptr) {
        const std::string again = "xvfb-run -a -s '-screen 0 480x640x24' '" + self.string() + "'";
        const int status = std::system(again.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const std::filesystem::path bin = self.parent_path();
    const std::filesystem::path source = std::filesystem::path(__FILE__).parent_path().parent_path();
    platform::testing::ScopedTempRoot root("qxctoc-footprint-bench");
    pc_client::DeviceRun run(bin.string(), root.Path().string(),
                             (source / "scripts/flash/TOCIniSettings.ini").string());
    run.SetPanel(true);
    run.SetDisplay(true);
    if (!run.Prepare(kPassword) || run.StartHost() <= 0) {
        std::fprintf(stderr, "the device did not start\n");
        return 1;
    }
    pid_t panel = -1;
    std::vector<unsigned long> login;
    if (!panel_launch::WaitFor(kReadySeconds, [&] {
            panel = panel_launch::ChildRunning(run.HostPid(), (bin / "operator_panel").string());
            return panel > 0 && !(login = panel_launch::WindowsOf(panel, "^User Login$")).empty();
        })) {
        std::fprintf(stderr, "the panel showed no login\n");
        return 1;
    }
    panel_launch::TypeLogin(login.front(), "admin", kPassword);
    if (!panel_launch::WaitFor(kReadySeconds,
                               [&] { return !panel_launch::WindowsOf(panel, "^QXCTOC").empty(); })) {
        std::fprintf(stderr, "the panel did not log in\n");
        return 1;
    }
    const pid_t host = run.HostPid();
    const std::vector<Footprint> idle = Measure({panel, host});
    const std::string hostMappings = ResidentByMapping(host);

    // The figures after the clients settle and after they leave show none of
    // what their logins held at once: the peak while they came and went does.
    const bool peakOfClients = pc_client::ResetPeakResident(host);
    std::vector<std::unique_ptr<Client>> clients = ServeClients(run);
    if (clients.empty()) {
        return 1;
    }
    Pause(kSettleSeconds);
    const Footprint withClients = MemoryOf(host);
    clients.clear();
    Pause(kSettleSeconds);
    const Footprint afterClients = MemoryOf(host);
    const double peakMiB = pc_client::PeakResidentKiB(host) / 1024.0;

    const pid_t plain = fork();
    if (plain == 0) {
        execl(self.c_str(), self.c_str(), "--plain-window", static_cast<char*>(nullptr));
        _exit(127);
    }
    const Footprint baseline = Measure({plain}).front();
    kill(plain, SIGTERM);
    waitpid(plain, nullptr, 0);

    if (!ReadIdle(idle[0]) || !ReadIdle(idle[1]) || !ReadIdle(baseline) || !Read(withClients) ||
        !Read(afterClients) || peakMiB < 0) {
        std::fprintf(stderr, "a process ended before it was measured\n");
        return 1;
    }
    PrintHost("idle, its windows and the panel up:", idle[1], kHostIdleGoalMiB);
    std::printf("  its largest mappings:\n%s", hostMappings.c_str());
    PrintHost("with " + std::to_string(kClients) + " PC clients logged in:", withClients,
              kHostClientsGoalMiB);
    PrintHost("after the " + std::to_string(kClients) + " PC clients left:", afterClients,
              kHostClientsGoalMiB);
    std::printf("DeviceHost peak resident (VmHWM) %s: %.1f MiB (%.2f of %.0f MiB)\n",
                peakOfClients ? "while the PC clients came and left" : "since its start", peakMiB,
                peakMiB / kHostClientsGoalMiB, kHostClientsGoalMiB);
    const Footprint& launched = idle[0];
    Print("panel (logged in, idle)", launched);
    Print("plain 480x640 Qt window", baseline);
    std::printf("panel / plain window: RSS %.2f, PSS %.2f, CPU %s\n", launched.rssMiB / baseline.rssMiB,
                launched.pssMiB / baseline.pssMiB,
                baseline.cpuPercent > 0 ? std::to_string(launched.cpuPercent / baseline.cpuPercent).c_str()
                                        : "(the plain window spends none)");
    kill(panel, SIGTERM);
    return 0;
}
