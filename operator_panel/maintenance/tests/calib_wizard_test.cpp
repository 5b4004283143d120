// The EFC and EPC calibration wizards step by step against the fake device:
// the pages drawn from the calibration record, the steps and entries sent
// back, the carrier gas, device errors, and every way of closing.
#include "operator_panel/maintenance/calibration/maint_efc_calib_dlg.h"
#include "operator_panel/maintenance/calibration/maint_epc_calib_dlg.h"
#include "operator_panel/maintenance/tests/maint_test_support.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "platform/ui/message_box.h"
#include "shared_types/protocol/data_type.h"

#include <mutex>
#include <vector>

namespace {

using maint_testing::Tap;
using maint_testing::TextOf;
using panel_testing::Reply;

// The part of the calibration record a test chooses, in the order used by the short brace lists:
// {203, 0, 1234} is step 203, not running, last reading 1234. Members left out keep their
// defaults, so {1} is an idle start page with no error. A new member belongs at the end, or those
// lists change their meaning.
struct Calib {
    int step = 1;
    int busy = 0;
    int adc = 0;
    int samples = 0;
    float value1 = 0, value2 = 0;
    int error = 0;
};

// Plays the device's side of a calibration. Tests publish a step with Publish, act on the page
// drawn from it, and compare the requests that come back, read through Sent for the EFC commands
// and through EpcSteps for the EPC ones.
class CalibWizardTest : public panel_testing::PanelFixture {
protected:
    void SetUp() override {
        panel_testing::PanelFixture::SetUp();
        // The three EFC commands go into one list, so a test can check their order across
        // commands, as when a reset must come before the gas mode and the first step.
        for (const TCHAR* command : {_T("EFC_CALIBRATION_EXECUTE_STEP"), _T("EFC_CALIBRATION_RESET_DEFAULT"),
                                     _T("SetEFCCarrierGasMode")})
            Device().On(command, [this, command](const CTOCRequestPacket& request) {
                // The list is filled by the device's handlers and read by the test body, so both
                // take the lock.
                const std::lock_guard<std::mutex> lock(m_lock);
                // The cast gives null when the request carries no data or another kind of record,
                // and the line then ends in "mode 0".
                const auto* mode = dynamic_cast<const CEFCCarrierGasMode*>(request.GetData());
                CString line;
                // One line holds the command, its three arguments and the gas mode, for example
                // "EFC_CALIBRATION_EXECUTE_STEP 203|0|2000.00 mode 1". For a step these are the
                // step, 1 for back or 0 for forward, and the typed value.
                line.Format(_T("%s %s|%s|%s mode %d"), command, request.m_strArg1.GetString(),
                            request.m_strArg2.GetString(), request.m_strArg3.GetString(),
                            mode != nullptr ? static_cast<int>(mode->carrierGasMode) : 0);
                m_sent.push_back(line);
                // No reply is given here; the handler only records.
                return std::nullopt;
            });
    }
    template <class Wizard>
    Wizard* Open(panel_testing::PanelDriver& panel, COperatorPanelDlg& main, UINT caption) {
        return maint_testing::OpenScreen<Wizard>(panel, main, caption);
    }
    // Puts a calibration record into the device's status and returns once the panel has received
    // it, so the caller can check the page straight away. The ASSERT inside ends only this
    // function when it fails; the calling test goes on.
    void Publish(panel_testing::PanelDriver& panel, const Calib& c) {
        // A new number for each call, so the wait below can't be satisfied by an earlier record,
        // even one with the same step and values.
        const int counter = ++m_counter;
        Device().ChangeStatus([&](CTOCStatusStruct& status) {
            EpcEfcCalibStatusData data;
            data.nCalibStep = c.step;
            data.nStepRunning = c.busy;
            data.nLastReading = c.adc;
            data.byReadingCount = static_cast<BYTE>(c.samples);
            data.fStepValue1 = c.value1;
            data.fStepValue2 = c.value2;
            data.nError = c.error;
            data.nUpdateCounter = counter;
            status.SetEpcEfcCalibInfo(data);
        });
        ASSERT_TRUE(panel.WaitUntil(
            [&] { return GetGlobalStatus().GetEpcEfcCalibInfo().nUpdateCounter == counter; }));
        Settle(panel);
    }
    std::vector<CString> Sent() {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_sent;
    }
    // Called just before an action, so that Sent then holds only what that action caused and not,
    // say, the step sent on opening.
    void ClearSent() {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_sent.clear();
    }
    // Reads the device's whole request log, which ClearSent doesn't touch. The step sent on
    // opening is therefore still the first entry, and counts in the EPC tests include it.
    std::vector<CString> EpcSteps() {
        std::vector<CString> steps;
        for (const auto& request : Device().RequestsOf(_T("EPC_CALIBRATION_EXECUTE_STEP")))
            steps.push_back(request.m_strArg1 + _T("|") + request.m_strArg2 + _T("|") + request.m_strArg3);
        return steps;
    }
    // Answers the questions with Yes or No, in turn.
    static void Answers(std::vector<bool> yes) {
        // The position is shared through a pointer because the script is copied and its call
        // operator is const; with a plain captured number it could not move on from one question
        // to the next.
        auto next = std::make_shared<std::size_t>(0);
        platform::ui::SetMessageBoxScript([yes, next](const platform::ui::MessageBoxRecord& box) {
            const auto buttons = platform::ui::MessageBoxButtons(box.type);
            // Only a box with two buttons, the first of them Yes, uses up an answer. Other boxes
            // get their first button, and so does a question asked after the list has run out:
            // with an empty list, it is answered Yes.
            if (buttons.size() == 2 && buttons[0] == IDYES && *next < yes.size())
                return std::optional<int>(yes[(*next)++] ? IDYES : IDNO);
            return std::optional<int>(buttons.front());
        });
    }
    // A control also counts as hidden when its parent window is hidden. The id must exist on the
    // wizard, since the pointer isn't checked.
    static bool Shown(panel_testing::PanelDriver& panel, CWnd* window, UINT id) {
        bool shown = false;
        panel.OnGui([&] { shown = window->GetDlgItem(static_cast<int>(id))->IsWindowVisible() != FALSE; });
        return shown;
    }
    // The id must be that of a progress bar, as the cast isn't checked.
    static int Position(panel_testing::PanelDriver& panel, CWnd* window, UINT id) {
        int position = -1;
        panel.OnGui([&] {
            position = static_cast<CProgressCtrl*>(window->GetDlgItem(static_cast<int>(id)))->GetPos();
        });
        return position;
    }
    bool Closed(panel_testing::PanelDriver& panel, CWnd* wizard) {
        // The pointer may already be dangling when the wizard has gone, so Exists is asked first
        // and the window handle is read only if the object is still there.
        return panel.WaitUntil([&] { return !panel.Exists(wizard) || wizard->GetSafeHwnd() == nullptr; });
    }

