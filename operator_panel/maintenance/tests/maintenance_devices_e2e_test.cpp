// The maintenance screens that drive the instrument's devices, against
// DeviceHost and the simulated instrument as processes from the shipped
// layout: a chamber drain, the syringe pump's port, plunger and change, the
// NDIR detector's valve, the rotary autosampler's moves, the EFC and EPC
// calibrations and a self test, each read back from the simulated boards or
// the device's store.
#include "operator_panel/maintenance/autosamplers/maint_rotary_as_dlg.h"
#include "operator_panel/maintenance/calibration/maint_efc_calib_dlg.h"
#include "operator_panel/maintenance/calibration/maint_epc_calib_dlg.h"
#include "operator_panel/maintenance/diagnostics/maint_diag_tests_dlg.h"
#include "operator_panel/maintenance/diagnostics/maint_self_test_dlg.h"
#include "operator_panel/maintenance/fvh/maint_fvh_dlg.h"
#include "operator_panel/maintenance/ndir/maint_ndir_dlg.h"
#include "operator_panel/maintenance/syringe/maint_syringe_change_dlg.h"
#include "operator_panel/maintenance/syringe/maint_syringe_pump_dlg.h"
#include "operator_panel/maintenance/tests/maintenance_e2e_fixture.h"
#include "platform/ui/message_box.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using maint_testing::Checked;
using maint_testing::OpenScreen;
using maint_testing::Tap;
using maint_testing::TapRadio;
using maint_testing::TextOf;
using panel_testing::PanelDriver;

// The validation page's reading and set point of a calibration wizard.
struct WizardValidation {
    float reading = 0;
    float setPoint = 0;
};

class MaintenanceDevicesEndToEndTest : public maint_testing::MaintenanceDeviceFixture {
protected:
    // A calibration wizard walked through as a service engineer does: each page the device has
    // finished gets Next, with the entry the engineer reads from a meter (`entryOf` a step; empty for
    // none); the validation page's values, once the wizard has completed; none when the wizard closed.
    // A life-line record sent before the device took the wizard's start shows the step before it
    // (`before`), on which Next closes the wizard: the device's own steps are waited for.
    static std::optional<WizardValidation> CompleteWizard(PanelDriver& panel, CWnd* wizard, UINT next,
                                                          int before, int validation, int completed,
                                                          const std::function<CString(int)>& entryOf) {
        WizardValidation shown;
        int tapped = -1;
        for (int page = 0; page < 40; ++page) {
            EpcEfcCalibStatusData info;
            bool closed = false;
            const bool ready = panel.WaitUntil(
                [&] {
                    bool waiting = false;
                    panel.OnGui([&] {
                        info = GetGlobalStatus().GetEpcEfcCalibInfo();
                        // A wizard that ended may be gone: nothing of it may be touched then.
                        closed = !ui_testing::IsLive(wizard) || wizard->GetSafeHwnd() == nullptr;
                        if (closed)
                            return;
                        CWnd* button = wizard->GetDlgItem(static_cast<int>(next));
                        waiting = info.nCalibStep != tapped && info.nCalibStep != before &&
                                  info.nStepRunning == 0 && button->IsWindowVisible() &&
                                  button->IsWindowEnabled();
                    });
                    return waiting || closed || !BoxTexts().empty();
                },
                120000);
            if (closed) {
                ADD_FAILURE() << "the wizard closed at step " << info.nCalibStep << ", state "
                              << info.nStepRunning << ": " << LastBox().ToUtf8();
                return std::nullopt;
            }
            EXPECT_TRUE(ready) << "at step " << info.nCalibStep;
            EXPECT_TRUE(BoxTexts().empty())
                << "at step " << info.nCalibStep << ": " << BoxTexts().back().ToUtf8();
            if (!ready || !BoxTexts().empty() || info.nCalibStep == completed)
                return shown;
            if (info.nCalibStep == validation)
                shown = SettledValidation(panel, validation);
            if (const CString entry = entryOf(info.nCalibStep); !entry.IsEmpty())
                panel.Type(wizard, 1200, entry);
            Tap(panel, wizard, next);
            tapped = info.nCalibStep;
        }
        ADD_FAILURE() << "the wizard did not complete";
        return shown;
    }
    // The validation page streams the controller's reading while it settles at the set point, from
    // the one before: the engineer reads it once two readings in a row agree.
    static WizardValidation SettledValidation(PanelDriver& panel, int validation) {
        EpcEfcCalibStatusData last, now;
        bool read = false;
        panel.WaitUntil(
            [&] {
                now = GetGlobalStatus().GetEpcEfcCalibInfo();
                if (now.nCalibStep != validation)
                    return true;
                if (read && now.nUpdateCounter == last.nUpdateCounter)
                    return false;
                const bool agree = read && std::fabs(now.fStepValue1 - last.fStepValue1) <=
                                               0.005F * std::fabs(now.fStepValue1);
                last = now;
                read = true;
                return agree;
            },
            120000);
        return {now.fStepValue1, now.fStepValue2};
    }
};

