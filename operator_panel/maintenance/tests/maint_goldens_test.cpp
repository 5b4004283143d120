// The maintenance tab and its first screens as they are drawn, against the
// fake device's typical answers, each matching its golden picture.
#include "operator_panel/maintenance/autosamplers/maint_rotary_as_dlg.h"
#include "operator_panel/maintenance/autosamplers/maint_xyz_as_dlg.h"
#include "operator_panel/maintenance/calibration/maint_efc_calib_dlg.h"
#include "operator_panel/maintenance/calibration/maint_epc_calib_dlg.h"
#include "operator_panel/maintenance/counters/maint_sys_counter_dlg.h"
#include "operator_panel/maintenance/diagnostics/maint_diag_tests_dlg.h"
#include "operator_panel/maintenance/diagnostics/maint_self_test_dlg.h"
#include "operator_panel/maintenance/external_io/maint_at_line_dlg.h"
#include "operator_panel/maintenance/ndir/maint_ndir_dlg.h"
#include "operator_panel/maintenance/syringe/maint_syringe_pump_dlg.h"
#include "operator_panel/maintenance/tests/maint_test_support.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"
#include "shared_types/protocol/data_type.h"
#include "shared_types/records/enums.h"
#include "shared_types/records/maintenance.h"

#include <QImage>
#include <algorithm>

namespace {

using panel_testing::PanelDriver;
using panel_testing::Reply;

// The folder comes from a macro that the build has to define.
const ui_testing::GoldenFolder kGoldens(MAINT_GOLDEN_DIR);

// Makes a reply that has only text outputs, stored from index 0 in the order given. The list must
// not be longer than `reply.out`.
Reply Out(std::initializer_list<const TCHAR*> values) {
    Reply reply;
    int i = 0;
    for (const TCHAR* value : values)
        reply.out[i++] = value;
    return reply;
}

// One golden picture and how to reach it. The picture's name also becomes the name of the test
// case.
struct Screen {
    const char* png;
    // The device's answers for the screen.
    std::function<void(panel_testing::FakeDeviceHost&)> answers;
    // The screen opened from the main window; null when it did not show.
    std::function<CWnd*(PanelDriver&, COperatorPanelDlg&)> open;
};

// Gives the opener for screens reached directly by one caption id. The id is captured by value,
// since the lambda is kept in a `Screen` and runs long after this call. The stated return type
// turns each dialog pointer into the common `CWnd*`.
template <class Dialog> auto ByCaption(UINT caption) {
    return [caption](PanelDriver& panel, COperatorPanelDlg& main) -> CWnd* {
        return maint_testing::OpenScreen<Dialog>(panel, main, caption);
    };
}

// For screens that need no answers beyond those the fixture and the login setup already give.
void NoAnswers(panel_testing::FakeDeviceHost&) {}

// `PanelFixture` already brings the test base class, so only the parameter interface is added.
class MaintGoldensTest : public panel_testing::PanelFixture, public ::testing::WithParamInterface<Screen> {};

TEST_P(MaintGoldensTest, LooksAsItsGolden) {
    const Screen& screen = GetParam();
    // Everything the device must answer is in place before the login starts, with the screen's own
    // answers set after the common ones.
    maint_testing::AnswerAuthentication(Device(), OXIDATION_MODE_WET_CHEMISTRY, false, true);
    screen.answers(Device());
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CWnd* shown = screen.open(panel, main);
        ASSERT_NE(shown, nullptr);
        // The picture is taken only after the window has settled, so that it does not catch a
        // half-drawn state.
        Settle(panel);
        QImage picture;
        // The window is grabbed on the GUI thread; the comparison then works on the image alone.
        panel.OnGui([&] { picture = GrabWindow(*shown); });
        kGoldens.ExpectPng(screen.png, picture);
    });
}

