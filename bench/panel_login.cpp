// A login as the panel's login dialog makes it (the validation request
// behind the busy window) against DeviceHost with its simulated instrument,
// p50 of many, over one check of a password against its stored hash in the
// same run: the hash check is the login's true cost, and the ratio shows
// what the link, the busy window and DeviceHost add to it.
#include "local_records/credentials/password_hash.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/operator_panel_app.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "platform/com/registration.h"
#include "platform/os/host_path.h"
#include "platform/os/registry.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/ui/application.h"
#include "sim/pc_client/device_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Both timed loops run this many times, so the two medians rest on equally many samples. It must
// stay above zero, because Median indexes into the list without checking for an empty one.
constexpr int kLogins = 30;
constexpr const char* kPassword = "Bench-Login-1";

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The list is taken by value, so sorting leaves the caller's order alone. With 30 samples it
// returns index 15, the 16th smallest: the upper of the two middle values, not their average.
double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main() {
    // The last argument 0 keeps a platform already set in the environment. Qt reads the variable
    // when its application object is made, so it has to be set before EnsureApplication.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::testing::ScopedTempRoot root("qxctoc-login-bench");
    // The folder of the running binary, so that pc_client and the bridge library are found
    // whatever the working directory is.
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::filesystem::path source = std::filesystem::path(__FILE__).parent_path().parent_path();
    pc_client::DeviceRun run(folder.string(), (root.Path() / "device").string(),
                             (source / "scripts/flash/TOCIniSettings.ini").string());
    std::filesystem::create_directories(root.Path() / "device");
    if (!run.Prepare(kPassword) || run.StartHost() <= 0) {
        std::fprintf(stderr, "the device did not start\n");
        return 1;
    }
    // The command goes through the shell: the quotes keep a folder with spaces in one piece, and
    // the exit status of pc_client, last in the pipe, is what system() reports.
    const std::string wait = "printf 'WAIT-READY 180\\n' | '" + (folder / "pc_client").string() +
                             "' --port " + std::to_string(run.CommandPort()) + " >/dev/null";
    if (std::system(wait.c_str()) != 0) {
        std::fprintf(stderr, "the device did not get ready\n");
        return 1;
    }
    platform::HostPath::SetRootForTesting(run.Root());
    platform::Registry::ReloadForTesting();
    platform::RegisterServer((folder / "libsocket_bridge.so").string());
    platform::ui::EnsureApplication();
    CString error;
    if (!COperatorPanelApp({}).LoadResourceLibrary(error)) {
        std::fprintf(stderr, "%s\n", error.ToUtf8().c_str());
        return 1;
    }
    SetBusyStartupFlag(FALSE);
    if (CUICommunication::Connect(_T("OperatorPanel"), TRUE, _T("127.0.0.1"), run.PanelCommandPort(),
                                  run.PanelLifeLinePort(), error) != 0) {
        std::fprintf(stderr, "%s\n", error.ToUtf8().c_str());
        return 1;
    }
    std::vector<double> logins;
    for (int i = 0; i < kLogins; ++i) {
        int rights = 0, flagA = 0, flagB = 0;
        CString reason;
        // The clock covers the whole validation call and nothing else. A refused login ends the
        // run, so a quick refusal can't lower the median.
        const Clock::time_point start = Clock::now();
        if (ValidateUser(1, _T("admin"), CString(kPassword), rights, flagA, flagB, reason) != 0) {
            std::fprintf(stderr, "login refused: %s\n", reason.ToUtf8().c_str());
            return 1;
        }
        logins.push_back(Milliseconds(Clock::now() - start));
    }
    // Hashed once, outside the timed loop, so that the samples below hold the cost of Verify
    // alone.
    CString hash;
    if (!password_hash::Hash(CString(kPassword), hash)) {
        return 1;
    }
    std::vector<double> checks;
    for (int i = 0; i < kLogins; ++i) {
        const Clock::time_point start = Clock::now();
        if (!password_hash::Verify(hash, CString(kPassword))) {
            return 1;
        }
        checks.push_back(Milliseconds(Clock::now() - start));
    }
    // The panel's side is taken down first, while the host at the other end of the link is still
    // running.
    EndBusyDialog();
    CUICommunication::Disconnect();
    CUICommunication::StopCOMThread();
    run.StopHost(60);
    const double login = Median(logins);
    const double check = Median(checks);
    std::printf("login through the panel's validation against DeviceHost: p50 %.1f ms\n", login);
    std::printf("one password hash check: p50 %.1f ms\n", check);
    // A login of 120 ms over a check of 100 ms prints 1.20: a fifth on top of the hash check.
    std::printf("login / hash check: %.2f\n", login / check);
    return 0;
}
