// The monitor's Status page against the fake device: the selected state
// machine's progress, the status buttons' selection by the active machine
// and by taps, the sample number 999, the gauges each oxidation mode makes
// and their swaps, the readings that are not available, and the page mid-run
// in each mode as the operator sees it.
#include "operator_panel/monitor/monitor_dlg.h"
#include "operator_panel/monitor/status_page.h"
#include "operator_panel/shell/main_window.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "operator_panel/widgets/tests/widgets_test_support.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/ui/draw/bitmap_files.h"
#include "platform/ui/message_box.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/windows.h"
#include "sim/pc_client/device_run.h"

#include <QImage>

#include <atomic>
#include <limits>
#include <set>

namespace {

using panel_testing::PanelDriver;
using Page = CMonitorProgressDlg;

// Checks the Status page in two settings. StatusPageTest runs the whole panel logged in to the
// fake device: Send changes the device's status record and waits for it to arrive, then labels and
// gauges are read on the GUI thread. StatusPageAloneTest creates only the page, writes the global
// status itself and calls OnLifeLineUpdate directly, so it needs no waiting. Both start from the
// state MidRun writes, and the expected texts and gauge values follow from its numbers.
constexpr UINT kSampleNow = 1012, kSamples = 1025, kReplicateNow = 1020, kReplicates = 1027;
// The tests find these labels by control id, so the numbers must match the controls of the page's
// dialog.
constexpr UINT kStateLeft = 1008, kStateWhole = 1009, kStateMessage = 1015;
constexpr UINT kButton1Sample = 1048, kButton2Sample = 1049, kButton1Message = 1052, kButton2Message = 1054;
// A caption belongs to a slot, not to a gauge: its text changes with the gauge the slot shows, and
// the same slot can start with a different gauge in another oxidation mode.
constexpr UINT kCaption1 = 1039, kCaption2 = 1040, kCaption3 = 1041;

// Both machines part way through a run: machine 1 on sample 3 of 12,
// replicate 2 of 3, machine 2 on sample 2; the machine given is active.
void MidRun(CTOCStatusStruct& status, StateMachineID active) {
    status.SetOperationalMode(1);
    status.SetActiveStateMachineID(active);
    // The selection goes from the active machine to the button bound to it, so these bindings
    // decide which button an active machine selects.
    status.SetGUIButton1SM(SM_FIRST);
    status.SetGUIButton2SM(SM_SECOND);
    status.SetGUIStatusScreenButton1(GUI_BUTTON_CHAMBER1);
    status.SetGUIStatusScreenButton2(GUI_BUTTON_CHAMBER2);
    // The number of samples is common to both machines, while the values below are kept for each
    // machine separately.
    status.SetTotSmpl(12);
    // The two machines get different values throughout, so a label that showed the wrong machine's
    // sample, replicate, time or message would fail its check.
    status.SetCurSmpl(3, SM_FIRST);
    status.SetCurSmpl(2, SM_SECOND);
    status.SetCurRepl(2, SM_FIRST);
    status.SetCurRepl(1, SM_SECOND);
    status.SetTotRepl(3, SM_FIRST);
    status.SetTotRepl(4, SM_SECOND);
    status.SetStateMsg(_T("Sparging"), MSG_TYPE_TEXT, SM_FIRST);
    status.SetStateMsg(_T("Rinsing"), MSG_TYPE_TEXT, SM_SECOND);
    // The arguments are hours, minutes and seconds: 0, 1, 5 shows as 00:01:05.
    status.SetTmRemainingForSt(CTimeSpanExt(0, 1, 5), SM_FIRST);
    status.SetTotTmForSt(CTimeSpanExt(0, 3, 0), SM_FIRST);
    status.SetTmRemainingForSt(CTimeSpanExt(0, 0, 20), SM_SECOND);
    status.SetTotTmForSt(CTimeSpanExt(0, 0, 40), SM_SECOND);
    // Gauges count in tenths, so 95 degrees becomes 950. The TC gauge of wet chemistry starts at
    // 500 degrees: 680 gives (680 - 500) * 10 = 1800.
    status.SetTmpForChamber1(95);
    status.SetTmpForChamber2(25);
    status.SetTmpForPOC(40);
    status.SetTmpForTC(680);
    status.SetEPC(21.5F);
    status.SetEFC(180.0F);
    CStateImage image;
    image.SetImageComponents(CStateImage::INTRO_SAMPLE, CStateImage::SYRINGE_DISPENSE_RIGHT,
                             CStateImage::CHAMBER_FULL_FLOW_FROM_LEFT, CStateImage::FURNACE_DEFAULT,
                             CStateImage::EFC_PRESENT, CStateImage::NDIR_FLOW, CStateImage::TNB_PRESENT);
    // Only machine 1 gets this image; the record's image for machine 2 is left as it was.
    status.SetStateImageForStateMacine(SM_FIRST, image);
}

class StatusPageTest : public panel_testing::PanelFixture {
protected:
    // Changes the status record and waits until the panel has taken it in.
    void Send(PanelDriver& panel, const std::function<void(CTOCStatusStruct&)>& change) {
        // A new number for every call, so the wait below cannot be met by a record from an earlier
        // Send.
        const int marker = ++m_marker;
        Device().ChangeStatus([&](CTOCStatusStruct& status) {
            change(status);
            // The marker travels in the logged-in user count. It is written after the change and
            // in the same update, so once the panel has the marker it has the change too, and the
            // change cannot overwrite it. Tests that use Send therefore cannot check that count.
            status.SetLoggedInUserCount(marker);
        });
        // On a timeout the assertion leaves Send but not the test, so the checks that follow still
        // run, against the older status.
        ASSERT_TRUE(panel.WaitUntil([&] { return GetGlobalStatus().GetLoggedInUserCount() == marker; }));
    }
    // Polls until the page's window exists, because login goes on while the test runs. The result
    // of the wait is not looked at: after a timeout the page is null, which callers must check
    // before using it.
    static Page* StatusPage(PanelDriver& panel) {
        Page* page = nullptr;
        panel.WaitUntil([&] { return (page = ui_testing::FindWindowOf<Page>()) != nullptr; });
        return page;
    }
    // The text is captured by reference and returned right after, which relies on OnGui coming
    // back only when the read is done.
    static CString Label(PanelDriver& panel, Page* page, UINT id) {
        CString text;
        panel.OnGui([&] { page->GetDlgItemText(static_cast<int>(id), text); });
        return text;
    }
    // The gauges the page made, and those shown.
    static std::set<UINT> Gauges(PanelDriver& panel, Page* page, bool shownOnly) {
        std::set<UINT> ids;
        panel.OnGui([&] {
            // Walks the ids from the first gauge to the last, so a new gauge's id must lie between
            // these two to be seen. An id whose gauge the mode did not make gives null and is left
            // out.
            for (UINT id = Page::kChamber1Gauge; id <= Page::kSolidsGauge; ++id) {
                const CGaugeCtrl* gauge = page->GetGauge(id);
                // Looks at the gauge's own visible style. IsWindowVisible would also ask whether
                // its parent windows are visible, and so would mix the page's state into the
                // slot's choice.
                if (gauge != nullptr && (!shownOnly || (gauge->GetStyle() & WS_VISIBLE) != 0))
                    ids.insert(id);
            }
        });
        return ids;
    }
    // The gauge is used without a null check, so pass only ids of gauges that the current mode
    // makes; hidden ones are fine.
    static int GaugeValue(PanelDriver& panel, Page* page, UINT id) {
        int value = -1;
        panel.OnGui([&] { value = page->GetGauge(id)->GetValue(); });
        return value;
    }
    // Sends the page the notification a clicked static control would send. SendMessage returns
    // after the page has handled it, so the effect can be checked at once.
    static void Tap(PanelDriver& panel, Page* page, UINT id) {
        panel.OnGui([&] { page->SendMessage(WM_COMMAND, MAKEWPARAM(id, STN_CLICKED), 0); });
    }
    // The page mid-run as the main window shows it, against its golden.
    void ExpectGolden(PanelDriver& panel, COperatorPanelDlg& main, const std::string& name) {
        // Lets pending window work run first, so that the picture shows the labels and gauges
        // after the last change.
        ui_testing::PumpTurns();
        QImage picture;
        panel.OnGui([&] { picture = GrabWindow(main); });
        // Checked before the comparison, so a window of the wrong size is reported as such and not
        // as a picture difference.
        ASSERT_EQ(picture.size(), QSize(480, 640));
        ui_testing::GoldenFolder(MONITOR_GOLDEN_DIR).ExpectPng(name, picture);
    }

