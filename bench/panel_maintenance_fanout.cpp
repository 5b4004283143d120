// The maintenance tab's handling of one life-line packet with every screen
// that follows the life line open at once and every value they show changed:
// the packet read, published, and handed by the page to the heaters, valves
// and fans dialog and to each slot, then the windows repainted; as a share of
// the life line's 1,000 ms period.
#include "bench/panel_bench.h"
#include "operator_panel/maintenance/autosamplers/maint_rotary_as_dlg.h"
#include "operator_panel/maintenance/calibration/maint_efc_calib_dlg.h"
#include "operator_panel/maintenance/calibration/maint_epc_calib_dlg.h"
#include "operator_panel/maintenance/counters/maint_sys_counter_dlg.h"
#include "operator_panel/maintenance/crds/maint_solids_crds_dlg.h"
#include "operator_panel/maintenance/diagnostics/maint_leak_test_dlg.h"
#include "operator_panel/maintenance/diagnostics/maint_self_test_dlg.h"
#include "operator_panel/maintenance/fvh/maint_fvh_dlg.h"
#include "operator_panel/maintenance/maint_page.h"
#include "operator_panel/maintenance/ndir/maint_ndir_dlg.h"
#include "operator_panel/maintenance/solids/maint_solids_dlg.h"
#include "operator_panel/shell/life_line_poller.h"
#include "operator_panel/test_support/fake_device_host.h"
#include "shared_types/protocol/archive_bytes.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// These first packets take the same path as the others but are neither timed nor counted.
constexpr int kWarmUp = 20;
constexpr int kPackets = 500;
constexpr double kPeriodMs = 1000;

using Clock = std::chrono::steady_clock;

// The n-th packet: every value the maintenance screens show differs from the
// one before.
std::vector<BYTE> Packet(int n) {
    CTOCStatusStruct status;
    // The run reaches n = 519 at most, so the cast to WORD loses nothing.
    const auto word = static_cast<WORD>(n);
    const bool odd = (n & 1) != 0;
    // 0x55 and 0xAA are complements within eight bits, so each of the eight flips with every
    // packet, and the two masks always hold opposite patterns.
    status.SetBitMaskForVlvA(odd ? 0x55 : 0xAA);
    status.SetBitMaskForVlvB(odd ? 0xAA : 0x55);
    // The remainder still changes where it wraps: n = 59 gives 79 and n = 60 gives 20. The
    // starting values differ so that the temperatures in one packet differ too.
    status.SetTmpForChamber1(static_cast<WORD>(20 + n % 60));
    status.SetTmpForChamber2(static_cast<WORD>(21 + n % 60));
    status.SetTmpForTC(static_cast<WORD>(680 + n % 60));
    status.SetTmpForPOC(static_cast<WORD>(22 + n % 60));
    status.SetTmpForTNb(static_cast<WORD>(23 + n % 60));
    status.SetTmpForIR(static_cast<WORD>(24 + n % 60));
    status.SetEPC(150.0F + static_cast<float>(n % 50));
    status.SetCO2DetectorSignal(static_cast<WORD>(1000 + word % 3000));
    status.SetSolidsModuleStatusMask(odd ? 0x0F : 0xF0);
    status.SetSolidsModuleTCTemp(900 + n % 50);
    status.SetSolidsModuleAuxTemp(100 + n % 50);
    // Going from 0x03 to 0x0C flips all of the low four bits; the higher ones stay clear.
    status.SetSkateOkapiDetectorStatusMask(odd ? 0x03 : 0x0C);
    status.SetSkateOkapiDetectorRelativeHumidity(30.0F + static_cast<float>(n % 40));
    status.SetSkateOkapiDetectorCellPressure(1000.0F + static_cast<float>(n % 40));
    // The shortest cycle here: n = 9 gives 54 and n = 10 is back at 45, which is still a change
    // from one packet to the next.
    status.SetSkateOkapiDetectorDetectorTemp(45.0F + static_cast<float>(n % 10));
    status.SetSkateOkapiDetectorGasTemp(40.0F + static_cast<float>(n % 10));
    EpcEfcCalibStatusData calibration;
    calibration.nLastReading = 100 + n % 100;
    // The counter is n itself and doesn't repeat within a run, whereas the reading above starts
    // over after 100 packets.
    calibration.nUpdateCounter = n;
    status.SetEpcEfcCalibInfo(calibration);
    // Stored as bytes, so that the timed loop begins with reading a record, as it would for a
    // packet off the link.
    return archive_bytes::Store(status);
}

} // namespace

