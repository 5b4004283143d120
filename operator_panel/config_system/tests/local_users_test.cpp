// The local user list and its edit dialog against a fake device that keeps
// users and groups: list order, the guards before a change, add and edit
// with kept and new passwords, and the device's refusals.
#include <memory>
#include <vector>

#include "operator_panel/config_system/local_users.h"
#include "operator_panel/config_system/security_audit_page.h"
#include "operator_panel/config_system/tests/security_fixture.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/fake_security_store.h"
#include "shared_types/status/activity_controller.h"

namespace {

using security_testing::PanelDriver;
using List = CSALocalUserDlg;
using Edit = CSALocalUserEditDlg;

// Runs the user list dialog against a FakeSecurityStore hung on the fixture's fake device. A test
// starts the dialog with Run, whose lambda drives it through the panel driver. Afterwards the test
// looks at three records: the boxes shown, the requests the device received and the users the
// store accepted. The static helpers do their window work inside OnGui. An ASSERT that fails
// inside a Run lambda or a helper leaves that function alone, so the checks after Run still
// execute.
class LocalUsersTest : public security_testing::SecurityFixture {
protected:
    // The base SetUp comes first because the store is built on Device(). The session user is boss
    // with all right bits set, so a test that wants a refusal has to change the user, the rights
    // or the activity itself.
    void SetUp() override {
        SecurityFixture::SetUp();
        SetCurrentUserId(_T("boss"));
        SetCurrentUserRights(0xFFFFFFFF);
        m_store = std::make_unique<panel_testing::FakeSecurityStore>(Device());
        // The order matters: the list shows these users in reverse, so ADMIN is row 0 and Carl row
        // 1. Carl is the one disabled user, and his group Gone is not among the groups added
        // below, which the edit test relies on.
        m_store->SetUsers({{_T("Anna"), _T("pw-a"), _T("Operators"), TRUE},
                           {_T("boss"), _T("pw-b"), _T("Administrators"), TRUE},
                           {_T("Carl"), _T("pw-c"), _T("Gone"), FALSE},
                           {_T("ADMIN"), _T("pw-d"), _T("Administrators"), TRUE}});
        m_store->AddGroup(_T("Operators"), 0x7F);
        m_store->AddGroup(_T("Administrators"), 0xFFFFFFFF);
    }

    // Selects the row showing the user (its text begins with the id).
    static void SelectRow(const PanelDriver& panel, List& dialog, const CString& id) {
        panel.OnGui([&] {
            auto* list = dynamic_cast<CListBox*>(dialog.GetDlgItem(List::kUsers));
            for (int row = 0; row < list->GetCount(); ++row) {
                CString text;
                list->GetText(row, text);
                // The blank after the id is part of the comparison, so Anna would not match a row
                // starting with Annabel. The comparison respects case, and with several matches
                // the last one would stay selected.
                if (text.Left(id.GetLength() + 1) == id + _T(" ")) {
                    list->SetCurSel(row);
                }
            }
            // SetCurSel does not raise LBN_SELCHANGE by itself, so the notification is sent by
            // hand. Without it the dialog would not hear of the selection and the Edit and Delete
            // buttons would stay as they were.
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(List::kUsers, LBN_SELCHANGE),
                               reinterpret_cast<LPARAM>(list->GetSafeHwnd()));
        });
    }
    // Copies the row texts out on the GUI thread, top row first, so a test can compare them
    // without touching the list box again.
    static std::vector<CString> Rows(const PanelDriver& panel, List& dialog) {
        std::vector<CString> rows;
        panel.OnGui([&] {
            auto* list = dynamic_cast<CListBox*>(dialog.GetDlgItem(List::kUsers));
            for (int row = 0; row < list->GetCount(); ++row) {
                CString text;
                list->GetText(row, text);
                rows.push_back(text);
            }
        });
        return rows;
    }
    // The edit dialog once it is up and idle.
    static Edit* EditDialog(const PanelDriver& panel) {
        auto* edit = panel.WaitForWindow<Edit>();
        Idle(panel);
        return edit;
    }
    // Picks the group as an operator would. The search from -1 covers the whole combo box, and
    // SelectString accepts an entry that merely begins with the text. As it raises no
    // CBN_SELCHANGE, the message is sent here so that the dialog can re-evaluate OK.
    static void ChooseGroup(const PanelDriver& panel, Edit* edit, LPCTSTR group) {
        panel.OnGui([&] {
            auto* combo = dynamic_cast<CComboBox*>(edit->GetDlgItem(Edit::kGroup));
            combo->SelectString(-1, group);
            edit->SendMessage(WM_COMMAND, MAKEWPARAM(Edit::kGroup, CBN_SELCHANGE),
                              reinterpret_cast<LPARAM>(combo->GetSafeHwnd()));
        });
    }
    std::vector<panel_testing::FakeUser> Sent() const { return m_store->Sent(); }
    // Makes the device refuse UpdateLocalUser with the given text until it is called again with an
    // empty one. Requests of other names, such as CreateLocalUser, are not touched.
    void RefuseStores(const CString& text) {
        if (text.IsEmpty()) {
            m_store->ClearFailure(_T("UpdateLocalUser"));
        } else {
            m_store->SetFailure(_T("UpdateLocalUser"), text);
        }
    }