    std::atomic<int> m_marker{100};
};

TEST_F(StatusPageTest, InWetChemistryItFollowsTheSelectedMachineAndShowsTheGauges) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        Page* page = StatusPage(panel);
        ASSERT_NE(page, nullptr);
        // Machine 1 is active and bound to button 1, so the main labels below must show its
        // values, while each button's own labels show the machine bound to that button.
        Send(panel, [](CTOCStatusStruct& status) { MidRun(status, SM_FIRST); });
        EXPECT_EQ(Label(panel, page, kSampleNow), CString(_T("3")));
        EXPECT_EQ(Label(panel, page, kSamples), CString(_T("12")));
        EXPECT_EQ(Label(panel, page, kReplicateNow), CString(_T("2")));
        EXPECT_EQ(Label(panel, page, kReplicates), CString(_T("3")));
        EXPECT_EQ(Label(panel, page, kStateLeft), CString(_T("00:01:05")));
        EXPECT_EQ(Label(panel, page, kStateWhole), CString(_T("00:03:00")));
        EXPECT_EQ(Label(panel, page, kStateMessage), CString(_T("Sparging")));
        EXPECT_EQ(Label(panel, page, kButton1Sample), CString(_T("3")));
        EXPECT_EQ(Label(panel, page, kButton2Sample), CString(_T("2")));
        EXPECT_EQ(Label(panel, page, kButton1Message), CString(_T("Sparging")));
        EXPECT_EQ(Label(panel, page, kButton2Message), CString(_T("Rinsing")));
        EXPECT_EQ(GetSelectedStateMachineID(), SM_FIRST);

