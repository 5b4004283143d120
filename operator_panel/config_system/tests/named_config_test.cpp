// The named configurations on the fake device: the General page's list and
// its button rules, the active mark ignoring case, a life-line change during
// a question, activation over a loaded sequence; the named configuration
// dialog's new and stored states, its units, the pages' rules and pictures.
#include "operator_panel/config_dialogs/tests/dialog_session.h"
#include "operator_panel/config_system/named/cnfg_named_dlg.h"
#include "operator_panel/config_system/named/config_general_page.h"
#include "operator_panel/test_support/fake_config_store.h"
#include "operator_panel/test_support/fake_method_store.h"
#include "operator_panel/widgets/pickers/save_as_dlg.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"
#include "platform/ui/testing/text_fit.h"
#include "platform/ui/testing/windows.h"
#include "shared_types/records/system_settings.h"

#include <QImage>

#include <atomic>
#include <thread>

namespace {

using config_testing::DeviceState;
using config_testing::Enabled;
using config_testing::PanelDriver;
using config_testing::Press;
using config_testing::TextOf;
using Page = CConfigGeneralPage;
using Dialog = CCnfgNamedDlg;

// The mark is part of the item's text, newline included. The list checks and Select compare whole
// labels, so the active configuration has to be looked up as its name plus this mark.
const CString kActiveMark = _T("\n(Active)");

// A record with the mode's initial values, so a test only sets the fields it is about. The name is
// assigned after Initialize, so it stands whatever the initialisation writes.
TOCConfigStruct Config(const CString& name, TOCOxidationMode mode = OXIDATION_MODE_WET_CHEMISTRY) {
    TOCConfigStruct config;
    config.Initialize(mode);
    config.strName = name;
    return config;
}

// Matches the start of the text only, so a test can give the message code and leave out the tail.
// It searches the whole log: a box from earlier in the same log satisfies it as well.
bool BoxShown(const CString& start) {
    for (const auto& box : platform::ui::MessageBoxLog())
        if (box.text.Find(start) == 0)
            return true;
    return false;
}

// Joins the panel session of DialogFixture with two fake stores that answer on the same fake
// device. A test arranges the stores, runs a script against the live panel, then checks the
// requests the device received. The helpers read and change windows inside OnGui or a panel call,
// because the test body runs beside the GUI thread.
class NamedConfigTest : public config_testing::DialogFixture {
protected:
    // The base comes first because both stores are built on its Device(). Every test therefore
    // starts with three stored configurations, and the list checks expect them in this order of
    // storing.
    void SetUp() override {
        DialogFixture::SetUp();
        m_store = std::make_unique<panel_testing::FakeConfigStore>(Device());
        m_methods = std::make_unique<panel_testing::FakeMethodStore>(Device());
        for (const TCHAR* name : {_T("Lab A"), _T("defaultconfig"), _T("Lab B")})
            m_store->Store(Config(name));
        // Differs in case from the stored "Lab A" on purpose. Each test that waits for the mark on
        // "Lab A" would fail if the page compared the names exactly.
        m_store->SetActive(_T("LAB A"));
    }
    // Sets the units the dialog shows and reads. The tests call it before the session opens, and
    // their expected values depend on it: 1.500 typed in mL is stored as 1500.
    void SetUnits(VolUnits volume, ConcUnits concentration) {
        CTOCCnfgPreferences preferences;
        preferences.volUnit = volume;
        preferences.concUnit = concentration;
        Device().SetPreferences(preferences);
    }
    // The search runs on the GUI thread and its result comes back through the captured local. If
    // no such page exists the result is null, which some callers assert before they use it.
    static Page* GeneralPage(const PanelDriver& panel) {
        Page* page = nullptr;
        panel.OnGui([&] { page = ui_testing::FindWindowOf<Page>(); });
        return page;
    }
    // The page once it lists the configurations for the life line's active name: it loads its
    // list when it opens and again when it first takes that name from the life line, and a load
    // drops the selection. `loads`: the lists loaded before the session.
    Page* ListedPage(const PanelDriver& panel, std::size_t loads) {
        // The device keeps its requests over several sessions, so the wait is relative to the
        // earlier count. With 0 loads before, it waits for the second request; after a session
        // that made 3, for the fifth.
        EXPECT_TRUE(Device().WaitForRequests(_T("FindAllConfigKeys"), loads + 2));
        // The list is filled from the answer before the panel takes input again.
        panel.AsInput([] {});
        return GeneralPage(panel);
    }
    // Has to be read before the session starts. Taken later, it would already include the page's
    // first load, and ListedPage would then wait for a load that nothing triggers.
    std::size_t ListLoads() { return Device().RequestsOf(_T("FindAllConfigKeys")).size(); }
    static std::vector<CString> Items(const PanelDriver& panel, Page& page) {
        std::vector<CString> items;
        panel.OnGui([&] {
            for (int i = 0; i < page.List().GetItemCount(); ++i)
                items.push_back(page.List().GetItemText(i, 0));
        });
        return items;
    }
    // Waits for the list that the life line's active name gives.
    static void WaitForItems(const PanelDriver& panel, Page& page, const std::vector<CString>& items) {
        // The list is read again on each try until it matches, since the life line's change
        // reaches the page some time after the call that caused it. A time-out is recorded as a
        // failure, but the test goes on.
        EXPECT_TRUE(panel.WaitUntil([&] {
            std::vector<CString> shown;
            for (int i = 0; i < page.List().GetItemCount(); ++i)
                shown.push_back(page.List().GetItemText(i, 0));
            // Compares number, order and marks together, so a list that is half filled or still
            // carries the old mark does not end the wait.
            return shown == items;
        }));
    }
    // A label that matches no item selects nothing and reports nothing; the failure then shows up
    // later in the button checks. For the active configuration the label needs kActiveMark.
    static void Select(const PanelDriver& panel, Page& page, const CString& label) {
        panel.OnGui([&] {
            for (int i = 0; i < page.List().GetItemCount(); ++i)
                if (page.List().GetItemText(i, 0) == label)
                    page.List().SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
        });
    }
    // The page's three buttons that need a selection: View / Modify, Delete, Make Active.
    static std::array<bool, 3> Buttons(const PanelDriver& panel, Page& page) {
        return {Enabled(panel, page, Page::kViewModifyId), Enabled(panel, page, Page::kDeleteId),
                Enabled(panel, page, Page::kMakeActiveId)};
    }
    // Opens the dialog from the page's button and runs the script on it.
    static void RunFromPage(const PanelDriver& panel, Page& page, UINT button,
                            const std::function<void(Dialog&)>& script) {
        config_testing::RunDialog<Dialog>(
            panel,
            [&] {
                // SendMessage returns only when the page's handler has returned, so a modal dialog
                // opened there keeps this call waiting while the script works on it.
                page.SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(page.GetDlgItem(button)->GetSafeHwnd()));
                // The button's handler keeps the dialog's own result to itself, so a fixed 0 fills
                // the place. Tests that need the result use RunDialog below, which returns the
                // value of DoModal.
                return static_cast<INT_PTR>(0);
            },
            script);
    }
    // Opens the dialog directly for a stored name, without the General page and its checks. The
    // return value is that of DoModal, which lets a test tell an ending by IDOK from a cancelled
    // one.
    static INT_PTR RunDialog(const PanelDriver& panel, const CString& name,
                             const std::function<void(Dialog&)>& script) {
        return config_testing::RunDialog<Dialog>(
            panel, [&] { return Dialog(name, nullptr).DoModal(); }, script);
    }
    // Tabs count from 0: the basic page, the built-in relays, then the external I/O page with
    // analog lines and expansion relays. The result is dereferenced at once, so the index must
    // name an existing page.
    static CWnd& PageOf(Dialog& dialog, int tab) { return *dialog.Tabs().GetPage(tab); }
    // CheckDlgButton changes the mark without notifying the parent. The Press afterwards delivers
    // the click, and without it the page's rules for enabling and resetting other controls would
    // not run.
    static void Toggle(const PanelDriver& panel, CWnd& page, UINT id) {
        panel.OnGui([&] {
            page.CheckDlgButton(id, page.IsDlgButtonChecked(id) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        });
        Press(panel, page, id);
    }
    // Selects by the item's data, not its text, so the tests use the same enum values as the
    // stored record. A selection made in code sends no notification, hence the CBN_SELENDOK that
    // lets the page react.
    static void Choose(const PanelDriver& panel, CWnd& page, UINT id, DWORD data) {
        panel.OnGui([&] { ComboSelectByData(*dynamic_cast<CComboBox*>(page.GetDlgItem(id)), data); });
        Press(panel, page, id, CBN_SELENDOK);
    }
    // Reads the selected item's data, the counterpart of Choose, so expectations can be written as
    // the enum values that end up in the record.
    static DWORD Chosen(const PanelDriver& panel, CWnd& page, UINT id) {
        DWORD data = 0;
        panel.OnGui([&] { data = ComboGetSelectedData(*dynamic_cast<CComboBox*>(page.GetDlgItem(id))); });
        return data;
    }
    // Returns the data in list order, so comparing it with a vector checks the order of the
    // choices as well as which ones are offered.
    static std::vector<DWORD> ListData(const PanelDriver& panel, CWnd& page, UINT id) {
        std::vector<DWORD> data;
        panel.OnGui([&] {
            auto* list = dynamic_cast<CComboBox*>(page.GetDlgItem(id));
            for (int i = 0; i < list->GetCount(); ++i)
                data.push_back(static_cast<DWORD>(list->GetItemData(i)));
        });
        return data;
    }
    // Replaces the whole text in one step instead of sending keys. The text is in the units shown,
    // and the conversion to stored units is left to the dialog's save.
    static void TypeInto(const PanelDriver& panel, CWnd& page, UINT id, const CString& text) {
        panel.OnGui([&] { page.SetDlgItemText(id, text); });
    }

    // The stores are handed the base fixture's Device(). As members of the derived class they are
    // destroyed before the base is, so they do not outlive what the base holds.
    std::unique_ptr<panel_testing::FakeConfigStore> m_store;
    std::unique_ptr<panel_testing::FakeMethodStore> m_methods;
};

// Selects each kind of configuration in turn and checks the three buttons, then changes only the
// letters' case of the active name. A reload would drop the selection, so buttons that stay
// enabled are a second proof that none took place.
TEST_F(NamedConfigTest, TheListMarksTheActiveIgnoringCaseAndTheButtonsFollowTheSelection) {
    const std::size_t loads = ListLoads();
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Page* page = ListedPage(panel, loads);
        ASSERT_NE(page, nullptr);
        WaitForItems(panel, *page, {_T("Lab A") + kActiveMark, _T("defaultconfig"), _T("Lab B")});
        // The order is View / Modify, Delete, Make Active. Each needs a selection, and none is
        // made when the list has just been loaded.
        EXPECT_EQ(Buttons(panel, *page), (std::array<bool, 3>{false, false, false})) << "nothing selected";
        Select(panel, *page, _T("defaultconfig"));
        // The default configuration can be viewed and made active, but its Delete stays disabled
        // even though another configuration is active.
        EXPECT_EQ(Buttons(panel, *page), (std::array<bool, 3>{true, false, true})) << "never deleted";
        Select(panel, *page, _T("Lab A") + kActiveMark);
        EXPECT_EQ(Buttons(panel, *page), (std::array<bool, 3>{true, false, false})) << "the active one";
        Select(panel, *page, _T("Lab B"));
        // An ordinary stored configuration that is not active is the one case here with all three
        // buttons enabled.
        EXPECT_EQ(Buttons(panel, *page), (std::array<bool, 3>{true, true, true}));
        // The same name in other letters reloads nothing.
        const std::size_t loads = Device().RequestsOf(_T("FindAllConfigKeys")).size();
        m_store->SetActive(_T("lab a"));
        // That nothing was reloaded can only be judged once the new name has arrived, so the test
        // first waits for the global status to carry it.
        EXPECT_TRUE(panel.WaitUntil([&] { return GetGlobalStatus().GetActvCnfgNm() == _T("lab a"); }));
        // One more turn on the GUI thread gives the page the chance to act on the new name before
        // the requests are counted.
        panel.OnGui([] {});
        EXPECT_EQ(Device().RequestsOf(_T("FindAllConfigKeys")).size(), loads);
        EXPECT_EQ(Buttons(panel, *page), (std::array<bool, 3>{true, true, true})) << "the selection stays";
    });
}

