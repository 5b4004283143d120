// The main window on the fake device: the status bar's rules as a table of
// packets, the refusals of Exit and Switch User, the system-error box, the
// lost connection and the window's picture.
#include "operator_panel/config_system/login_dialogs.h"
#include "operator_panel/monitor/monitor_dlg.h"
#include "operator_panel/shell/life_line_poller.h"
#include "operator_panel/shell/registered_messages.h"
#include "operator_panel/shell/reminders.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "operator_panel/widgets/blink_label.h"
#include "platform/ui/message_box.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"
#include "shared_types/status/activity_controller.h"

#include <QImage>
#include <QPixmap>

namespace {

using panel_testing::PanelDriver;
using Part = COperatorPanelDlg::StatusPart;

// These numbers must match the ids the main window is built with. TextOf reads whatever control
// has the id, and ModeOf casts it without a check.
constexpr UINT kStatusLabel = 1021;
constexpr UINT kSampleIntroLabel = 1022;
constexpr UINT kConfigName = 1023;
constexpr UINT kExitButton = 1011;
constexpr UINT kSwitchUserButton = 1012;

// The helpers run their work through OnGui and carry the result out in a captured local, so they
// rely on OnGui returning only after the lambda has run.
class MainWindowTest : public panel_testing::PanelFixture {
protected:
    // Hands the record to the main window as the poller would (the poller
    // itself is stopped, so that only the test's packets arrive).
    static unsigned Packet(PanelDriver& panel, COperatorPanelDlg& main, const CTOCStatusStruct& status) {
        unsigned changes = 0;
        // Publishing, telling the window and reading the changes share one lambda, so that no
        // other work of the GUI comes between them.
        panel.OnGui([&] {
            // The record goes out first because the message carries nothing itself (both its
            // parameters are 0): the window has to find the new status already published.
            PublishStatus(status);
            // SendMessage returns once the window has handled the message, so the next line reads
            // the changes of this packet. With a posted message it would read those of the one
            // before.
            main.SendMessage(UWM_LIFELINEPACKETRECEIVED, 0, 0);
            changes = main.GetStatusBarChanges();
        });
        return changes;
    }
    // Called before the first Packet; otherwise a polled answer could replace the test's record
    // between two checks.
    static void StopPoller(PanelDriver& panel) {
        panel.OnGui([] { CTOCUILifeLineDataPoller::Stop(); });
    }
    static CString TextOf(PanelDriver& panel, CWnd& window, UINT id) {
        CString text;
        panel.OnGui([&] { window.GetDlgItemText(static_cast<int>(id), text); });
        return text;
    }
    // The id must name an existing CBlinkLabel: the cast is unchecked, and a missing control would
    // be a null pointer here.
    static int ModeOf(PanelDriver& panel, CWnd& window, UINT id) {
        int mode = -1;
        panel.OnGui(
            [&] { mode = static_cast<CBlinkLabel*>(window.GetDlgItem(static_cast<int>(id)))->GetMode(); });
        return mode;
    }
};

// One record goes through all the rows, each changing it a little further, and after each packet
// the mask of redrawn parts, the message and its mode are compared.
TEST_F(MainWindowTest, EachPacketRedrawsOnlyTheStatusBarPartsThatChanged) {
    struct Row {
        const char* name;
        // Edits the shared record in place, so what a row sets stays set for the rows after it.
        std::function<void(CTOCStatusStruct&)> change;
        unsigned parts;     // what the packet redraws
        const TCHAR* label; // the status message shown afterwards
        int mode;           // its label's mode
    };
    // The order of the rows matters. The flash warning, for example, is never taken back, so the
    // rows after it expect kBlinking although they change something else; a row put in between has
    // to allow for all that came before.
    const std::vector<Row> rows{
        {"same again", [](CTOCStatusStruct&) {}, 0, _T(""), CBlinkLabel::kPlain},
        {"second user", [](CTOCStatusStruct& s) { s.SetLoggedInUserCount(2); }, Part::kUsersPart, _T(""),
         CBlinkLabel::kPlain},
        {"running", [](CTOCStatusStruct& s) { s.SetOperationalMode(1); }, Part::kModePart, _T(""),
         CBlinkLabel::kPlain},
        {"configuration", [](CTOCStatusStruct& s) { s.SetActvCnfgNm(_T("Lab A")); }, Part::kConfigPart,
         _T(""), CBlinkLabel::kPlain},
        {"warning", [](CTOCStatusStruct& s) { s.SetStatusMsg(_T("Low gas"), MSG_TYPE_WARNING); },
         Part::kMessagePart, _T("Low gas"), CBlinkLabel::kSteady},
        {"error", [](CTOCStatusStruct& s) { s.SetStatusMsg(_T("Leak"), MSG_TYPE_ERROR); }, Part::kMessagePart,
         _T("Leak"), CBlinkLabel::kSteady},
        // Without a status message the active state machine's message counts,
        // then the other's, then the one the monitor page shows.
        {"state machine 2",
         [](CTOCStatusStruct& s) {
             // With the status message emptied, SM_FIRST is active but has no message yet, so the
             // text falls to SM_SECOND: "Rinsing", blinking for its flash type.
             s.SetStatusMsg(CString(), MSG_TYPE_TEXT);
             s.SetActiveStateMachineID(SM_FIRST);
             s.SetStateMsg(_T("Rinsing"), MSG_TYPE_FLASH_WARNING, SM_SECOND);
         },
         Part::kMessagePart, _T("Rinsing"), CBlinkLabel::kBlinking},
        {"selected one",
         [](CTOCStatusStruct& s) {
             // Now both state machines have a message. "Standby 1" is expected because SM_FIRST is
             // still the active one, and plain text ends the blinking that "Rinsing" began.
             s.SetStateMsg(_T("Standby 2"), MSG_TYPE_TEXT, SM_SECOND);
             s.SetStateMsg(_T("Standby 1"), MSG_TYPE_TEXT, SM_FIRST);
         },
         Part::kMessagePart, _T("Standby 1"), CBlinkLabel::kPlain},
        // The flash warning shows the (empty) status message, blinking.
        {"flash warning", [](CTOCStatusStruct& s) { s.SetFlashWarning(1); }, Part::kMessagePart, _T(""),
         CBlinkLabel::kBlinking},
        {"flash again", [](CTOCStatusStruct&) {}, 0, _T(""), CBlinkLabel::kBlinking},
        {"rotary", [](CTOCStatusStruct& s) { s.SetSampleIntroInUse(static_cast<SampleIntro>(1)); },
         Part::kSampleIntroPart, _T(""), CBlinkLabel::kBlinking},
        {"system error", [](CTOCStatusStruct& s) { s.SetSystemError(TRUE); }, Part::kLedPart, _T(""),
         CBlinkLabel::kBlinking},
        {"link up", [](CTOCStatusStruct& s) { s.SetRSXConnectStatus(1); }, Part::kTransferPart, _T(""),
         CBlinkLabel::kBlinking},
        {"no change", [](CTOCStatusStruct&) {}, 0, _T(""), CBlinkLabel::kBlinking},
    };
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        StopPoller(panel);
        // The start: what the fake's life line answered so far.
        CTOCStatusStruct status;
        // The mask of this packet is not checked, as it depends on what the window showed before.
        // It sets the baseline, so that "same again" sends an equal record and expects 0.
        Packet(panel, main, status);
        for (const Row& row : rows) {
            // Names the row in a failure's output, since all rows fail at the same lines.
            SCOPED_TRACE(row.name);
            row.change(status);
            // The masks must be equal, so a part redrawn without need fails the row just as a part
            // left out does.
            EXPECT_EQ(Packet(panel, main, status), row.parts);
            EXPECT_EQ(TextOf(panel, main, kStatusLabel), CString(row.label));
            // Checked for rows without kMessagePart too: redrawing another part must leave the
            // message label's mode alone.
            EXPECT_EQ(ModeOf(panel, main, kStatusLabel), row.mode);
        }
        // The name came with the fourth row and no later one touched it, so it must have outlived
        // all the redraws since.
        EXPECT_EQ(TextOf(panel, main, kConfigName), CString(_T("Lab A")));
        EXPECT_EQ(TextOf(panel, main, kSampleIntroLabel), CString(_T("Rotary")));
    });
}