    std::unique_ptr<panel_testing::FakeSecurityStore> m_store;
};

TEST_F(LocalUsersTest, TheListShowsTheLastStoredFirstAndNeedsASelectionForEditAndDelete) {
    List dialog;
    Run(dialog, [&](PanelDriver& panel) {
        const auto rows = Rows(panel, dialog);
        ASSERT_EQ(rows.size(), 4u);
        // The compared prefixes include the blank after the id, here 5 letters and 1 blank, so a
        // longer id with the same start would fail.
        EXPECT_EQ(rows[0].Left(6), CString(_T("ADMIN ")));
        EXPECT_EQ(rows[1].Left(5), CString(_T("Carl ")));
        EXPECT_EQ(rows[2].Left(5), CString(_T("boss ")));
        EXPECT_EQ(rows[3].Left(5), CString(_T("Anna ")));
        EXPECT_FALSE(Enabled(panel, &dialog, List::kEditUser));
        EXPECT_FALSE(Enabled(panel, &dialog, List::kDeleteUser));
        SelectRow(panel, dialog, _T("Anna"));
        EXPECT_TRUE(Enabled(panel, &dialog, List::kEditUser));
        EXPECT_TRUE(Enabled(panel, &dialog, List::kDeleteUser));
        panel.Click(&dialog, IDOK);
    });
    // One request for the whole life of the dialog: selecting a row does not ask the device again.
    EXPECT_EQ(Device().RequestsOf(_T("FindAllLocalUsers")).size(), 1u);
}

TEST_F(LocalUsersTest, IdsOfTenThousandCharactersAndControlCharactersAreListedAsData) {
    // The percent signs would betray an id used as a format string: a pair of them would shrink to
    // one, and %s or %n would reach for arguments that do not exist. The expected rows hold both
    // ids unchanged, followed by two blanks and the group.
    const CString longId(_T('%'), 10000);
    const CString oddId(_T("a\tb\r\n%s%n"));
    m_store->SetUsers({{longId, _T("pw"), _T("Operators"), TRUE}, {oddId, _T("pw"), _T("Operators"), TRUE}});
    List dialog;
    Run(dialog, [&](PanelDriver& panel) {
        EXPECT_EQ(Rows(panel, dialog),
                  (std::vector<CString>{oddId + _T("  (Operators)"), longId + _T("  (Operators)")}));
        panel.Click(&dialog, IDOK);
    });
}