// Logs in a user with the single right 0x200000, which is not enough to view a configuration. The
// View / Modify button can still be pressed; the refusal comes as a message after the press.
TEST_F(NamedConfigTest, ViewingNeedsTheConfigurationRight) {
    Device().AddUser(_T("viewer"), _T("Viewer-Pass-1"), 0x200000);
    const std::size_t loads = ListLoads();
    // RunPanel leaves the login to the script, which is needed here because the session has to
    // belong to the limited user.
    RunPanel(LocalArguments(), [&](PanelDriver& panel) {
        ASSERT_TRUE(panel.LogIn(_T("viewer"), _T("Viewer-Pass-1")));
        ASSERT_NE(panel.WaitForMainWindow(), nullptr);
        Page* page = ListedPage(panel, loads);
        ASSERT_NE(page, nullptr);
        WaitForItems(panel, *page, {_T("Lab A") + kActiveMark, _T("defaultconfig"), _T("Lab B")});
        Select(panel, *page, _T("Lab B"));
        Press(panel, *page, Page::kViewModifyId);
        EXPECT_TRUE(BoxShown(_T("[E.02.0180] You are not authorized to modify config settings")));
        // The right is checked before the fetch: no request for the configuration's contents
        // reaches the device.
        EXPECT_TRUE(Device().RequestsOf(_T("FindConfigByName")).empty());
    });
}