// Each entry becomes a test of its own with its own device and login. The answer functions run
// inside the test, so each run builds fresh records. Values are fixed, dates and versions
// included, since a changing one would alter the picture.
INSTANTIATE_TEST_SUITE_P(
    Screens, MaintGoldensTest,
    ::testing::Values(
        // The tab inside the main window, the whole screen.
        Screen{"maintenance_page_wet.png", NoAnswers,
               [](PanelDriver& panel, COperatorPanelDlg& main) -> CWnd* {
                   // The tab is not a dialog, so it is not opened with `OpenScreen`. The page must
                   // exist and be visible, and the main window is returned so that the whole of it
                   // is in the picture.
                   panel.Click(&main, 1010);
                   const bool shown = panel.WaitUntil([] {
                       return maint_testing::Page() != nullptr && maint_testing::Page()->IsWindowVisible();
                   });
                   return shown ? &main : nullptr;
               }},
        Screen{"diagnostic_tests.png", NoAnswers, ByCaption<CMaintDiagTestsDlg>(1033)},
        Screen{"self_test.png",
               [](panel_testing::FakeDeviceHost& device) {
                   auto record = std::make_shared<CTOCSelfTest>();
                   record->Initialize();
                   // Set after `Initialize`, so that the call cannot overwrite them.
                   record->strResult = _T("Passed");
                   record->dtTestDate = COleDateTime(2026, 3, 2, 9, 15, 0);
                   Reply reply;
                   reply.payload = record;
                   reply.payloadType = TOC_DT_SELF_TEST;
                   device.Answer(_T("GetLastSelfTestResults"), reply);
               },
               [](PanelDriver& panel, COperatorPanelDlg& main) -> CWnd* {
                   // The self test is reached in two steps, through the diagnostic tests menu.
                   // Null from either step fails the test before anything is grabbed.
                   auto* menu = maint_testing::OpenScreen<CMaintDiagTestsDlg>(panel, main, 1033);
                   if (menu == nullptr)
                       return nullptr;
                   maint_testing::Tap(panel, menu, 1094);
                   return panel.WaitForWindow<CMaintSelfTestDlg>();
               }},
        Screen{"at_line.png",
               [](panel_testing::FakeDeviceHost& device) {
                   device.Answer(_T("ExchangeAtLineValveMask"), Out({_T("4")}));
                   // Four outputs in one reply, stored at indexes 0 to 3.
                   device.Answer(_T("GetAnalogOutputValues"), Out({_T("0"), _T("25"), _T("50"), _T("100")}));
                   device.Answer(_T("GetOutputRelayMask"), Out({_T("4")}));
               },
               ByCaption<CMaintAtLineDlg>(1167)},
        Screen{"efc_calibration.png",
               [](panel_testing::FakeDeviceHost& device) {
                   auto record = std::make_shared<CEFCCarrierGasMode>();
                   record->carrierGasMode = CARRIER_GAS_N2_O2;
                   Reply reply;
                   reply.payload = record;
                   reply.payloadType = TOC_DT_EFC_CARRIER_GAS_MODE;
                   device.Answer(_T("GetEFCCarrierGasMode"), reply);
               },
               ByCaption<CMaintEFCCalibDlg>(1211)},
        Screen{"epc_calibration.png", NoAnswers, ByCaption<CMaintEPCCalibDlg>(1209)},
        Screen{"ndir.png",
               [](panel_testing::FakeDeviceHost& device) {
                   device.Answer(_T("GetSkateOkapiDetectorFirmwareVer"), Out({_T("SK-2.14")}));
               },
               ByCaption<CMaintNDIRDlg>(1258)},
        Screen{"rotary_autosampler.png",
               [](panel_testing::FakeDeviceHost& device) {
                   // The two parts are separate outputs, each with its leading zero kept because
                   // they are texts.
                   device.Answer(_T("RotaryAs_GetVersion"), Out({_T("02"), _T("05")}));
               },
               ByCaption<CMaintRotaryASDlg>(1013)},
        Screen{"xyz_autosampler.png",
               [](panel_testing::FakeDeviceHost& device) {
                   device.Answer(_T("XYZAs_GetVerInfo"), Out({_T("XYZ 3.2")}));
               },
               ByCaption<CMaintXYZASDlg>(1015)},
        Screen{"syringe_pump.png",
               [](panel_testing::FakeDeviceHost& device) {
                   device.Answer(_T("GetSyringeValveState"), Out({_T("3")}));
                   device.Answer(_T("GetSyringePumpCurPosition"), Out({_T("24000")}));
               },
               ByCaption<CMaintSyringePumpDlg>(1021)},
        // Every column, the counts' too, within the screen.
        Screen{"system_counters.png",
               [](panel_testing::FakeDeviceHost& device) {
                   auto record = std::make_shared<CTOCCounterData>();
                   // 4294967295 is 2^32 - 1, the largest unsigned 32-bit number. Its ten digits
                   // show whether the count column is wide enough, next to a short count of 17.
                   record->SetCounterVal(static_cast<TOCCounterTypes>(8), 4294967295U);
                   record->SetCounterVal(static_cast<TOCCounterTypes>(9), 17);
                   Reply reply;
                   reply.payload = record;
                   reply.payloadType = TOC_DT_COUNTER_DATA;
                   device.Answer(_T("GetCounterDataInfo"), reply);
               },
               ByCaption<CMaintSysCounterDlg>(1031)}),
    [](const ::testing::TestParamInfo<Screen>& info) {
        // GoogleTest wants unique names without punctuation. The part before the first dot is kept
        // and underscores are dropped, so self_test.png becomes selftest. Two pictures whose names
        // differ only in underscores would clash.
        std::string name = info.param.png;
        name = name.substr(0, name.find('.'));
        name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
        return name;
    });

} // namespace