    std::mutex m_lock;
    std::vector<CString> m_sent;
    // Number of the last published record; the first one gets 1.
    int m_counter = 0;
};

// The record and its type code are set together, since the payload pointer alone doesn't name the
// record's class.
Reply GasMode(CarrierGasMode mode) {
    auto record = std::make_shared<CEFCCarrierGasMode>();
    record->carrierGasMode = mode;
    Reply reply;
    reply.payload = record;
    reply.payloadType = TOC_DT_EFC_CARRIER_GAS_MODE;
    return reply;
}

// Walks the pages in order: start (1), a running step (201), an entry (203), a page with Back
// (211) and the end (212). Button 1171 goes forward, as Start and at the end as Exit, and 1208 is
// Cancel or Back, depending on the page.
TEST_F(CalibWizardTest, EfcRunsFromStartToExit) {
    Device().Answer(_T("GetEFCCarrierGasMode"), GasMode(CARRIER_GAS_N2_O2));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        auto* wizard = Open<CMaintEFCCalibDlg>(panel, main, 1211);
        ASSERT_NE(wizard, nullptr);
        // The device is ready, as it publishes after the first step.
        Publish(panel, {1});
        EXPECT_EQ(Sent(), std::vector<CString>{_T("EFC_CALIBRATION_EXECUTE_STEP 1|0| mode 1")});
        // The stored gas mode is read from the local database service.
        EXPECT_EQ(Device().RequestsOf(_T("GetEFCCarrierGasMode"))[0].m_strService, CString(_T("LOCALDB")));
        EXPECT_EQ(TextOf(panel, wizard, 1171), CString(_T("Start")));
        EXPECT_EQ(TextOf(panel, wizard, 1208), CString(_T("Cancel")));
        // 1152 is the carrier gas combo, which the start page shows.
        EXPECT_TRUE(Shown(panel, wizard, 1152));
        panel.OnGui([&] { EXPECT_EQ(CMaintPage::ms_pEFCCalibDlg, wizard); });

        // The stored gas unchanged: Start sends the first step only.
        ClearSent();
        Tap(panel, wizard, 1171);
        ASSERT_TRUE(panel.WaitUntil([&] { return !Sent().empty(); }));
        EXPECT_EQ(Sent(), std::vector<CString>{_T("EFC_CALIBRATION_EXECUTE_STEP 201|0| mode 1")});

        // Four samples put the bar at 5, one ahead of the count. While the step is running the
        // forward button is hidden, so the operator can't leave it early.
        Publish(panel, {201, 1, 0, 4, 100.0F});
        EXPECT_EQ(TextOf(panel, wizard, 1198), CString(_T("Setting Flow to 100.0 mL/min.")));
        EXPECT_EQ(TextOf(panel, wizard, 1204), CString(_T("Step 01 of 12")));
        EXPECT_EQ(Position(panel, wizard, 1378), 5);
        EXPECT_FALSE(Shown(panel, wizard, 1171));

        // The step has finished and the page now asks for the measured flow in edit 1200, next to
        // the average reading it belongs to.
        Publish(panel, {203, 0, 1234});
        EXPECT_EQ(TextOf(panel, wizard, 1329), CString(_T("(Average ADC = 1234 counts)")));
        EXPECT_TRUE(Shown(panel, wizard, 1200));
        // The first entry is just above the limit of 2000, which is itself accepted further down;
        // the second is no entry at all. Neither may send anything.
        for (const CString& refused : {CString(_T("2000.01")), CString()}) {
            platform::ui::ClearMessageBoxLog();
            ClearSent();
            panel.Type(wizard, 1200, refused);
            Tap(panel, wizard, 1171);
            ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
            // Only the first 51 characters are compared. They take in the heading and "Reason(s)",
            // so the wording of the reason itself is left open.
            EXPECT_EQ(BoxTexts()[0].Left(51),
                      CString(_T("[E.02.0373] Unable to go to next step. \n\rReason(s)\n\r\n\r")).Left(51));
            EXPECT_TRUE(Sent().empty());
        }
        panel.Type(wizard, 1200, _T("2000"));
        Tap(panel, wizard, 1171);
        ASSERT_TRUE(panel.WaitUntil([&] { return !Sent().empty(); }));
        // The entry travels in the third argument, written with two decimals.
        EXPECT_EQ(Sent(), std::vector<CString>{_T("EFC_CALIBRATION_EXECUTE_STEP 203|0|2000.00 mode 1")});
        EXPECT_TRUE(panel.WaitUntil([&] { return TextOf(panel, wizard, 1200).IsEmpty(); }))
            << "a sent entry is emptied";

        Publish(panel, {211, 0, 0, 0, 98.5F, 100.0F});
        EXPECT_EQ(TextOf(panel, wizard, 1208), CString(_T("<Back")));
        ClearSent();
        // Back and forward are tapped with no new record in between. Both requests therefore carry
        // step 211, and only the second argument tells them apart: 1 for back, 0 for forward.
        Tap(panel, wizard, 1208);
        Tap(panel, wizard, 1171);
        ASSERT_TRUE(panel.WaitUntil([&] { return Sent().size() == 2; }));
        EXPECT_EQ(Sent(), (std::vector<CString>{_T("EFC_CALIBRATION_EXECUTE_STEP 211|1| mode 1"),
                                                _T("EFC_CALIBRATION_EXECUTE_STEP 211|0| mode 1")}));

        Publish(panel, {212});
        EXPECT_EQ(TextOf(panel, wizard, 1198), CString(_T("EFC Calibration Completed.")));
        EXPECT_EQ(TextOf(panel, wizard, 1171), CString(_T("Exit>")));
        // An earlier step published after the end must not bring the wizard back to a measuring
        // page.
        Publish(panel, {203});
        EXPECT_EQ(TextOf(panel, wizard, 1198), CString(_T("EFC Calibration Completed.")))
            << "no update after it";
        ClearSent();
        Tap(panel, wizard, 1171);
        ASSERT_TRUE(Closed(panel, wizard));
        EXPECT_EQ(Sent(), std::vector<CString>{_T("EFC_CALIBRATION_EXECUTE_STEP 212|0| mode 1")});
        // The static pointer to the open wizard must be null again once it has closed, or it would
        // be left pointing at a dead window.
        panel.OnGui([&] { EXPECT_EQ(CMaintPage::ms_pEFCCalibDlg, nullptr); });
    });
}