TEST_F(LocalUsersTest, TheActiveUserAndTheAdministratorAreNeverDeleted) {
    // The stored id is boss, so this spelling shows that the guard for the active user ignores
    // case.
    SetCurrentUserId(_T("BOSS"));
    List dialog;
    Run(dialog, [&](PanelDriver& panel) {
        SelectRow(panel, dialog, _T("boss"));
        // The last argument is the total of boxes so far, not the number this press adds. The two
        // guards add one each, giving 1 and 2; deleting Anna adds the question and the success
        // notice, giving 4.
        Press(panel, &dialog, List::kDeleteUser, 1);
        SelectRow(panel, dialog, _T("ADMIN"));
        Press(panel, &dialog, List::kDeleteUser, 2);
        SelectRow(panel, dialog, _T("Anna"));
        Press(panel, &dialog, List::kDeleteUser, 4);
        panel.Click(&dialog, IDOK);
    });
    const auto boxes = BoxTexts();
    ASSERT_GE(boxes.size(), 4u);
    EXPECT_EQ(boxes[0], CString(_T("Cannot delete Active User")));
    EXPECT_EQ(boxes[1], CString(_T("Admin user cannot be deleted.")));
    EXPECT_EQ(boxes[2], CString(_T("[N.02.0035] Are you sure to delete Anna ?")));
    EXPECT_EQ(boxes[3], CString(_T("[N.02.0203] User Succesfully deleted.")));
    const auto deleted = Device().RequestsOf(_T("DeleteLocalUser"));
    // A single request for three presses: the two guarded ones stopped before anything was sent.
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].m_strArg1, CString(_T("Anna")));
    // Listed again after the delete.
    EXPECT_EQ(Device().RequestsOf(_T("FindAllLocalUsers")).size(), 2u);
}

// The panel's guards let the delete through; the device refuses it (its
// last administrator) and the list shows what the device still holds.
TEST_F(LocalUsersTest, ADeleteTheDeviceRefusesIsToldAndTheUserStays) {
    // With Anna as the active user the guard for the active user no longer covers boss, so the
    // delete gets as far as the device.
    SetCurrentUserId(_T("Anna"));
    m_store->SetFailure(_T("DeleteLocalUser"), _T("The last administrator cannot be deleted."), -24);
    List dialog;
    Run(dialog, [&](PanelDriver& panel) {
        SelectRow(panel, dialog, _T("boss"));
        Press(panel, &dialog, List::kDeleteUser, 2);
        // The list is fetched again even after a refusal. Waiting for that second request and then
        // for idle keeps the row count from being taken before the reload is done.
        ASSERT_TRUE(Device().WaitForRequests(_T("FindAllLocalUsers"), 2));
        Idle(panel);
        EXPECT_EQ(Rows(panel, dialog).size(), 4u);
        panel.Click(&dialog, IDOK);
    });
    const auto boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 2u);
    // A refused delete is reported under the same heading as a refused update, with the device's
    // own text as the reason.
    EXPECT_EQ(boxes[1], CString(_T("[E.02.0013] Unable to update user.\n\rReason(s):\n\rThe last "
                                   "administrator cannot be deleted.")));
    EXPECT_EQ(m_store->Users().size(), 4u);
    EXPECT_EQ(Device().RequestsOf(_T("DeleteLocalUser")).size(), 1u);
}

