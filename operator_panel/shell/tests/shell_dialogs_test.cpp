// The shell's small windows and helpers: the busy window, the audit-comment
// prompt, the display units, the reminders, the exit dialog with the power
// requests it makes, and the help viewer it starts.
#include "operator_panel/config_system/login_dialogs.h"
#include "operator_panel/shell/audit_comment.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/help_viewer_window.h"
#include "operator_panel/shell/html_viewer_host.h"
#include "operator_panel/shell/reminders.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/test_support/modal_run.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "operator_panel/widgets/edits/edits.h"
#include "operator_panel/widgets/units/display_units.h"
#include "platform/os/clock.h"
#include "platform/os/power.h"
#include "platform/ui/html_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/testing/pump.h"
#include "shared_types/records/method.h"
#include "shared_types/util/toc_gen_util.h"

#include <sys/stat.h>

#include <QImage>
#include <QTextBrowser>

#include <fstream>
#include <sstream>

namespace {

using panel_testing::PanelDriver;
using panel_testing::Reply;

constexpr UINT kComment = 1256;
constexpr UINT kExitButton = 1011;
constexpr UINT kAccessCode = 6019;
constexpr UINT kReminderText = 1157;

// Adds to the panel fixture a clean-up of the busy window and the clock, and a way to drive a
// modal dialog that blocks the GUI thread.
class ShellDialogsTest : public panel_testing::PanelFixture {
protected:
    void TearDown() override {
        // A test may end with its busy window still up, as the first one below does, and one
        // speeds up the clock. Both are undone here and not in the tests, because a failed ASSERT
        // leaves a test body early.
        EndBusyDialog();
        platform::Clock::SetScaleForTesting(1);
        PanelFixture::TearDown();
    }
    // Runs `gui` (which opens a modal dialog) on the GUI thread while
    // `script` drives it from a thread of its own.
    void RunModal(const std::function<void()>& gui, const std::function<void(PanelDriver&)>& script) {
        // gui() does not return until its dialog closes, so the script that closes it needs a
        // second thread.
        PanelDriver driver;
        std::atomic<bool> done{false};
        std::thread thread([&] {
            script(driver);
            // An ASSERT that fails in the script returns from the script only, so the flag is set
            // in that case too.
            done = true;
        });
        gui();
        // The script may still want the GUI thread after the dialog has closed. Joining at once
        // could leave the two threads waiting for each other, so messages are served until the
        // script is through.
        ui_testing::PumpUntil([&] { return done.load(); });
        thread.join();
    }
};

// While the start-up flag is set, an unforced request is refused with -1 and a forced one is
// shown. Hiding also returns -1 when no window is up.
TEST_F(ShellDialogsTest, OneBusyWindowAtATimeAndOnlyForcedOnesDuringTheStartUp) {
    SetBusyStartupFlag(TRUE);
    EXPECT_EQ(ShowBusyDialog(2206, FALSE), -1);
    EXPECT_FALSE(IsBusyDialogShown());
    EXPECT_EQ(HideBusyDialog(), -1);
    EXPECT_EQ(ShowBusyDialog(2166, TRUE), 0);
    EXPECT_TRUE(IsBusyDialogShown());
    SetBusyStartupFlag(FALSE);
    // Refused although the start-up is over, because the forced window is still up. The text
    // checked next is still that of 2166, so the refused call has not replaced it.
    EXPECT_EQ(ShowBusyDialog(1986, FALSE), -1);
    EXPECT_EQ(GetBusyDialogText(), CString(_T("Busy...\n\r[N.02.0194] Initializing ...")));
    EXPECT_EQ(HideBusyDialog(), 0);
    EXPECT_FALSE(IsBusyDialogShown());
    // The next one may come at once.
    EXPECT_EQ(ShowBusyDialogDefault(), 0);
    EXPECT_EQ(GetBusyDialogText(), CString(_T("Busy...\n\rProcessing Operation.")));
}

TEST_F(ShellDialogsTest, ABusyWindowAskedToGoBeforeItCouldShowNeverShows) {
    // Its maker stops waiting for it after 5 s while the GUI thread is held
    // up, as on a loaded host, and asks it to go before it could show.
    int shown = -9;
    // Neither call returns -9, so a result that was never set would be noticed.
    int hidden = -9;
    std::thread maker([&] {
        shown = ShowBusyDialog(2166, TRUE);
        hidden = HideBusyDialog();
    });
    // A plain join, without serving messages, is what holds the GUI thread up. Pumping here would
    // let the window come up and defeat the test.
    maker.join();
    // Both calls report 0 although no window was seen: the request counts as accepted, and hiding
    // it withdraws it.
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(hidden, 0);
    // The GUI thread serves the window's making now: it must not come up.
    EXPECT_FALSE(ui_testing::PumpUntil([] { return IsBusyDialogShown() != FALSE; }, std::chrono::seconds(2)));
}

// The prompt needs both level 3 and the operation's bit in the mask. Each silent row lacks at
// least one of them: level 2 with the bit, level 3 with another bit, and level 0 with an empty
// mask.
TEST_F(ShellDialogsTest, TheAuditCommentIsAskedAtLevelThreeForAnAuditedOperationOnly) {
    constexpr DWORD kBit = 0x400000;
    const struct {
        int level;
        DWORD mask;
    } silent[] = {{2, kBit}, {3, 0x1}, {0, 0}};
    for (const auto& row : silent) {
        SetAuditLevel(row.level);
        SetAuditOperationMask(row.mask);
        CString comment = _T("kept");
        // Without a prompt the result is 1, the same as after OK, and the caller's comment is left
        // as it was. A caller can thus go on in both cases alike.
        EXPECT_EQ(PromptAuditComment(kBit, comment), 1);
        EXPECT_EQ(comment, CString(_T("kept")));
    }
    SetAuditLevel(3);
    // A second bit beside the one asked for shows that the mask is tested bit by bit and not
    // compared as a whole.
    SetAuditOperationMask(kBit | 0x1);
    EXPECT_TRUE(IsOperationAudited(kBit));
    // Both passes go through the same refused attempts and differ only in the last click.
    for (const bool confirm : {true, false}) {
        CString comment;
        int result = 0;
        RunModal([&] { result = PromptAuditComment(kBit, comment); },
                 [&](PanelDriver& panel) {
                     auto* dialog = panel.WaitForWindow<CAuditLogCommentDlg>();
                     ASSERT_NE(dialog, nullptr);
                     BOOL enabled = TRUE;
                     panel.OnGui([&] { enabled = dialog->GetDlgItem(IDOK)->IsWindowEnabled(); });
                     EXPECT_FALSE(enabled);
                     // Blanks do not count: OK stays disabled, and a forced
                     // OK is refused with 2014.
                     panel.Type(dialog, kComment, _T("   "));
                     panel.OnGui([&] { enabled = dialog->GetDlgItem(IDOK)->IsWindowEnabled(); });
                     EXPECT_FALSE(enabled);
                     // Sent to the dialog itself, past the disabled button, so that the dialog's
                     // own check for a blank comment is reached.
                     panel.OnGui([&] { dialog->SendMessage(WM_COMMAND, IDOK, 0); });
                     EXPECT_TRUE(panel.Exists(dialog));
                     panel.Type(dialog, kComment, _T(" Filter changed "));
                     panel.OnGui([&] { enabled = dialog->GetDlgItem(IDOK)->IsWindowEnabled(); });
                     EXPECT_TRUE(enabled);
                     panel.Click(dialog, confirm ? IDOK : IDCANCEL);
                 });
        // 1 stands for OK and 2 for Cancel.
        EXPECT_EQ(result, confirm ? 1 : 2);
        // OK hands the text back with its outer blanks, so blanks are ignored only when judging
        // whether the comment is empty. Cancel drops what was typed.
        EXPECT_EQ(comment, confirm ? CString(_T(" Filter changed ")) : CString());
    }
    // One refusal for each of the two passes; the valid comment and the Cancel add no box.
    ASSERT_EQ(platform::ui::MessageBoxLog().size(), 2u);
    EXPECT_EQ(platform::ui::MessageBoxLog()[0].text,
              CString(_T("[E.02.0150] Audit reason comment could not be blank.")));
}

// A method is stored in microlitres and PPB. Shown in mL and PPM its values are divided by 1000,
// so 500 becomes 0.5 and 1500 becomes 1.5; in the stored units they stay as they are.
TEST_F(ShellDialogsTest, UnitsShowAndRoundTripAMethod) {
    const struct {
        BOOL microlitres;
        BOOL ppb;
        const TCHAR* volume;
        const TCHAR* concentration;
        const TCHAR* volumeUnit;
        const TCHAR* concUnit;
        double shownVolume;
        double shownConc;
    } rows[] = {{FALSE, FALSE, _T("0.500"), _T("1.500"), _T("mL"), _T("PPM"), 0.5, 1.5},
                {TRUE, TRUE, _T("500"), _T("1500"), _T("uL"), _T("PPB"), 500, 1500}};
    for (const auto& row : rows) {
        SetDisplayUnits(row.microlitres, row.ppb);
        // FormatVolume expects a value already in the shown unit, so the test scales 500 itself.
        // The concentration below is passed through ConcToDisplay first.
        EXPECT_EQ(FormatVolume(500 * (row.microlitres ? 1 : 0.001)), CString(row.volume));
        EXPECT_EQ(FormatConcentration(ConcToDisplay(1500)), CString(row.concentration));
        EXPECT_EQ(GetVolumeUnitName(), CString(row.volumeUnit));
        EXPECT_EQ(GetConcUnitName(), CString(row.concUnit));
        TOCMethodStruct method;
        method.dSmplVolumePerRepl = 500;
        method.dDilutionVol = 250;
        method.calibPassFail.dQC1Target = 1500;
        method.calibPassFail.dSSTTarget = 1500;
        // The conversion works in place, so these pointers let the test read the nested records
        // again after each call.
        auto* analysis = new TOCMthCalibAnaStruct;
        analysis->dStockConcDilution = 1500;
        auto* standard = new TOCMthCalibAnaStd;
        standard->dConc = 1500;
        analysis->lstStandards.AddTail(standard);
        method.lstCalibAna.AddTail(analysis);
        // FALSE converts from stored to shown units, TRUE back again. The call has to reach the
        // method's own fields, its calibPassFail part, each analysis in the list and each standard
        // within an analysis.
        ConvertMethodUnits(&method, FALSE);
        EXPECT_DOUBLE_EQ(method.dSmplVolumePerRepl, row.shownVolume);
        EXPECT_DOUBLE_EQ(method.calibPassFail.dQC1Target, row.shownConc);
        EXPECT_DOUBLE_EQ(method.calibPassFail.dSSTTarget, row.shownConc);
        EXPECT_DOUBLE_EQ(analysis->dStockConcDilution, row.shownConc);
        EXPECT_DOUBLE_EQ(standard->dConc, row.shownConc);
        ConvertMethodUnits(&method, TRUE);
        // Scaling down and up again may leave a rounding error, so the way back is compared with a
        // small tolerance.
        EXPECT_NEAR(method.dSmplVolumePerRepl, 500, 1e-9);
        EXPECT_NEAR(method.dDilutionVol, 250, 1e-9);
        EXPECT_NEAR(method.calibPassFail.dSSTTarget, 1500, 1e-9);
        EXPECT_NEAR(standard->dConc, 1500, 1e-9);
        // A null method must be accepted without a crash.
        ConvertMethodUnits(nullptr, TRUE);
    }
}

// A volume field takes its range in the shown unit, and its prompt, which
// heads its range message, with the unit's name.
TEST_F(ShellDialogsTest, AVolumeFieldIsSetUpInTheShownUnit) {
    constexpr UINT kFormat = 2221; // "QXCTOC [%s]"
    const struct {
        BOOL microlitres;
        UINT format;
        const TCHAR* message;
    } rows[] = {
        {TRUE, kFormat, _T("QXCTOC [uL] should be a numeric value between 10 and 15000.")},
        {FALSE, kFormat, _T("QXCTOC [mL] should be a numeric value between 0.01 and 15.")},
        {FALSE, 0, _T(" should be a numeric value between 0.01 and 15.")},
    };
    for (const auto& row : rows) {
        SetDisplayUnits(row.microlitres, TRUE);
        CNumberEdit edit;
        // The limits are given in microlitres whatever unit is shown: 10 and 15000 become 0.01 and
        // 15 in mL. Format 0 sets no prompt, which is why that row's message begins with a blank.
        EXPECT_EQ(SetupVolumeEdit(&edit, 10, 15000, row.format), 0);
        CString message;
        edit.GetRangeMessage(message);
        EXPECT_EQ(message, CString(row.message));
    }
    // A missing field is no error either: the result is still 0.
    EXPECT_EQ(SetupVolumeEdit(nullptr, 10, 15000, kFormat), 0);
}

TEST_F(ShellDialogsTest, RemindersShowWhatTheDeviceNamesAndCloseAtOnceWithoutIt) {
    CString message;
    // Both dialogs put their question to the device, so a connection must stand before the first
    // one is opened.
    ASSERT_EQ(CUICommunication::Connect(_T("OperatorPanel"), TRUE, _T("127.0.0.1"), Device().CommandPort(),
                                        Device().LifeLinePort(), message),
              0);
    // The answers of the steps below, in turn.
    std::atomic<int> step{0};
    // One row for each step, with the calibration answer first and the reagent answer second. A
    // result of 0 means nothing to report, the garbage row stands for a failed request, and a
    // result above 0 opens the window.
    const Reply answers[][2] = {
        {Reply::Result(0), Reply::Result(0)},
        {Reply::Failing(panel_testing::Fault::garbage), Reply::Failing(panel_testing::Fault::garbage)},
        {Reply::Result(2, _T("TOC low\r\nTNb high")), Reply::Result(1)}};
    // The handlers look up step at every request, so moving it on changes the answers without
    // registering them again.
    Device().On(_T("CheckForCalibReminders"),
                [&](const CTOCRequestPacket&) { return std::optional<Reply>(answers[step][0]); });
    Device().On(_T("CheckForRgntReminders"),
                [&](const CTOCRequestPacket&) { return std::optional<Reply>(answers[step][1]); });
    // Nothing to remind of, or a failed request: closed before it is seen.
    for (; step < 2; ++step) {
        // Nobody drives these dialogs. One that stayed open would block the test here, so
        // returning at all shows that it closed itself.
        EXPECT_EQ(CCalibReminderDlg().DoModal(), IDOK);
        EXPECT_EQ(CReagentReminderDlg().DoModal(), IDOK);
    }
    CString shown;
    INT_PTR calibration = 0, reagents = 0;
    // The loop left step at 2, so both dialogs now get the last row and stay open until clicked.
    RunModal([&] { calibration = CCalibReminderDlg().DoModal(); },
             [&](PanelDriver& panel) {
                 auto* dialog = panel.WaitForWindow<CCalibReminderDlg>();
                 ASSERT_NE(dialog, nullptr);
                 panel.OnGui([&] { dialog->GetDlgItemText(kReminderText, shown); });
                 panel.Click(dialog, IDOK);
             });
    RunModal([&] { reagents = CReagentReminderDlg().DoModal(); },
             [&](PanelDriver& panel) {
                 auto* dialog = panel.WaitForWindow<CReagentReminderDlg>();
                 ASSERT_NE(dialog, nullptr);
                 // Reset closes the window with its own id instead of IDOK and sends the device
                 // one "UpdateRgnt", which is counted below.
                 panel.Click(dialog, CReagentReminderDlg::kReset);
             });
    EXPECT_EQ(shown, CString(_T("TOC low\r\nTNb high")));
    EXPECT_EQ(calibration, IDOK);
    EXPECT_EQ(reagents, static_cast<INT_PTR>(CReagentReminderDlg::kReset));
    EXPECT_EQ(Device().RequestsOf(_T("UpdateRgnt")).size(), 1u);
    // This test made the connection itself, without a login, so it also has to end it.
    CUICommunication::Disconnect();
    CUICommunication::StopCOMThread();
}

// The hook is a plain function that can capture nothing, so its count lives outside the test.
int g_reboots = 0;
int RecordReboot() {
    ++g_reboots;
    return 0;
}
// Only reports success. The power-off requests are counted by TOCGenUtil, whose counter the test
// reads.
int RecordShutdown(int) {
    return 0;
}

// Takes the three ways out in a single session. To Desktop has to be last because it ends the
// panel. Each way sends one "ShutDown", and as the device's list keeps growing, the expected count
// goes 1, 2, 3.
TEST_F(ShellDialogsTest, ExitRestartsOrPowersOffAfterTheDeviceShutDownOrLeavesToTheDesktop) {
    // The exit dialog's waits of 3 and 15 seconds pass fast.
    platform::Clock::SetScaleForTesting(20);
    // Both functions are set before the first click, so that restart and power-off end in the
    // recorders.
    platform::SetRebootHook(&RecordReboot);
    TOCGenUtil::SetSuspendFunctionPtr(&RecordShutdown);
    g_reboots = 0;
    // The counter may already stand above 0, so the test looks for one more than this instead of a
    // fixed number.
    const int shutdownsBefore = TOCGenUtil::GetSuspendRequestCount();
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        // Restart: "ShutDown", then the reboot; the panel stays.
        panel.Click(&main, kExitButton);
        CExitDlg* exit = panel.WaitForWindow<CExitDlg>();
        ASSERT_NE(exit, nullptr);
        panel.Click(exit, CExitDlg::kRestart);
        ASSERT_TRUE(panel.WaitUntil([] { return g_reboots == 1; }));
        // By the time the reboot is recorded the request must already have arrived, which shows
        // that the device is told first.
        EXPECT_EQ(Device().RequestsOf(_T("ShutDown")).size(), 1u);
        // Shutdown: "ShutDown", the busy window through the wait, then the
        // power-off request and the busy window gone.
        ASSERT_TRUE(panel.WaitUntil([&] { return !panel.Exists(exit); }));
        // Pressed only after the old exit dialog has gone. Otherwise the next wait could find that
        // one again instead of the new one.
        panel.Click(&main, kExitButton);
        exit = panel.WaitForWindow<CExitDlg>();
        ASSERT_NE(exit, nullptr);
        panel.Click(exit, CExitDlg::kShutdown);
        ASSERT_TRUE(Device().WaitForRequests(_T("ShutDown"), 2));
        const CString powerOff(_T("The system will now power off...\n\rPlease wait until the display is off "
                                  "before switching off the power."));
        // The text is there only for a while, until the power-off request has been made, so it is
        // looked for before that request is waited for.
        EXPECT_TRUE(panel.WaitUntil([&] { return GetBusyDialogText() == powerOff; }));
        ASSERT_TRUE(
            panel.WaitUntil([&] { return TOCGenUtil::GetSuspendRequestCount() == shutdownsBefore + 1; }));
        EXPECT_TRUE(panel.WaitUntil([] { return !IsBusyDialogShown(); }));
        // To Desktop: the access code, "ShutDown", and the panel ends.
        ASSERT_TRUE(panel.WaitUntil([&] { return !panel.Exists(exit); }));
        panel.Click(&main, kExitButton);
        exit = panel.WaitForWindow<CExitDlg>();
        ASSERT_NE(exit, nullptr);
        panel.Click(exit, CExitDlg::kToDesktop);
        // Leaving to the desktop asks for the access code first; the panel ends only after it has
        // been entered.
        auto* access = panel.WaitForWindow<CCnfgSysQXAdminLoginDlg>();
        ASSERT_NE(access, nullptr);
        panel.Type(access, kAccessCode, kAdminCode);
        panel.Click(access, IDOK);
        EXPECT_TRUE(panel.WaitUntil([&] { return panel.Ended(); }));
    });
    EXPECT_EQ(Device().RequestsOf(_T("ShutDown")).size(), 3u);
    // Still 1 after all three ways: neither Shutdown nor To Desktop reboots.
    EXPECT_EQ(g_reboots, 1);
    // Disconnected: a later request is not sent.
    int result = 0;
    CString error, out1, out2, out3, out4, out5;
    EXPECT_EQ(CUICommunication::SendRequest(_T("CORE"), _T("GetSystemDateTime"), 0, {}, {}, {}, {}, {},
                                            nullptr, nullptr, result, error, out1, out2, out3, out4, out5),
              -1);
    EXPECT_EQ(error, CString(_T("[E.02.0430] Not connected to any device.")));
    // The hooks outlive the test, so they are taken out again for the tests that follow.
    platform::SetRebootHook(nullptr);
    TOCGenUtil::SetSuspendFunctionPtr(nullptr);
}

