#pragma once

// A private SMB server for the import tests: smbd on 127.0.0.1 at a free
// port, with its own configuration, state folders and share below a temporary
// folder, and one user with a password. Under CI=true it must start; outside
// CI a machine without smbd skips the tests that need it.
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace export_test {

class SmbServer {
public:
    static constexpr const char* kUser = "daemon";
    static constexpr const char* kPassword = "Lims-Pa55";
    static constexpr const char* kShare = "lims";

    SmbServer() = default;
    ~SmbServer();
    SmbServer(const SmbServer&) = delete;
    SmbServer& operator=(const SmbServer&) = delete;

    static bool Installed();
    // False, with the reason, when the server did not come up.
    bool Start(std::string& reason);

    int Port() const { return m_port; }
    // The host folder the share serves.
    const std::filesystem::path& ShareFolder() const { return m_share; }
    // The sessions the server holds now, as smbstatus lists them; -1 when
    // smbstatus gave no listing.
    int OpenSessions() const;

private:
    std::filesystem::path m_root;
    std::filesystem::path m_share;
    std::filesystem::path m_config;
    int m_port = 0;
    pid_t m_pid = -1;
};

} // namespace export_test
