// The next boot option on the fake device: what each stored letter shows,
// when OK stores and what it sends, the notice of a changed mode after a
// successful store only, the refusals that keep the dialog open, and the
// System page's button that opens it.
#include "operator_panel/config_dialogs/tests/dialog_session.h"
#include "operator_panel/config_system/config_pages.h"
#include "operator_panel/config_system/dialogs/next_boot_option_dlg.h"
#include "operator_panel/config_system/tests/system_settings_records.h"
#include "operator_panel/widgets/combo/data_combo.h"

#include <string>

namespace {

using config_testing::PanelDriver;
using config_testing::Press;
using config_testing::Reply;
using Dialog = CCnfgSysGeneralOptionDlg;

// The refusal test removes this one bit with ~kSystemRight and leaves the others set, so the
// refusal it sees can only come from this right.
constexpr DWORD kSystemRight = 0x200000;
// The trailing blank belongs to the entry's text; the comparison is exact and fails without it.
const CString kWet = _T("Wet Chemical ");
const CString kCombustion = _T("Combustion");
// Compared whole with the logged box, so wording, spelling and line break must match the dialog's
// message character for character.
const CString kChanged = _T("[N.02.0453] You have changed System Oxidation Mode.\nChanges will be effecive ")
                         _T("from next Device session.");

// Each test installs a recorder that answers the fetch and store requests, opens the dialog
// against it and then judges two traces: the records the recorder was sent and the message boxes
// logged meanwhile.
class NextBootOptionTest : public panel_testing::PanelFixture {
protected:
    using Record = config_testing::RecordDevice<CTOCCnfgGeneralOption>;

    // The caller keeps the returned recorder for the whole test, to change the stored letter
    // between dialogs and to read what was sent. The 58 is the payload type that the store request
    // is checked for later.
    std::unique_ptr<Record> Install(WORD stored) {
        auto device =
            std::make_unique<Record>(Device(), _T("GetGeneralOptionCnfg"), _T("SetGeneralOptionCnfg"), 58);
        device->SetStored(system_records::NextBoot(stored));
        return device;
    }
    // The dialog object is built inside the lambda, so each run starts from a fresh one that must
    // fetch the record again. The result is what DoModal returned, which tells a store (IDOK) from
    // a close without one (IDCANCEL).
    static INT_PTR Run(const PanelDriver& panel, const std::function<void(Dialog&)>& script) {
        return config_testing::RunDialog<Dialog>(
            panel, [] { return Dialog().DoModal(); }, script);
    }
    static CString Shown(const PanelDriver& panel, Dialog& dialog) {
        CString text;
        // The lambda writes to a local by reference, so this relies on OnGui having finished the
        // lambda before it returns.
        panel.OnGui([&] { text = ComboGetSelectedText(*ComboOf(dialog)); });
        return text;
    }
    // Selects the entry of the data as the operator does.
    static void Choose(const PanelDriver& panel, Dialog& dialog, DWORD data) {
        // Win32 sends no selection notice when a program sets a combo's selection, so the
        // CBN_SELENDOK that an operator's pick would cause has to be sent separately.
        panel.OnGui([&] { ComboSelectByData(*ComboOf(dialog), data); });
        Press(panel, dialog, Dialog::kModeId, CBN_SELENDOK);
    }
    // The callers dereference the result at once, so the dialog must still be open and the control
    // must be attached as a CComboBox; otherwise the cast gives null.
    static CComboBox* ComboOf(Dialog& dialog) {
        return dynamic_cast<CComboBox*>(dialog.GetDlgItem(Dialog::kModeId));
    }
};

// The letter is matched with its case: 'c' shows the wet entry just as the unknown 'X' does.
TEST_F(NextBootOptionTest, ShowsCombustionOnlyForTheLetterCAndStoresNothingUnchanged) {
    auto device = Install('W');
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        for (const auto& [letterOfCase, shownOfCase] : std::vector<std::pair<WORD, CString>>{
                 {'C', kCombustion}, {'W', kWet}, {'X', kWet}, {'c', kWet}}) {
            // clang 14 cannot capture a structured binding in a lambda
            const WORD letter = letterOfCase;
            const CString shown = shownOfCase;
            // One recorder serves the four rounds, so the letter must be replaced before the
            // dialog opens and fetches it.
            device->SetStored(system_records::NextBoot(letter));
            const INT_PTR result = Run(panel, [&](Dialog& dialog) {
                EXPECT_EQ(Shown(panel, dialog), shown) << letter;
                EXPECT_FALSE(dialog.IsModified());
                Press(panel, dialog, IDOK);
            });
            EXPECT_EQ(result, IDCANCEL) << "unchanged, OK closes as Cancel does";
        }
    });
    // Checked after the four rounds together: even 'X', which shows as the wet entry, is not
    // rewritten to 'W' by merely opening the dialog and pressing OK.
    EXPECT_TRUE(device->Sent().empty());
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(NextBootOptionTest, ChangingTheModeStoresItsLetterAndTellsItTakesEffectAtTheNextStart) {
    // The chosen value is the entry's data, not its letter: 1 is sent as 'C' and 0 as 'W'.
    const struct {
        WORD stored;
        DWORD chosen;
        WORD sent;
        // The notice follows the letter, not the act of choosing. With 'W' stored, choosing 0
        // marks the dialog modified and stores 'W' again, but nothing differs and no notice comes.
        // With 'X' stored, the same choice leaves the shown text as it was, yet the letter goes
        // from 'X' to 'W' and the notice appears.
        bool notice;
    } cases[] = {{'W', 1, 'C', true}, {'C', 0, 'W', true}, {'W', 0, 'W', false}, {'X', 0, 'W', true}};
    auto device = Install('W');
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        // The recorder's list grows over the cases, so the expected size rises by one each time,
        // up to 4 after the last.
        std::size_t stores = 0;
        for (const auto& test : cases) {
            device->SetStored(system_records::NextBoot(test.stored));
            platform::ui::ClearMessageBoxLog();
            const INT_PTR result = Run(panel, [&](Dialog& dialog) {
                Choose(panel, dialog, test.chosen);
                EXPECT_TRUE(dialog.IsModified());
                Press(panel, dialog, IDOK);
            });
            EXPECT_EQ(result, IDOK);
            ++stores;
            // The size is asserted before back() is read, since back() on an empty list is
            // undefined. A fatal failure here leaves only the lambda; the session around it still
            // ends normally.
            ASSERT_EQ(device->Sent().size(), stores) << test.stored;
            EXPECT_EQ(device->Sent().back().wNextBootOxidationMode, test.sent);
            const auto requests = Device().RequestsOf(_T("SetGeneralOptionCnfg"));
            ASSERT_EQ(requests.size(), stores);
            EXPECT_EQ(static_cast<int>(requests.back().m_nPayloadType), 58);
            EXPECT_EQ(requests.back().m_strService, CString(_T("CORE")));
            EXPECT_TRUE(requests.back().m_strArg1.IsEmpty() && requests.back().m_strArg5.IsEmpty());
            // The whole list is compared, so a case without the notice also proves that no other
            // box came up.
            EXPECT_EQ(BoxTexts(), test.notice ? std::vector<CString>{kChanged} : std::vector<CString>{});
        }
    });
}