TEST_F(ShellDialogsTest, HelpStartsTheViewerWithThePagesPathInTheFolderOfTheOxidationMode) {
    // A viewer that writes its arguments, one a line, in the root's top
    // folder where the program's bare name is looked for.
    const std::filesystem::path viewer = Root() / "peghelp.exe";
    const std::filesystem::path written = Root() / "help_arguments.txt";
    // The script writes to a ".part" file and then renames it. The test waits only for the final
    // name to exist, so it can't read a half-written file. "$@" with '%s\n' prints one line for
    // each argument and leaves backslashes as they are.
    std::ofstream(viewer) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << written.string() << ".part'\nmv '"
                          << written.string() << ".part' '" << written.string() << "'\n";
    // Without the execute permission the script could not be started as a program.
    chmod(viewer.c_str(), 0755);
    const struct {
        int mode;
        const char* arguments;
    } rows[] = {{1, "\\NAND_Flash\\qxctoc\\HelpFiles\\W\\Monitor.htm\n"},
                {2, "\\NAND_Flash\\qxctoc\\HelpFiles\\C\\Monitor.htm\n"}};
    for (const auto& row : rows) {
        // The file of the row before would satisfy the wait at once and give the old path.
        std::filesystem::remove(written);
        Device().SetOxidationMode(row.mode);
        RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
            BOOL asked = FALSE;
            panel.OnGui([&] { asked = ShowHelp(_T("Monitor.htm"), _T("Monitor")); });
            EXPECT_TRUE(asked);
            EXPECT_TRUE(panel.WaitUntil([&] { return std::filesystem::exists(written); }));
        });
        std::ifstream file(written);
        std::stringstream text;
        text << file.rdbuf();
        // A single line means a single argument: the viewer gets the page's full path, and the
        // title "Monitor" is not passed on.
        EXPECT_EQ(text.str(), row.arguments) << row.mode;
        // Clears what the first login left behind, so that the second row starts as a new session
        // with its own oxidation mode.
        ResetSessionState();
    }
}

