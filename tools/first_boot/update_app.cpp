/*
 * Carries out the update in two runs of the same program. The first run copies its own file to the
 * top folder of the device root and starts that copy; the second, recognised by the marker in its
 * command line, does the work, so the running program no longer depends on the stick. A named
 * mutex admits one run at a time and has to be handed over between them. The second run undoes an
 * interrupted installation, applies the update behind a waiting message, then shows the result and
 * reboots whether it succeeded or not.
 */
#include "tools/first_boot/update_app.h"

#include "platform/os/clock.h"
#include "platform/os/host_file.h"
#include "platform/os/host_path.h"
#include "tools/common/debug_output.h"
#include "tools/common/install_journal.h"
#include "tools/first_boot/update_files.h"
#include "tools/first_boot/update_install.h"
#include "tools/first_boot/update_message_dlg.h"
#include "tools/first_boot/update_operations.h"
#include "tools/first_boot/update_processes.h"

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr const char* kMarker = "FromRAM -";
constexpr const char* kStarted = "Update started.\nPlease wait...\n\nDON'T remove USB stick!";
constexpr const char* kDone =
    "Update done.\nPlease remove USB stick ... and system will automatically reboot.";

// The device path of a host file under the root, or empty.
std::string DevicePathOf(const fs::path& host) {
    std::error_code error;
    const fs::path root = fs::canonical(platform::HostPath::Root(), error);
    const fs::path relative = fs::relative(host, root, error);
    // A first part of ".." means the file lies outside the root. With a root of /r, /r/Hard
    // Disk/x.exe becomes \Hard Disk\x.exe.
    if (error || relative.empty() || *relative.begin() == "..") {
        return {};
    }
    std::string path = "\\" + relative.string();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Shows the first dialog at once: no message loop runs while the update
// works, so it is painted here.
void Paint(CUpdateMessageDlg& dialog) {
    dialog.ShowWindow(SW_HIDE);
    dialog.ShowWindow(SW_SHOW);
    dialog.Invalidate(TRUE);
    // Paints immediately instead of leaving the paint message in a queue that nobody reads during
    // the update.
    dialog.UpdateWindow();
}

} // namespace

CUpdateApp::CUpdateApp(std::string commandLine) : m_commandLine(std::move(commandLine)) {}

const CString& CUpdateApp::Caption() {
    static const CString caption(_T("Software update"));
    return caption;
}

bool CUpdateApp::InitInstance() {
    if (!m_mutex.TryAcquire()) {
        return false;
    }
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (m_commandLine.find(kMarker) != std::string::npos) {
        RunFromRam();
    } else if (!error) {
        RunFromStick(self.string());
    }
    return false;
}

int CUpdateApp::ExitInstance() {
    m_mutex.Release();
    return 0;
}

void CUpdateApp::RunFromStick(const std::string& self) {
    const std::string name = fs::path(self).filename().string();
    const auto target = platform::HostPath::Resolve("\\" + name);
    std::error_code error;
    // Started from the RAM area itself, the copy would be of the running file.
    if (!target || fs::equivalent(self, *target, error)) {
        return;
    }
    // A read-only copy left from an earlier run would make the overwrite below fail.
    ClearReadOnly("\\" + name);
    if (!fs::copy_file(self, *target, fs::copy_options::overwrite_existing, error) ||
        !platform::SetHostFileMode(*target, 0755)) {
        return;
    }
    const std::string commandLine = std::string(kMarker) + DevicePathOf(self);
    // Must be released before the start: the copy tries the same mutex in InitInstance and would
    // quit at once if it were still held.
    m_mutex.Release();
    StartProcessGetId("\\" + name, commandLine);
}

void CUpdateApp::RunFromRam() {
    std::string report;
    // Comes before anything else, so that the new update starts from a whole installation and not
    // from a half-replaced one.
    install_journal::RollBackUnfinished(report);
    if (!report.empty()) {
        tools::DebugOutput("FirstBoot: " + report + "\r\n");
    }
    CUpdateMessageDlg started;
    started.m_mode = 2;
    started.m_caption = Caption();
    started.m_message = CString(kStarted);
    started.Create(CUpdateMessageDlg::IDD);
    Paint(started);

    std::string reason;
    const bool ok = first_boot::ApplyUpdate(reason);
    if (!reason.empty()) {
        tools::DebugOutput(std::string(ok ? "FirstBoot: update done; " : "FirstBoot: update failed: ") +
                           reason + "\r\n");
    }
    if (ok) {
        platform::Clock::Sleep(3000);
    }
    started.DestroyWindow();

    // Shown until the stick is pulled; a failed update then reboots into
    // the old installation.
    CUpdateMessageDlg last;
    last.m_mode = 2;
    last.m_caption = Caption();
    last.m_message = ok ? CString(kDone) : CString(kUpdateFailed) + CString(reason.c_str());
    // Blocks until the box closes, which keeps the reboot from coming while the message is still
    // up.
    last.DoModal();
    RebootDevice();
}