TEST_F(NextBootOptionTest, ARefusedOrFailedStoreKeepsTheDialogOpenWithoutTheNotice) {
    auto device = Install('W');
    // A single failure is queued, for the first store that reaches the device. The later store
    // relies on the recorder accepting it once this reply is used up.
    device->QueueStoreReplies({Reply::Result(-1, _T("disk full"))});
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Run(panel, [&](Dialog& dialog) {
            // Chosen only once: the pending change has to survive both the refusal and the failed
            // store for the third OK to send it.
            Choose(panel, dialog, 1);
            // The right is taken away while the dialog is already open, which shows that it is
            // asked when OK is pressed and not only on opening.
            panel.OnGui([] { SetCurrentUserRights(~kSystemRight); });
            Press(panel, dialog, IDOK);
            EXPECT_TRUE(panel.Exists(&dialog));
            EXPECT_EQ(BoxTexts(),
                      std::vector<CString>{
                          _T("[E.02.0180] You are not authorized to modify config-system settings. ")});
            platform::ui::ClearMessageBoxLog();
            panel.OnGui([] { SetCurrentUserRights(~0u); });
            Press(panel, dialog, IDOK);
            EXPECT_TRUE(panel.Exists(&dialog));
            EXPECT_EQ(BoxTexts(), std::vector<CString>{_T("[E.02.0013] Unable to update General Option ")
                                                       _T("Configuration.\n\rReason(s):\n\rdisk full")});
            platform::ui::ClearMessageBoxLog();
            Press(panel, dialog, IDOK);
        });
    });
    // Three presses of OK give two records: the refused one stops before the device, while the
    // failed store counts as sent.
    ASSERT_EQ(device->Sent().size(), 2u) << "the refusal sent nothing";
    EXPECT_EQ(BoxTexts(), std::vector<CString>{kChanged});
}

TEST_F(NextBootOptionTest, AFailedFetchIsReportedAndCancelSendsNothing) {
    auto device = Install('C');
    device->FailFetch(Reply::Result(-1, _T("no database")));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        const INT_PTR result = Run(panel, [&](Dialog& dialog) {
            // The device holds 'C', so the wet entry can only come from the dialog's own default
            // and not from the stored record.
            EXPECT_EQ(Shown(panel, dialog), kWet) << "the record is not reset: its own default";
            Choose(panel, dialog, 1);
            Press(panel, dialog, IDCANCEL);
        });
        EXPECT_EQ(result, IDCANCEL);
    });
    EXPECT_TRUE(device->Sent().empty());
    // The log is not cleared in this test, so the single box also shows that Cancel dropped the
    // changed choice without a question.
    EXPECT_EQ(BoxTexts(),
              std::vector<CString>{_T("[W.02.0017] Unable to retrieve General Option Configuration.")
                                   _T("\nReason(s):\n\rno database\nDefault Values will be shown ")
                                   _T("which can be modified and saved.")});
    const auto fetches = Device().RequestsOf(_T("GetGeneralOptionCnfg"));
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_EQ(static_cast<int>(fetches[0].m_nPayloadType), 0);
}

TEST_F(NextBootOptionTest, TheSystemPagesButtonOpensItBehindTheRight) {
    auto device = Install('C');
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        auto* page = ui_testing::FindWindowOf<CConfigSystemPage>();
        // Here the page opens the dialog itself, so there is no Run and no DoModal result; the
        // test has to wait for the window to appear and later to go.
        panel.Click(page, 1056);
        auto* dialog = panel.WaitForWindow<Dialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Shown(panel, *dialog), kCombustion);
        panel.Click(dialog, IDCANCEL);
        // After Cancel the pointer may be stale, so it is only handed to Exists and never
        // dereferenced.
        ASSERT_TRUE(panel.WaitUntil([&] { return !panel.Exists(dialog); }));
    });
}

} // namespace