        // Six gauges are made but the page has three slots, so three stay hidden until a swap. The
        // solids gauge is absent because this device has no solids module.
        const std::set<UINT> made{Page::kChamber1Gauge, Page::kChamber2Gauge, Page::kTcGauge,
                                  Page::kPocGauge,      Page::kPressureGauge, Page::kFlowGauge};
        EXPECT_EQ(Gauges(panel, page, false), made);
        EXPECT_EQ(Gauges(panel, page, true),
                  (std::set<UINT>{Page::kChamber1Gauge, Page::kChamber2Gauge, Page::kPressureGauge}));
        EXPECT_EQ(GaugeValue(panel, page, Page::kChamber1Gauge), 950);
        EXPECT_EQ(GaugeValue(panel, page, Page::kTcGauge), 1800) << "counted from 500 degrees";
        EXPECT_EQ(GaugeValue(panel, page, Page::kPressureGauge), 215);
        EXPECT_EQ(Label(panel, page, kCaption1), CString(_T("Cmb1 Temp: 95 ºC")));
        EXPECT_EQ(Label(panel, page, kCaption2), CString(_T("Cmb2 Temp: 25 ºC")));
        EXPECT_EQ(Label(panel, page, kCaption3), CString(_T("Pressure:21.5 psi")));
        // Taken before the taps, which change what the slots show.
        ExpectGolden(panel, main, "status_page_wet.png");

        // Slot 1 swaps between chamber 1 and POC; without the solids module
        // slot 2 has nothing to swap to.
        Tap(panel, page, Page::kChamber1Gauge);
        EXPECT_EQ(Label(panel, page, kCaption1), CString(_T("POC Temp: 40 ºC")));
        // This tap must change nothing, and the next one brings slot 1 back from POC; the set of
        // shown gauges is then the same as at the start.
        Tap(panel, page, Page::kChamber2Gauge);
        Tap(panel, page, Page::kPocGauge);
        EXPECT_EQ(Gauges(panel, page, true),
                  (std::set<UINT>{Page::kChamber1Gauge, Page::kChamber2Gauge, Page::kPressureGauge}));

        // The TC dial's ends: 500 degrees or below at its start, above 1000 at its end.
        Send(panel, [](CTOCStatusStruct& status) { status.SetTmpForTC(450); });
        // The TC gauge is hidden in this mode, yet it follows every reading. 450 lies below the
        // start of the scale and gives 0; 1100 is held at 1000, which is (1000 - 500) * 10 = 5000.
        EXPECT_EQ(GaugeValue(panel, page, Page::kTcGauge), 0);
        Send(panel, [](CTOCStatusStruct& status) { status.SetTmpForTC(1100); });
        EXPECT_EQ(GaugeValue(panel, page, Page::kTcGauge), 5000);
    });
}