int main() {
    const PanelBench bench("qxctoc-panel-maintenance-bench");
    if (!bench.Ready()) {
        return 1;
    }
    panel_testing::FakeDeviceHost device;
    if (!PanelBench::Connect(device.CommandPort(), device.LifeLinePort())) {
        return 1;
    }
    // Set before any window is made, so that whatever the page and the dialogs look up while being
    // created is already in place. The wet chemistry mode goes with the wet template used for the
    // heaters dialog below.
    SetDeviceOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
    SetSolidsModuleInstalled(TRUE);
    SetSkateOkapiDetectorPresent(1);

    CWnd screen;
    PanelBench::MakeScreen(screen);
    CMaintPage page;
    if (!page.CreatePage(&screen) || !page.GetFVHDlg()->Create(CMaintFVHDlg::kWetTemplate, &screen)) {
        std::fprintf(stderr, "the page or its heaters dialog was not created\n");
        return 1;
    }

    // Every screen that follows the life line, open side by side, each in its
    // slot: the page's own (rotary, solids, NDIR, ringdown) are handed each
    // packet here, in the page's order, after the page's fan-out.
    CMaintLeakTestDlg leak;
    CMaintEPCCalibDlg epc;
    CMaintEFCCalibDlg efc;
    CMaintSelfTestDlg selfTest;
    CMaintSysCounterDlg counters;
    CMaintRotaryASDlg rotary;
    CMaintSolidsDlg solids;
    CMaintNDIRDlg ndir;
    CMaintSolidsCRDSDlg crds;
    // Pairs each dialog with its own template, so that one loop can create them and another
    // destroy them. It holds plain pointers; the dialogs themselves live on main's stack. The
    // printed result names nine screens, so a change of the count has to be made there as well.
    const std::array<std::pair<CDialog*, UINT>, 9> screens{{{&leak, CMaintLeakTestDlg::IDD},
                                                            {&epc, CMaintEPCCalibDlg::IDD},
                                                            {&efc, CMaintEFCCalibDlg::IDD},
                                                            {&selfTest, CMaintSelfTestDlg::IDD},
                                                            {&counters, CMaintSysCounterDlg::IDD},
                                                            {&rotary, CMaintRotaryASDlg::IDD},
                                                            {&solids, CMaintSolidsDlg::IDD},
                                                            {&ndir, CMaintNDIRDlg::IDD},
                                                            {&crds, CMaintSolidsCRDSDlg::IDD}}};
    for (const auto& [dialog, templateId] : screens) {
        if (!dialog->Create(templateId, &screen)) {
            std::fprintf(stderr, "template %u was not created\n", templateId);
            return 1;
        }
        dialog->ShowWindow(SW_SHOW);
    }
    page.GetFVHDlg()->ShowWindow(SW_SHOW);
    // Kept in a vector so that the guards outlast the packet loop and can be released together
    // before their dialogs are destroyed.
    std::vector<std::unique_ptr<CMaintSlotGuard>> guards;
    guards.push_back(std::make_unique<CMaintSlotGuard>(CMaintPage::ms_pLeakTestDlg, &leak));
    guards.push_back(std::make_unique<CMaintSlotGuard>(CMaintPage::ms_pEPCCalibDlg, &epc));
    guards.push_back(std::make_unique<CMaintSlotGuard>(CMaintPage::ms_pEFCCalibDlg, &efc));
    guards.push_back(std::make_unique<CMaintSlotGuard>(CMaintPage::ms_pSelfTestDlg, &selfTest));
    guards.push_back(std::make_unique<CMaintSlotGuard>(CMaintPage::ms_pSysCounterDlg, &counters));
    // The five guarded screens are reached through the page's slots and these four by direct call,
    // which makes up the nine.
    const std::array<CMaintUpdatable*, 4> pageHeld{&rotary, &solids, &ndir, &crds};
    // Messages left over from creating and showing the windows are handled here, outside the
    // timing. The log is then emptied, so that the count after the loop holds only boxes shown
    // since.
    ui_testing::PumpTurns();
    platform::ui::ClearMessageBoxLog();

    // All 520 packets are built beforehand, which keeps filling and storing them out of the
    // measured time.
    std::vector<std::vector<BYTE>> packets;
    for (int n = 0; n < kWarmUp + kPackets; ++n) {
        packets.push_back(Packet(n));
    }
    int read = 0;
    Clock::duration total{};
    for (int n = 0; n < kWarmUp + kPackets; ++n) {
        const Clock::time_point start = Clock::now();
        CTOCStatusStruct record;
        if (ReadStatusRecord(packets[n].data(), static_cast<int>(packets[n].size()), record)) {
            // OnLifeLineUpdate takes no argument, so the record has to be published before the
            // page and the screens are told to update.
            PublishStatus(record);
            page.OnLifeLineUpdate();
            for (CMaintUpdatable* held : pageHeld) {
                held->OnLifeLineUpdate();
            }
            // Pumped once per packet and inside the timing, so that the repainting is charged to
            // the packet that caused it.
            ui_testing::PumpTurns(1);
            if (n >= kWarmUp) {
                // A packet that can't be read still adds its time below but isn't counted, and the
                // shortfall makes the exit code 1.
                ++read;
            }
        }
        if (n >= kWarmUp) {
            total += Clock::now() - start;
        }
    }
    // A box shown during the run would time a screen's error path.
    const std::size_t boxes = platform::ui::MessageBoxLog().size();
    if (boxes != 0) {
        std::fprintf(stderr, "%zu message boxes during the run, the first: %s\n", boxes,
                     platform::ui::MessageBoxLog().front().text.ToUtf8().c_str());
    }
    // Divided by the 500 timed packets, not by all 520, since the total leaves out the warm-up.
    // With a period of 1,000 ms, a mean of 10 ms prints as 1.000%.
    const double perPacketMs = std::chrono::duration<double, std::milli>(total).count() / kPackets;
    std::printf(
        "one life-line packet (%zu bytes) fanned out to the heaters dialog and 9 open maintenance "
        "screens, every value changed, repainted: %.3f ms, %.3f%% of the %.0f ms period (%d/%d read)\n",
        packets.front().size(), perPacketMs, 100.0 * perPacketMs / kPeriodMs, kPeriodMs, read, kPackets);

    // The guards go first, while the dialogs they were given still have their windows; the page,
    // which was used to reach the heaters dialog, goes after it.
    guards.clear();
    for (const auto& [dialog, templateId] : screens) {
        dialog->DestroyWindow();
    }
    page.GetFVHDlg()->DestroyWindow();
    page.DestroyWindow();
    CUICommunication::Disconnect();
    CUICommunication::StopCOMThread();
    // The figures are printed either way; the exit code tells whether they count: 0 only if all
    // 500 timed packets were read and no box came up.
    return read == kPackets && boxes == 0 ? 0 : 1;
}
