// The maintenance page: which pairs each oxidation mode and module shows,
// the maintenance right before every screen but the ringdown one, the
// placeholders, and the fixed order in which open screens get each packet.
#include "operator_panel/maintenance/fvh/maint_fvh_dlg.h"
#include "operator_panel/maintenance/maint_page.h"
#include "operator_panel/maintenance/tests/maint_test_support.h"
#include "platform/ui/message_box.h"
#include "platform/ui/testing/gui_program.h"
#include "shared_types/records/enums.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using maint_testing::Page;
using maint_testing::Tap;

// Picture and caption of every pair, by the caption's text.
const std::map<std::string, std::pair<UINT, UINT>> kPairs = {
    {"rotary", {1012, 1013}}, {"xyz", {1014, 1015}},  {"syringe", {1020, 1021}},  {"atline", {1044, 1167}},
    {"fvh", {1026, 1027}},    {"info", {1028, 1029}}, {"counters", {1030, 1031}}, {"diag", {1032, 1033}},
    {"log", {1034, 1035}},    {"epc", {1208, 1209}},  {"efc", {1210, 1211}},      {"ndir", {1259, 1258}},
    {"solids", {1172, 1198}}, {"crds", {1173, 1199}}, {"poc", {1018, 1019}},      {"co2", {1024, 1025}},
    {"tnb", {1022, 1023}},
};

// One device configuration with the pairs it must show. The `shown` set holds keys of kPairs, and
// a key left out of it means that both controls of that pair must be hidden, so "poc", "co2" and
// "tnb" are expected hidden in each case below.
struct PageCase {
    const char* name;
    int mode;
    bool solids;
    bool ndir;
    std::set<std::string> shown;
    CString crdsCaption;
};

class MaintPageTest : public panel_testing::PanelFixture {
protected:
    // Page() returns null until the page's window exists, so the wait tests for it before asking
    // whether it is visible. Visibility matters to the callers: IsWindowVisible on a control is
    // also false while its parent is hidden.
    void OpenMaintTab(panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        panel.Click(&main, 1010);
        ASSERT_TRUE(panel.WaitUntil([] { return Page() != nullptr && Page()->IsWindowVisible(); }));
    }
};

// The 12 of the 17 pairs expected whatever the mode and modules. "solids" and "ndir" are added
// case by case.
const std::set<std::string> kWetAndCombustion = {"rotary",   "xyz",  "syringe", "atline", "fvh", "info",
                                                 "counters", "diag", "log",     "epc",    "efc", "crds"};

// The base comes in by value, so the shared constant stays as it is. A name already in the set
// changes nothing.
std::set<std::string> With(std::set<std::string> base, std::initializer_list<const char*> more) {
    for (const char* name : more)
        base.insert(name);
    return base;
}

class MaintPageModesTest : public MaintPageTest, public testing::WithParamInterface<PageCase> {};

TEST_P(MaintPageModesTest, ShowsThePairsOfItsModeAndModules) {
    const PageCase& test = GetParam();
    // Set before the login, so that the panel starts its session with this mode and these module
    // flags.
    maint_testing::AnswerAuthentication(Device(), test.mode, test.solids, test.ndir);
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        OpenMaintTab(panel, main);
        CMaintPage* page = Page();
        for (const auto& [name, ids] : kPairs) {
            bool picture = false, caption = false;
            panel.OnGui([&, ids = ids] {
                const CWnd* p = page->GetDlgItem(static_cast<int>(ids.first));
                const CWnd* c = page->GetDlgItem(static_cast<int>(ids.second));
                // A control that is missing counts as hidden, so a pair passes as not shown in
                // either way.
                picture = p != nullptr && p->IsWindowVisible();
                caption = c != nullptr && c->IsWindowVisible();
            });
            // Picture and caption are compared apart, so a half-shown pair fails. With no modules,
            // "ndir" is not in the set, and both 1259 and 1258 must be hidden.
            const bool expected = test.shown.count(name) != 0;
            EXPECT_EQ(picture, expected) << name;
            EXPECT_EQ(caption, expected) << name;
        }
        EXPECT_EQ(maint_testing::TextOf(panel, page, 1199), test.crdsCaption);
    });
}

