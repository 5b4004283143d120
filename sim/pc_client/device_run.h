#pragma once

// The simulated instrument and DeviceHost as processes on a flash store of
// their own, laid out as scripts/run lays it out: for end-to-end tests and
// benches. The programs are taken from one build folder.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace pc_client {

class DeviceRun {
public:
    // `bin`: the build's program folder; `root`: an empty flash-store root;
    // `iniFile`: the INI settings to install; the report templates of its
    // folder's "SerialPrintFormat" are laid out with them.
    DeviceRun(std::string bin, std::string root, std::string iniFile);
    ~DeviceRun();
    DeviceRun(const DeviceRun&) = delete;
    DeviceRun& operator=(const DeviceRun&) = delete;

    // Both programs run their clocks this many times faster (from the next
    // start on).
    void SetTimeScale(double scale) { m_timeScale = std::to_string(scale); }
    // The programs keep one clock, which stands still while any of them
    // waits for a processor, at a time scale other than 1 (from the next
    // start on): for a whole run, whose simulated chemistry must not run on
    // while DeviceHost waits. Load then lengthens the run in host time.
    void ShareClock() { m_shareClock = true; }
    // DeviceHost shows its windows only when asked: a display inherited from
    // the tests' environment would leave it waiting on a message box.
    void SetDisplay(bool display) { m_display = display; }
    // Whether the layout links the build's panel (and its help viewer) into
    // the application folder, so that DeviceHost starts it; without it the
    // device runs without a panel, as when its program is missing.
    void SetPanel(bool panel) { m_panel = panel; }
    // The simulated instrument's scenario file (default: its shipped one).
    void SetScenario(std::string path) { m_scenario = std::move(path); }
    // Lays out the store (administrator "admin" with `password`) and starts
    // the simulated instrument; false when either fails.
    bool Prepare(const std::string& password) { return LayOut(password) && StartSimulator(); }
    // Each step alone: the INI settings, the programs of the application
    // folder (links to the build's, so that the device finds its running
    // programs by path) and flash_layout (again on a store
    // laid out before, as a device's next update would), the simulator.
    bool LayOut(const std::string& password);
    bool StartSimulator();
    // One request line to the simulated instrument's control socket; its
    // reply line, or empty when the socket does not answer.
    std::string Control(const std::string& request) const;
    // How long the last Prepare's layout took, and the simulated
    // instrument's start up to its ready line, in seconds.
    double LayoutSeconds() const { return m_layoutSeconds; }
    double SimulatorSeconds() const { return m_simulatorSeconds; }
    pid_t SimulatorPid() const { return m_simulator; }
    // Starts DeviceHost; its process id, or -1.
    pid_t StartHost();
    // Waits for DeviceHost to end; its exit code, or -1 when it did not end
    // within `seconds` (it is then killed).
    int WaitHost(int seconds);
    // SIGTERM to DeviceHost, then WaitHost.
    int StopHost(int seconds);
    pid_t HostPid() const { return m_host; }

    // The PC ports; the panel's ports are free ones as well, so that runs
    // side by side do not meet.
    std::uint16_t CommandPort() const { return m_ports[0]; }
    std::uint16_t LifeLinePort() const { return m_ports[1]; }
    // The panel's ports (the INI settings'), and the flash-store root, which
    // a panel of the run shares.
    std::uint16_t PanelCommandPort() const { return m_ports[2]; }
    std::uint16_t PanelLifeLinePort() const { return m_ports[3]; }
    const std::string& Root() const { return m_root; }

    // Copies the panel's flash-store pictures of a build's program folder
    // into a root's "NAND_FLASH/qxctoc"; false when they cannot be copied.
    static bool LayOutPanelPictures(const std::string& bin, const std::string& root);

private:
    pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& output);
    // The programs of the device image, as links to the build's programs.
    bool LinkPrograms(const std::string& folder) const;
    // The report templates of the INI settings' folder, when it has them.
    bool LayOutReportTemplates(const std::filesystem::path& folder) const;
    // The INI settings with the panel's ports replaced.
    bool InstallIni(const std::string& target) const;
    void StopSimulator();

    std::string m_bin;
    std::string m_root;
    std::string m_iniFile;
    std::string m_password;
    std::string m_timeScale = "1";
    std::string m_scenario;
    bool m_display = false;
    bool m_shareClock = false;
    bool m_panel = false;
    std::uint16_t m_ports[4] = {};
    pid_t m_simulator = -1;
    pid_t m_host = -1;
    double m_layoutSeconds = 0;
    double m_simulatorSeconds = 0;
};

// The resident memory of a process in KiB; -1 when it cannot be read.
long ResidentKiB(pid_t process);
// Starts the peak of the process's resident memory again from what it holds
// now; false when the system does not let it.
bool ResetPeakResident(pid_t process);
// The peak of the process's resident memory in KiB; -1 when unreadable.
long PeakResidentKiB(pid_t process);
// The open descriptors of a process; -1 when they cannot be counted.
int OpenDescriptors(pid_t process);
// What the threads of a process now running have spent on a CPU, in
// seconds, and how often they were switched in (each wake-up counts); -1
// when the process cannot be read.
double CpuSeconds(pid_t process);
long Wakeups(pid_t process);
// The shared libraries a process has loaded; -1 when it cannot be read.
int LoadedLibraries(pid_t process);
// The distinct IPv4 addresses of the peers connected to a local TCP port of
// the process's network namespace, as the server's accept gives them; -1
// when they cannot be read.
int PeerAddresses(pid_t process, std::uint16_t port);

} // namespace pc_client