TEST_F(MaintenanceDevicesEndToEndTest, AChamberOneDrainRunsItsTimeAndGivesItsActivityBack) {
    constexpr UINT kDrainC1 = 1383, kDrainStatus = 1386;
    static constexpr int kDrainActivity = 40;
    Run([&](PanelDriver& panel, COperatorPanelDlg& main) {
        auto* fvh = OpenScreen<CMaintFVHDlg>(panel, main, 1027, kScreenMs);
        ASSERT_NE(fvh, nullptr) << LastBox().ToUtf8();
        ASSERT_TRUE(AfterPowerUp(panel, kDrainActivity, [&] {
            Tap(panel, fvh, kDrainC1);
            return panel.WaitUntil(
                       [&] {
                           return TextOf(panel, fvh, kDrainStatus) == _T("Draining C1 ...") ||
                                  !BoxTexts().empty();
                       },
                       kScreenMs) &&
                   BoxTexts().empty();
        })) << LastBox().ToUtf8();
        EXPECT_FALSE(Enabled(panel, fvh, IDCANCEL)) << "no close while the drain runs";
        // The device's estimate, then the stop: the screen is back to its idle text.
        ASSERT_TRUE(EnabledAgain(panel, fvh, IDCANCEL));
        EXPECT_EQ(TextOf(panel, fvh, kDrainStatus), CString(_T("Drain Status")));
        EXPECT_TRUE(BoxTexts().empty()) << LastBox().ToUtf8();
        EXPECT_TRUE(panel.WaitUntil([] { return !Executing(kDrainActivity); }, kScreenMs));
        EXPECT_TRUE(ActivityFree(panel, kDrainActivity));
        panel.Click(fvh, IDCANCEL);
        ASSERT_TRUE(Closed(panel, fvh));
    });
}

