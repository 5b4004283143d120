// The monitor's run commands tapped as the operator taps them, against the
// fake device: what each sends in each operational mode and for each answer,
// and which questions and messages the operator meets on the way.
#include "operator_panel/editors/editor_pages.h"
#include "operator_panel/monitor/monitor_dlg.h"
#include "operator_panel/shell/main_window.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "platform/ui/message_box.h"
#include "platform/ui/testing/gui_program.h"
#include "shared_types/status/activity_controller.h"

#include <map>
#include <string>
#include <vector>

namespace {

// The pages' own fetches, which a packet handled in a box's message loop
// may bring during a command, and the sequence page's.
bool IsPageFetch(const CString& command) {
    return panel_testing::IsMonitorFetch(command) || command == _T("GetActiveSequence");
}

using panel_testing::Reply;

// Run puts these ids in the low word of WM_COMMAND and also looks up the control by them, so each
// must match the id of a control on the monitor page.
constexpr UINT kStartRun = 1000, kPauseRun = 1001, kAbortRun = 1002, kResetAlarms = 1004;

// The reason the operator sees when the device refuses a command without giving a text, as with -7
// for StartRun and -2 for AbortRun below. Box texts are compared character for character, so this
// has to match the panel's wording exactly.
const CString kUnexpected =
    _T("[E.02.0007] An unexpected error has occured.\nThe system will not be able to ")
    _T("process the operation requested.");

// One row of a test table. Rows are filled by position and usually stop after the boxes, so a new
// field belongs at the end with a default; put earlier, it would shift the values of every row.
struct Case {
    const char* name;
    UINT button;
    int mode;                                      // the status record's operational mode
    // When requests outnumber the replies, the last reply repeats. A command that is listed needs
    // at least one reply, because the last is found by size() - 1; a command left out gets no
    // scripted reply at all.
    std::map<CString, std::vector<Reply>> replies; // by command, one per request in turn
    // Used up only by boxes whose two buttons begin with Yes. Once the list runs out, such a box
    // is answered Yes, so a row that means No has to say so.
    std::vector<bool> answers;                     // Yes or No to the questions, in turn
    // The separating space is added even when the argument is empty, hence "AbortRun " and
    // "SpeakerOFF " with a trailing space.
    std::vector<CString> sent;                     // "command argument", in order
    std::vector<CString> boxes;                    // the texts shown, in order
    bool audited = true;                           // whether starting a run is an audited operation
    // A bit mask, one bit per activity, shifted by the CActivityController constant.
    ULONGLONG activities = 0;                      // the device's ongoing activities
};

class RunCommandsTest : public panel_testing::PanelFixture {
protected:
    // In one session: for each case, the mode set and the device's replies
    // scripted, the button tapped, and what was sent and shown checked.
    void Run(const std::vector<Case>& cases) {
        // The device handlers are installed once and read both variables by reference, so moving
        // to the next case only means changing these, not registering handlers again.
        const Case* current = nullptr;
        std::map<CString, std::size_t> next;
        for (const CString command : {_T("StartRun"), _T("UserPause"), _T("AbortRun"), _T("ResetAlarms")})
            Device().On(command,
                        [&current, &next, command](const CTOCRequestPacket&) -> std::optional<Reply> {
                            const auto replies = current->replies.find(command);
                            if (replies == current->replies.end())
                                return std::nullopt;
                            // A count not yet in the map starts at zero. With two replies, the
                            // first request takes index 0, the second index 1, and a third min(2,
                            // 1) = 1 again.
                            const std::size_t i = next[command]++;
                            return replies->second[std::min(i, replies->second.size() - 1)];
                        });
        RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
            for (const Case& test : cases) {
                SCOPED_TRACE(test.name);
                current = &test;
                // Without this a case would go on from the reply where the previous case stopped.
                next.clear();
                const DWORD auditMask = test.audited ? 0x1 : 0;
                // All four values change together, so no packet can carry the new mode with the
                // audit or activity settings of the case before.
                Device().ChangeStatus([&](CTOCStatusStruct& status) {
                    status.SetOperationalMode(test.mode);
                    status.SetActvAuditLevel(static_cast<AuditLevel>(2)); // audited, no comment
                    status.SetActvAuditBitMask(auditMask);
                    status.SetOngoingActivityMask(test.activities);
                });
                // The tap must wait for the panel's own copy of the status, since the device's
                // change reaches it later. Tapped too early, the command would be judged by the
                // mode of the previous case. A timeout here leaves the lambda and skips the
                // remaining cases, while a failed EXPECT below lets them run.
                ASSERT_TRUE(panel.WaitUntil([&] {
                    return GetGlobalStatus().GetOperationalMode() == test.mode && GetAuditLevel() == 2 &&
                           GetAuditOperationMask() == auditMask &&
                           CActivityController::GetInstance()->GetActivityMask() == test.activities;
                }));
                std::size_t question = 0;
                // An answer is consumed only after the earlier conditions hold, so message boxes
                // with a single button leave the count alone. With the answers true and false, the
                // first question falls through to its front button, Yes, and the second returns
                // No.
                platform::ui::SetMessageBoxScript([&](const platform::ui::MessageBoxRecord& box) {
                    const auto buttons = platform::ui::MessageBoxButtons(box.type);
                    if (buttons.size() == 2 && buttons[0] == IDYES && question < test.answers.size() &&
                        !test.answers[question++])
                        return std::optional<int>(IDNO);
                    return std::optional<int>(buttons.front());
                });
                // Cleared after the wait, so that a box raised while the status was changing is
                // not counted as the command's.
                platform::ui::ClearMessageBoxLog();
                // The request log runs on through the whole session; this index marks where the
                // present case begins in it.
                const std::size_t before = Device().Requests().size();
                panel.OnGui([&] {
                    CMonitorDlg* monitor = main.GetMonitorPage();
                    // SendMessage comes back only when the command's handler has finished, boxes
                    // included, so the requests and texts can be read straight afterwards without
                    // waiting. The notification is STN_CLICKED because the buttons are static
                    // controls.
                    monitor->SendMessage(
                        WM_COMMAND, MAKEWPARAM(test.button, STN_CLICKED),
                        reinterpret_cast<LPARAM>(monitor->GetDlgItem(test.button)->GetSafeHwnd()));
                });
                std::vector<CString> sent;
                const auto requests = Device().Requests();
                // Reminders and page fetches may fall between the command's requests at any
                // moment, so they are left out before the order is compared.
                for (std::size_t i = before; i < requests.size(); ++i)
                    if (requests[i].m_strCommand.Find(_T("Reminder")) < 0 &&
                        !IsPageFetch(requests[i].m_strCommand))
                        sent.push_back(requests[i].m_strCommand + _T(" ") + requests[i].m_strArg1);
                EXPECT_EQ(sent, test.sent);
                EXPECT_EQ(BoxTexts(), test.boxes);
            }
        });
    }
};

