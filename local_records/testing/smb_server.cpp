/*
 * Runs smbd as a child process of the test and tears it down again. Start goes through a fixed
 * order: folders and share files, then the configuration, then the password entry that smbpasswd
 * makes through that configuration, then fork and exec, then polling the port until it accepts.
 * The session queries run smbstatus against the same configuration file, so they see this server's
 * state and not that of a system-wide Samba. The destructor relies on m_pid and m_root to know how
 * far Start got.
 */
#include "local_records/testing/smb_server.h"

#include <gtest/gtest.h>

#include "local_records/share/smb_share.h"
#include "platform/os/clock.h"
#include "platform/os/hosting_settings.h"
#include "platform/os/registry.h"
#include "platform/os/tests/free_port.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <signal.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace export_test {

namespace {

constexpr const char* kSmbd = "/usr/sbin/smbd";
constexpr int kStartWaitMs = 60000;
constexpr int kSessionEndWaitMs = 10000;

// Probes by a real connect to loopback, closed at once; it succeeds only when something listens on
// the port.
bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

// Collects what the command prints to standard output. A pipe that cannot be opened gives an empty
// string, which OpenSessions turns into -1.
std::string Output(const std::string& command) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::string();
    }
    std::string out;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0;) {
        out.append(chunk, got);
    }
    ::pclose(pipe);
    return out;
}

} // namespace

bool SmbServer::Installed() {
    return ::access(kSmbd, X_OK) == 0;
}

// With CI=true this holds even without smbd, so the tests run and Start reports the failure
// instead of the tests being skipped.
bool SmbServer::Available() {
    const char* ci = std::getenv("CI");
    return Installed() || (ci != nullptr && std::string(ci) == "true");
}

bool SmbServer::Start(std::string& reason, const std::vector<std::pair<std::string, std::string>>& files) {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer and the string
    // then holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "qxctoc-smb-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        reason = "no temporary folder";
        return false;
    }
    m_root = pattern;
    // The share's user reads below this folder.
    std::filesystem::permissions(m_root, std::filesystem::perms::owner_all |
                                             std::filesystem::perms::group_exec |
                                             std::filesystem::perms::others_exec);
    for (const char* folder : {"private", "lock", "state", "cache", "pid", "log", "share"}) {
        std::filesystem::create_directories(m_root / folder);
    }
    m_share = m_root / "share";
    std::filesystem::permissions(m_share, std::filesystem::perms::all);
    const std::filesystem::path import = m_share / kImportFolder;
    std::filesystem::create_directories(import);
    for (const auto& [name, text] : files) {
        // The temporary stream closes at the end of the statement, so the content is on disk
        // before the permissions change and the server starts.
        std::ofstream(import / name, std::ios::binary) << text;
    }
    // The iterator visits what lies below the share folder, not the folder itself. Entries get
    // mode 0755: the share's user can read files and enter folders.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_share)) {
        std::filesystem::permissions(
            entry.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                              std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                              std::filesystem::perms::others_exec);
    }
    m_port = platform::testing::FreePort();
    m_config = m_root / "smb.conf";
    const std::string root = m_root.string();
    // Each state path points below the temporary folder, so the server needs no system Samba
    // folders. The file must be complete before smbpasswd and smbd read it.
    std::ofstream(m_config) << "[global]\n"
                            << "server role = standalone server\n"
                            << "smb ports = " << m_port << "\n"
                            << "interfaces = 127.0.0.1\nbind interfaces only = yes\n"
                            << "private dir = " << root << "/private\n"
                            << "lock directory = " << root << "/lock\n"
                            << "state directory = " << root << "/state\n"
                            << "cache directory = " << root << "/cache\n"
                            << "pid directory = " << root << "/pid\n"
                            << "ncalrpc dir = " << root << "/state/ncalrpc\n"
                            << "log file = " << root << "/log/smbd.log\n"
                            << "passdb backend = tdbsam:" << root << "/private/passdb.tdb\n"
                            << "server min protocol = SMB2\ndisable netbios = yes\nload printers = no\n"
                            << "printing = bsd\nprintcap name = /dev/null\ndisable spoolss = yes\n"
                            << "map to guest = never\n"
                            << "[" << kShare << "]\npath = " << m_share.string() << "\nread only = yes\n"
                            << "valid users = " << kUser << "\n";
    // With -s smbpasswd reads the new password and its confirmation from standard input, hence the
    // password printed twice. The -a option adds the entry, for which Samba needs a system account
    // of that name.
    const std::string add = std::string("printf '%s\\n%s\\n' '") + kPassword + "' '" + kPassword +
                            "' | smbpasswd -c '" + m_config.string() + "' -s -a " + kUser +
                            " >/dev/null 2>&1";
    if (std::system(add.c_str()) != 0) {
        reason = "smbpasswd could not add the user";
        return false;
    }
    // The child leads its own process group, and --no-process-group keeps smbd in it, so the
    // destructor can signal the server with its children. If exec fails, _exit(127) ends the child
    // without running the test program's exit handlers, and the loop below sees it as ended.
    m_pid = ::fork();
    if (m_pid == 0) {
        ::setpgid(0, 0);
        ::execl(kSmbd, kSmbd, "--foreground", "--no-process-group", "-s", m_config.c_str(), "--debuglevel=0",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // 60000 ms in steps of 50 ms gives up to 1200 probes; the time spent in the probes comes on
    // top.
    for (int waited = 0; waited < kStartWaitMs; waited += 50) {
        if (Accepts(m_port)) {
            return true;
        }
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // The child is reaped here, so its number may be reused; -1 keeps the destructor from
            // signalling it.
            m_pid = -1;
            reason = "smbd ended at start; see " + root + "/log/smbd.log";
            return false;
        }
        ::usleep(50000);
    }
    // m_pid stays set, so the destructor still stops a server that is merely slow.
    reason = "smbd did not listen in time";
    return false;
}