TEST_F(MaintenanceDevicesEndToEndTest, TheSyringePumpsPortAndPlungerReadBackAndAChangeGivesItsActivityBack) {
    constexpr UINT kPortText = 1131, kPortC = 1063, kCurrent = 1067, kDesired = 1068, kGo = 1069,
                   kChange = 1226, kStart = 1224;
    static constexpr int kSyringeActivity = 35, kChangeActivity = 36;
    Run([&](PanelDriver& panel, COperatorPanelDlg& main) {
        auto* pump = OpenWhenFree<CMaintSyringePumpDlg>(panel, main, 1021, kSyringeActivity);
        ASSERT_NE(pump, nullptr) << LastBox().ToUtf8();
        Tap(panel, pump, kPortC);
        EXPECT_TRUE(panel.WaitUntil([&] { return TextOf(panel, pump, kPortText) == _T("C"); }, kScreenMs))
            << TextOf(panel, pump, kPortText).ToUtf8() << " " << LastBox().ToUtf8();
        // The valve's move may still hold the pump for a moment.
        ASSERT_TRUE(ActivityFree(panel, kSyringeActivity));
        panel.Type(pump, kDesired, _T("48000"));
        Tap(panel, pump, kGo);
        EXPECT_TRUE(panel.WaitUntil([&] { return TextOf(panel, pump, kCurrent) == _T("48000"); }, kScreenMs))
            << TextOf(panel, pump, kCurrent).ToUtf8() << " " << LastBox().ToUtf8();
        EXPECT_TRUE(BoxTexts().empty()) << LastBox().ToUtf8();
        panel.Click(pump, IDCANCEL);
        ASSERT_TRUE(Closed(panel, pump));

        // Both read from the pump again by a new opening.
        pump = OpenScreen<CMaintSyringePumpDlg>(panel, main, 1021, kScreenMs);
        ASSERT_NE(pump, nullptr);
        EXPECT_EQ(TextOf(panel, pump, kPortText), CString(_T("C")));
        EXPECT_EQ(TextOf(panel, pump, kCurrent), CString(_T("48000")));

        // The change: the device holds its activity for the whole wizard and gives it back at its end.
        // The plunger's move may still hold the pump for a moment.
        ASSERT_TRUE(ActivityFree(panel, kChangeActivity));
        Tap(panel, pump, kChange);
        auto* wizard = panel.WaitForWindow<CMaintSyringePumpChangeDlg>(kScreenMs);
        ASSERT_NE(wizard, nullptr) << LastBox().ToUtf8();
        const auto changing = [] { return Executing(kChangeActivity); };
        EXPECT_TRUE(panel.WaitUntil(changing, kScreenMs)) << "the life line shows the change held";
        Tap(panel, wizard, kStart);
        auto* prompt = panel.WaitForWindow<CMaintSyringeReplacePrompt>(kScreenMs);
        ASSERT_NE(prompt, nullptr) << LastBox().ToUtf8();
        panel.Click(prompt, IDOK);
        ASSERT_TRUE(panel.WaitUntil([&] { return TextOf(panel, wizard, kStart) == _T("Start"); }, kScreenMs));
        std::vector<CString> labels;
        for (UINT id = 1218; id <= 1223; ++id)
            labels.push_back(TextOf(panel, wizard, id));
        EXPECT_EQ(labels, std::vector<CString>(6, _T("Completed")));
        ASSERT_FALSE(BoxTexts().empty());
        EXPECT_EQ(
            LastBox().Find(_T("[N.02.0072] The Syringe Change process has been successfully completed")), 0)
            << LastBox().ToUtf8();
        panel.Click(wizard, IDCANCEL);
        ASSERT_TRUE(Closed(panel, wizard));
        EXPECT_TRUE(panel.WaitUntil([&] { return !changing(); }, kScreenMs));
        EXPECT_TRUE(ActivityFree(panel, kChangeActivity));
        // The change ends with the plunger home.
        EXPECT_TRUE(panel.WaitUntil([&] { return TextOf(panel, pump, kCurrent) == _T("0"); }, kScreenMs))
            << TextOf(panel, pump, kCurrent).ToUtf8();
    });
}

TEST_F(MaintenanceDevicesEndToEndTest, TheNdirDetectorsFirstValveComesBackOnFromTheDetectorBoard) {
    constexpr UINT kValve1On = 1187, kValve1Off = 1182;
    static constexpr WORD kValve1Bit = 0x20;
    Run([&](PanelDriver& panel, COperatorPanelDlg& main) {
        ASSERT_TRUE(ActivityFree(panel, 47));
        auto* ndir = OpenScreen<CMaintNDIRDlg>(panel, main, 1258, kScreenMs);
        ASSERT_NE(ndir, nullptr);
        platform::ui::ClearMessageBoxLog();
        ASSERT_EQ(GetGlobalStatus().GetSkateOkapiDetectorStatusMask() & kValve1Bit, 0);
        // The device's power-up may be marked after the panel first found the activity free.
        EXPECT_TRUE(AfterPowerUp(panel, 47, [&] {
            TapRadio(panel, ndir, kValve1On);
            panel.WaitUntil(
                [] {
                    return (GetGlobalStatus().GetSkateOkapiDetectorStatusMask() & kValve1Bit) != 0 ||
                           !BoxTexts().empty();
                },
                kScreenMs);
            return (GetGlobalStatus().GetSkateOkapiDetectorStatusMask() & kValve1Bit) != 0;
        })) << LastBox().ToUtf8();
        EXPECT_TRUE(BoxTexts().empty()) << LastBox().ToUtf8();
        panel.Click(ndir, IDCANCEL);
        ASSERT_TRUE(Closed(panel, ndir));
        ndir = OpenScreen<CMaintNDIRDlg>(panel, main, 1258, kScreenMs);
        ASSERT_NE(ndir, nullptr);
        EXPECT_TRUE(panel.WaitUntil([&] { return Checked(panel, ndir, kValve1On); }, kScreenMs));
        EXPECT_FALSE(Checked(panel, ndir, kValve1Off));
    });
}

