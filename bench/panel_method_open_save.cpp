// The method editor page opening and saving a method with five calibration
// analyses of 16 standards of 15 replicates each, against the fake
// DeviceHost on loop-back: the page made with the method last loaded (its
// open path at start: the name, the method, the name remembered) and Save
// pressed, against the same requests with the same records sent bare from
// the same thread. p50 and p99 of each and their ratios.
#include "bench/latency_spread.h"
#include "bench/panel_bench.h"
#include "operator_panel/editors/method/method_editor_dlg.h"
#include "operator_panel/shell/display_units.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/test_support/fake_method_store.h"
#include "platform/ui/message_box.h"
#include "platform/ui/testing/pump.h"
#include "shared_types/records/system_settings.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRounds = 40;
constexpr int kStandards = 16;
constexpr int kReplicates = 15;
constexpr UINT kSave = 1028;
const CString kName = _T("Effluent");

TOCMethodStruct LargeMethod() {
    TOCMethodStruct method;
    method.Initialize(OXIDATION_MODE_WET_CHEMISTRY);
    method.strName = kName;
    for (const PrimaryAnalysisMode primary :
         {PRIMARY_TIC, PRIMARY_TOC, PRIMARY_TC, PRIMARY_POC, PRIMARY_TNB}) {
        auto* analysis = new TOCMthCalibAnaStruct;
        analysis->amaMode = primary;
        for (int number = 1; number <= kStandards; ++number) {
            auto* standard = new TOCMthCalibAnaStd;
            standard->nStdNo = number;
            standard->dConc = 1000.0 * number;
            for (int replicate = 1; replicate <= kReplicates; ++replicate) {
                auto* measured = new TOCMthCalibAnaStdRepl;
                measured->nReplNo = replicate;
                measured->dArea = 10000.0 * number + replicate;
                standard->lstReplicates.AddTail(measured);
            }
            analysis->lstStandards.AddTail(standard);
        }
        method.lstCalibAna.AddTail(analysis);
    }
    return method;
}

} // namespace

int main() {
    const PanelBench bench("qxctoc-method-bench");
    if (!bench.Ready()) {
        return 1;
    }
    panel_testing::FakeDeviceHost device;
    panel_testing::FakeMethodStore store(device);
    CTOCCnfgPreferences preferences;
    preferences.dMinSmplVolWithReagents = 0; // no minimum-volume question
    device.SetPreferences(preferences);
    const TOCMethodStruct method = LargeMethod();
    store.Store(method);
    store.SetLastLoaded(kName);
    if (!PanelBench::Connect(device.CommandPort(), device.LifeLinePort())) {
        return 1;
    }
    SetDeviceOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
    SetDisplayUnits(FALSE, FALSE);
    CWnd screen;
    PanelBench::MakeScreen(screen);

    bool failed = false;
    const auto Time = [&failed](const std::function<bool()>& round) {
        return TimeRounds(kRounds, [&] { failed = !round() || failed; });
    };
    const Spread pageOpen = Time([&] {
        CEditorMethodDlg page;
        const bool opened = page.CreatePage(&screen) && page.GetMethod().lstCalibAna.GetCount() == 5;
        page.DestroyWindow();
        return opened;
    });
    const Spread bareOpen = Time([&] {
        TOCMethodStruct received;
        return PanelBench::Bare(_T("LOCALDB"), _T("GetLastLoadedMethodName"), 0, {}, nullptr, nullptr) &&
               PanelBench::Bare(_T("LOCALDB"), _T("FindMethodByName"), 0, kName, nullptr, &received) &&
               PanelBench::Bare(_T("LOCALDB"), _T("SetMethodAsLastLoadedMethod"), 0, kName, nullptr, nullptr);
    });
    CEditorMethodDlg page;
    page.CreatePage(&screen);
    const std::size_t before = store.Sent().size();
    const Spread pageSave = Time([&] {
        page.SendMessage(WM_COMMAND, MAKEWPARAM(kSave, BN_CLICKED),
                         reinterpret_cast<LPARAM>(page.GetDlgItem(kSave)->GetSafeHwnd()));
        return !page.IsModified();
    });
    failed = failed || store.Sent().size() != before + kRounds;
    const Spread bareSave = Time([&] {
        CTOCActiveSequence sequence;
        CTOCCnfgPreferences stored;
        TOCMethodStruct sent(method);
        TOCMethodStruct received;
        return PanelBench::Bare(_T("CORE"), _T("GetActiveSequence"), 0, {}, nullptr, &sequence) &&
               PanelBench::Bare(_T("CORE"), _T("GetPreferencesCnfg"), 0, {}, nullptr, &stored) &&
               PanelBench::Bare(_T("CORE"), _T("UpdateMethodAndGet"), TOC_DT_METHOD, kName, &sent,
                                &received) &&
               PanelBench::Bare(_T("LOCALDB"), _T("SetMethodAsLastLoadedMethod"), 0, kName, nullptr, nullptr);
    });
    page.DestroyWindow();
    CUICommunication::Disconnect();
    CUICommunication::StopCOMThread();
    if (failed) {
        std::fprintf(stderr, "an open or a save failed\n");
        return 1;
    }
    std::printf("method of 5 analyses x %d standards x %d replicates, %d rounds:\n", kStandards, kReplicates,
                kRounds);
    std::printf("open:\n");
    PrintAgainstPeer("page made with the method", pageOpen, "its three requests bare", bareOpen, "ms");
    std::printf("save:\n");
    PrintAgainstPeer("page's Save", pageSave, "its four requests bare", bareSave, "ms");
    return 0;
}