TEST_F(StatusPageTest, TheSelectionFollowsTheActiveMachineUntilTappedAndTheSampleCount999) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Page* page = StatusPage(panel);
        ASSERT_NE(page, nullptr);
        Send(panel, [](CTOCStatusStruct& status) { MidRun(status, SM_FIRST); });
        EXPECT_EQ(GetSelectedStateMachineID(), SM_FIRST);

        // Machine 2 becomes active: its button is selected with that update.
        Send(panel, [](CTOCStatusStruct& status) { status.SetActiveStateMachineID(SM_SECOND); });
        EXPECT_EQ(GetSelectedStateMachineID(), SM_SECOND);
        // Machine 2's values now fill the main labels: its message, its 4 replicates and its 20
        // seconds left.
        EXPECT_EQ(Label(panel, page, kStateMessage), CString(_T("Rinsing")));
        EXPECT_EQ(Label(panel, page, kReplicates), CString(_T("4")));
        EXPECT_EQ(Label(panel, page, kStateLeft), CString(_T("00:00:20")));

        // A tap on button 1 holds until a status-button value changes.
        panel.Click(page, 1059);
        // Waits for the selection instead of checking it at once, because the click may still be
        // on its way to the page.
        ASSERT_TRUE(panel.WaitUntil([] { return GetSelectedStateMachineID() == SM_FIRST; }));
        // A new sample number is not a status-button value, so the tapped choice stays although
        // machine 2 is the active one.
        Send(panel, [](CTOCStatusStruct& status) { status.SetCurSmpl(4, SM_FIRST); });
        EXPECT_EQ(GetSelectedStateMachineID(), SM_FIRST);
        EXPECT_EQ(Label(panel, page, kSampleNow), CString(_T("4")));
        // Changing what button 2 stands for makes the page choose again by the active machine,
        // which is still machine 2, and the tap is forgotten.
        Send(panel, [](CTOCStatusStruct& status) { status.SetGUIStatusScreenButton2(GUI_BUTTON_TC); });
        EXPECT_EQ(GetSelectedStateMachineID(), SM_SECOND);

        // An active machine bound to neither button selects button 1.
        Send(panel, [](CTOCStatusStruct& status) {
            status.SetGUIButton1SM(SM_SECOND);
            status.SetGUIButton2SM(SM_SECOND);
            status.SetActiveStateMachineID(SM_FIRST);
        });
        // Machine 1 is active but neither button is bound to it. The fallback picks the button,
        // not the machine, so the selected machine is the one button 1 is bound to.
        EXPECT_EQ(GetSelectedStateMachineID(), SM_SECOND) << "button 1, bound to machine 2";

        // 999 of the active machine: the selected sample shows the number of samples.
        Send(panel, [](CTOCStatusStruct& status) {
            // Binding button 1 to machine 1 again makes the active machine reachable, so the
            // selection returns to it in the same update that brings 999. The label then shows the
            // total, 12.
            status.SetGUIButton1SM(SM_FIRST);
            status.SetCurSmpl(999, SM_FIRST);
        });
        EXPECT_EQ(GetSelectedStateMachineID(), SM_FIRST);
        EXPECT_EQ(Label(panel, page, kSampleNow), CString(_T("12")));

        // The detailed message shows in a box only when there is one.
        platform::ui::ClearMessageBoxLog();
        panel.Click(page, kStateMessage);
        // There is no event to wait for when no box is expected. Running an empty call on the GUI
        // thread gives the click its turn before the log is checked.
        panel.OnGui([] {});
        EXPECT_TRUE(BoxTexts().empty());
        Send(panel, [](CTOCStatusStruct& status) {
            status.SetDtldStateMsg(_T("Sparging the sample for 3 min"), SM_FIRST);
            // The message's type decides the box's icon: the error type gives the stop icon
            // expected below. The text comes from the detailed message, not from this short one.
            status.SetStateMsg(_T("Sparging"), MSG_TYPE_ERROR, SM_FIRST);
        });
        panel.Click(page, kStateMessage);
        ASSERT_TRUE(panel.WaitUntil([] { return !platform::ui::MessageBoxLog().empty(); }));
        const auto box = platform::ui::MessageBoxLog().back();
        EXPECT_EQ(box.text, CString(_T("Sparging the sample for 3 min")));
        EXPECT_EQ(box.caption, CString(_T("State Message")));
        EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONSTOP | MB_TOPMOST));
    });
}

