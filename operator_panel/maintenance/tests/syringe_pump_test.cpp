// The syringe pump page against the fake device: the port letters it shows,
// valve, position and prime requests with their read-backs, and values
// checked before they are sent.
#include "operator_panel/maintenance/syringe/maint_syringe_change_dlg.h"
#include "operator_panel/maintenance/syringe/maint_syringe_pump_dlg.h"
#include "operator_panel/maintenance/tests/maint_test_support.h"
#include "platform/ui/message_box.h"
#include "shared_types/records/enums.h"

#include <vector>

namespace {

using maint_testing::Tap;
using maint_testing::TextOf;
using panel_testing::Reply;

// Builds a reply with only its first output set. Numbers are passed as text too, which lets a test
// answer with something that is not a number.
Reply Out(const CString& first) {
    Reply reply;
    reply.out[0] = first;
    return reply;
}

class SyringePumpTest : public panel_testing::PanelFixture {
protected:
    CMaintSyringePumpDlg* Open(panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        return maint_testing::OpenScreen<CMaintSyringePumpDlg>(panel, main, 1021);
    }
    // Joins all four arguments and keeps the empty ones, so the position of each stays visible:
    // "3|1||35" has no third argument, and "1|||" has only the first.
    std::vector<CString> Sent(const CString& command) {
        std::vector<CString> sent;
        for (const auto& r : Device().RequestsOf(command))
            sent.push_back(r.m_strArg1 + _T("|") + r.m_strArg2 + _T("|") + r.m_strArg3 + _T("|") +
                           r.m_strArg4);
        return sent;
    }
};

TEST_F(SyringePumpTest, ShowsThePortLetterOrDashes) {
    // Ports 1 to 8 map to letters counted from A, so 3 gives C and 8 gives H. The values just
    // outside, 0 and 9, and a text that is no number give dashes.
    const std::vector<std::pair<CString, CString>> answers = {{_T("3"), _T("C")},
                                                              {_T("8"), _T("H")},
                                                              {_T("0"), _T("--")},
                                                              {_T("9"), _T("--")},
                                                              {_T("x"), _T("--")}};
    std::atomic<std::size_t> next{0};
    Device().On(_T("GetSyringeValveState"), [&](const CTOCRequestPacket&) {
        // Each request takes the next answer, and the index is held at the last one: a sixth
        // request would give min(5, 4) = 4. Extra reads therefore repeat "x" and do not run past
        // the vector.
        return std::optional<Reply>(Out(answers[std::min(next++, answers.size() - 1)].first));
    });
    Device().Answer(_T("GetSyringePumpCurPosition"), Out(_T("24000")));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        auto* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(TextOf(panel, dialog, 1067), CString(_T("24000")));
        for (std::size_t i = 0; i < answers.size(); ++i) {
            // Opening the page has already used the first answer, so only the later ones need a
            // tap. The expected total is therefore i + 1 requests. The count is awaited before the
            // text because neighbouring answers can both show dashes, and the text alone would not
            // tell them apart.
            if (i > 0) {
                Tap(panel, dialog, 1059);
                ASSERT_TRUE(Device().WaitForRequests(_T("GetSyringeValveState"), i + 1));
            }
            EXPECT_TRUE(panel.WaitUntil([&] { return TextOf(panel, dialog, 1131) == answers[i].second; }))
                << answers[i].first.ToUtf8();
        }
    });
}

// The last argument depends on where a request comes from: the page sends 35 with valve and
// position changes and 37 with a prime, while the steps of a syringe change use 36.
TEST_F(SyringePumpTest, ValvePositionAndPrimeRequests) {
    Device().Answer(_T("GetSyringeValveState"), Out(_T("1")));
    Device().Answer(_T("GetSyringePumpCurPosition"), Out(_T("0")));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        auto* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        int items = 0;
        panel.OnGui([&] { items = static_cast<CComboBox*>(dialog->GetDlgItem(1070))->GetCount(); });
        EXPECT_EQ(items, 5) << "wet chemistry primes persulfate too";

        // Checks 1108 and clears the rest of the group from 1107 to 1108, on the GUI thread as for
        // other control access.
        panel.OnGui([&] { dialog->CheckRadioButton(1107, 1108, 1108); });
        Tap(panel, dialog, 1063);
        ASSERT_TRUE(Device().WaitForRequests(_T("SetSyringeValveState")));
        EXPECT_EQ(Sent(_T("SetSyringeValveState")), std::vector<CString>{_T("3|1||35")});

        platform::ui::ClearMessageBoxLog();
        // One above the upper limit, so the page must refuse it by itself. That no request went
        // out is shown further down, where the list of position requests holds 48000 alone.
        panel.Type(dialog, 1068, _T("48001"));
        Tap(panel, dialog, 1069);
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        EXPECT_EQ(BoxTexts()[0],
                  CString(_T("[E.02.0065] Unable to change Syringe Position.\n\rReason(s):\n\rSyringe ")
                          _T("Pump Position should be a numeric value between 0 and 48000.")));
        // The limit itself is allowed, so the range includes 48000.
        panel.Type(dialog, 1068, _T("48000"));
        Tap(panel, dialog, 1069);
        ASSERT_TRUE(Device().WaitForRequests(_T("SetSyringePumpPosition")));
        EXPECT_EQ(Sent(_T("SetSyringePumpPosition")), std::vector<CString>{_T("48000|||35")});

        Tap(panel, dialog, 1071);
        ASSERT_TRUE(Device().WaitForRequests(_T("ManualPrime")));
        EXPECT_EQ(Sent(_T("ManualPrime")), std::vector<CString>{_T("5|||37")}) << "Prime All first";
    });
}