// The case descriptions hold spaces and commas, which GoogleTest does not accept in test names, so
// the index names each case, from 0 to 3.
INSTANTIATE_TEST_SUITE_P(
    Modes, MaintPageModesTest,
    testing::Values(PageCase{"wet chemistry, no modules", OXIDATION_MODE_WET_CHEMISTRY, false, false,
                             kWetAndCombustion, _T("Solids/CRDS")},
                    PageCase{"wet chemistry, solids and NDIR", OXIDATION_MODE_WET_CHEMISTRY, true, true,
                             With(kWetAndCombustion, {"solids", "ndir"}), _T("Solids/CRDS")},
                    PageCase{"combustion, NDIR", OXIDATION_MODE_COMBUSTION, false, true,
                             With(kWetAndCombustion, {"ndir"}), _T("Solids/CRDS")},
                    PageCase{"combustion, solids", OXIDATION_MODE_COMBUSTION, true, false,
                             With(kWetAndCombustion, {"solids"}), _T("Solids/CRDS")}),
    [](const testing::TestParamInfo<PageCase>& info) { return std::to_string(info.index); });

TEST_F(MaintPageTest, WithoutTheMaintenanceRightNoScreenOpens) {
    // 31 bits set except bit 22 (0x400000), which gives 0x7FBFFFFF: this user lacks the
    // maintenance right and no other right in that range.
    Device().AddUser(_T("operator"), _T("Operator-1"), 0x7FFFFFFFu & ~0x400000u);
    RunPanel(LocalArguments(), [&](panel_testing::PanelDriver& panel) {
        ASSERT_TRUE(panel.LogIn(_T("operator"), _T("Operator-1")));
        COperatorPanelDlg* main = panel.WaitForMainWindow();
        ASSERT_NE(main, nullptr);
        OpenMaintTab(panel, *main);
        // Starts from an empty log, so that the first box counted below comes from a tap.
        platform::ui::ClearMessageBoxLog();
        // Both controls of the pair run the command.
        for (const UINT id : {1026u, 1027u, 1018u}) {
            Tap(panel, Page(), id);
            // Tap posts the command, so the box may come after it returns and has to be waited
            // for.
            ASSERT_TRUE(panel.WaitUntil([&] { return BoxTexts().size() >= 1; }, 3000))
                << static_cast<int>(id) << " " << GetCurrentUserRights();
            EXPECT_EQ(BoxTexts().back(),
                      CString(_T("[E.02.0180] You are not authorized to perform system maintenace. ")));
            // Without this, the box of one control would satisfy the wait for the next.
            platform::ui::ClearMessageBoxLog();
        }
        EXPECT_TRUE(Device().RequestsOf(_T("GetSetpoints")).empty());
        // A screen counts as open only with a window handle; a C++ object without one passes.
        EXPECT_EQ(ui_testing::FindWindowOf<CMaintFVHDlg>() != nullptr &&
                      ui_testing::FindWindowOf<CMaintFVHDlg>()->GetSafeHwnd() != nullptr,
                  false);
    });
}

TEST_F(MaintPageTest, ThePlaceholdersOpenAndClose) {
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg& main) {
        OpenMaintTab(panel, main);
        for (const auto& [id, captionOfCase] :
             std::vector<std::pair<UINT, CString>>{{1018, _T("Maint - POC Module")},
                                                   {1025, _T("Maint - CO2 Trap")},
                                                   {1022, _T("Maint - TNb Module")}}) {
            const CString caption = captionOfCase; // clang 14 cannot capture a structured binding in a lambda
            // The command is posted straight to the page, so it arrives even if the control is
            // hidden, as the mode cases expect of these three pairs.
            Tap(panel, Page(), id);
            CDialog* shown = nullptr;
            ASSERT_TRUE(panel.WaitUntil([&] {
                for (CWnd* window : ui_testing::LiveWindows()) {
                    CString text;
                    // The title is what tells the placeholders apart here, so a visible dialog of
                    // whichever class matches if its text is exact.
                    if (auto* dialog = dynamic_cast<CDialog*>(window);
                        dialog != nullptr && dialog->IsWindowVisible()) {
                        dialog->GetWindowText(text);
                        if (text == caption)
                            shown = dialog;
                    }
                }
                return shown != nullptr;
            })) << static_cast<int>(id);
            panel.Click(shown, IDOK);
            // Exists comes first, so a dialog already destroyed is not asked whether it is
            // visible.
            ASSERT_TRUE(panel.WaitUntil([&] { return !panel.Exists(shown) || !shown->IsWindowVisible(); }));
        }
    });
}

