#pragma once

// A private SMB server for the tests of the LIMS import share: smbd on
// 127.0.0.1 at a free port, with its own configuration, state folders and
// share below a temporary folder, and one user with a password. Under
// CI=true it must start; outside CI a machine without smbd skips the tests
// that need it.
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace export_test {

class SmbServer {
public:
    static constexpr const char* kUser = "daemon";
    static constexpr const char* kPassword = "Lims-Pa55";
    static constexpr const char* kShare = "lims";
    // The share's folder that the tests import from.
    static constexpr const char* kImportFolder = "in";

    SmbServer() = default;
    ~SmbServer();
    SmbServer(const SmbServer&) = delete;
    SmbServer& operator=(const SmbServer&) = delete;

    static bool Installed();
    // Whether the tests can run here: smbd installed, or CI, which must have it.
    static bool Available();
    // Starts the server with the files (name, content) in the import folder,
    // everything readable by the share's user; false, with the reason, when
    // the server did not come up.
    bool Start(std::string& reason, const std::vector<std::pair<std::string, std::string>>& files = {});

    int Port() const { return m_port; }
    // The host folder the share serves.
    const std::filesystem::path& ShareFolder() const { return m_share; }
    // The sessions the server holds now, as smbstatus lists them; -1 when
    // smbstatus gave no listing.
    int OpenSessions() const;
    // Waits until the server holds no session (a session ends shortly after
    // its client closes); false when one stays.
    bool NoSessionLeft() const;

private:
    std::filesystem::path m_root;
    std::filesystem::path m_share;
    std::filesystem::path m_config;
    int m_port = 0;
    pid_t m_pid = -1;
};

// The programs of the flash-store root in use reach SMB servers at `port`
// (a fatal failure of the test when it cannot be stored).
void UseSharePort(int port);

} // namespace export_test