TEST_F(MainWindowTest, ExitAndSwitchUserAreRefusedWhileTheActivitiesForbidThem) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        StopPoller(panel);
        // The activity mask has one bit for each activity, at the position of its enumerator; 1ull
        // keeps the shift 64 bits wide.
        CTOCStatusStruct status;
        // Switch User waits for another switch of users only.
        status.SetOngoingActivityMask((1ull << CActivityController::RUNNING_SEQUENCE) |
                                      (1ull << CActivityController::POWER_UP) |
                                      (1ull << CActivityController::SWITCH_USER));
        Packet(panel, main, status);
        panel.Click(&main, kExitButton);
        // The wait must succeed before back() is called, which is undefined on an empty log.
        ASSERT_TRUE(panel.WaitUntil([] { return !platform::ui::MessageBoxLog().empty(); }));
        // Two of the three activities set give a reason, one to a line. SWITCH_USER is set as well
        // but adds no line for Exit.
        EXPECT_EQ(
            platform::ui::MessageBoxLog().back().text,
            CString(_T("Unable to perform this operation while running a sequence.\nUnable to perform this "
                       "operation while performing PowerUp.")));
        panel.Click(&main, kSwitchUserButton);
        // The log still holds the box of Exit, so the refusal of Switch User is the second entry.
        ASSERT_TRUE(panel.WaitUntil([] { return platform::ui::MessageBoxLog().size() == 2; }));
        EXPECT_FALSE(platform::ui::MessageBoxLog().back().text.IsEmpty());
        // A box alone would not prove the refusal: neither dialog may have been opened beside it.
        panel.OnGui([] {
            EXPECT_EQ(ui_testing::FindWindowOf<CExitDlg>(), nullptr);
            EXPECT_EQ(ui_testing::FindWindowOf<CSwitchUserDlg>(), nullptr);
        });
        // The gas saver lets Exit through to its dialog.
        status.SetOngoingActivityMask(status.GetOngoingActivityMask() |
                                      (1ull << CActivityController::GAS_SAVER_MODE));
        // The new mask is only in the local record until this packet publishes it. The sequence
        // and power-up bits remain set, so it is the added bit that changes the outcome of the
        // same click.
        Packet(panel, main, status);
        panel.Click(&main, kExitButton);
        EXPECT_NE(panel.WaitForWindow<CExitDlg>(), nullptr);
    });
}