TEST_F(CalibWizardTest, EfcStartWithAnotherGasResetsAndSavesFirst) {
    Device().Answer(_T("GetEFCCarrierGasMode"), GasMode(CARRIER_GAS_N2_O2));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        auto* wizard = Open<CMaintEFCCalibDlg>(panel, main, 1211);
        ASSERT_NE(wizard, nullptr);
        // The device is ready, as it publishes after the first step.
        Publish(panel, {1});
        panel.OnGui([&] {
            auto* combo = static_cast<CComboBox*>(wizard->GetDlgItem(1152));
            ComboSelectByData(*combo, CARRIER_GAS_HE);
            // Windows sends CBN_SELCHANGE only for a choice made by the user, not for one made
            // from code, so the test sends it itself for the wizard to notice the new gas.
            wizard->SendMessage(WM_COMMAND, MAKEWPARAM(1152, CBN_SELCHANGE),
                                reinterpret_cast<LPARAM>(combo->GetSafeHwnd()));
        });
        ClearSent();
        platform::ui::ClearMessageBoxLog();
        Tap(panel, wizard, 1171);
        // The order checked below matters: the calibration is reset, then the new gas is saved,
        // and only then does the first step run. All three requests already carry the new mode, 2.
        ASSERT_TRUE(panel.WaitUntil([&] { return Sent().size() == 3; }));
        EXPECT_EQ(Sent(), (std::vector<CString>{_T("EFC_CALIBRATION_RESET_DEFAULT || mode 2"),
                                                _T("SetEFCCarrierGasMode || mode 2"),
                                                _T("EFC_CALIBRATION_EXECUTE_STEP 201|0| mode 2")}));
        EXPECT_TRUE(BoxTexts().empty()) << "the automatic reset asks nothing";
    });
}