// Make Active of "Lab B" over each state of the active sequence.
struct Activation {
    const char* name;
    // Whether the store is given the active sequence "Daily" or an empty name, which here means
    // that none is loaded.
    bool loaded;
    // Goes into the device state that is applied before the page is used; the "running" case
    // differs from "loaded, agreed" only in this value and what follows from it.
    int operationalMode;
    int answer; // to the unload question
    // Makes the request for the active sequence fail with "busy", so the panel cannot know whether
    // one is loaded.
    bool readFails;
    // Whether exactly one unload request is expected, or none.
    bool unloads;
    bool activates;
    const TCHAR* box; // the start of the box that tells why not (or null)
};

// Runs one session per state of the sequence. Activation goes ahead when nothing is loaded or the
// user agrees to unload. A refusal, a run in progress or an unreadable sequence stops it before
// any unload or activation request is sent.
TEST_F(NamedConfigTest, MakeActiveUnloadsALoadedSequenceOnlyWhenAllowed) {
    // In "running" the answer would be yes, yet nothing is unloaded, so the running state wins
    // over the user's consent. In "sequence unreadable" nothing is loaded, but the failed read
    // counts as a reason to stop, not as an empty sequence.
    const Activation cases[] = {
        {"nothing loaded", false, 0, IDYES, false, false, true, nullptr},
        {"loaded, agreed", true, 0, IDYES, false, true, true, nullptr},
        {"loaded, refused", true, 0, IDNO, false, false, false, nullptr},
        {"running", true, 1, IDYES, false, false, false, _T("[E.02.0167]")},
        {"sequence unreadable", false, 0, IDYES, true, false, false,
         _T("[E.02.0008] Unable to retrieve Active Sequence")},
    };
    for (const Activation& activation : cases) {
        SCOPED_TRACE(activation.name);
        // A case that activates leaves "Lab B" active, so each round puts "Lab A" back before its
        // session opens. Otherwise the wait for the marks below would fail from the third case on.
        Device().ChangeStatus([](CTOCStatusStruct& status) { status.SetActvCnfgNm(_T("Lab A")); });
        m_methods->SetActiveSequence(activation.loaded ? _T("Daily") : CString(), {});
        // An empty text takes back the failure of an earlier round, so the setting is written in
        // every case and not only in the failing one.
        m_methods->SetFailure(_T("GetActiveSequence"), activation.readFails ? _T("busy") : CString());
        // The device's log grows over all rounds, so the counts before the session are kept and
        // only the difference is checked.
        const std::size_t unloadsBefore = Device().RequestsOf(_T("UnloadActiveSequence")).size();
        const std::size_t activationsBefore = Device().RequestsOf(_T("SetActiveConfig")).size();
        const std::size_t loads = ListLoads();
        RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
            DeviceState state;
            state.operationalMode = activation.operationalMode;
            config_testing::ApplyState(Device(), panel, state);
            const int answer = activation.answer;
            // The script is kept by the message box layer and called later, so it captures the
            // answer by value instead of referring to a local of this lambda.
            platform::ui::SetMessageBoxScript([answer](const platform::ui::MessageBoxRecord& box) {
                const auto buttons = platform::ui::MessageBoxButtons(box.type);
                // Only the unload question gets the case's answer. Any other box is closed with
                // its first button, so that it cannot hold up the session.
                return std::optional<int>(box.text.Find(_T("[N.02.0455]")) == 0 ? answer : buttons.front());
            });
            Page* page = ListedPage(panel, loads);
            WaitForItems(panel, *page, {_T("Lab A") + kActiveMark, _T("defaultconfig"), _T("Lab B")});
            Select(panel, *page, _T("Lab B"));
            Press(panel, *page, Page::kMakeActiveId);
            // A null box means the case makes no claim about messages; it does not check that none
            // was shown.
            if (activation.box != nullptr) {
                EXPECT_TRUE(BoxShown(activation.box));
            }
            if (activation.activates) {
                // Waits inside the session for the mark to move to "Lab B", which shows that the
                // activation came back through the device's status and reached the list.
                WaitForItems(panel, *page, {_T("Lab A"), _T("defaultconfig"), _T("Lab B") + kActiveMark});
            }
        });
        // Counted after the session has ended, so a late request would be included. For "loaded,
        // agreed" the difference is 1, for "loaded, refused" it is 0.
        EXPECT_EQ(Device().RequestsOf(_T("UnloadActiveSequence")).size() - unloadsBefore,
                  activation.unloads ? 1u : 0u);
        const auto activations = Device().RequestsOf(_T("SetActiveConfig"));
        ASSERT_EQ(activations.size() - activationsBefore, activation.activates ? 1u : 0u);
        if (activation.activates) {
            // The last entry belongs to this round, because the check above has proved that
            // exactly one was added.
            EXPECT_EQ(activations.back().m_strArg1, _T("Lab B"));
        }
    }
}