TEST_F(MainWindowTest, ANewSystemErrorIsShownOnceAndThenSilencesTheSpeaker) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        StopPoller(panel);
        CTOCStatusStruct status;
        status.SetLastSysErrMsg(_T("Furnace too hot"));
        // Both packets below carry the counter 7 and the same text, so the second brings no new
        // error and must add neither a box nor a request.
        status.SetSysErrChangeCtr(7);
        Packet(panel, main, status);
        Packet(panel, main, status);
        // Waited for while the panel still runs. The counts are taken after the run, so that a
        // repeat arriving late would be counted too.
        ASSERT_TRUE(Device().WaitForRequests(_T("SpeakerOFF")));
    });
    const auto boxes = platform::ui::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, CString(_T("Furnace too hot")));
    EXPECT_EQ(boxes[0].caption, CString(_T("TOC Q750 - ERROR")));
    // The type also holds the buttons; the mask leaves only the icon to compare.
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
    EXPECT_EQ(Device().RequestsOf(_T("SpeakerOFF")).size(), 1u);
}

// The poller is left running here, since it is the one that has to notice the loss.
TEST_F(MainWindowTest, ALostLifeLineIsToldOnceAndTheStatusBarStaysAsItWas) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        // At least one request must have reached the device, so that the loss is that of a life
        // line in use.
        ASSERT_TRUE(Device().WaitForLifeLineRequests(1));
        Device().SetLifeLineMode(panel_testing::LifeLineMode::close);
        ASSERT_TRUE(panel.WaitUntil([] { return !platform::ui::MessageBoxLog().empty(); }));
        EXPECT_EQ(TextOf(panel, main, kStatusLabel), CString(_T("Connection Lost")));
        EXPECT_EQ(ModeOf(panel, main, kStatusLabel), CBlinkLabel::kBlinking);
        // A second notice, and a packet after it, change nothing.
        CTOCStatusStruct status;
        // "Ready" would replace "Connection Lost" if the window still took packets, which makes
        // the check below tell the two apart.
        status.SetStatusMsg(_T("Ready"), MSG_TYPE_TEXT);
        panel.OnGui([&] { main.SendMessage(UWM_LIFELINESOCKEDCLOSED, 0, 0); });
        Packet(panel, main, status);
        EXPECT_EQ(TextOf(panel, main, kStatusLabel), CString(_T("Connection Lost")));
        EXPECT_EQ(
            main.GetDetailedMessage(),
            CString(_T("[E.02.0438] The connection to the device has been lost.\nEither the device has been "
                       "shutdown or the network is down.")));
    });
    // Compared as a whole list after the run: the second notice, sent by hand, must not have added
    // a box of its own.
    EXPECT_EQ(BoxTexts(),
              std::vector<CString>{CString(
                  _T("[E.02.0196] Unable to retrieve the lifeline status information.\nReason(s):\nThe "
                     "device might be closed."))});
}

TEST_F(MainWindowTest, LooksAsItsGoldenWithAStatusOfEachKind) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        // The picture may depend on the record below only, not on an answer of the fake arriving
        // before the grab.
        StopPoller(panel);
        CTOCStatusStruct status;
        status.SetLoggedInUserCount(2);
        status.SetOperationalMode(0);
        status.SetActvCnfgNm(_T("Lab A"));
        status.SetStatusMsg(_T("Low gas"), MSG_TYPE_WARNING);
        status.SetSampleIntroInUse(static_cast<SampleIntro>(4));
        status.SetDTSEnableStatus(1);
        Packet(panel, main, status);
        QImage picture;
        // The window is grabbed in OnGui, like the other reads of its controls; the comparison
        // needs only the finished image.
        panel.OnGui([&] { picture = GrabWindow(main); });
        // A wanted change to the window's look needs main_window.png renewed in PANEL_GOLDEN_DIR.
        ui_testing::GoldenFolder(PANEL_GOLDEN_DIR).ExpectPng("main_window.png", picture);
    });
}

} // namespace