TEST_F(StatusPageTest, SlotThreeSwapsToTheFlowOnlyWithTheEfcAndUnavailableReadingsSayNA) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Page* page = StatusPage(panel);
        ASSERT_NE(page, nullptr);
        Send(panel, [](CTOCStatusStruct& status) {
            MidRun(status, SM_FIRST);
            // MidRun does not set the EFC status, so it is switched on here; without it the tap on
            // the pressure gauge would not swap.
            status.SetEFCEnableStatus(1);
        });
        Tap(panel, page, Page::kPressureGauge);
        EXPECT_EQ(Gauges(panel, page, true).count(Page::kFlowGauge), 1u);
        EXPECT_EQ(Label(panel, page, kCaption3), CString(_T("Flowrate: 180 mL/m")));
        EXPECT_EQ(GaugeValue(panel, page, Page::kFlowGauge), 1800);

        // The EFC switched off while the flow shows: back to the pressure,
        // and a tap on the pressure then changes nothing.
        Send(panel, [](CTOCStatusStruct& status) { status.SetEFCEnableStatus(0); });
        EXPECT_EQ(Gauges(panel, page, true).count(Page::kPressureGauge), 1u);
        EXPECT_EQ(Gauges(panel, page, true).count(Page::kFlowGauge), 0u);
        EXPECT_EQ(Label(panel, page, kCaption3), CString(_T("Pressure:21.5 psi")));
        // The flow must not come back by a tap while the EFC is off.
        Tap(panel, page, Page::kPressureGauge);
        EXPECT_EQ(Gauges(panel, page, true).count(Page::kFlowGauge), 0u);

        Send(panel, [](CTOCStatusStruct& status) {
            // -999 marks a reading as not available: the caption says N/A and the gauge rests at 0
            // instead of taking -999 times 10.
            status.SetEPC(-999.0F);
            status.SetEFC(-999.0F);
            status.SetEFCEnableStatus(1);
        });
        // The EFC is on again in this update, but the slot stays on the pressure until it is
        // tapped.
        EXPECT_EQ(Label(panel, page, kCaption3), CString(_T("Pressure N/A")));
        EXPECT_EQ(GaugeValue(panel, page, Page::kPressureGauge), 0);
        Tap(panel, page, Page::kPressureGauge);
        EXPECT_EQ(Label(panel, page, kCaption3), CString(_T("Flowrate N/A")));
    });
}

TEST_F(StatusPageTest, InCombustionTheTcSlotSwapsToNoxOnlyWithTheNitrogenModule) {
    // Set before the login, because the mode decides which gauges the page makes and which of them
    // the slots show first.
    Device().SetOxidationMode(2);
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        Page* page = StatusPage(panel);
        ASSERT_NE(page, nullptr);
        Send(panel, [](CTOCStatusStruct& status) {
            MidRun(status, SM_FIRST);
            // Has to follow MidRun only in the sense of one update: MidRun leaves the module's use
            // alone, so the value set here is what the page sees.
            status.SetUseTNbModule(FALSE);
        });
        EXPECT_EQ(Gauges(panel, page, true),
                  (std::set<UINT>{Page::kChamber1Gauge, Page::kTcGauge, Page::kPressureGauge}));
        // In this mode the chamber 1 gauge is captioned TIC, and further down the chamber 2 gauge,
        // with chamber 2's 25 degrees, is captioned NOx.
        EXPECT_EQ(Label(panel, page, kCaption1), CString(_T("TIC Temp: 95 ºC")));
        EXPECT_EQ(Label(panel, page, kCaption2), CString(_T("TC Temp: 680 ºC")));
        ExpectGolden(panel, main, "status_page_combustion.png");
        Tap(panel, page, Page::kTcGauge);
        EXPECT_EQ(Gauges(panel, page, true).count(Page::kTcGauge), 1u) << "no nitrogen module in use";

        Send(panel, [](CTOCStatusStruct& status) { status.SetUseTNbModule(TRUE); });
        // Putting the module in use only allows the swap; the tap makes it. Taking it out of use,
        // in contrast, swaps back without a tap.
        Tap(panel, page, Page::kTcGauge);
        EXPECT_EQ(Gauges(panel, page, true).count(Page::kChamber2Gauge), 1u);
        EXPECT_EQ(Label(panel, page, kCaption2), CString(_T("NOx Temp: 25 ºC")));
        // The module goes out of use: the next update swaps back to TC.
        Send(panel, [](CTOCStatusStruct& status) { status.SetUseTNbModule(FALSE); });
        EXPECT_EQ(Gauges(panel, page, true).count(Page::kTcGauge), 1u);
        EXPECT_EQ(Gauges(panel, page, true).count(Page::kChamber2Gauge), 0u);
        EXPECT_EQ(Label(panel, page, kCaption2), CString(_T("TC Temp: 680 ºC")));
    });
}