// Here the panel's own checks all pass and the device itself refuses the activation. The message
// has to join the panel's text with the reason the device gave.
TEST_F(NamedConfigTest, ARefusedActivationTellsTheDevicesReason) {
    // Set before the session, so the first activation request already meets the refusal.
    m_store->SetFailure(_T("SetActiveConfig"),
                        _T("[E.01.0450] Cannot change Active Configuration during Run operation"));
    const std::size_t loads = ListLoads();
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Page* page = ListedPage(panel, loads);
        WaitForItems(panel, *page, {_T("Lab A") + kActiveMark, _T("defaultconfig"), _T("Lab B")});
        Select(panel, *page, _T("Lab B"));
        Press(panel, *page, Page::kMakeActiveId);
        EXPECT_TRUE(
            BoxShown(_T("[E.02.0142] Failed to activate Configuration .\n\rReason(s): \n\r[E.01.0450]")));
    });
}

// While the delete question is open, the active name changes and the list is loaded again, which
// drops the selection. The delete must still go to the name that was selected when the button was
// pressed, not to whatever the list holds after the answer.
TEST_F(NamedConfigTest, ALifeLineChangeDuringTheDeleteQuestionDeletesTheChosenName) {
    const std::size_t loads = ListLoads();
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Page* page = ListedPage(panel, loads);
        WaitForItems(panel, *page, {_T("Lab A") + kActiveMark, _T("defaultconfig"), _T("Lab B")});
        Select(panel, *page, _T("Lab B"));
        // Atomic because this thread sets it while the message box script may be reading it on
        // another one.
        std::atomic<bool> answer{false};
        platform::ui::SetMessageBoxScript(
            [&](const platform::ui::MessageBoxRecord& box) -> std::optional<int> {
                // No value leaves the question open and the script is asked again later. This
                // holds the dialog in the state under test until the flag is set.
                if (box.text.Find(_T("[N.02.0276]")) == 0 && !answer)
                    return std::nullopt;
                return platform::ui::MessageBoxButtons(box.type).front();
            });
        const std::size_t loads = Device().RequestsOf(_T("FindAllConfigKeys")).size();
        // Press does not return while the question is unanswered, so it runs on a thread of its
        // own and leaves this one free to change the life line.
        std::thread deleting([&] { Press(panel, *page, Page::kDeleteId); });
        // The question has to be up before the active name changes; otherwise the reload could
        // come ahead of the press and the button would find no selection.
        EXPECT_TRUE(panel.WaitUntil([] { return BoxShown(_T("[N.02.0276]")); }));
        m_store->SetActive(_T("defaultconfig"));
        // Proves that the list really was requested again during the question, and not merely
        // marked anew.
        EXPECT_TRUE(Device().WaitForRequests(_T("FindAllConfigKeys"), loads + 1));
        WaitForItems(panel, *page, {_T("Lab A"), _T("defaultconfig") + kActiveMark, _T("Lab B")});
        answer = true;
        // The thread refers to locals of this lambda, so it must have ended before they go out of
        // scope. It ends once the question is answered and the delete handler has returned.
        deleting.join();
        // The name is gone from the list and the mark stays on the new active configuration.
        WaitForItems(panel, *page, {_T("Lab A"), _T("defaultconfig") + kActiveMark});
    });
    const auto deletes = Device().RequestsOf(_T("DeleteConfig"));
    // One request only: the reload under the open question neither repeats the delete nor loses
    // it.
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].m_strArg1, _T("Lab B"));
}

