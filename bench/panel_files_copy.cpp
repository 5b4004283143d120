// Two data-file categories copied to the storage card as the Files page
// copies them, against DeviceHost with its simulated instrument: the copy
// request, then the progress dialog following the status record's counts
// until its OK is usable, and OK pressed. Beside it in the same run, a plain
// copy of the same files (as bench_file_copy's plain copy): the ratio shows
// what the device's copy service, the life line's reports and the dialog
// add to the copies themselves.
#include "bench/device_host_bench.h"
#include "bench/latency_spread.h"
#include "bench/panel_bench.h"
#include "operator_panel/maintenance/counters/files_progress_dlg.h"
#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/life_line_poller.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "platform/os/host_path.h"
#include "platform/os/registry.h"
#include "shared_types/protocol/payload_types.h"
#include "shared_types/status/status_struct.h"
#include "sim/pc_client/device_run.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kFilesPerCategory = 1000;
// About the size of a stored sample result.
constexpr std::size_t kResultBytes = 6 * 1024;
constexpr int kCopies = 5;
// The wet database and the data-transfer queue: folders of files.
const char* const kFolders[] = {"Database/W", "Database/W/DTSBuffer"};
constexpr int kCategories[] = {46, 45};

using Clock = std::chrono::steady_clock;

// The Files page's copy: the request, then its progress dialog fed with each
// status record the life line brings, until OK closes it. The files copied
// at the end; -1 when it did not end, -2 when the device refused the copy.
int CopyThroughTheDialog(Clock::time_point& started) {
    started = Clock::now();
    CTOCValueList ids;
    for (const int category : kCategories) {
        ids.AddTail(category);
    }
    const MaintAnswer answer = SendMaintRequest(_T("CopySelectedFiles"), {}, TOC_DT_VALUE_LIST, &ids);
    if (answer.Failed()) {
        return -2;
    }
    CCopyFilesProgressDlg dialog;
    int total = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (dialog.GetSafeHwnd() == nullptr) {
            return;
        }
        TakeLatestStatus(GetGlobalStatus());
        dialog.UpdateProgress();
        CWnd* ok = dialog.GetDlgItem(IDOK);
        if (ok != nullptr && ok->IsWindowEnabled()) {
            total = GetGlobalStatus().GetNoOfFilesCopied();
            poll.stop();
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                               reinterpret_cast<LPARAM>(ok->GetSafeHwnd()));
        }
    });
    const Clock::time_point start = Clock::now();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // A copy that never ends fails the bench rather than hanging it.
        if (Clock::now() - start > std::chrono::minutes(5) && dialog.GetSafeHwnd() != nullptr) {
            total = -1;
            poll.stop();
            dialog.EndDialog(IDCANCEL);
        }
    });
    poll.start(1);
    dialog.DoModal();
    return total;
}