TEST_F(StatusPageTest, WithTheSolidsModuleASolidsIntroductionShowsItsTemperatureFromTheStart) {
    Device().SetSolidsModule(true);
    Device().ChangeStatus([](CTOCStatusStruct& status) {
        // Set before the login, so slot 2 already starts with the solids gauge. MidRun touches
        // neither this value nor the solids temperature, so both survive the Send below.
        status.SetSampleIntroInUse(static_cast<SampleIntro>(6));
        status.SetSolidsModuleTCTemp(850);
    });
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Page* page = StatusPage(panel);
        ASSERT_NE(page, nullptr);
        Send(panel, [](CTOCStatusStruct& status) { MidRun(status, SM_FIRST); });
        EXPECT_EQ(Gauges(panel, page, true),
                  (std::set<UINT>{Page::kChamber1Gauge, Page::kSolidsGauge, Page::kPressureGauge}));
        EXPECT_EQ(Label(panel, page, kCaption2), CString(_T("Solids Temp: 850 ºC")));
        EXPECT_EQ(GaugeValue(panel, page, Page::kSolidsGauge), 8500);
        // With the module installed slot 2 has a partner: the first tap leads to chamber 2, the
        // second one back to solids.
        Tap(panel, page, Page::kSolidsGauge);
        EXPECT_EQ(Label(panel, page, kCaption2), CString(_T("Cmb2 Temp: 25 ºC")));
        Tap(panel, page, Page::kChamber2Gauge);
        EXPECT_EQ(Gauges(panel, page, true).count(Page::kSolidsGauge), 1u);
    });
}

// The page on its own, without a device (a solids device ends the panel at
// its login).
class StatusPageAloneTest : public widgets_test::OwnerWindowTest {
protected:
    void SetUp() override {
        widgets_test::OwnerWindowTest::SetUp();
        ASSERT_TRUE(m_root.Ok());
        ASSERT_TRUE(pc_client::DeviceRun::LayOutPanelPictures(platform::testing::BuildBin(), m_root.Path()));
        platform::ui::SetBitmapResourceFolder(platform::testing::BuildBin() + "/panel_text");
        // Clears the panel's shared state, so values left by an earlier test cannot fill the
        // labels that must be blank before the first update.
        panel_testing::ResetPanelState();
    }
    void TearDown() override {
        // The page goes before the panel state is reset and before the base class takes down its
        // owner window. The handle is null if the test ended before the page was created.
        if (m_page.GetSafeHwnd() != nullptr)
            m_page.DestroyWindow();
        panel_testing::ResetPanelState();
        platform::ui::SetBitmapResourceFolder("");
        widgets_test::OwnerWindowTest::TearDown();
    }
    platform::testing::ScopedTempRoot m_root{"qxctoc-status-page"};
    Page m_page;
};