TEST_F(MaintenanceDevicesEndToEndTest, ASelfTestRunsToTheResultThatIsStored) {
    constexpr UINT kStartAbort = 1147, kLastDate = 1183, kOverall = 1164;
    // The items' status in the run and in the stored result.
    constexpr UINT kCurrent[] = {1148, 1150, 1152, 1154, 1156, 1158, 1160, 1162,
                                 1184, 1186, 1188, 1190, 1198, 1192, 1194};
    constexpr UINT kLast[] = {1149, 1151, 1153, 1155, 1157, 1159, 1161, 1163,
                              1185, 1187, 1189, 1191, 1199, 1193, 1195};
    const auto statuses = [](PanelDriver& panel, CWnd* page, const UINT(&ids)[15]) {
        std::vector<CString> texts;
        for (const UINT id : ids)
            texts.push_back(TextOf(panel, page, id));
        return texts;
    };
    // From the diagnostic tests menu, which stays open when the page is refused.
    const auto open = [](PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintSelfTestDlg* page = nullptr;
        AfterPowerUp(panel, 48, [&] {
            auto* menu = ui_testing::FindWindowOf<CMaintDiagTestsDlg>();
            if (menu == nullptr)
                menu = OpenScreen<CMaintDiagTestsDlg>(panel, main, 1033, kScreenMs);
            if (menu == nullptr)
                return false;
            Tap(panel, menu, 1094);
            panel.WaitUntil(
                [] {
                    return ui_testing::FindWindowOf<CMaintSelfTestDlg>() != nullptr || !BoxTexts().empty();
                },
                kScreenMs);
            page = panel.WaitForWindow<CMaintSelfTestDlg>(2000);
            return page != nullptr;
        });
        return page;
    };
    Run([&](PanelDriver& panel, COperatorPanelDlg& main) {
        auto* page = open(panel, main);
        ASSERT_NE(page, nullptr) << LastBox().ToUtf8();
        // A fresh store holds a test that never ran: no item, no verdict, no date.
        EXPECT_TRUE(BoxTexts().empty()) << LastBox().ToUtf8();
        for (CString status : statuses(panel, page, kLast))
            EXPECT_EQ(status.Trim(), CString());
        EXPECT_EQ(TextOf(panel, page, kOverall), CString());
        EXPECT_EQ(TextOf(panel, page, kLastDate), CString());
        platform::ui::ClearMessageBoxLog();
        Tap(panel, page, kStartAbort);
        ASSERT_TRUE(
            panel.WaitUntil([&] { return TextOf(panel, page, kStartAbort) == _T("Abort"); }, kScreenMs))
            << LastBox().ToUtf8();
        // The end is drawn: the button starts again and no item is left testing or to be done. A
        // life-line record sent before the device took the start shows the button so at once too,
        // while the items still wait. At this time scale the page may miss the last packets of a
        // running test (a blank status); an item it drew is the stored one.
        const auto drawnToTheEnd = [&] {
            if (TextOf(panel, page, kStartAbort) != _T("Start Self Test"))
                return false;
            for (const CString& status : statuses(panel, page, kCurrent))
                if (status == _T("Testing...") || status == _T("TBD"))
                    return false;
            return true;
        };
        ASSERT_TRUE(panel.WaitUntil(drawnToTheEnd, 10 * kScreenMs))
            << TextOf(panel, page, kStartAbort).ToUtf8() << ", item 0 "
            << statuses(panel, page, kCurrent)[0].ToUtf8();
        ASSERT_TRUE(EnabledAgain(panel, page, IDOK));
        const std::vector<CString> shown = statuses(panel, page, kCurrent);
        ASSERT_NE(shown[0], CString(_T(" "))) << "the first item is drawn as the test goes";
        panel.Click(page, IDOK);
        ASSERT_TRUE(Closed(panel, page));

        // The stored result, read by a new opening, is the one the run drew.
        page = open(panel, main);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(BoxTexts().empty()) << LastBox().ToUtf8();
        // The simulated instrument is sound: what it has passes, what the
        // configuration does not use is not found.
        const std::vector<CString> stored = statuses(panel, page, kLast);
        for (std::size_t item = 0; item < stored.size(); ++item) {
            EXPECT_TRUE(stored[item] == _T("Passed") || stored[item] == _T("Not Found"))
                << "item " << item << ": " << stored[item].ToUtf8();
            if (shown[item] != _T(" ")) {
                EXPECT_EQ(shown[item], stored[item]) << "item " << item;
            }
        }
        EXPECT_EQ(TextOf(panel, page, kOverall), CString(_T("Passed")));
        EXPECT_FALSE(TextOf(panel, page, kLastDate).IsEmpty());
    });
}