// LoadPage has to answer for each kind of file: its text, an empty text, or a page that names the
// reason and the path.
TEST_F(ShellDialogsTest, AHelpPageOfAnyBytesIsShownOrTold) {
    const std::filesystem::path help = Root() / "NAND_Flash" / "qxctoc" / "HelpFiles" / "W";
    std::filesystem::create_directories(help);
    // A lone byte B5 is not valid UTF-8. It must still come out as the micro sign, U+00B5, and not
    // be lost or fail the page.
    std::ofstream(help / "Latin.htm", std::ios::binary) << "<b>\xB5L</b>";
    std::ofstream(help / "Empty.htm", std::ios::binary);
    std::ofstream(help / "Huge.htm").close();
    // Sets the size without writing the content: one byte above the limit, the smallest file that
    // has to be refused.
    std::filesystem::resize_file(help / "Huge.htm", HtmlViewControl::kMaxHtmlText + 1);
    // Lies two levels above the W folder, so "..\..\Secret.htm" names a file that does exist. The
    // answer "Unable to find" therefore comes from the folder rule and not from a missing file.
    std::ofstream(Root() / "NAND_Flash" / "qxctoc" / "Secret.htm") << "outside";
    const CString folder(_T("\\NAND_Flash\\qxctoc\\HelpFiles\\W\\"));
    // The comparison is exact, down to the two blanks before "file", and the page is repeated as
    // it was asked for, dots and separators included.
    auto missing = [&](const TCHAR* page) {
        return CString(_T("<HTML>\n\t[E.02.0339] Could not show current help "
                          "topic.<br>\n\tReason(s):<br>\n\tUnable to "
                          "find  file '")) +
               folder + page + _T("'.\n</HTML>");
    };
    const struct {
        const TCHAR* page;
        CString shown;
    } rows[] = {
        {_T("Latin.htm"), CString(u"<b>\u00B5L</b>")},
        {_T("Empty.htm"), CString()},
        {_T("Nowhere.htm"), missing(_T("Nowhere.htm"))},
        // Pages stay in the help folder, whichever separator leads out.
        {_T("../Secret.htm"), missing(_T("../Secret.htm"))},
        {_T("..\\..\\Secret.htm"), missing(_T("..\\..\\Secret.htm"))},
        {_T("Huge.htm"),
         CString(_T("<HTML>\n\t[E.02.0340] Could not show current help topic.<br>\n\tReason(s):<br>\n\t"
                    "Unable to retrive  file '")) +
             folder + _T("Huge.htm'.\n</HTML>")},
    };
    HelpViewerHost viewer;
    viewer.SetFolder(folder);
    for (const auto& row : rows) {
        CString text;
        // The result is TRUE for missing and oversized pages too, since the message is itself a
        // page to be shown.
        EXPECT_TRUE(viewer.LoadPage(row.page, text));
        EXPECT_EQ(text, row.shown) << CString(row.page).ToUtf8();
    }
}