// Creates a configuration through the page's Add button and compares what was typed in mL and ppm
// with the record in the store, which holds volumes and concentrations a thousand times larger.
TEST_F(NamedConfigTest, ANewConfigurationIsCreatedInStoredUnits) {
    SetUnits(VOL_UNIT_ML, CONC_UNIT_PPM);
    const std::size_t loads = ListLoads();
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Page* page = ListedPage(panel, loads);
        WaitForItems(panel, *page, {_T("Lab A") + kActiveMark, _T("defaultconfig"), _T("Lab B")});
        RunFromPage(panel, *page, Page::kAddId, [&](Dialog& dialog) {
            EXPECT_TRUE(dialog.IsNew());
            // Save As needs a stored configuration to copy from, so it is disabled while the
            // dialog holds a new one.
            EXPECT_FALSE(Enabled(panel, dialog, Dialog::kSaveAsId));
            CWnd& basic = PageOf(dialog, 0);
            // The initial rinse volume is shown in the chosen unit with three decimals; 5.000 mL
            // corresponds to 5000 in the record.
            EXPECT_EQ(TextOf(panel, basic, CCnfgNamedChamberPage::kRinseVolumeId), _T("5.000"));
            // The blanks around the name are meant to be dropped: the list and the store are both
            // asked for "Lab C" below.
            TypeInto(panel, dialog, Dialog::kNameId, _T("  Lab C "));
            Toggle(panel, basic, CCnfgNamedChamberPage::kRinseId);
            TypeInto(panel, basic, CCnfgNamedChamberPage::kRinseVolumeId, _T("1.500"));
            CWnd& external = PageOf(dialog, 2);
            Toggle(panel, external, CCnfgNamedAnalogOutPage::kLineIds[0]);
            TypeInto(panel, external, CCnfgNamedAnalogOutPage::kMinIds[0], _T("0.500"));
            TypeInto(panel, external, CCnfgNamedAnalogOutPage::kMaxIds[0], _T("2.000"));
            Press(panel, dialog, Dialog::kSaveId);
        });
        // The page reloads the list after the store.
        WaitForItems(panel, *page,
                     {_T("Lab A") + kActiveMark, _T("defaultconfig"), _T("Lab B"), _T("Lab C")});
        EXPECT_TRUE(BoxShown(_T("[N.02.0133] The configuration has been successfully created.")));
    });
    const auto creates = Device().RequestsOf(_T("CreateConfig"));
    ASSERT_EQ(creates.size(), 1u);
    // A create request leaves the first argument empty and carries the name in the record. An
    // update differs: it names its target in that argument.
    EXPECT_TRUE(creates[0].m_strArg1.IsEmpty());
    const TOCConfigStruct stored = m_store->Get(_T("Lab C"));
    EXPECT_EQ(stored.strName, _T("Lab C"));
    EXPECT_TRUE(stored.bEnableRinse);
    EXPECT_DOUBLE_EQ(stored.dRinseVolumeAtStart, 1500);
    EXPECT_TRUE(stored.bAnalogOutputLine1);
    EXPECT_DOUBLE_EQ(stored.dMinRenge1, 500);
    EXPECT_DOUBLE_EQ(stored.dMaxRenge1, 2000);
}

// Tries a Save As that the device refuses and then an ordinary Save in the same dialog. The
// attempted name must not stick, or the Save would go to the wrong configuration.
TEST_F(NamedConfigTest, AStoredConfigurationIsUpdatedByNameAndARefusedSaveAsKeepsIt) {
    // Makes every create request fail, so the refusal does not depend on which name is typed.
    // Updates are not affected and the later Save succeeds.
    m_store->SetFailure(_T("CreateConfig"), _T("Configuration already exists."));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        RunDialog(panel, _T("Lab B"), [&](Dialog& dialog) {
            EXPECT_FALSE(dialog.IsNew());
            EXPECT_TRUE(Enabled(panel, dialog, Dialog::kSaveAsId));
            // The name of a stored configuration cannot be edited in place; a different name is
            // only reached through Save As.
            panel.OnGui([&] { EXPECT_NE(dialog.GetDlgItem(Dialog::kNameId)->GetStyle() & ES_READONLY, 0u); });
            // Save As a name the device refuses: the dialog stays with its name.
            panel.Click(&dialog, Dialog::kSaveAsId);
            CSaveAsDlg* name = panel.WaitForWindow<CSaveAsDlg>();
            ASSERT_NE(name, nullptr);
            panel.Type(name, 1050, _T("Lab A"));
            panel.Click(name, IDOK);
            // The refusal is over once its box is answered: a save pressed
            // sooner would run inside it.
            EXPECT_TRUE(panel.WaitUntil([] {
                // A box is in the log as soon as it is shown, so its presence alone is not enough;
                // the second condition waits until it has been answered too.
                return BoxShown(_T("[E.02.0132] Failed to create Configuration.")) &&
                       platform::ui::UnansweredMessageBoxes() == 0;
            }));
            // The dialog's record still has the original name although "Lab A" was entered in the
            // Save As window.
            EXPECT_EQ(dialog.Config().strName, _T("Lab B"));
            Press(panel, dialog, Dialog::kSaveId);
        });
    });
    const auto updates = Device().RequestsOf(_T("UpdateConfig"));
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].m_strArg1, _T("Lab B"));
}

