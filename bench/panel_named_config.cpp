// The named configuration dialog opened on a stored configuration and closed
// again, against the fake DeviceHost on loop-back, beside the two requests
// its opening sends (the configuration by name and the syringe pumps) sent
// bare from the same thread. p50 and p99 of each and their ratio.
#include "bench/latency_spread.h"
#include "bench/panel_bench.h"
#include "operator_panel/config_system/named/cnfg_named_dlg.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/test_support/fake_config_store.h"
#include "platform/ui/message_box.h"
#include "platform/ui/testing/pump.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/records/system_settings.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRounds = 60;
const CString kConfigName = _T("Effluent line 2");

using Clock = std::chrono::steady_clock;

Spread TimeRounds(const std::function<bool()>& round, bool& failed) {
    std::vector<double> millis;
    for (int i = 0; i < kRounds; ++i) {
        const Clock::time_point start = Clock::now();
        failed = !round() || failed;
        millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return SpreadOf(millis);
}

bool BareRequest(LPCTSTR service, LPCTSTR command, const CString& argument, CObject* out) {
    int result = 0;
    CString error, out1, out2, out3, out4, out5;
    return CUICommunication::SendRequest(service, command, 0, argument, {}, {}, {}, {}, nullptr, out, result,
                                         error, out1, out2, out3, out4, out5) == 0 &&
           result == 0;
}

} // namespace

int main() {
    const PanelBench bench("qxctoc-named-config-bench");
    if (!bench.Ready()) {
        return 1;
    }
    panel_testing::FakeDeviceHost device;
    panel_testing::FakeConfigStore store(device);
    TOCConfigStruct config;
    config.Initialize(OXIDATION_MODE_WET_CHEMISTRY);
    config.strName = kConfigName;
    store.Store(config);
    CString message;
    if (CUICommunication::Connect(_T("OperatorPanel"), TRUE, _T("127.0.0.1"), device.CommandPort(),
                                  device.LifeLinePort(), message) != 0) {
        std::fprintf(stderr, "%s\n", message.ToUtf8().c_str());
        return 1;
    }
    SetDeviceOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
    SetCurrentUserRights(0xFFFFFFFF);
    platform::ui::SetMessageBoxScript([](const platform::ui::MessageBoxRecord& box) {
        return std::optional<int>(platform::ui::MessageBoxButtons(box.type).front());
    });
    ui_testing::PumpTurns();

    bool failed = false;
    const Spread dialog = TimeRounds(
        [&] {
            CCnfgNamedDlg named(kConfigName, nullptr);
            const bool opened = named.Create(CCnfgNamedDlg::IDD, nullptr) && named.Config().strName == kConfigName;
            named.DestroyWindow();
            return opened;
        },
        failed);
    const Spread bare = TimeRounds(
        [&] {
            TOCConfigStruct received;
            CTOCCnfgSyringePumpHeader syringes;
            return BareRequest(_T("LOCALDB"), _T("FindConfigByName"), kConfigName, &received) &&
                   BareRequest(_T("CORE"), _T("FindAllSyringePumps"), CString(), &syringes);
        },
        failed);
    CUICommunication::Disconnect();
    CUICommunication::StopCOMThread();
    if (failed || !platform::ui::MessageBoxLog().empty()) {
        std::fprintf(stderr, "an opening failed\n");
        return 1;
    }
    std::printf("named configuration, %d rounds:\n", kRounds);
    PrintAgainstPeer("dialog opened and closed", dialog, "its two requests bare", bare, "ms");
    return 0;
}