TEST_F(LocalUsersTest, AddSendsTheNewUserWithItsPasswordAndADisabledDefault) {
    List dialog;
    Run(dialog, [&](PanelDriver& panel) {
        panel.Click(&dialog, List::kAddUser);
        Edit* edit = EditDialog(panel);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(TextOf(panel, edit), CString(_T("Add New User")));
        panel.Type(edit, Edit::kUserId, _T("Dora"));
        ChooseGroup(panel, edit, _T("Operators"));
        EXPECT_FALSE(Enabled(panel, edit, IDOK)) << "a new user needs a password";
        panel.Type(edit, Edit::kPassword, _T("Dora-Pw-1"));
        // Differs from the password in the case of its first letter only. OK is enabled as soon as
        // both boxes are filled; the comparison happens when it is pressed, and a mismatch empties
        // both boxes and sends nothing.
        panel.Type(edit, Edit::kConfirm, _T("dora-Pw-1"));
        EXPECT_TRUE(Enabled(panel, edit, IDOK));
        Press(panel, edit, IDOK, 1);
        EXPECT_EQ(LastBox(),
                  CString(_T("[E.02.0145] The passwords you typed do not match.\n\rPlease retype the "
                             "new password in both the boxes.")));
        EXPECT_TRUE(TextOf(panel, edit, Edit::kPassword).IsEmpty());
        EXPECT_TRUE(TextOf(panel, edit, Edit::kConfirm).IsEmpty());
        panel.Type(edit, Edit::kPassword, _T("Dora-Pw-1"));
        panel.Type(edit, Edit::kConfirm, _T("Dora-Pw-1"));
        panel.Click(edit, IDOK);
        ASSERT_TRUE(panel.WaitUntil([] { return !ui_testing::FindWindowOf<Edit>(); }));
        Idle(panel);
        panel.Click(&dialog, IDOK);
    });
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, CString(_T("Dora")));
    EXPECT_EQ(sent[0].password, CString(_T("Dora-Pw-1")));
    EXPECT_EQ(sent[0].group, CString(_T("Operators")));
    EXPECT_FALSE(sent[0].enabled);
    // The first argument stays empty for a new user, whereas update and delete name the user
    // there. The id is checked through the store's record above.
    EXPECT_EQ(Device().RequestsOf(_T("CreateLocalUser"))[0].m_strArg1, CString());
    security_testing::ExpectNoFileHolds(Root(), "Dora-Pw-1");
    // One request when the dialog opened and one after the add, so a new user is listed from the
    // device's answer.
    EXPECT_EQ(Device().RequestsOf(_T("FindAllLocalUsers")).size(), 2u);
}

TEST_F(LocalUsersTest, EditKeepsThePasswordUnlessANewOneIsTypedAndTheListChangesOnlyWhenStored) {
    List dialog;
    Run(dialog, [&](PanelDriver& panel) {
        // A user whose group is gone opens without a group and OK disabled.
        SelectRow(panel, dialog, _T("Carl"));
        panel.Click(&dialog, List::kEditUser);
        Edit* edit = EditDialog(panel);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(TextOf(panel, edit), CString(_T("Update User")));
        EXPECT_FALSE(Enabled(panel, edit, IDOK));
        EXPECT_FALSE(Enabled(panel, edit, Edit::kUserId));
        EXPECT_TRUE(TextOf(panel, edit, Edit::kPassword).IsEmpty());
        // A group is all Carl's entry lacked: OK becomes enabled with both password boxes empty,
        // which for an existing user means the password is kept.
        ChooseGroup(panel, edit, _T("Administrators"));
        EXPECT_TRUE(Enabled(panel, edit, IDOK));
        // Refused by the device: the dialog stays, the list is unchanged.
        RefuseStores(_T("User does not exist."));
        Press(panel, edit, IDOK, 1);
        EXPECT_EQ(LastBox(),
                  CString(_T("[E.02.0013] Unable to update user.\n\rReason(s):\n\rUser does not exist.")));
        // Row 1 still names the old group, so the dialog does not write the choice into its list
        // before the device has accepted it.
        EXPECT_EQ(Rows(panel, dialog)[1], CString(_T("Carl  (Gone)")));
        RefuseStores(CString());
        ChooseGroup(panel, edit, _T("Administrators"));
        panel.Click(edit, IDOK);
        ASSERT_TRUE(panel.WaitUntil([] { return !ui_testing::FindWindowOf<Edit>(); }));
        Idle(panel);
        EXPECT_EQ(Rows(panel, dialog)[1], CString(_T("Carl  (Administrators)")));
        // A new password, typed twice.
        SelectRow(panel, dialog, _T("Anna"));
        panel.Click(&dialog, List::kEditUser);
        edit = EditDialog(panel);
        ASSERT_NE(edit, nullptr);
        panel.Type(edit, Edit::kPassword, _T("New-Pw-9"));
        panel.Type(edit, Edit::kConfirm, _T("New-Pw-9"));
        panel.Click(edit, IDOK);
        ASSERT_TRUE(panel.WaitUntil([] { return !ui_testing::FindWindowOf<Edit>(); }));
        Idle(panel);
        panel.Click(&dialog, IDOK);
    });
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, CString(_T("Carl")));
    // An empty password is how the request says that the stored one stays. Carl's disabled state
    // also comes back unchanged.
    EXPECT_EQ(sent[0].password, CString()) << "kept";
    EXPECT_EQ(sent[0].group, CString(_T("Administrators")));
    EXPECT_FALSE(sent[0].enabled);
    EXPECT_EQ(sent[1].password, CString(_T("New-Pw-9")));
    const auto updates = Device().RequestsOf(_T("UpdateLocalUser"));
    // Three requests but two accepted users: Carl refused, Carl stored, Anna stored. The refused
    // one reaches the device and is left out of Sent().
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[0].m_strArg1, CString(_T("Carl")));
    EXPECT_EQ(Device().RequestsOf(_T("FindAllLocalUsers")).size(), 1u) << "an edit lists from memory";
    security_testing::ExpectNoFileHolds(Root(), "New-Pw-9");
}