// Edits "Lab B" in the dialog but stores the edit under "Lab D". The copy must have the changes,
// and the original must keep the values it was stored with.
TEST_F(NamedConfigTest, ASucceedingSaveAsCreatesTheCopyUnderItsNewNameAndLeavesTheOriginal) {
    SetUnits(VOL_UNIT_ML, CONC_UNIT_PPM);
    const std::size_t loads = ListLoads();
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Page* page = ListedPage(panel, loads);
        WaitForItems(panel, *page, {_T("Lab A") + kActiveMark, _T("defaultconfig"), _T("Lab B")});
        const INT_PTR result = RunDialog(panel, _T("Lab B"), [&](Dialog& dialog) {
            CWnd& basic = PageOf(dialog, 0);
            Toggle(panel, basic, CCnfgNamedChamberPage::kRinseId);
            TypeInto(panel, basic, CCnfgNamedChamberPage::kRinseVolumeId, _T("2.500"));
            panel.Click(&dialog, Dialog::kSaveAsId);
            CSaveAsDlg* name = panel.WaitForWindow<CSaveAsDlg>();
            ASSERT_NE(name, nullptr);
            panel.Type(name, 1050, _T("Lab D"));
            // No Save follows: a Save As that succeeds closes the configuration dialog itself, and
            // RunDialog then returns with IDOK.
            panel.Click(name, IDOK);
        });
        EXPECT_EQ(result, IDOK) << "the dialog ends with the copy stored";
        EXPECT_TRUE(BoxShown(_T("[N.02.0133] The configuration has been successfully created.")));
    });
    const auto creates = Device().RequestsOf(_T("CreateConfig"));
    ASSERT_EQ(creates.size(), 1u);
    // Saving the copy is a create request alone. An update here would have written the edits into
    // the original as well.
    EXPECT_TRUE(Device().RequestsOf(_T("UpdateConfig")).empty());
    ASSERT_TRUE(m_store->Has(_T("Lab D")));
    const TOCConfigStruct copy = m_store->Get(_T("Lab D"));
    EXPECT_EQ(copy.strName, _T("Lab D"));
    EXPECT_TRUE(copy.bEnableRinse);
    EXPECT_DOUBLE_EQ(copy.dRinseVolumeAtStart, 2500) << "2.5 mL stored in microlitres";
    const TOCConfigStruct original = m_store->Get(_T("Lab B"));
    // The expected values come from a fresh record with the same initial values that SetUp stored,
    // so any edit that leaked into "Lab B" would show as a difference.
    EXPECT_EQ(original.bEnableRinse, Config(_T("Lab B")).bEnableRinse);
    EXPECT_DOUBLE_EQ(original.dRinseVolumeAtStart, Config(_T("Lab B")).dRinseVolumeAtStart);
}

// Choosing the at-line autosampler on the basic page rewrites the four line formats and four relay
// purposes on the external page and locks the relay actions. The test also checks that this
// happens on a change of device only, not on each selection.
TEST_F(NamedConfigTest, TheAtLineAutosamplerResetsTheEightAssignmentsAndStoresContinue) {
    TOCConfigStruct stored = Config(_T("Lab B"));
    // Relay 3 starts with a prompt action so that the change to ACTION_CONTINUE is visible at the
    // end. It is index 0 of the external page's relay ids, and relay 6 is index 3.
    stored.bExpansionOutputExternalRelay3 = TRUE;
    stored.ExpansionOutputExternalRelay3Action = ACTION_PROMPT;
    m_store->Store(stored);
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        RunDialog(panel, _T("Lab B"), [&](Dialog& dialog) {
            CWnd& basic = PageOf(dialog, 0);
            CWnd& external = PageOf(dialog, 2);
            using Ext = CCnfgNamedAnalogOutPage;
            EXPECT_EQ(Chosen(panel, external, Ext::kActionIds[0]), static_cast<DWORD>(ACTION_PROMPT));
            EXPECT_TRUE(Enabled(panel, external, Ext::kActionIds[0]));
            Choose(panel, basic, CCnfgNamedChamberPage::kSampleIntroId, SI_ATLINE_AS);
            for (std::size_t i = 0; i < 4; ++i) {
                // The assignments count up from a base: the four lines get formats 6, 7, 8 and 9,
                // the four relays purposes 16, 17, 18 and 19.
                EXPECT_EQ(Chosen(panel, external, Ext::kFormatIds[i]), 6 + i);
                EXPECT_EQ(Chosen(panel, external, Ext::kPurposeIds[i]), 16 + i);
            }
            // The choice itself is narrowed as well: with this device a relay offers just the four
            // purposes used in the reset.
            EXPECT_EQ(ListData(panel, external, Ext::kPurposeIds[0]), (std::vector<DWORD>{16, 17, 18, 19}));
            EXPECT_FALSE(Enabled(panel, external, Ext::kActionIds[0]));
            // The same device again changes nothing.
            panel.OnGui([&] {
                ComboSelectByData(*dynamic_cast<CComboBox*>(external.GetDlgItem(Ext::kFormatIds[1])), 9);
            });
            Choose(panel, basic, CCnfgNamedChamberPage::kSampleIntroId, SI_ATLINE_AS);
            EXPECT_EQ(Chosen(panel, external, Ext::kFormatIds[1]), 9u);
            Press(panel, dialog, Dialog::kSaveId);
        });
    });
    const TOCConfigStruct saved = m_store->Get(_T("Lab B"));
    EXPECT_EQ(saved.siActvIntroDevice, SI_ATLINE_AS);
    EXPECT_EQ(saved.outputDataFormatLine1, 6);
    EXPECT_EQ(saved.outputDataFormatLine2, 9);
    EXPECT_EQ(saved.ExpansionOutputExternalRelay6Purpose, 19);
    // The prompt action stored at the start has been replaced, although its list was disabled and
    // nobody touched it.
    EXPECT_EQ(saved.ExpansionOutputExternalRelay3Action, ACTION_CONTINUE);
    EXPECT_EQ(saved.ExpansionOutputExternalRelay6Action, ACTION_CONTINUE);
}