TEST_F(CalibWizardTest, EfcWaitsForTheGasModeAfterAFailedLoad) {
    // This answer holds for every load, so the attempt made by Start fails just like the one on
    // opening.
    Device().Answer(_T("GetEFCCarrierGasMode"), Reply::Result(-1, _T("Database locked")));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        auto* wizard = Open<CMaintEFCCalibDlg>(panel, main, 1211);
        ASSERT_NE(wizard, nullptr);
        // The device is ready, as it publishes after the first step.
        Publish(panel, {1});
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        EXPECT_EQ(BoxTexts()[0],
                  CString(_T("[W.02.0017] Unable to retrieve EFC Carrier Gas Mode.\nReason(s):\n\r")
                          _T("Database locked\nDefault Values will be shown which can be modified and ")
                          _T("saved.")));
        ClearSent();
        Tap(panel, wizard, 1171);
        // The first request was the load on opening; the second shows that Start tries the load
        // again instead of going on.
        ASSERT_TRUE(Device().WaitForRequests(_T("GetEFCCarrierGasMode"), 2));
        // A condition that is never true makes this a half-second pause. It gives a wrongly sent
        // step the time to arrive, since there is no event to wait for when nothing should happen.
        panel.WaitUntil([] { return false; }, 500);
        EXPECT_TRUE(Sent().empty()) << "no calibration on an unknown gas";
    });
}

