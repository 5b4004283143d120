// The named configuration dialog opened on a stored configuration and closed
// again, against the fake DeviceHost on loop-back, beside the two requests
// its opening sends (the configuration by name and the syringe pumps) sent
// bare from the same thread. p50 and p99 of each and their ratio.
#include "bench/latency_spread.h"
#include "bench/panel_bench.h"
#include "operator_panel/config_system/named/cnfg_named_dlg.h"
#include "operator_panel/test_support/fake_config_store.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/records/system_settings.h"

#include <cstdio>

namespace {

constexpr int kRounds = 60;
const CString kConfigName = _T("Effluent line 2");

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
    if (!PanelBench::Connect(device.CommandPort(), device.LifeLinePort())) {
        return 1;
    }
    SetDeviceOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
    ui_testing::PumpTurns();

    bool failed = false;
    const Spread dialog = TimeRounds(kRounds, [&] {
        CCnfgNamedDlg named(kConfigName, nullptr);
        const bool opened =
            named.Create(CCnfgNamedDlg::IDD, nullptr) && named.Config().strName == kConfigName;
        named.DestroyWindow();
        failed = !opened || failed;
    });
    const Spread bare = TimeRounds(kRounds, [&] {
        TOCConfigStruct received;
        CTOCCnfgSyringePumpHeader syringes;
        failed =
            !PanelBench::Bare(_T("LOCALDB"), _T("FindConfigByName"), 0, kConfigName, nullptr, &received) ||
            !PanelBench::Bare(_T("CORE"), _T("FindAllSyringePumps"), 0, CString(), nullptr, &syringes) ||
            failed;
    });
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