// Every kind of result a relay or an analog line can be given, in both modes
// and for the at-line autosampler's QC concentrations, and every action,
// fits its closed list once chosen.
TEST_F(NamedConfigTest, EveryChoiceOfTheExternalIoPageFitsItsClosedList) {
    struct Case {
        // Used for both the device and the stored record, so the dialog never opens a
        // configuration made for another mode.
        int mode;
        SampleIntro device;
    };
    // Both modes with the initial device, then mode 1 with the at-line autosampler, whose purposes
    // differ from the usual ones.
    for (const Case& test : {Case{1, SI_NONE}, Case{2, SI_NONE}, Case{1, SI_ATLINE_AS}}) {
        SCOPED_TRACE(testing::Message() << "mode " << test.mode << ", device " << test.device);
        Device().SetOxidationMode(test.mode);
        m_store->Store(Config(_T("Lab B"), static_cast<TOCOxidationMode>(test.mode)));
        RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
            RunDialog(panel, _T("Lab B"), [&](Dialog& dialog) {
                CWnd& external = PageOf(dialog, 2);
                // SI_NONE leaves the device list as it was loaded; only another value has to be
                // chosen on the basic page.
                if (test.device != SI_NONE)
                    Choose(panel, PageOf(dialog, 0), CCnfgNamedChamberPage::kSampleIntroId, test.device);
                panel.OnGui([&] {
                    // The external page is brought to the front before its controls are examined,
                    // so they are measured as a user would see them.
                    dialog.Tabs().SelectPage(2);
                    for (CWnd* control : ui_testing::LiveWindows()) {
                        // Only direct children of the page that are marked visible count; hidden
                        // controls and those of other pages are left out.
                        if (control->GetParent() == &external && (control->GetStyle() & WS_VISIBLE) != 0) {
                            // An empty text means that every item fits. On failure the control's
                            // id is printed, which tells which list is too narrow.
                            EXPECT_EQ(ui_testing::ItemOverflow(*control), "") << control->GetDlgCtrlID();
                        }
                    }
                });
                Press(panel, dialog, IDCANCEL);
            });
        });
    }
}

// Stores a syringe size that the mode's list does not offer and checks which one the dialog shows
// in its place, then that a Save writes the size shown.
TEST_F(NamedConfigTest, TheSyringeListsFollowTheOxidationMode) {
    struct Case {
        int mode;
        SyringeSize stored;
        std::vector<DWORD> offered;
        DWORD shown;
    };
    // In mode 1 the stored SYRINGE_500UL is not on offer and 1000 is shown. In mode 2 the list is
    // shorter, without 100 and 25000, so SYRINGE_25ML gives way to 10000.
    const Case cases[] = {{1, SYRINGE_500UL, {100, 1000, 2500, 5000, 10000, 25000}, 1000},
                          {2, SYRINGE_25ML, {1000, 2500, 5000, 10000}, 10000}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mode);
        Device().SetOxidationMode(test.mode);
        TOCConfigStruct stored = Config(_T("Lab B"), static_cast<TOCOxidationMode>(test.mode));
        stored.syringeSizeActive = test.stored;
        m_store->Store(stored);
        RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
            RunDialog(panel, _T("Lab B"), [&](Dialog& dialog) {
                CWnd& basic = PageOf(dialog, 0);
                EXPECT_EQ(ListData(panel, basic, CCnfgNamedChamberPage::kSyringeId), test.offered);
                EXPECT_EQ(Chosen(panel, basic, CCnfgNamedChamberPage::kSyringeId), test.shown);
                Press(panel, dialog, Dialog::kSaveId);
            });
        });
        // Opening and saving without an edit therefore changes the record: the size that was not
        // on offer is replaced by the one shown.
        EXPECT_EQ(static_cast<DWORD>(m_store->Get(_T("Lab B")).syringeSizeActive), test.shown);
    }
}