// The first request carries 1 and the one repeated after the operator accepts failed checks
// carries 0. Only -1001 leads to that question; -15 ends with a message, and -3 and -7 end in the
// general failure box.
TEST_F(RunCommandsTest, StartRun) {
    // In "checks failed, go on" the first StartRun gets -1001, the box is answered Yes, SpeakerOFF
    // goes out and the second StartRun gets 0. SpeakerOFF is sent after a No as well. From idle
    // the audit warning follows the start question, and a No to either sends nothing.
    Run({
        {"idle, confirmed",
         kStartRun,
         0,
         {},
         {true},
         {_T("StartRun 1")},
         {_T("Do you want to start Run operation?")}},
        {"idle, declined", kStartRun, 0, {}, {false}, {}, {_T("Do you want to start Run operation?")}},
        {"paused: no question", kStartRun, 2, {}, {}, {_T("StartRun 1")}, {}},
        {"unknown state",
         kStartRun,
         3,
         {},
         {},
         {},
         {_T("[E.02.0182] Run cannot be initiated since the current Device state could not be determined.")}},
        {"checks failed, go on",
         kStartRun,
         1,
         {{_T("StartRun"), {Reply::Result(-1001, _T("Low gas")), Reply::Result(0)}}},
         {true},
         {_T("StartRun 1"), _T("SpeakerOFF "), _T("StartRun 0")},
         {_T("Low gas\nDo you want to continue?")}},
        {"checks failed, stop",
         kStartRun,
         1,
         {{_T("StartRun"), {Reply::Result(-1001, _T("Low gas"))}}},
         {false},
         {_T("StartRun 1"), _T("SpeakerOFF ")},
         {_T("Low gas\nDo you want to continue?")}},
        {"checks failed, the retry fails",
         kStartRun,
         1,
         {{_T("StartRun"), {Reply::Result(-1001, _T("Low gas")), Reply::Result(-3, _T("Busy"))}}},
         {true},
         {_T("StartRun 1"), _T("SpeakerOFF "), _T("StartRun 0")},
         {_T("Low gas\nDo you want to continue?"), _T("[E.02.0450] Unable to start run.\nReason(s):\nBusy")}},
        {"cannot continue",
         kStartRun,
         1,
         {{_T("StartRun"), {Reply::Result(-15, _T("Aborting"))}}},
         {},
         {_T("StartRun 1")},
         {_T("Aborting\n Unable to continue Run operation")}},
        {"refused without reason",
         kStartRun,
         1,
         {{_T("StartRun"), {Reply::Result(-7)}}},
         {},
         {_T("StartRun 1")},
         {_T("[E.02.0450] Unable to start run.\nReason(s):\n") + kUnexpected}},
        {"idle, not audited, declined",
         kStartRun,
         0,
         {},
         {true, false},
         {},
         {_T("Do you want to start Run operation?"),
          _T("[W.02.0441] The Operation cannot be audited.\n Do you want to continue?")},
         false},
        {"idle, not audited, confirmed",
         kStartRun,
         0,
         {},
         {true, true},
         {_T("StartRun 1")},
         {_T("Do you want to start Run operation?"),
          _T("[W.02.0441] The Operation cannot be audited.\n Do you want to continue?")},
         false},
        {"running, not audited: no warning", kStartRun, 1, {}, {}, {_T("StartRun 1")}, {}, false},
    });
}