TEST_F(MaintenanceDevicesEndToEndTest, TheRotarySamplerMovesToVialFiveAndAnAbortWaitsForTheMoveToEnd) {
    constexpr UINT kVialEdit = 1052, kMoveToVial = 1055, kAbort = 1390, kCurrentVial = 1387;
    Run([&](PanelDriver& panel, COperatorPanelDlg& main) {
        auto* rotary = OpenWhenFree<CMaintRotaryASDlg>(panel, main, 1013, 32);
        ASSERT_NE(rotary, nullptr) << LastBox().ToUtf8();
        const auto moveTo = [&](const CString& vial) {
            panel.Type(rotary, kVialEdit, vial);
            Tap(panel, rotary, kMoveToVial);
        };
        moveTo(_T("5"));
        EXPECT_TRUE(panel.WaitUntil(
            [&] { return TextOf(panel, rotary, kCurrentVial) == _T("Current Vial :  5"); }, kScreenMs))
            << TextOf(panel, rotary, kCurrentVial).ToUtf8() << " " << LastBox().ToUtf8();
        EXPECT_TRUE(BoxTexts().empty()) << LastBox().ToUtf8();

        // A tray that never arrives: the device runs one operation at a time, so an Abort during the
        // move is refused; the move ends as a failure reported to its requester.
        ASSERT_NE(m_run->Control(R"({"command":"set_rotary","stuck":true})").find("\"ok\":true"),
                  std::string::npos);
        moveTo(_T("8"));
        Tap(panel, rotary, kAbort);
        ASSERT_TRUE(panel.WaitUntil([] { return BoxTexts().size() >= 2; }, kScreenMs)) << LastBox().ToUtf8();
        EXPECT_EQ(BoxTexts()[0],
                  CString(_T("[E.02.0386] Unable to abort current operation. \n\rReason(s)\n\r\n\r")
                          _T("[E.01.0560] Rotary Autosampler is currently performing another ")
                          _T("operation")));
        EXPECT_EQ(BoxTexts()[1].Find(_T("[E.01.0405] Unable to perform last \"[X01.00.999] Move to Vial\" ")
                                     _T("operation requested by user \"admin\".")),
                  0)
            << BoxTexts()[1].ToUtf8();
        EXPECT_EQ(TextOf(panel, rotary, kCurrentVial), CString(_T("Current Vial :  5")));

        // Once the move has ended, the Abort goes to the tray and succeeds.
        ASSERT_NE(m_run->Control(R"({"command":"set_rotary","stuck":false})").find("\"ok\":true"),
                  std::string::npos);
        platform::ui::ClearMessageBoxLog();
        Tap(panel, rotary, kAbort);
        panel.WaitUntil([] { return !BoxTexts().empty(); }, 5000);
        EXPECT_TRUE(BoxTexts().empty()) << LastBox().ToUtf8();
        moveTo(_T("6"));
        EXPECT_TRUE(panel.WaitUntil(
            [&] { return TextOf(panel, rotary, kCurrentVial) == _T("Current Vial :  6"); }, kScreenMs))
            << TextOf(panel, rotary, kCurrentVial).ToUtf8() << " " << LastBox().ToUtf8();
        panel.Click(rotary, IDCANCEL);
        ASSERT_TRUE(Closed(panel, rotary));
    });
}