// Puts errors on two pages at once and expects a single message that gathers them under each
// page's heading, with nothing sent to the device.
TEST_F(NamedConfigTest, SaveListsEveryWrongFieldAndStoresNothing) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        RunDialog(panel, _T("Lab B"), [&](Dialog& dialog) {
            CWnd& basic = PageOf(dialog, 0);
            // Both chambers are selected in the initial values, so one toggle each leaves none,
            // which the dialog refuses.
            Toggle(panel, basic, CCnfgNamedChamberPage::kChamber1Id);
            Toggle(panel, basic, CCnfgNamedChamberPage::kChamber2Id);
            TypeInto(panel, basic, CCnfgNamedChamberPage::kTcTempId, _T("400"));
            CWnd& external = PageOf(dialog, 2);
            Toggle(panel, external, CCnfgNamedAnalogOutPage::kLineIds[0]);
            TypeInto(panel, external, CCnfgNamedAnalogOutPage::kMinIds[0], _T("500"));
            TypeInto(panel, external, CCnfgNamedAnalogOutPage::kMaxIds[0], _T("100"));
            Press(panel, dialog, Dialog::kSaveId);
            const auto log = platform::ui::MessageBoxLog();
            ASSERT_FALSE(log.empty());
            // Refers into the local copy of the log, so boxes shown later cannot invalidate it.
            // The check above keeps back() from being called on an empty log.
            const CString& text = log.back().text;
            // The heading must stand at the start, whereas the reasons below may stand anywhere in
            // the text.
            EXPECT_EQ(text.Find(_T("[E.02.0019] Unable to save configuration.")), 0) << text.ToUtf8();
            EXPECT_GE(text.Find(_T("In Basic Page ...")), 0);
            EXPECT_GE(text.Find(_T("Chamber2 Standby Temp")), 0);
            EXPECT_GE(text.Find(_T("[E.02.0335] Both the chamber can't be de-selected.")), 0);
            EXPECT_GE(text.Find(_T("In External I/O Page")), 0);
            EXPECT_GE(
                text.Find(_T("Line 1 Range - Max (PPM) should be greater than Line 1 Range - Min (PPM)")), 0)
                << text.ToUtf8();
            // The refused Save left the dialog open, so it has to be cancelled for RunDialog to
            // return.
            Press(panel, dialog, IDCANCEL);
        });
    });
    EXPECT_TRUE(Device().RequestsOf(_T("UpdateConfig")).empty());
}

// Two output relays share one reset list, and the relay whose rule ran last decides whether it is
// enabled and what it shows. The steps follow that from loading, through clicks on relay 1, to a
// change of its purpose.
TEST_F(NamedConfigTest, TheLastClickedOutputRelayDecidesTheResetList) {
    TOCConfigStruct stored = Config(_T("Lab B"));
    // Relay 1 is stored as switched on with the system error purpose, which by itself would enable
    // the reset list.
    stored.bBuiltInOutputInternalRelay1 = TRUE;
    stored.BuiltInOutputInternalRelay1Purpose = RELAY_SYSTEM_ERROR;
    m_store->Store(stored);
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        RunDialog(panel, _T("Lab B"), [&](Dialog& dialog) {
            CWnd& relays = PageOf(dialog, 1);
            using Relays = CCnfgNamedRelaysPage;
            EXPECT_FALSE(Enabled(panel, relays, Relays::kResetId)) << "relay 2's rule ran last";
            Toggle(panel, relays, Relays::kOutputIds[0]);
            // Two toggles put relay 1 back to switched on. The only difference from the loaded
            // state is that its rule has now run last.
            Toggle(panel, relays, Relays::kOutputIds[0]);
            EXPECT_TRUE(Enabled(panel, relays, Relays::kResetId));
            EXPECT_EQ(Chosen(panel, relays, Relays::kResetId), static_cast<DWORD>(RESET_USER_ACK_ONLY));
            Choose(panel, relays, Relays::kOutputPurposeIds[0], RELAY_FAIL_QC);
            EXPECT_FALSE(Enabled(panel, relays, Relays::kResetId));
            // With the fail-QC purpose the reset is fixed: the list is set to the end of the
            // sample and disabled.
            EXPECT_EQ(Chosen(panel, relays, Relays::kResetId), static_cast<DWORD>(RESET_END_OF_SAMPLE));
            // Remote Abort is awaited at no frequency.
            Toggle(panel, relays, Relays::kInputIds[0]);
            Choose(panel, relays, Relays::kInputPurposeIds[0], RELAY_REMOTE_STOP);
            EXPECT_FALSE(Enabled(panel, relays, Relays::kFrequencyIds[0]));
            Press(panel, dialog, IDCANCEL);
        });
    });
}

// Compares pictures of the General page and the dialog's three tabs with stored ones. The list,
// the selection and the tab must be settled before each picture, or it would vary from run to run.
TEST_F(NamedConfigTest, ThePageAndTheDialogLookAsTheirGoldens) {
    const std::size_t loads = ListLoads();
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        Page* page = ListedPage(panel, loads);
        WaitForItems(panel, *page, {_T("Lab A") + kActiveMark, _T("defaultconfig"), _T("Lab B")});
        // Brings the configuration tabs forward in the main window; the General page is then
        // selected as tab 0 so that it is in view when its picture is taken.
        panel.Click(&main, 1009);
        panel.OnGui([&] { main.GetConfigTabs().SelectPage(0); });
        Select(panel, *page, _T("Lab B"));
        QImage picture;
        panel.OnGui([&] { picture = GrabWindow(*page); });
        ui_testing::GoldenFolder(CONFIG_GOLDEN_DIR).ExpectPng("general_page.png", picture);
        RunDialog(panel, _T("Lab B"), [&](Dialog& dialog) {
            // The order follows the tab indices 0 to 2, since the loop uses the same number for
            // the tab and the file name.
            const char* names[] = {"named_basic.png", "named_built_in_io.png", "named_external_io.png"};
            for (int tab = 0; tab < 3; ++tab) {
                panel.OnGui([&] { dialog.Tabs().SelectPage(tab); });
                // The picture is taken in a GUI turn of its own, so work that the tab change has
                // posted can run first.
                panel.OnGui([&] { picture = GrabWindow(dialog); });
                ui_testing::GoldenFolder(CONFIG_GOLDEN_DIR).ExpectPng(names[tab], picture);
            }
            Press(panel, dialog, IDCANCEL);
        });
    });
}

} // namespace
