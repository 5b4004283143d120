// The local audit log: numbered rows of the last 300 entries, texts shown as
// data, and a clear that reloads what the device then holds.
#include <memory>

#include "operator_panel/config_system/local_audit_log.h"
#include "operator_panel/config_system/tests/security_fixture.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/fake_security_store.h"
#include "platform/com/registration.h"
#include "platform/os/tests/build_bin.h"
#include "shared_types/records/audit_log.h"

namespace {

using security_testing::PanelDriver;
using Dlg = CSALocalAuditLogDlg;

class LocalAuditLogTest : public security_testing::SecurityFixture {
protected:
    void SetUp() override {
        SecurityFixture::SetUp();
        // The dialog's grid comes from this library, so it has to be registered before a dialog
        // opens. The tests read all their cells through that grid.
        ASSERT_EQ(platform::RegisterServer(platform::testing::BuildBin() + "/libgrid.so"), S_OK);
        // The name that the clear test expects in the entry written by the clear.
        SetCurrentUserId(_T("boss"));
        m_store = std::make_unique<panel_testing::FakeSecurityStore>(Device());
        // One entry more than the 300 shown, so the oldest has to drop out. The user's text holds
        // a tab, a %s and a line feed, which would come out changed if it were used as a format or
        // split into cells.
        m_store->FillAuditLog(301, _T("op\t%s\n"));
    }
    // Reads on the GUI thread and hands back a copy. Row 0 is the heading; column 0 holds the
    // number, 2 the user and 3 the description.
    static CString Cell(const PanelDriver& panel, Dlg& dialog, short row, short column) {
        CString text;
        panel.OnGui([&] { text = dialog.Grid().GetItemTextEx(row, column); });
        return text;
    }
    // The count includes the heading row, so a log of n shown entries gives n + 1.
    static int Rows(const PanelDriver& panel, Dlg& dialog) {
        int rows = 0;
        panel.OnGui([&] { rows = dialog.Grid().GetRowCount(); });
        return rows;
    }
    std::unique_ptr<panel_testing::FakeSecurityStore> m_store;
};

TEST_F(LocalAuditLogTest, TheLast300EntriesAreNumberedAndTextsShownAsData) {
    Dlg dialog;
    Run(dialog, [&](PanelDriver& panel) {
        // This 301 is the heading plus 300 entries; that it equals the number of stored entries is
        // chance.
        ASSERT_EQ(Rows(panel, dialog), 301);
        EXPECT_EQ(Cell(panel, dialog, 0, 3), CString(_T("Description")));
        EXPECT_EQ(Cell(panel, dialog, 1, 0), CString(_T("1")));
        // Row 1 is numbered 1 but holds entry 2: entry 1 fell out, and the numbers count the shown
        // rows, not the stored entries.
        EXPECT_EQ(Cell(panel, dialog, 1, 3), CString(_T("entry 2")));
        EXPECT_EQ(Cell(panel, dialog, 300, 0), CString(_T("300")));
        EXPECT_EQ(Cell(panel, dialog, 300, 3), CString(_T("entry 301")));
        EXPECT_EQ(Cell(panel, dialog, 300, 2), CString(_T("op\t%s\n")));
        panel.Click(&dialog, IDCANCEL);
    });
    EXPECT_EQ(Device().RequestsOf(_T("GetAuditLogData"))[0].m_strArg1, CString(_T("0")));
}

TEST_F(LocalAuditLogTest, TextsOfTenThousandCharactersShowWhole) {
    const CString user(_T('u'), 10000);
    // 5000 percent signs, 4 characters ("s", carriage return, line feed, 0x01) and 4996 times "d"
    // make 10000. The last percent sign and the "s" form a %s in the middle of the text.
    const CString description = CString(_T('%'), 5000) + CString(_T("s\r\n\x01")) + CString(_T('d'), 4996);
    // Filling with 0 entries drops the 301 from SetUp, so the appended entry is the only one and
    // the grid has 2 rows.
    m_store->FillAuditLog(0, _T("op"));
    m_store->AppendAuditEntry(user, description);
    Dlg dialog;
    Run(dialog, [&](PanelDriver& panel) {
        ASSERT_EQ(Rows(panel, dialog), 2);
        EXPECT_EQ(Cell(panel, dialog, 1, 2), user);
        EXPECT_EQ(Cell(panel, dialog, 1, 3), description);
        panel.Click(&dialog, IDCANCEL);
    });
}

TEST_F(LocalAuditLogTest, AClearReloadsTheLogWithTheEntryNamingWhoClearedIt) {
    Dlg dialog;
    Run(dialog, [&](PanelDriver& panel) {
        // The 1 here and the 3 further down match the running total of boxes: one question for
        // this clear, then a second question and the failure.
        Press(panel, &dialog, Dlg::kClearLog, 1);
        // The first fetch was the one at opening, so the second proves the reload. The rows still
        // need a wait of their own, as the grid fills after the request.
        ASSERT_TRUE(Device().WaitForRequests(_T("GetAuditLogData"), 2));
        ASSERT_TRUE(panel.WaitUntil([&] { return Rows(panel, dialog) == 2; }));
        EXPECT_EQ(Cell(panel, dialog, 1, 2), CString(_T("boss")));
        // A refused clear shows the reason and what the device still holds.
        m_store->SetFailure(_T("ClearAuditLog"), CString());
        // The device's log changes without the dialog knowing. The 6 rows below, a heading and 5
        // entries, can therefore only come from a new fetch after the refusal.
        m_store->FillAuditLog(5, _T("op"));
        Press(panel, &dialog, Dlg::kClearLog, 3);
        ASSERT_TRUE(Device().WaitForRequests(_T("GetAuditLogData"), 3));
        EXPECT_TRUE(panel.WaitUntil([&] { return Rows(panel, dialog) == 6; }));
        panel.Click(&dialog, IDCANCEL);
    });
    const auto boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], CString(_T("Are you sure you want to clear the Local Audit Log?")));
    // Index 1 is the second question, so the failure is at 2. The device gave an empty reason, for
    // which the general text E.02.0007 stands in.
    EXPECT_EQ(boxes[2],
              CString(_T("[E.02.0221] Failed to clear Audit Log.\n\rReason(s):\n\r  [E.02.0007] An "
                         "unexpected error has occured.\nThe system will not be able to process the "
                         "operation requested.")));
    // Both clears reached the device; the second was refused there and not by the dialog.
    EXPECT_EQ(Device().RequestsOf(_T("ClearAuditLog")).size(), 2u);
}

TEST_F(LocalAuditLogTest, AnUnreadableLogIsReportedAndAnEmptyOneShowsTheHeadingOnly) {
    // The log is empty in both passes, so the grid shows only its heading each time and the box
    // alone tells a damaged log from an empty one.
    for (const bool unreadable : {true, false}) {
        // Removes the box of the unreadable pass, or the empty pass would find it and fail.
        platform::ui::ClearMessageBoxLog();
        if (unreadable) {
            m_store->SetFailure(_T("GetAuditLogData"), _T("Log file is damaged."));
        } else {
            m_store->ClearFailure(_T("GetAuditLogData"));
        }
        m_store->FillAuditLog(0, _T("op"));
        Dlg dialog;
        Run(dialog, [&](PanelDriver& panel) {
            EXPECT_EQ(Rows(panel, dialog), 1);
            panel.Click(&dialog, IDCANCEL);
        });
        if (unreadable) {
            EXPECT_EQ(BoxTexts(),
                      std::vector<CString>{CString(_T("[E.02.0008] Unable to retrieve Audit Log.\nReason(s):"
                                                      "\n\rLog file is damaged."))});
        } else {
            EXPECT_TRUE(BoxTexts().empty());
        }
    }
}

} // namespace