TEST_F(StatusPageAloneTest, InTheSolidsModeOnlyTheTcAndTheGasGaugesAreMade) {
    // Must precede CreatePage, which makes the gauges for the mode set at that time.
    SetDeviceOxidationMode(3);
    ASSERT_TRUE(m_page.CreatePage(&m_owner));
    m_page.ShowWindow(SW_SHOW);
    // Before the first packet the values are blank.
    for (const UINT id : {kSampleNow, kSamples, kStateLeft, kStateMessage, kButton1Sample}) {
        CString text;
        m_page.GetDlgItemText(id, text);
        EXPECT_TRUE(text.IsEmpty()) << id;
    }
    // No machine is selected until the first update has named an active one.
    EXPECT_EQ(GetSelectedStateMachineID(), SM_NONE);
    MidRun(GetGlobalStatus(), SM_FIRST);
    // The page reads the global status during this call, so MidRun has to come first. The call
    // runs on the test's own thread and is finished when it returns.
    m_page.OnLifeLineUpdate();
    std::set<UINT> made, shown;
    for (UINT id = Page::kChamber1Gauge; id <= Page::kSolidsGauge; ++id) {
        if (const CGaugeCtrl* gauge = m_page.GetGauge(id); gauge != nullptr) {
            made.insert(id);
            if ((gauge->GetStyle() & WS_VISIBLE) != 0)
                shown.insert(id);
        }
    }
    // The flow gauge is made although the EFC is not switched on; it stays hidden as the
    // pressure's partner in the slot.
    EXPECT_EQ(made, (std::set<UINT>{Page::kTcGauge, Page::kPressureGauge, Page::kFlowGauge}));
    EXPECT_EQ(shown, (std::set<UINT>{Page::kTcGauge, Page::kPressureGauge}));
    EXPECT_EQ(m_page.GetGauge(Page::kTcGauge)->GetValue(), 800) << "the mode's scale ends at 800";
    CString caption;
    m_page.GetDlgItemText(kCaption1, caption);
    // The caption gives the reading itself, 680, even though the gauge is held at the end of its
    // scale.
    EXPECT_EQ(caption, CString(_T("TC Temp: 680 ºC")));
    ui_testing::PumpTurns();
    ui_testing::GoldenFolder(MONITOR_GOLDEN_DIR).ExpectPng("status_page_solids.png", GrabWindow(m_owner));
}

// Readings no gauge can show: beyond either end of the scale the needle
// rests at that end, a reading that is no number shows as not available.
TEST_F(StatusPageAloneTest, ReadingsBeyondAnyScaleRestAtItsEnds) {
    SetDeviceOxidationMode(1);
    // Together with mode 1 this makes the pressure, flow and solids gauges all exist on one page,
    // so each row can check the three.
    SetSolidsModuleInstalled(TRUE);
    ASSERT_TRUE(m_page.CreatePage(&m_owner));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = std::numeric_limits<float>::max();
    const struct {
        // The upper ends are 400, 10000 and 10000, that is 40 psi, 1000 mL/m and 1000 degrees in
        // tenths. 3e9 is beyond a 32-bit int even before it is multiplied, so the limit has to be
        // applied before the conversion. A NaN compares false with everything, so limits alone
        // would not catch it. A null caption means the caption is not checked.
        float pressure, flow;
        int solids;
        int pressureValue, flowValue, solidsValue;
        const TCHAR* pressureCaption;
    } rows[] = {
        {huge, huge, 65535, 400, 10000, 10000, nullptr},
        {-huge, -huge, 0, 0, 0, 0, nullptr},
        {3e9F, 3e9F, 1, 400, 10000, 10, nullptr},
        {nan, nan, 2, 0, 0, 20, _T("Pressure N/A")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pressure);
        // MidRun writes its own pressure and flow, so the row's readings must be set after it.
        MidRun(GetGlobalStatus(), SM_FIRST);
        GetGlobalStatus().SetEFCEnableStatus(1);
        GetGlobalStatus().SetEPC(row.pressure);
        GetGlobalStatus().SetEFC(row.flow);
        GetGlobalStatus().SetSolidsModuleTCTemp(row.solids);
        m_page.OnLifeLineUpdate();
        // The rows share one page, so each starts from the last one's values: the NaN row must
        // bring the pressure gauge down from 400 to 0.
        EXPECT_EQ(m_page.GetGauge(Page::kPressureGauge)->GetValue(), row.pressureValue);
        EXPECT_EQ(m_page.GetGauge(Page::kFlowGauge)->GetValue(), row.flowValue);
        EXPECT_EQ(m_page.GetGauge(Page::kSolidsGauge)->GetValue(), row.solidsValue);
        if (row.pressureCaption != nullptr) {
            CString caption;
            // Slot 3 still shows the pressure, since nothing was tapped, so this caption tells of
            // the pressure while the hidden flow gauge is checked by value only.
            m_page.GetDlgItemText(kCaption3, caption);
            EXPECT_EQ(caption, CString(row.pressureCaption));
        }
    }
}

} // namespace
