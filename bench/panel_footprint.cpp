// The panel as DeviceHost launches it, logged in and idle on the Monitor with
// its life line running: its resident and proportional memory against the
// 64 MiB goal and its share of one core against the 1 % goal, beside a plain
// Qt Widgets program with one 480x640 window on the same display in the same
// run. Without a display it starts itself again on a display server of the
// device's size.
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
#include <string>

#include "operator_panel/launch/launched_panel.h"
#include "platform/os/event.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "sim/pc_client/device_run.h"

namespace {

constexpr const char* kPassword = "Bench-Footprint-1";
constexpr int kReadySeconds = 180;
constexpr int kSettleSeconds = 10;
constexpr int kIdleSeconds = 30;
constexpr double kMemoryGoalMiB = 64;
constexpr double kCpuGoalPercent = 1;

struct Footprint {
    double rssMiB = -1;
    double pssMiB = -1;
    double cpuPercent = -1;
};

// The proportional set size in KiB; -1 when unreadable.
long PssKiB(pid_t process) {
    std::ifstream rollup("/proc/" + std::to_string(process) + "/smaps_rollup");
    for (std::string line; std::getline(rollup, line);) {
        if (line.rfind("Pss:", 0) == 0) {
            return std::stol(line.substr(4));
        }
    }
    return -1;
}

void Pause(int seconds) {
    platform::Event(true, false).Wait(static_cast<DWORD>(seconds) * 1000);
}

// After a settling time, the process's memory and its CPU over the idle time.
Footprint Measure(pid_t process) {
    Pause(kSettleSeconds);
    const double cpuBefore = pc_client::CpuSeconds(process);
    const auto start = std::chrono::steady_clock::now();
    Pause(kIdleSeconds);
    const double cpuAfter = pc_client::CpuSeconds(process);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Footprint footprint;
    footprint.rssMiB = pc_client::ResidentKiB(process) / 1024.0;
    footprint.pssMiB = PssKiB(process) / 1024.0;
    footprint.cpuPercent = cpuBefore < 0 || cpuAfter < 0 ? -1 : 100 * (cpuAfter - cpuBefore) / wall;
    return footprint;
}

void Print(const char* name, const Footprint& footprint) {
    std::printf("%-22s RSS %6.1f MiB (%.2f of %.0f MiB)  PSS %6.1f MiB (%.2f of %.0f MiB)  "
                "CPU %.3f %% of a core (%.2f of %.0f %%)\n",
                name, footprint.rssMiB, footprint.rssMiB / kMemoryGoalMiB, kMemoryGoalMiB, footprint.pssMiB,
                footprint.pssMiB / kMemoryGoalMiB, kMemoryGoalMiB, footprint.cpuPercent,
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
    const Footprint launched = Measure(panel);

    const pid_t plain = fork();
    if (plain == 0) {
        execl(self.c_str(), self.c_str(), "--plain-window", static_cast<char*>(nullptr));
        _exit(127);
    }
    const Footprint baseline = Measure(plain);
    kill(plain, SIGTERM);
    waitpid(plain, nullptr, 0);

    Print("panel (logged in, idle)", launched);
    Print("plain 480x640 Qt window", baseline);
    std::printf("panel / plain window: RSS %.2f, PSS %.2f, CPU %s\n", launched.rssMiB / baseline.rssMiB,
                launched.pssMiB / baseline.pssMiB,
                baseline.cpuPercent > 0 ? std::to_string(launched.cpuPercent / baseline.cpuPercent).c_str()
                                        : "(the plain window spends none)");
    kill(panel, SIGTERM);
    return 0;
}