TEST_F(LocalUsersTest, PrintAsksForTheUsersReportInTheDisplayedUnits) {
    List dialog;
    Run(dialog, [&](PanelDriver& panel) {
        panel.Click(&dialog, List::kPrint);
        // The request is awaited before the dialog is closed, so the checks below do not race with
        // the print command.
        ASSERT_TRUE(Device().WaitForRequests(_T("PerformContextPrinting")));
        Idle(panel);
        panel.Click(&dialog, IDOK);
    });
    const auto printed = Device().RequestsOf(_T("PerformContextPrinting"));
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].m_strArg1, CString(_T("11")));
    EXPECT_EQ(printed[0].m_strArg2, CString());
    // The last two arguments are checked for being filled in, not for their values.
    EXPECT_FALSE(printed[0].m_strArg3.IsEmpty());
    EXPECT_FALSE(printed[0].m_strArg4.IsEmpty());
}

TEST_F(LocalUsersTest, TheRightAndTheActivityGuardEveryChange) {
    List dialog;
    Run(dialog, [&](PanelDriver& panel) {
        SetCurrentUserRights(0x7F);
        Press(panel, &dialog, List::kAddUser, 1);
        // All rights come back before the second press; otherwise the check for the right would
        // answer again and the activity guard would not be reached.
        SetCurrentUserRights(0xFFFFFFFF);
        panel.OnGui([] {
            CActivityController::GetInstance()->SetActivityMask(1ull
                                                                << CActivityController::RUNNING_SEQUENCE);
        });
        Press(panel, &dialog, List::kAddUser, 2);
        // The controller is a shared instance that outlives this dialog, so the mask is cleared
        // before the test goes on.
        panel.OnGui([] { CActivityController::GetInstance()->SetActivityMask(0); });
        panel.Click(&dialog, IDOK);
    });
    const auto boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], CString(_T("[E.02.0180] You are not authorized to modify local user settings. ")));
    // The fixed head is exactly 60 characters long, counting the line break as two. The reason
    // that follows it is left open.
    EXPECT_EQ(boxes[1].Left(60),
              CString(_T("[E.02.0403] Unable to modify local user settings.\n\rReason : ")));
    // Both presses were refused before the device was asked for the groups.
    EXPECT_TRUE(Device().RequestsOf(_T("FindAllLocalUserGrp")).empty());
}

} // namespace