// The pause question belongs to mode 1: in modes 0 and 2 the request goes out at once. A reply of
// 9999 is no plain failure but turns into a question of its own, and Yes repeats UserPause with 1
// in place of 0.
TEST_F(RunCommandsTest, PauseAbortAndResetAlarms) {
    const CString askPause = _T("[N.03.0467] Are you sure to \"Pause\" the sequence run?");
    const CString notPausable =
        _T("[N.02.0244] Unable to Pause during Non-Pausable State {}. Would you like to ")
        _T("Pause at the end of this Replicate?");
    const CString askAbort = _T("[N.02.0222] Are you sure you want to Abort?");
    const CString askReset = _T("[N.02.0245] Reset Alarms will reset all external Alarms. Continue?");
    // The guard's refusal, naming the activity going on.
    const ULONGLONG resetting = 1ull << CActivityController::RESET_ALARM;
    // Appended to the reset's failure heading in the expected text. The refusal comes before the
    // question, so that case has no answers, shows no askReset and sends nothing.
    const CString refusal =
        _T("[E.02.0435] System is presently performing following operation.\n   Trying to Reset Alarm.\n");
    // Declining the non-pausable question is reported as a failed pause with the device's text as
    // reason, whereas declining a first confirmation ends the command silently.
    Run({
        {"pause while running", kPauseRun, 1, {}, {true}, {_T("UserPause 0")}, {askPause}},
        {"pause declined", kPauseRun, 1, {}, {false}, {}, {askPause}},
        {"pause while idle: no question", kPauseRun, 0, {}, {}, {_T("UserPause 0")}, {}},
        {"not pausable, at the replicate's end",
         kPauseRun,
         2,
         {{_T("UserPause"), {Reply::Result(9999, _T("Injecting")), Reply::Result(0)}}},
         {true},
         {_T("UserPause 0"), _T("UserPause 1")},
         {notPausable}},
        {"not pausable, declined",
         kPauseRun,
         2,
         {{_T("UserPause"), {Reply::Result(9999, _T("Injecting"))}}},
         {false},
         {_T("UserPause 0")},
         {notPausable, _T("[E.02.0447] Unable to pause run.\nReason(s):\nInjecting")}},
        {"abort", kAbortRun, 1, {}, {true}, {_T("AbortRun ")}, {askAbort}},
        {"abort declined", kAbortRun, 1, {}, {false}, {}, {askAbort}},
        {"abort refused",
         kAbortRun,
         1,
         {{_T("AbortRun"), {Reply::Result(-2)}}},
         {true},
         {_T("AbortRun ")},
         {askAbort, _T("[E.02.0444] Unable to abort Run.\nReason(s):\n") + kUnexpected}},
        {"reset alarms",
         kResetAlarms,
         0,
         {},
         {true},
         {_T("ResetAlarms ")},
         {askReset, _T("[N.02.0433] Alarms have been reset.")}},
        {"reset alarms while they are being reset",
         kResetAlarms,
         0,
         {},
         {},
         {},
         {_T("[E.02.0432] Resetting of alarms Failed\n\rReason(s)\n\r") + refusal},
         true,
         resetting},
        {"reset alarms declined", kResetAlarms, 0, {}, {false}, {}, {askReset}},
        {"reset alarms failed",
         kResetAlarms,
         0,
         {{_T("ResetAlarms"), {Reply::Result(-4, _T("Relay stuck"))}}},
         {true},
         {_T("ResetAlarms ")},
         {askReset, _T("[E.02.0432] Resetting of alarms Failed\n\rReason(s)\n\rRelay stuck")}},
    });
}