// Records the order of the updates it gets.
class RecordingScreen : public CMaintUpdatable {
public:
    // Keeps a reference to the log, which must outlive the screen.
    RecordingScreen(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    LRESULT OnLifeLineUpdate() override {
        m_log.push_back(m_name);
        return 0;
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

TEST_F(MaintPageTest, OpenScreensGetEachPacketInTheFixedOrder) {
    RunLoggedIn([&](panel_testing::PanelDriver& panel, COperatorPanelDlg&) {
        // Declaration order matters: log, screens, guards. Destruction runs backwards, so even
        // when an assertion leaves early, the slots are cleared while the screens and the log
        // still exist.
        std::vector<std::string> log;
        RecordingScreen counters(log, "counters"), selfTest(log, "self test"), efc(log, "efc"),
            epc(log, "epc"), leak(log, "leak");
        std::vector<std::unique_ptr<CMaintSlotGuard>> guards;
        panel.OnGui([&] {
            // Registered in another order than they are served.
            guards.push_back(std::make_unique<CMaintSlotGuard>(CMaintPage::ms_pSysCounterDlg, &counters));
            guards.push_back(std::make_unique<CMaintSlotGuard>(CMaintPage::ms_pEFCCalibDlg, &efc));
            guards.push_back(std::make_unique<CMaintSlotGuard>(CMaintPage::ms_pLeakTestDlg, &leak));
            guards.push_back(std::make_unique<CMaintSlotGuard>(CMaintPage::ms_pSelfTestDlg, &selfTest));
            guards.push_back(std::make_unique<CMaintSlotGuard>(CMaintPage::ms_pEPCCalibDlg, &epc));
        });
        Device().ChangeStatus([](CTOCStatusStruct& status) { status.SetTmpForTC(321); });
        // Waits for the new value and for a recorded update, since either alone could be seen
        // before the other.
        ASSERT_TRUE(panel.WaitUntil([&] { return GetGlobalStatus().GetTmpForTC() == 321 && !log.empty(); }));
        std::vector<std::string> first;
        panel.OnGui([&] {
            // Later packets may already have added further rounds, so only the first five entries
            // count. With fewer than five, the minimum keeps the range inside the log and the
            // comparison below fails.
            first.assign(log.begin(), log.begin() + std::min<std::size_t>(log.size(), 5));
            guards.clear();
        });
        // This order matches neither the registration (counters, efc, leak, self test, epc) nor
        // the construction of the screens, so neither can produce it by chance.
        EXPECT_EQ(first, (std::vector<std::string>{"leak", "epc", "efc", "self test", "counters"}));
        panel.OnGui([&] {
            EXPECT_EQ(CMaintPage::ms_pLeakTestDlg, nullptr) << "a guard clears its slot";
            // Emptied once the guards are gone, so an entry found later can only come from a slot
            // still in use.
            log.clear();
        });
        // A value other than 321 proves that a further packet arrived; without that proof, an
        // empty log would show nothing.
        Device().ChangeStatus([](CTOCStatusStruct& status) { status.SetTmpForTC(322); });
        ASSERT_TRUE(panel.WaitUntil([&] { return GetGlobalStatus().GetTmpForTC() == 322; }));
        panel.OnGui([&] { EXPECT_TRUE(log.empty()); });
    });
}

} // namespace