TEST_F(CalibWizardTest, EfcEndsOnAFailurePageAfterADeviceError) {
    Device().Answer(_T("GetEFCCarrierGasMode"), GasMode(CARRIER_GAS_N2_O2));
    // The wizard fetches the error's text with a request of its own; the lambda is called on the
    // spot to build that reply.
    Device().Answer(_T("EFC_CALIBRATION_GET_ERR"), [] {
        Reply reply;
        reply.out[0] = _T("Flow unstable");
        return reply;
    }());
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        auto* wizard = Open<CMaintEFCCalibDlg>(panel, main, 1211);
        ASSERT_NE(wizard, nullptr);
        // The device is ready, as it publishes after the first step.
        Publish(panel, {1});
        // The last member is the error, here 1, reported at step 205. The five before it only have
        // to be there to reach it.
        Publish(panel, {205, 0, 0, 0, 300.0F, 0, 1});
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        EXPECT_EQ(
            BoxTexts().back(),
            CString(_T("[E.02.0413] Unable to Continue EFC Calibration. \n\rReason(s)\n\rFlow unstable")));
        // Step 212 normally shows "EFC Calibration Completed."; after an error the same step must
        // keep the failure's text.
        Publish(panel, {212});
        EXPECT_EQ(TextOf(panel, wizard, 1198), BoxTexts().back()) << "the last page shows the failure";
    });
}

// Each case publishes a step, presses a key and states whether the wizard closes and what it
// sends. Leaving the start page sends step 0, while leaving a measurement after a Yes sends step
// 213. A No sends nothing and keeps the page.
TEST_F(CalibWizardTest, EfcEnterAndEscapeCancelAsCancelDoes) {
    struct Case {
        const char* name;
        int step;
        UINT key;
        std::vector<bool> answers;
        bool closes;
        std::vector<CString> sent;
    };
    const std::vector<Case> cases = {
        {"start page, Escape", 1, IDCANCEL, {}, true, {_T("EFC_CALIBRATION_EXECUTE_STEP 0|0| mode 1")}},
        {"measuring, Enter, No", 203, IDOK, {false}, false, {}},
        {"measuring, Escape, Yes",
         203,
         IDCANCEL,
         {true},
         true,
         {_T("EFC_CALIBRATION_EXECUTE_STEP 213|0| mode 1")}},
    };
    Device().Answer(_T("GetEFCCarrierGasMode"), GasMode(CARRIER_GAS_N2_O2));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        CMaintEFCCalibDlg* wizard = nullptr;
        for (const Case& test : cases) {
            SCOPED_TRACE(test.name);
            // Opened again only after a case that closed it: the third case goes on with the
            // wizard the second left open.
            if (wizard == nullptr)
                wizard = Open<CMaintEFCCalibDlg>(panel, main, 1211);
            ASSERT_NE(wizard, nullptr);
            Publish(panel, {test.step});
            ClearSent();
            Answers(test.answers);
            // Posted rather than sent, so the call on the GUI thread returns before the wizard
            // handles the key, which can bring up a question or destroy the window.
            panel.OnGui([&] { wizard->PostMessage(WM_COMMAND, test.key, 0); });
            if (test.closes) {
                ASSERT_TRUE(Closed(panel, wizard));
                wizard = nullptr;
                panel.OnGui([&] { EXPECT_EQ(CMaintPage::ms_pEFCCalibDlg, nullptr); });
            } else {
                // A pause again, as staying open and sending nothing can't be waited for.
                panel.WaitUntil([] { return false; }, 500);
                EXPECT_NE(ui_testing::FindWindowOf<CMaintEFCCalibDlg>(), nullptr);
            }
            EXPECT_EQ(Sent(), test.sent);
        }
    });
}

