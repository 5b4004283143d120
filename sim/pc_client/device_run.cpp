#include "sim/pc_client/device_run.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/os/event.h"
#include "platform/os/tests/free_port.h"

namespace pc_client {
namespace {

constexpr DWORD kPollMs = 50;

void Pause() {
    platform::Event(true, false).Wait(kPollMs);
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
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

DeviceRun::DeviceRun(std::string bin, std::string root, std::string iniFile)
    : m_bin(std::move(bin)), m_root(std::move(root)), m_iniFile(std::move(iniFile)) {
    for (std::uint16_t& port : m_ports) {
        port = platform::testing::FreePort();
    }
}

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
    std::vector<char*> environment;
    for (std::string& setting : settings) {
        environment.push_back(setting.data());
    }
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view name(*entry);
        if (name.rfind("QXCTOC_ROOT=", 0) != 0 && name.rfind("QXCTOC_TIME_SCALE=", 0) != 0 &&
            name.rfind("QXCTOC_ADMIN_PASSWORD=", 0) != 0) {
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
    return in.eof() && out.good();
}

bool DeviceRun::Prepare(const std::string& password) {
    const std::filesystem::path folder = std::filesystem::path(m_root) / "NAND_FLASH" / "qxctoc";
    std::filesystem::create_directories(folder);
    if (!InstallIni((folder / "TOCIniSettings.ini").string())) {
        return false;
    }
    m_password = password;
    const pid_t layout =
        Spawn("flash_layout",
              {"--root", m_root, "--crsl", std::to_string(m_ports[0]), "--llsl", std::to_string(m_ports[1])},
              m_root + "/flash_layout.out");
    if (layout < 0 || Reap(layout, true) != 0) {
        return false;
    }
    const std::string simulatorOut = m_root + "/instrument_sim.out";
    std::vector<std::string> simulatorArguments{"--root", m_root};
    if (!m_scenario.empty()) {
        simulatorArguments.insert(simulatorArguments.end(), {"--scenario", m_scenario});
    }
    m_simulator = Spawn("instrument_sim", simulatorArguments, simulatorOut);
    for (int round = 0; round < 600; ++round) {
        if (FileHas(simulatorOut, "instrument_sim ready")) {
            return true;
        }
        if (Reap(m_simulator, false) >= 0) {
            m_simulator = -1;
            return false;
        }
        Pause();
    }
    return false;
}

pid_t DeviceRun::StartHost() {
    m_host = Spawn("device_host", {}, m_root + "/device_host.out");
    return m_host;
}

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

long ResidentKiB(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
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

long CpuTicks(pid_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos) {
        return -1;
    }
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    long user = 0, system = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) {
            user = std::stol(field);
        } else if (index == 15) {
            system = std::stol(field);
            return user + system;
        }
    }
    return -1;
}

} // namespace pc_client
