// The preferences on the fake device: the ranges of the counts, the
// threshold and the least sample volume (typed in mL, stored in uL), the
// notice that a changed unit waits for the next start, and a change-free
// OK.
#include "operator_panel/config_dialogs/tests/dialog_session.h"
#include "operator_panel/config_system/dialogs/preferences_dlg.h"
#include "operator_panel/widgets/units/display_units.h"

namespace {

using config_testing::PanelDriver;
using config_testing::Press;
using config_testing::TextOf;
using Dialog = CCnfgSysPreferencesDlg;

// Only the beginning of the notice, to be used with Told, which compares prefixes.
const CString kNextSession = _T("[N.02.0454] You have changed System Preference.");

// The recorder lives in the fixture because the tests share the same starting record. They compare
// the number of stores and the sent values with what was typed.
class PreferencesTest : public panel_testing::PanelFixture {
protected:
    void SetUp() override {
        // The base set-up has to come first, since the recorder is built on the Device() it
        // provides.
        PanelFixture::SetUp();
        m_record = std::make_unique<config_testing::RecordDevice<CTOCCnfgPreferences>>(
            Device(), _T("GetPreferencesCnfg"), _T("SetPreferencesCnfg"), 49);
        CTOCCnfgPreferences stored;
        // The tests lean on these defaults: a least volume shown as 1.800 mL and the concentration
        // unit PPM.
        CTOCCnfgPreferences::Initialize(stored);
        m_record->SetStored(stored);
    }
    static void Run(const PanelDriver& panel, const std::function<void(Dialog&)>& script) {
        config_testing::RunDialog<Dialog>(
            panel, [] { return Dialog().DoModal(); }, script);
    }
    // Find returns 0 only when a box begins with the given text, so the reasons that follow it
    // need not be spelled out. An empty log gives false.
    static bool Told(const CString& start) {
        for (const auto& box : platform::ui::MessageBoxLog())
            if (box.text.Find(start) == 0)
                return true;
        return false;
    }
    std::unique_ptr<config_testing::RecordDevice<CTOCCnfgPreferences>> m_record;
};

struct Entry {
    UINT id;
    const TCHAR* text;
    bool accepted;
};

TEST_F(PreferencesTest, TheFieldsTakeOnlyTheirRanges) {
    // The values sit on both sides of the limits: 15 passes and 16 fails for the repetitions, 1
    // and 8192 pass while 0 and 8193 fail for the free space. A repetition count of 0 is valid,
    // but an empty field is not taken as 0.
    const Entry entries[] = {
        {Dialog::kSeqRepsId, _T("0"), true},        {Dialog::kSeqRepsId, _T("15"), true},
        {Dialog::kSeqRepsId, _T("16"), false},      {Dialog::kCalibRepsId, _T(""), false},
        {Dialog::kFreeSpaceId, _T("0"), false},     {Dialog::kFreeSpaceId, _T("8193"), false},
        {Dialog::kFreeSpaceId, _T("1"), true},      {Dialog::kFreeSpaceId, _T("8192"), true},
        {Dialog::kMinVolumeId, _T("0.009"), false}, {Dialog::kMinVolumeId, _T("10.000"), true},
    };
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        for (const Entry& entry : entries) {
            // The entries share the same checks, so the typed text is added to a failure message
            // to tell which one broke.
            SCOPED_TRACE(CString(entry.text).ToUtf8());
            platform::ui::ClearMessageBoxLog();
            // The recorder is not emptied between entries; the count before each run is subtracted
            // afterwards to get that entry's own stores.
            const std::size_t stores = m_record->Sent().size();
            Run(panel, [&](Dialog& dialog) {
                panel.Type(&dialog, entry.id, entry.text);
                Press(panel, dialog, IDOK);
                if (!entry.accepted) {
                    EXPECT_TRUE(Told(_T("[E.02.0019] Unable to save Preferences Configuration.")));
                    // A refused entry leaves the dialog open, so it must be cancelled or the modal
                    // run would not end.
                    Press(panel, dialog, IDCANCEL);
                }
            });
            EXPECT_EQ(m_record->Sent().size() - stores, entry.accepted ? 1u : 0u);
        }
    });
}

TEST_F(PreferencesTest, AVolumeTypedInMillilitresIsStoredInMicrolitresAndAUnitChangeIsTold) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Run(panel, [&](Dialog& dialog) {
            EXPECT_EQ(TextOf(panel, dialog, Dialog::kMinVolumeId), _T("1.800"));
            EXPECT_EQ(TextOf(panel, dialog, Dialog::kVolumeUnitNameId), _T("mL"));
            // Typed as 1.5 mL and stored as 1.5 x 1000 = 1500 uL; the 1.800 shown before
            // corresponds to 1800 uL.
            panel.Type(&dialog, Dialog::kMinVolumeId, _T("1.5"));
            Press(panel, dialog, IDOK);
        });
        EXPECT_FALSE(Told(kNextSession)) << "no unit changed";
        Run(panel, [&](Dialog& dialog) {
            panel.OnGui([&] {
                ComboSelectByData(*dynamic_cast<CComboBox*>(dialog.GetDlgItem(Dialog::kConcUnitId)),
                                  CONC_UNIT_PPB);
            });
            // Setting the selection from code does not notify the dialog, so the unit change is
            // announced by hand.
            Press(panel, dialog, Dialog::kConcUnitId, CBN_SELENDOK);
            Press(panel, dialog, IDOK);
        });
        EXPECT_TRUE(Told(kNextSession));
        // The new unit is only in the stored record; the running panel's mode is still 0 after the
        // store succeeded.
        EXPECT_EQ(GetConcUnitMode(), 0) << "the panel keeps its units until the next start";
    });
    const auto sent = m_record->Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_DOUBLE_EQ(sent[0].dMinSmplVolWithReagents, 1500);
    EXPECT_EQ(sent[0].concUnit, CONC_UNIT_PPM);
    EXPECT_EQ(sent[1].concUnit, CONC_UNIT_PPB);
    // The second run touched only the unit, yet the whole record is sent. The volume must come
    // through the conversion to mL and back as the same 1500.
    EXPECT_DOUBLE_EQ(sent[1].dMinSmplVolWithReagents, 1500);
}

TEST_F(PreferencesTest, OkWithoutAChangeStoresNothing) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
        Run(panel, [&](Dialog& dialog) { Press(panel, dialog, IDOK); });
    });
    EXPECT_TRUE(m_record->Sent().empty());
}

} // namespace