TEST_F(SyringePumpTest, InCombustionThereIsNoPersulfatePrime) {
    // The mode is set before the run starts, so the page is opened with it already in force. The
    // list then has four entries instead of five.
    Device().SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        auto* dialog = Open(panel, main);
        ASSERT_NE(dialog, nullptr);
        int items = 0;
        panel.OnGui([&] { items = static_cast<CComboBox*>(dialog->GetDlgItem(1070))->GetCount(); });
        EXPECT_EQ(items, 4);
    });
}

// Both cases run in the same wizard, one after the other, so the second starts from the labels the
// aborted run left and must replace all of them. The requests of both runs add up in the device's
// record.
TEST_F(SyringePumpTest, ASyringeChangeRunsItsStepsAroundTheReplacement) {
    struct Case {
        const char* name;
        bool next; // at the replacement prompt
        std::vector<CString> labels;
        std::size_t steps;
    };
    const CString done = _T("Completed");
    // The prompt comes after two finished steps. Cancelling it marks the third as aborted and
    // leaves the last three labels empty; accepting it lets all six complete.
    const std::vector<Case> cases = {
        {"aborted at the prompt", false, {done, done, _T("Aborted"), CString(), CString(), CString()}, 2},
        {"completed", true, {done, done, done, done, done, done}, 2 + 6},
    };
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        auto* page = Open(panel, main);
        ASSERT_NE(page, nullptr);
        Tap(panel, page, 1226);
        auto* wizard = panel.WaitForWindow<CMaintSyringePumpChangeDlg>();
        ASSERT_NE(wizard, nullptr);
        // This request belongs to opening the wizard: it is already recorded before Start is
        // tapped for the first time.
        EXPECT_EQ(Sent(_T("ChangeSyringe")), std::vector<CString>{_T("1|||")});
        for (const Case& test : cases) {
            SCOPED_TRACE(test.name);
            // Clearing at the start of each case means that the box count after the loop covers
            // the completed run only.
            platform::ui::ClearMessageBoxLog();
            Tap(panel, wizard, 1224);
            auto* prompt = panel.WaitForWindow<CMaintSyringeReplacePrompt>();
            ASSERT_NE(prompt, nullptr);
            // Starts as true so that the check can pass only if the GUI thread really found the
            // button disabled.
            bool startEnabled = true;
            panel.OnGui([&] { startEnabled = wizard->GetDlgItem(1224)->IsWindowEnabled() != FALSE; });
            EXPECT_FALSE(startEnabled) << "no abort past the second step";
            panel.Click(prompt, test.next ? IDOK : IDCANCEL);
            // The same button carries the Start text again when a run is over, so this marks the
            // point from which the labels are final.
            ASSERT_TRUE(panel.WaitUntil([&] { return TextOf(panel, wizard, 1224) == _T("Start"); }));
            std::vector<CString> labels;
            for (UINT id = 1218; id <= 1223; ++id)
                labels.push_back(TextOf(panel, wizard, id));
            EXPECT_EQ(labels, test.labels);
        }
        // Valve 8 and position 10000 are sent before the prompt and so appear once for each run.
        // Valve 7, position 0 and the prime come after it and appear only for the completed one.
        EXPECT_EQ(Sent(_T("SetSyringeValveState")),
                  (std::vector<CString>{_T("8|||36"), _T("8|||36"), _T("7|||36")}));
        EXPECT_EQ(Sent(_T("SetSyringePumpPosition")),
                  (std::vector<CString>{_T("10000|||36"), _T("10000|||36"), _T("0|||36")}));
        EXPECT_EQ(Sent(_T("ManualPrime")), std::vector<CString>{_T("3|||36")});
        EXPECT_EQ(BoxTexts().size(), 1u) << "the completion message";
        // Closing the wizard ends the change with "0", matching the "1" sent on opening. The count
        // of 2 covers both requests.
        panel.Click(wizard, IDCANCEL);
        ASSERT_TRUE(Device().WaitForRequests(_T("ChangeSyringe"), 2));
    });
    EXPECT_EQ(Sent(_T("ChangeSyringe")), (std::vector<CString>{_T("1|||"), _T("0|||")}));
}

// When the device refuses the start, the page reports the reason, opens no wizard and sends no
// ending "0", since no change was begun.
TEST_F(SyringePumpTest, ARefusedChangeIsNotEnded) {
    Device().Answer(_T("ChangeSyringe"), Reply::Result(-1, _T("Low carrier gas pressure")));
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        auto* page = Open(panel, main);
        ASSERT_NE(page, nullptr);
        platform::ui::ClearMessageBoxLog();
        Tap(panel, page, 1226);
        ASSERT_TRUE(panel.WaitUntil([&] { return !BoxTexts().empty(); }));
        EXPECT_EQ(
            BoxTexts()[0],
            CString(
                _T("[E.02.0404] Unable to Start Change Syringe.\nReason(s):\n\rLow carrier gas pressure")));
        // The condition never holds, so this just lets the time limit of 300 pass. It gives a
        // wizard the chance to appear before the next line checks that there is none.
        panel.WaitUntil([] { return false; }, 300);
        EXPECT_EQ(ui_testing::FindWindowOf<CMaintSyringePumpChangeDlg>(), nullptr);
    });
    EXPECT_EQ(Sent(_T("ChangeSyringe")), std::vector<CString>{_T("1|||")});
}

} // namespace