// Goes through equilibration, an entry and a confirmed cancel. Here 1207 is the forward button and
// 1208 is Cancel.
TEST_F(CalibWizardTest, EpcRunsItsPagesAndCancels) {
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        auto* wizard = Open<CMaintEPCCalibDlg>(panel, main, 1209);
        ASSERT_NE(wizard, nullptr);
        EXPECT_EQ(EpcSteps(), std::vector<CString>{_T("1|0|")});
        EXPECT_EQ(TextOf(panel, wizard, 1207), CString(_T("Start >"))) << "the template until an update";

        // With the same 7 samples, the bar stands at 7 in step 104 but at 8 in step 107. Once step
        // 107 is no longer running it jumps to 20, whatever the sample count.
        Publish(panel, {104, 1, 0, 7});
        EXPECT_EQ(TextOf(panel, wizard, 1198), CString(_T("Equilibrating at 0 psig...please wait...")));
        EXPECT_EQ(Position(panel, wizard, 1377), 7);
        Publish(panel, {107, 1, 0, 7});
        EXPECT_EQ(TextOf(panel, wizard, 1198), CString(_T("Equilibrating at 25 psig...please wait...")));
        EXPECT_EQ(Position(panel, wizard, 1377), 8);
        Publish(panel, {107, 0, 0, 7});
        EXPECT_EQ(Position(panel, wizard, 1377), 20);

        Publish(panel, {109, 0, 4321});
        EXPECT_EQ(TextOf(panel, wizard, 1200), CString(_T("0")));
        EXPECT_EQ(TextOf(panel, wizard, 1210), CString(_T("ADC = 4321")));
        platform::ui::ClearMessageBoxLog();
        // Just above the limit; 30 itself is accepted below. The count of one request after the
        // refusal is the step sent on opening.
        panel.Type(wizard, 1200, _T("30.01"));
        Tap(panel, wizard, 1207);
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        EXPECT_EQ(EpcSteps().size(), 1u);
        panel.Type(wizard, 1200, _T("30"));
        Tap(panel, wizard, 1207);
        ASSERT_TRUE(Device().WaitForRequests(_T("EPC_CALIBRATION_EXECUTE_STEP"), 2));
        EXPECT_EQ(EpcSteps().back(), CString(_T("109|0|30.00")));

        // Cancel asks, then reminds of the gas supply, then cancels.
        Publish(panel, {102});
        platform::ui::ClearMessageBoxLog();
        // Yes goes to the question; the reminder after it is closed with its first button.
        Answers({true});
        Tap(panel, wizard, 1208);
        ASSERT_TRUE(Closed(panel, wizard));
        // A cancel during the calibration sends step 114, unlike the step 0 sent when nothing has
        // begun.
        EXPECT_EQ(EpcSteps().back(), CString(_T("114|0|")));
        ASSERT_EQ(BoxTexts().size(), 2u);
        EXPECT_EQ(BoxTexts()[1],
                  CString(_T("[N.03.0466] Reconnect gas supply and replace plug in Port E.\n\nPress ")
                          _T("\"Ok\" when ready.")));
        panel.OnGui([&] { EXPECT_EQ(CMaintPage::ms_pEPCCalibDlg, nullptr); });
    });
}

// No record is published here, so the wizard is still on its opening page. Cancel then sends step
// 0 and closes, with neither the question nor the gas supply reminder.
TEST_F(CalibWizardTest, EpcCancelRightAfterOpeningLeavesWithoutAQuestion) {
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        auto* wizard = Open<CMaintEPCCalibDlg>(panel, main, 1209);
        ASSERT_NE(wizard, nullptr);
        platform::ui::ClearMessageBoxLog();
        Tap(panel, wizard, 1208);
        ASSERT_TRUE(Closed(panel, wizard));
        EXPECT_EQ(EpcSteps(), (std::vector<CString>{_T("1|0|"), _T("0|0|")}));
        EXPECT_TRUE(BoxTexts().empty());
    });
}

} // namespace