// Starting from idle begins a new run and is held back by the unsaved change; starting from paused
// goes through although the same change is still there.
TEST_F(RunCommandsTest, UnsavedMethodChangesStopAStartFromIdleOnly) {
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        // A change typed on the method editor page, not saved.
        panel.OnGui([&] { main.GetMethodPage()->GetDlgItem(1038)->SetWindowText(_T("2000")); });
        // The page has to report the change before the tap, or the idle start would find nothing
        // unsaved.
        ASSERT_TRUE(panel.WaitUntil([&] { return main.GetMethodPage()->IsModified() != FALSE; }));
        for (const int mode : {0, 2}) {
            Device().ChangeStatus([&](CTOCStatusStruct& status) { status.SetOperationalMode(mode); });
            ASSERT_TRUE(panel.WaitUntil([&] { return GetGlobalStatus().GetOperationalMode() == mode; }));
            platform::ui::ClearMessageBoxLog();
            // Counted afresh for each mode, so the check is on what this tap adds.
            const std::size_t before = Device().RequestsOf(_T("StartRun")).size();
            panel.OnGui([&] {
                CMonitorDlg* monitor = main.GetMonitorPage();
                monitor->SendMessage(WM_COMMAND, MAKEWPARAM(kStartRun, STN_CLICKED),
                                     reinterpret_cast<LPARAM>(monitor->GetDlgItem(kStartRun)->GetSafeHwnd()));
            });
            // The single expected box also shows that the unsaved change is looked at before the
            // start question, which never appears.
            if (mode == 0) {
                EXPECT_EQ(BoxTexts(),
                          (std::vector<CString>{_T("[E.03.0505] Changes in method are not being saved ")
                                                _T("in the method editor.\nPlease save the changes ")
                                                _T("before proceeding with sequence.")}));
                EXPECT_EQ(Device().RequestsOf(_T("StartRun")).size(), before);
            } else {
                EXPECT_TRUE(BoxTexts().empty());
                EXPECT_EQ(Device().RequestsOf(_T("StartRun")).size(), before + 1);
            }
        }
    });
}

} // namespace