// A calibration as the engineer runs it: the pages that take the meter's reading of the simulated
// controller's output, the page that takes the value to validate, and the pages that show it.
struct GasCalibration {
    const char* name;
    UINT next;
    std::vector<int> measured;
    const char* output;
    int validationEntry;
    float validated;
    int validation;
    int completed;
    const TCHAR* completedText;
    // The step the life line shows before the device has taken the wizard's start and that is not
    // one of its pages (0: none).
    int before;
};

// The simulated controller's output as a meter on its gas line shows it once it has settled: the
// output follows a new set point over seconds of the device's time, and a loaded host can show the
// step before the output has got there. Empty when the simulator does not answer.
std::optional<double> SteadyReading(const pc_client::DeviceRun& run, const std::string& output) {
    const auto read = [&]() -> std::optional<double> {
        const std::string reply = run.Control(R"({"command":"get_output","name":")" + output + R"("})");
        const std::size_t at = reply.find("\"value\":");
        if (at == std::string::npos)
            return std::nullopt;
        return std::strtod(reply.c_str() + at + 8, nullptr);
    };
    std::optional<double> last = read();
    for (int round = 0; last && round < 150; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::optional<double> now = read();
        if (!now || std::fabs(*now - *last) <= 0.0005 * std::max(std::fabs(*now), 1.0))
            return now;
        last = now;
    }
    return last;
}

// Both calibrations from the simulated controller's true flow and pressure, as a meter on the
// gas line reads them: the validation then reads the set point back.
TEST_F(MaintenanceDevicesEndToEndTest, BothGasCalibrationsCompleteOnTheSimulatorsTrueReadings) {
    const GasCalibration efcRun = {
        "EFC", 1171, {203, 206, 209}, "efc.flow", 210, 500, 211, 212, _T("EFC Calibration Completed."), 0};
    const GasCalibration epcRun = {
        "EPC", 1207, {109}, "epc.pressure", 110, 20, 111, 113, _T("EPC Calibration Completed."), 1};
    const auto calibrate = [this](PanelDriver& panel, CWnd* wizard, const GasCalibration& run) {
        SCOPED_TRACE(run.name);
        const std::optional<WizardValidation> shown =
            CompleteWizard(panel, wizard, run.next, run.before, run.validation, run.completed, [&](int step) {
                CString text;
                if (std::find(run.measured.begin(), run.measured.end(), step) != run.measured.end()) {
                    if (const std::optional<double> value = SteadyReading(*m_run, run.output))
                        text.Format(_T("%.2f"), *value);
                } else if (step == run.validationEntry) {
                    text.Format(_T("%.0f"), static_cast<double>(run.validated));
                }
                return text;
            });
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(shown->setPoint, run.validated);
        EXPECT_NEAR(shown->reading, run.validated, run.validated * 0.02);
        EXPECT_EQ(TextOf(panel, wizard, 1198), CString(run.completedText));
        Tap(panel, wizard, run.next);
    };
    Run([&](PanelDriver& panel, COperatorPanelDlg& main) {
        auto* efc = OpenWhenFree<CMaintEFCCalibDlg>(panel, main, 1211, 42);
        ASSERT_NE(efc, nullptr) << LastBox().ToUtf8();
        // A fresh store holds the factory's carrier gas: the screen opens without a box, and the
        // engineer resets the controller to the defaults of the gas shown before calibrating.
        // The device is ready once it has published its first step.
        ASSERT_TRUE(panel.WaitUntil(
            [&] {
                return GetGlobalStatus().GetEpcEfcCalibInfo().nCalibStep == 1 && Enabled(panel, efc, 1175);
            },
            kScreenMs))
            << GetGlobalStatus().GetEpcEfcCalibInfo().nCalibStep;
        maint_testing::TapAndWait(panel, efc, 1175);
        EXPECT_TRUE(BoxTexts().empty()) << LastBox().ToUtf8();
        calibrate(panel, efc, efcRun);
        ASSERT_TRUE(Closed(panel, efc));

        auto* epc = OpenWhenFree<CMaintEPCCalibDlg>(panel, main, 1209, 41);
        ASSERT_NE(epc, nullptr) << LastBox().ToUtf8();
        calibrate(panel, epc, epcRun);
        ASSERT_TRUE(Closed(panel, epc));
    });
}

} // namespace
