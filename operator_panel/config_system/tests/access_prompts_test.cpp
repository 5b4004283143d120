// The administrative access-code prompt and the service password prompt:
// the codes come from the registry's hashes, the access code is trimmed and
// the service password is not, and wrong tries are braked across openings.
#include "local_records/credentials/service_codes.h"
#include "operator_panel/config_system/admin_access.h"
#include "operator_panel/config_system/password_prompt.h"
#include "operator_panel/config_system/tests/security_fixture.h"
#include "operator_panel/shell/session_state.h"
#include "platform/os/registry.h"
#include "platform/ui/testing/gui_program.h"

namespace {

using security_testing::PanelDriver;

constexpr UINT kAccessCode = CCnfgSysQXAdminLoginDlg::kAccessCode;
constexpr UINT kPasswordEdit = CPasswordAuthenticationDlg::kPassword;
// The part that all refusals of a wrong access code share; the test puts the mode's own refusal
// text in front of it.
const CString kInvalidCode(_T("\nReason(s) : \n[E.03.0488] Invalid QX Administrative Access code."));

// The first delay is 30 s; a loaded machine may take a little of it.
void ExpectSecondsLeft(const CString& shown, LPCTSTR format) {
    // Tries the text for each second from 30 down to 20 and stops at the first match, so a box
    // that says 27 matches on the fourth pass. A box with 19 or less fails the test.
    bool matched = false;
    for (int seconds = 30; seconds >= 20 && !matched; --seconds) {
        CString text;
        text.Format(format, seconds);
        matched = shown == text;
    }
    EXPECT_TRUE(matched) << shown.ToUtf8();
}

// Each try builds a new prompt object, so a count that carries over from one try to the next
// cannot live in the dialog.
class AccessPromptsTest : public security_testing::SecurityFixture {
protected:
    // One try at the prompt: the result when it ended, else -2 (still open)
    // with the box it showed.
    template <class Dialog> INT_PTR Try(Dialog& dialog, UINT edit, const CString& typed) {
        // Emptied first, so a box found below comes from this try and not from an earlier one.
        platform::ui::ClearMessageBoxLog();
        return Run(dialog, [&](PanelDriver& panel) {
            panel.Type(&dialog, edit, typed);
            panel.Click(&dialog, IDOK);
            // Waits for either outcome: a logged box means a refusal, and a vanished dialog window
            // means that the prompt ended by itself.
            panel.WaitUntil([&] {
                return !platform::ui::MessageBoxLog().empty() || !ui_testing::FindWindowOf<Dialog>();
            });
            // After a refusal the prompt is still open and would keep Run waiting, so it is ended
            // here with -2, which differs from both IDOK and IDCANCEL.
            if (panel.Exists(&dialog) && Idle(panel)) {
                panel.OnGui([&] { dialog.EndDialog(-2); });
            }
        });
    }
    INT_PTR TryCode(int mode, const CString& typed) {
        CCnfgSysQXAdminLoginDlg prompt(mode);
        return Try(prompt, kAccessCode, typed);
    }
    INT_PTR TryPassword(const CString& typed) {
        CPasswordAuthenticationDlg prompt;
        return Try(prompt, kPasswordEdit, typed);
    }
};

TEST_F(AccessPromptsTest, EachModeNamesItsAccessInCaptionAndRefusal) {
    // The last row uses 7, a mode without a name here, and expects the same texts as the
    // validation mode.
    const struct {
        int mode;
        const char* caption;
        const char* refusal;
    } rows[] = {
        {ADMIN_ACCESS_SETTINGS, "QX Administrative Access",
         "[E.03.0485] Access to Administrative Settings is denied."},
        {ADMIN_ACCESS_DESKTOP, "QX Administrative Access to Windows CE desktop",
         "[E.03.0486] Access to Windows CE desktop is denied."},
        {ADMIN_ACCESS_VALIDATION, "QX Administrative Validation", "[E.03.0487] Access denied."},
        {7, "QX Administrative Validation", "[E.03.0487] Access denied."},
    };
    // Each row opens the prompt twice: once to read the caption and the instrument id and cancel,
    // and once to have a wrong code refused.
    for (const auto& row : rows) {
        CCnfgSysQXAdminLoginDlg prompt(row.mode);
        CString caption;
        Run(prompt, [&](PanelDriver& panel) {
            caption = TextOf(panel, &prompt);
            EXPECT_EQ(TextOf(panel, &prompt, 1116), GetAuthenticatedInstrumentId());
            panel.OnGui([&] { prompt.EndDialog(IDCANCEL); });
        });
        EXPECT_EQ(caption, CString(row.caption));
        EXPECT_EQ(TryCode(row.mode, _T("wrong")), -2);
        EXPECT_EQ(LastBox(), CString(row.refusal) + kInvalidCode);
        // The rows make one wrong try each, four in all, while five lock the prompt. The reset
        // keeps the rows independent, so another row would not run into the lock.
        service_codes::ResetTriesForTesting();
    }
}

TEST_F(AccessPromptsTest, TheAccessCodeIsTrimmedAndExactOtherwise) {
    const struct {
        CString typed;
        INT_PTR result;
    } rows[] = {
        {kAdminCode, IDOK},         {CString(_T("  ")) + kAdminCode + _T(" \t"), IDOK},
        {_T("access-Test-7"), -2},  {_T("Access-Test-77"), -2},
        {_T("Access -Test-7"), -2},
    };
    // The two accepted rows come first and the three refused ones follow, which stays below the
    // five wrong tries that would lock the prompt. The refused rows vary the case, the length and
    // a blank inside the code.
    for (const auto& row : rows) {
        EXPECT_EQ(TryCode(ADMIN_ACCESS_SETTINGS, row.typed), row.result) << row.typed.ToUtf8();
    }
    // OK is enabled only by a character other than blanks.
    CCnfgSysQXAdminLoginDlg prompt(ADMIN_ACCESS_DESKTOP);
    // Three blanks leave OK disabled, because this prompt trims its text; the service password
    // prompt enables it for a single blank.
    EXPECT_EQ(Run(prompt,
                  [&](PanelDriver& panel) {
                      EXPECT_FALSE(Enabled(panel, &prompt, IDOK));
                      panel.Type(&prompt, kAccessCode, _T("   "));
                      EXPECT_FALSE(Enabled(panel, &prompt, IDOK));
                      panel.Type(&prompt, kAccessCode, _T("  x"));
                      EXPECT_TRUE(Enabled(panel, &prompt, IDOK));
                      panel.Click(&prompt, IDCANCEL);
                  }),
              IDCANCEL);
}

TEST_F(AccessPromptsTest, FiveWrongCodesInARowLockThePromptAcrossOpeningsUntilTheDelay) {
    // Four wrong and a right one: the count starts again.
    for (int round = 0; round < 2; ++round) {
        // The two rounds make eight wrong tries. If the right code did not restart the count, the
        // first guess of the second round would be the fifth wrong one, and the right code at its
        // end would be refused.
        for (int wrong = 0; wrong < 4; ++wrong) {
            EXPECT_EQ(TryCode(ADMIN_ACCESS_DESKTOP, _T("guess")), -2);
        }
        EXPECT_EQ(TryCode(ADMIN_ACCESS_DESKTOP, kAdminCode), IDOK);
    }
    // The rounds above ended with an accepted code, so these five tries start from zero and just
    // reach the limit.
    for (int wrong = 0; wrong < 5; ++wrong) {
        EXPECT_EQ(TryCode(ADMIN_ACCESS_SETTINGS, _T("guess")), -2);
    }
    // Now even the right code is refused, in a new opening too, with the
    // time left; the service password keeps its own count.
    EXPECT_EQ(TryCode(ADMIN_ACCESS_SETTINGS, kAdminCode), -2);
    ExpectSecondsLeft(LastBox(),
                      _T("[E.03.0485] Access to Administrative Settings is denied.\nReason(s) : \nToo "
                         "many wrong codes. Try again in %d seconds."));
    // The wrong tries were made in settings mode, yet desktop mode is locked as well: the modes
    // share one count.
    EXPECT_EQ(TryCode(ADMIN_ACCESS_DESKTOP, kAdminCode), -2);
    // Looks only for the fixed part of the text, since the seconds left vary.
    EXPECT_NE(LastBox().Find(_T("Try again in")), -1);
    EXPECT_EQ(TryPassword(kServicePassword), IDOK);
}

TEST_F(AccessPromptsTest, WithoutStoredCodesEveryCodeIsRefused) {
    // An assertion, because with the key still there the following tries would run against stored
    // codes and prove nothing.
    ASSERT_EQ(platform::Registry::DeleteKey(platform::RegistryRoot::LocalMachine, service_codes::kKey), 0);
    EXPECT_EQ(TryCode(ADMIN_ACCESS_SETTINGS, kAdminCode), -2);
    EXPECT_EQ(TryCode(ADMIN_ACCESS_SETTINGS, _T("")), -2);
    EXPECT_EQ(TryPassword(kServicePassword), -2);
    // The password try was the last one, so this is its box: a missing hash reads like a wrong
    // password to the operator.
    EXPECT_EQ(LastBox(), CString(_T("[E.02.0038] The password is incorrect.")));
}

TEST_F(AccessPromptsTest, TheServicePasswordIsExactWithItsBlanksAndCase) {
    const struct {
        CString typed;
        INT_PTR result;
    } rows[] = {
        {kServicePassword, IDOK},
        {_T("service-test-7"), -2},
        {CString(kServicePassword) + _T(" "), -2},
        {CString(_T(" ")) + kServicePassword, -2},
    };
    // The accepted row comes first, then three refusals in a row. With the single blank typed
    // further down that makes four, one short of the lock, so each refusal still shows the
    // incorrect-password text.
    for (const auto& row : rows) {
        EXPECT_EQ(TryPassword(row.typed), row.result) << row.typed.ToUtf8();
        if (row.result != IDOK) {
            EXPECT_EQ(LastBox(), CString(_T("[E.02.0038] The password is incorrect.")));
        }
    }
    // Blanks count as text for OK; Cancel after a refusal ends with IDCANCEL.
    CPasswordAuthenticationDlg prompt;
    EXPECT_EQ(Run(prompt,
                  [&](PanelDriver& panel) {
                      EXPECT_FALSE(Enabled(panel, &prompt, IDOK));
                      panel.Type(&prompt, kPasswordEdit, _T(" "));
                      // The length alone counts in OnChangePassword, so a blank is enough.
                      EXPECT_TRUE(Enabled(panel, &prompt, IDOK));
                      panel.Click(&prompt, IDOK);
                      // Cancel may be clicked only after the refusal was shown; otherwise IDCANCEL
                      // would not prove that the prompt stayed open after it.
                      ASSERT_TRUE(panel.WaitUntil([] { return !platform::ui::MessageBoxLog().empty(); }));
                      Idle(panel);
                      panel.Click(&prompt, IDCANCEL);
                  }),
              IDCANCEL);
}

TEST_F(AccessPromptsTest, TheServicePasswordLocksAfterFiveWrongTriesAcrossOpenings) {
    for (int wrong = 0; wrong < 5; ++wrong) {
        EXPECT_EQ(TryPassword(_T("guess")), -2);
    }
    // Even the right password is refused now, and in a new prompt, so the result alone looks like
    // a wrong try; the box checked next tells the two apart.
    EXPECT_EQ(TryPassword(kServicePassword), -2);
    ExpectSecondsLeft(LastBox(), _T("Too many wrong passwords. Try again in %d seconds."));
    // Shows the separate counts from the other side: a locked service password leaves the access
    // code usable.
    EXPECT_EQ(TryCode(ADMIN_ACCESS_SETTINGS, kAdminCode), IDOK);
}

} // namespace
