// The local audit policies: listed last stored first, the active one marked
// ignoring letter case, and a new choice marked as the device then reports.
#include <memory>

#include "operator_panel/config_system/local_audit.h"
#include "operator_panel/config_system/tests/security_fixture.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/fake_security_store.h"

namespace {

using security_testing::PanelDriver;
using Dlg = CSALocalAuditDlg;

class LocalAuditTest : public security_testing::SecurityFixture {
protected:
    void SetUp() override {
        SecurityFixture::SetUp();
        // All rights are set, so a missing one cannot be why the button is disabled.
        SetCurrentUserRights(0xFFFFFFFF);
        m_store = std::make_unique<panel_testing::FakeSecurityStore>(Device());
        m_store->SetPolicies({_T("Basic"), _T("Strict"), _T("None")});
        // The policy is stored as "Strict"; the other letter case makes an exact comparison miss
        // it.
        m_store->SetActivePolicy(_T("sTRICT"));
    }
    // Copies the texts on the GUI thread, so the script can compare them after the list has moved
    // on.
    static std::vector<CString> Rows(const PanelDriver& panel, Dlg& dialog) {
        std::vector<CString> rows;
        panel.OnGui([&] {
            auto* list = dynamic_cast<CListBox*>(dialog.GetDlgItem(Dlg::kPolicies));
            for (int row = 0; row < list->GetCount(); ++row) {
                CString text;
                list->GetText(row, text);
                rows.push_back(text);
            }
        });
        return rows;
    }
    // SetCurSel does not send LBN_SELCHANGE, which a click by the operator would. The notification
    // is therefore sent by hand; without it the dialog would not learn of the selection and the
    // button would keep its state.
    static void SelectRow(const PanelDriver& panel, Dlg& dialog, int row) {
        panel.OnGui([&] {
            auto* list = dynamic_cast<CListBox*>(dialog.GetDlgItem(Dlg::kPolicies));
            list->SetCurSel(row);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(Dlg::kPolicies, LBN_SELCHANGE),
                               reinterpret_cast<LPARAM>(list->GetSafeHwnd()));
        });
    }
    std::unique_ptr<panel_testing::FakeSecurityStore> m_store;
};

// A CString and not the bare constant, so that + can join it with a literal.
const CString kMark(Dlg::kActiveMark);

TEST_F(LocalAuditTest, TheActivePolicyIsMarkedIgnoringCaseAndFollowsTheDevice) {
    Dlg dialog;
    Run(dialog, [&](PanelDriver& panel) {
        // Stored as Basic, Strict, None and listed in reverse, so row 0 is None, row 1 Strict and
        // row 2 Basic. The row numbers below rely on this order.
        EXPECT_EQ(Rows(panel, dialog),
                  (std::vector<CString>{_T("None  None policy"), kMark + _T("Strict  Strict policy"),
                                        _T("Basic  Basic policy")}));
        EXPECT_FALSE(Enabled(panel, &dialog, Dlg::kMakeActive));
        SelectRow(panel, dialog, 2);
        EXPECT_TRUE(Enabled(panel, &dialog, Dlg::kMakeActive));
        panel.Click(&dialog, Dlg::kMakeActive);
        // The first request came from the opening. The second shows that the dialog asks the
        // device again after the change and does not just mark its own choice.
        ASSERT_TRUE(Device().WaitForRequests(_T("GetActiveAuditPolicy"), 2));
        Idle(panel);
        // The request being sent does not mean that its answer is on the screen, so the rows are
        // polled until the mark has moved.
        EXPECT_TRUE(
            panel.WaitUntil([&] { return Rows(panel, dialog)[2] == kMark + _T("Basic  Basic policy"); }));
        // Basic is now the active policy, so there is nothing left to make active.
        EXPECT_FALSE(Enabled(panel, &dialog, Dlg::kMakeActive));
        // Refused: the device's reason, and the marks as the device holds them.
        m_store->SetFailure(_T("SetActiveAuditPolicy"), _T("A run is in progress."));
        // None is chosen this time, and the device is set to refuse it.
        SelectRow(panel, dialog, 0);
        Press(panel, &dialog, Dlg::kMakeActive, 1);
        // The refusal also leads to a fetch, the third, so the marks again come from the device.
        ASSERT_TRUE(Device().WaitForRequests(_T("GetActiveAuditPolicy"), 3));
        Idle(panel);
        // The mark stays on Basic and did not move to the refused None.
        EXPECT_EQ(Rows(panel, dialog)[2], kMark + _T("Basic  Basic policy"));
        panel.Click(&dialog, IDCANCEL);
    });
    EXPECT_EQ(BoxTexts(),
              std::vector<CString>{CString(_T("[W.02.0017] Unable to retrieve Audit Settings.\nReason(s):"
                                              "\n\rA run is in progress.\nDefault Values will be shown "
                                              "which can be modified and saved."))});
    const auto set = Device().RequestsOf(_T("SetActiveAuditPolicy"));
    // Two requests, the accepted one and the refused one. The argument is the bare name "Basic",
    // without the mark or the description shown in the row.
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0].m_strArg1, CString(_T("Basic")));
}

TEST_F(LocalAuditTest, WithoutPoliciesTheDialogCloses) {
    // Set before the dialog is built, since the list of policies is fetched on opening.
    m_store->SetFailure(_T("FindAllAuditPolicies"), _T("No policy file."));
    Dlg dialog;
    // DoModal is called directly and without a script: the dialog has to end by itself, and if it
    // stayed open this call would not return.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // 46 is the length of the expected text; the reason that follows it in the box is not
    // compared.
    EXPECT_EQ(LastBox().Left(46), CString(_T("[W.02.0017] Unable to retrieve Audit Settings.")));
    // Without a list there is nothing to mark, so the active policy must not be asked for.
    EXPECT_TRUE(Device().RequestsOf(_T("GetActiveAuditPolicy")).empty());
}

} // namespace
