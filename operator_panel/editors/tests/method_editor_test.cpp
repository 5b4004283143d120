// The method editor page against the fake device: what it loads at start,
// what each command sends and in which units, and the messages the operator
// meets on the way.
#include "operator_panel/editors/method/method_dialog_hooks.h"
#include "operator_panel/editors/tests/method_editor_fixture.h"
#include "operator_panel/shell/display_units.h"

namespace {

using namespace method_testing;

const CString kSaved = _T("[N.02.0238] Method has been saved.");

TEST_F(MethodEditorTest, ShowsTheLastLoadedMethodInTheDisplayUnitsAndStoresItInMicrolitres) {
    Store().Store(StoredMethod(_T("Lake"), OXIDATION_MODE_WET_CHEMISTRY, AM_ALT_TIC_AND_NPOC));
    Store().SetLastLoaded(_T("Lake"));
    RunEditor([&](PanelDriver& panel, CEditorMethodDlg& page) {
        EXPECT_EQ(page.GetState(), CEditorMethodDlg::METHOD_STATE_STORED);
        EXPECT_EQ(TextOf(panel, page, kName), CString(_T("Lake")));
        EXPECT_EQ(TextOf(panel, page, kSampleVolume), FormatVolume(1.0)) << "1000 µL shown in mL";
        EXPECT_FALSE(page.IsModified());
        Answer({true}); // the minimum-volume question (1500 µL < 1800 µL)
        Type(panel, page, kSampleVolume, _T("1.5"));
        EXPECT_TRUE(page.IsModified());
        Press(panel, page, kSave);
        EXPECT_EQ(SentSince(), (std::vector<CString>{_T("GetActiveSequence "), _T("GetPreferencesCnfg "),
                                                     _T("UpdateMethodAndGet Lake"),
                                                     _T("SetMethodAsLastLoadedMethod Lake")}));
        EXPECT_EQ(BoxTexts(), std::vector<CString>{kSaved}) << "2000 µL meets the minimum";
        EXPECT_FALSE(page.IsModified());
    });
    const auto sent = Store().Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_DOUBLE_EQ(sent[0].dSmplVolumePerRepl, 1500.0);
    EXPECT_DOUBLE_EQ(sent[0].dRgntAcidVolume, 500.0);
    EXPECT_EQ(Store().Get(_T("Lake")).strLastModifiedBy, CString(kUser));
}

} // namespace
