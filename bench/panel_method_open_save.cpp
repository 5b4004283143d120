// The method editor page opening and saving a method with five calibration
// analyses of 16 standards of 15 replicates each, against the fake
// DeviceHost on loop-back: the page made with the method last loaded (its
// open path at start: the name, the method, the name remembered) and Save
// pressed, against the same requests with the same records sent bare from
// the same thread. A calibrated method of the same size then goes the
// operator's whole way: opened, its calibration dialog shown with four
// pages of measured replicates and closed with OK after a change on every
// page, and saved as a new calibration version; against its seven requests
// bare. p50 and p99 of each and their ratios.
#include "bench/latency_spread.h"
#include "bench/panel_bench.h"
#include "operator_panel/editors/calibration/method_calib_dlg.h"
#include "operator_panel/editors/method/method_dialog_hooks.h"
#include "operator_panel/editors/method/method_editor_dlg.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/test_support/fake_method_store.h"
#include "operator_panel/widgets/units/display_units.h"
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
constexpr UINT kSave = 1028, kCalibrations = 1056;
const CString kName = _T("Effluent");
const CString kCalibratedName = _T("Effluent Cal");
constexpr int kCalibratedMode = 17;
constexpr int kCalibrationPages = 4;

TOCMethodStruct LargeMethod(TOCOxidationMode oxidation = OXIDATION_MODE_WET_CHEMISTRY) {
    TOCMethodStruct method;
    method.Initialize(oxidation);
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

// Calibrated, in combustion: the reagent water and standards 1 to 15, each
// measured kReplicates times, and a calibration summary. Its analysis mode
// (TIC, NPOC, POC and TNb) has the most pages any has: four, the TC record
// kept without one.
TOCMethodStruct CalibratedMethod() {
    TOCMethodStruct method = LargeMethod(OXIDATION_MODE_COMBUSTION);
    method.strName = kCalibratedName;
    method.amActive = static_cast<AnalysisMode>(kCalibratedMode);
    method.m_dChaseVolume = 500.0; // µL; NPOC needs one
    for (POSITION at = method.lstCalibAna.GetHeadPosition(); at != nullptr;) {
        TOCMthCalibAnaStruct* analysis = method.lstCalibAna.GetNext(at);
        for (POSITION standard = analysis->lstStandards.GetHeadPosition(); standard != nullptr;) {
            TOCMthCalibAnaStd* one = analysis->lstStandards.GetNext(standard);
            one->nStdNo -= 1;
            one->dConc = 1000.0 * one->nStdNo;
            one->nNoOfRepls = kReplicates;
        }
    }
    method.lstCalibSummary.AddTail(new TOCMthCalibSummary);
    return method;
}

// The calibration dialog as an operator leaves it who changed every page:
// OK as soon as it is shown; should OK refuse (its box says why), the
// dialog ends as failed.
class CChangedCalibDlg : public CEditorMthCalibDlg {
public:
    using CEditorMthCalibDlg::CEditorMthCalibDlg;
    // The pages the last one showed.
    static inline int s_pages = 0;

protected:
    BOOL OnInitDialog() override {
        const BOOL result = CEditorMthCalibDlg::OnInitDialog();
        s_pages = 0;
        for (const int mode : kModes) {
            if (CCalibModePage* page = GetPage(mode)) {
                page->SetModifiedFlag(TRUE);
                ++s_pages;
            }
        }
        PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return result;
    }
    void OnOK() override {
        const std::size_t boxes = platform::ui::MessageBoxLog().size();
        CEditorMthCalibDlg::OnOK();
        if (platform::ui::MessageBoxLog().size() != boxes) {
            EndDialog(-1);
        }
    }
};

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
    const TOCMethodStruct calibrated = CalibratedMethod();
    store.Store(calibrated);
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

    store.SetLastLoaded(kCalibratedName);
    SetDeviceOxidationMode(OXIDATION_MODE_COMBUSTION);
    method_dialogs::SetCalibrationDialog([](UINT templateId, TOCMethodStruct& edited, BOOL& pagesChanged) {
        CChangedCalibDlg dialog(templateId, &edited);
        const INT_PTR result = dialog.DoModal();
        pagesChanged = dialog.IsCalibrationChanged();
        return result;
    });
    const std::size_t beforeCalibration = store.Sent().size();
    const Spread pageCalibration = Time([&] {
        CEditorMethodDlg calibratedPage;
        bool saved =
            calibratedPage.CreatePage(&screen) && calibratedPage.GetMethod().lstCalibAna.GetCount() == 5;
        for (const UINT id : {kCalibrations, kSave}) {
            calibratedPage.SendMessage(
                WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                reinterpret_cast<LPARAM>(calibratedPage.GetDlgItem(id)->GetSafeHwnd()));
        }
        saved = saved && CChangedCalibDlg::s_pages == kCalibrationPages && !calibratedPage.IsModified();
        calibratedPage.DestroyWindow();
        return saved;
    });
    method_dialogs::SetCalibrationDialog(nullptr);
    failed = failed || store.Sent().size() != beforeCalibration + kRounds ||
             store.Sent().back().lstCalibAna.GetCount() != 5;
    const Spread bareCalibration = Time([&] {
        CTOCActiveSequence sequence;
        CTOCCnfgPreferences stored;
        TOCMethodStruct sent(calibrated);
        TOCMethodStruct opened, received;
        return PanelBench::Bare(_T("LOCALDB"), _T("GetLastLoadedMethodName"), 0, {}, nullptr, nullptr) &&
               PanelBench::Bare(_T("LOCALDB"), _T("FindMethodByName"), 0, kCalibratedName, nullptr,
                                &opened) &&
               PanelBench::Bare(_T("LOCALDB"), _T("SetMethodAsLastLoadedMethod"), 0, kCalibratedName, nullptr,
                                nullptr) &&
               PanelBench::Bare(_T("CORE"), _T("GetActiveSequence"), 0, {}, nullptr, &sequence) &&
               PanelBench::Bare(_T("CORE"), _T("GetPreferencesCnfg"), 0, {}, nullptr, &stored) &&
               PanelBench::Bare(_T("CORE"), _T("SetMethodCalibVerAndGet"), TOC_DT_METHOD, kCalibratedName,
                                &sent, &received, _T("1")) &&
               PanelBench::Bare(_T("LOCALDB"), _T("SetMethodAsLastLoadedMethod"), 0, kCalibratedName, nullptr,
                                nullptr);
    });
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
    std::printf("calibrated method opened, its %d calibration pages changed with OK, saved:\n",
                kCalibrationPages);
    PrintAgainstPeer("page, calibration dialog and Save", pageCalibration, "its seven requests bare",
                     bareCalibration, "ms");
    return 0;
}