int SmbServer::OpenSessions() const {
    const std::string out = Output("smbstatus -s '" + m_config.string() + "' -b 2>/dev/null");
    // The version banner shows that smbstatus really answered; without it, no output would pass
    // for no sessions.
    if (out.find("Samba version") == std::string::npos) {
        return -1;
    }
    // One line a session, below the header's line of dashes.
    const std::size_t rule = out.find("\n---");
    // Searching from rule + 1 skips the line break before the dashes and finds the one that ends
    // them. For "hdr\n---\nx" rule is 3, below is 7 and the listing starts at 8.
    const std::size_t below = rule == std::string::npos ? rule : out.find('\n', rule + 1);
    if (below == std::string::npos) {
        return 0;
    }
    int sessions = 0;
    std::istringstream lines(out.substr(below + 1));
    for (std::string line; std::getline(lines, line);) {
        if (line.find_first_not_of(" \t") != std::string::npos) {
            ++sessions;
        }
    }
    return sessions;
}

// Polls up to 200 times, 50 ms apart. A -1 from OpenSessions is not 0, so a failed listing counts
// as not finished and is tried again.
bool SmbServer::NoSessionLeft() const {
    for (int waited = 0; waited < kSessionEndWaitMs; waited += 50) {
        if (OpenSessions() == 0) {
            return true;
        }
        ::usleep(50000);
    }
    return false;
}

// The ASSERT macros return from this function only, so the calling test goes on unless it checks
// for a fatal failure itself.
void UseSharePort(int port) {
    platform::RegistryKey hosting;
    ASSERT_EQ(0, platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine,
                                               platform::kHostingSettingsKey, hosting));
    ASSERT_EQ(0, hosting.SetDword(smb_share::kPortSetting, static_cast<DWORD>(port)));
}

SmbServer::~SmbServer() {
    // The guard matters: with m_pid at -1 the calls would address process 1 and every process the
    // user may signal. The second kill reaches a child that has not yet made its group. Waiting
    // comes before the removal below, as the server writes in that folder.
    if (m_pid > 0) {
        ::kill(-m_pid, SIGTERM);
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    if (!m_root.empty()) {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }
}

} // namespace export_test