// The help viewer's page for a missing file, as the operator sees it: the
// words of "show current" stand apart by a visible blank, not only in the
// text the viewer holds.
TEST_F(ShellDialogsTest, TheHelpViewerSetsTheWordsOfAMissingPageApart) {
    HelpViewerWindow window(_T("\\NAND_Flash\\qxctoc\\HelpFiles\\W\\Nowhere.htm"));
    // This is the shared helper, named in full because the fixture's own RunModal would hide it.
    // It passes the window on to the script.
    panel_testing::RunModal<HelpViewerWindow>(window, [](PanelDriver& panel, HelpViewerWindow& shown) {
        panel.OnGui([&] {
            auto* browser = qobject_cast<QTextBrowser*>(shown.GetViewer().GetControl()->Widget());
            ASSERT_NE(browser, nullptr);
            const QString text = browser->toPlainText();
            // "show" has four letters, so adding 4 gives the index of the blank. A text that is
            // not found gives -1 + 4 = 3, which the next check turns away.
            const qsizetype blank = text.indexOf(QStringLiteral("show current")) + 4;
            ASSERT_GT(blank, 4) << text.toStdString();
            // The blank's place on the screen, and the ink around it.
            QTextCursor cursor(browser->document());
            cursor.setPosition(static_cast<int>(blank));
            // The cursor before the blank marks its left edge, and the one after it marks its
            // right edge.
            const QRect before = browser->cursorRect(cursor);
            cursor.setPosition(static_cast<int>(blank + 1));
            const int after = browser->cursorRect(cursor).x();
            const QImage image = browser->viewport()->grab().toImage();
            // A column counts as inked if one pixel in it is darker than mid-grey. Only the height
            // of this text line is searched, so other lines of the page do not disturb the result.
            auto inked = [&](int x) {
                for (int y = before.top(); y <= before.bottom(); ++y)
                    if (qGray(image.pixel(x, y)) < 128)
                        return true;
                return false;
            };
            // Goes left from the blank's right edge to the last ink of "show", then right from the
            // same edge to the first ink of "current". Both searches stop at the border of the
            // image.
            int lastOfShow = after - 1;
            while (lastOfShow > 0 && !inked(lastOfShow))
                --lastOfShow;
            int firstOfCurrent = after;
            while (firstOfCurrent < image.width() - 1 && !inked(firstOfCurrent))
                ++firstOfCurrent;
            // Counts the clear columns between the two: ink at 100 and 104 leaves 3, just enough
            // to pass.
            EXPECT_GE(firstOfCurrent - lastOfShow - 1, 3)
                << "blank from " << before.x() << " to " << after << ", ink at " << lastOfShow << " and "
                << firstOfCurrent;
        });
        // A call of its own, because a failed ASSERT above leaves only the lambda before it. The
        // window is closed in that case too and the modal run can end.
        panel.OnGui([&] { shown.EndDialog(IDOK); });
    });
}

} // namespace