bool PlainCopy(const std::filesystem::path& root, int round) {
    const std::filesystem::path target = root / "Storage Card" / ("PlainCopy" + std::to_string(round));
    for (const char* folder : kFolders) {
        const std::filesystem::path into = target / folder;
        std::filesystem::create_directories(into);
        for (int n = 0; n < kFilesPerCategory; ++n) {
            const std::string name = "result" + std::to_string(n) + ".res";
            std::error_code error;
            std::filesystem::copy_file(root / "NAND_FLASH/qxctoc" / folder / name, into / name,
                                       std::filesystem::copy_options::overwrite_existing, error);
            if (error) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

int main() {
    PanelBench bench("qxctoc-files-copy-bench");
    auto device = bench.Ready() ? device_host_bench::PrepareDevice() : nullptr;
    if (!device) {
        std::fprintf(stderr, "the device's store was not laid out\n");
        return 1;
    }
    pc_client::DeviceRun& run = *device->run;
    const std::filesystem::path store = run.Root();
    const std::string content(kResultBytes, 'r');
    for (const char* category : kFolders) {
        std::filesystem::create_directories(store / "NAND_FLASH/qxctoc" / category);
        for (int n = 0; n < kFilesPerCategory; ++n) {
            std::ofstream(store / "NAND_FLASH/qxctoc" / category / ("result" + std::to_string(n) + ".res"),
                          std::ios::binary)
                << content;
        }
    }
    run.StartHost();
    const std::string wait = "printf 'WAIT-READY 180\\n' | '" + platform::testing::BuildBin() +
                             "/pc_client' --port " + std::to_string(run.CommandPort()) + " >/dev/null";
    if (std::system(wait.c_str()) != 0) {
        std::fprintf(stderr, "the device did not get ready\n");
        return 1;
    }
    platform::HostPath::SetRootForTesting(run.Root());
    platform::Registry::ReloadForTesting();
    SetBusyStartupFlag(FALSE);
    if (!PanelBench::Connect(run.PanelCommandPort(), run.PanelLifeLinePort())) {
        return 1;
    }
    CString error;
    int rights = 0, flagA = 0, flagB = 0;
    if (ValidateUser(1, _T("admin"), CString(device_host_bench::kPassword), rights, flagA, flagB, error) !=
        0) {
        std::fprintf(stderr, "login refused: %s\n", error.ToUtf8().c_str());
        return 1;
    }
    // The panel's session, as its start-up registers it.
    SetCurrentUserId(_T("admin"));
    SetCurrentUserType(1);
    CUICommunication::SetClientName(_T("admin"));
    const MaintAnswer registered = SendMaintRequest(_T("RegisterUser"), {_T("admin"), _T("1")});
    if (registered.Failed()) {
        std::fprintf(stderr, "not registered: %s\n", registered.error.ToUtf8().c_str());
        return 1;
    }
    // The life line as the main window runs it, its packets posted to a
    // window of their own.
    CWnd window;
    if (!window.CreateEx(0, nullptr, _T("Main"), WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0) ||
        CTOCUILifeLineDataPoller::Start(window.GetSafeHwnd()) != 0) {
        std::fprintf(stderr, "the life line did not start\n");
        return 1;
    }
    // The device refuses a copy until its power-up has ended, and while the
    // worker of the last one is still finishing: a copy is timed from the
    // request it took. The first is not timed.
    const auto copy = [](Clock::time_point& started) {
        // The life line first shows the last copy's report reset, so that the
        // dialog starts from a status without it, as it does on the panel.
        for (int i = 0; i < 3000; ++i) {
            TakeLatestStatus(GetGlobalStatus());
            if (GetGlobalStatus().GetCopyRemoveCompleted() == COPY_REMOVE_RESET) {
                break;
            }
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        int copied = -2;
        for (int i = 0; i < 18000 && copied == -2; ++i) {
            copied = CopyThroughTheDialog(started);
            if (copied == -2) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        return copied;
    };
    std::vector<double> dialog;
    std::vector<double> plain;
    for (int round = 0; round <= kCopies; ++round) {
        Clock::time_point start;
        const int copied = copy(start);
        if (round > 0) {
            dialog.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        if (copied != 2 * kFilesPerCategory) {
            std::fprintf(stderr, "the dialog ended at %d files of %d\n", copied, 2 * kFilesPerCategory);
            return 1;
        }
        const Clock::time_point plainStart = Clock::now();
        if (!PlainCopy(store, round)) {
            std::fprintf(stderr, "a plain copy failed\n");
            return 1;
        }
        if (round > 0) {
            plain.push_back(std::chrono::duration<double, std::milli>(Clock::now() - plainStart).count());
        }
    }
    CTOCUILifeLineDataPoller::Stop();
    window.DestroyWindow();
    EndBusyDialog();
    CUICommunication::Disconnect();
    CUICommunication::StopCOMThread();
    run.StopHost(60);
    std::printf("two categories of %d result files each:\n", kFilesPerCategory);
    PrintAgainstPeer("copy through the progress dialog", SpreadOf(dialog), "plain copy", SpreadOf(plain),
                     "ms");
    return 0;
}
