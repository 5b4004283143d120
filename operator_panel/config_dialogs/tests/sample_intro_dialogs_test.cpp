// The sample-introduction dialogs' own rules beside the shared life cycle:
// the notices of their check boxes, the defaults after a failed fetch and
// the units they show.
#include "operator_panel/config_dialogs/sipper_dlg.h"
#include "operator_panel/config_dialogs/tests/dialog_session.h"

namespace {

using config_testing::PanelDriver;
using config_testing::Press;
using config_testing::Reply;
using config_testing::TextOf;

class SampleIntroDialogsTest : public panel_testing::PanelFixture {
protected:
    template <class Dialog>
    INT_PTR Open(const config_testing::DeviceState& state,
                 const std::function<void(PanelDriver&, Dialog&)>& script) {
        INT_PTR result = -2;
        RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
            config_testing::ApplyState(Device(), panel, state);
            platform::ui::ClearMessageBoxLog();
            result = config_testing::RunDialog<Dialog>(
                panel, [] { return Dialog().DoModal(); }, [&](Dialog& dialog) { script(panel, dialog); });
        });
        return result;
    }
    // A tap on a check box: it turns over, then tells the dialog.
    static void Tap(PanelDriver& panel, CDialog& dialog, UINT id) {
        panel.OnGui([&] {
            dialog.CheckDlgButton(
                static_cast<int>(id),
                dialog.IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        });
        Press(panel, dialog, id);
    }
    static bool Checked(PanelDriver& panel, CDialog& dialog, UINT id) {
        bool checked = false;
        panel.OnGui([&] { checked = dialog.IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED; });
        return checked;
    }
};

const CString kAcidNotice =
    _T("[N.02.0288] Upon completion of the Sample, some Acid will be pushed through the ")
    _T("Sipper Tube to flush the line.\n\rBe sure the line is in a Waste vial after ")
    _T("completion of the last replicate.");
const CString kWaterNotice =
    _T("[N.02.0289] Upon completion of the Sample, some Water will be pushed through ")
    _T("the Sipper Tube to flush the line.\n\rBe sure the line is in a Waste vial ")
    _T("after completion of the last replicate.");

TEST_F(SampleIntroDialogsTest, TheSippersFlushesTellWhatTheyDoOnlyWhenCheckedAndNoticesAreOn) {
    config_testing::RecordDevice<CTOCCnfgSipper> device(Device(), _T("GetSipperCnfg"), _T("SetSipperCnfg"),
                                                        38);
    CTOCCnfgSipper stored;
    CTOCCnfgSipper::Initialize(stored); // no flushes
    device.SetStored(stored);
    using Dialog = CCnfgSISipperDlg;
    config_testing::DeviceState notices;
    notices.notices = TRUE;
    Open<Dialog>(notices, [&](PanelDriver& panel, Dialog& dialog) {
        Tap(panel, dialog, Dialog::kFlushAcidId);
        Tap(panel, dialog, Dialog::kFlushAcidId);
        Tap(panel, dialog, Dialog::kFlushWaterId);
        Tap(panel, dialog, Dialog::kFlushAcidId);
        EXPECT_EQ(BoxTexts(), (std::vector<CString>{kAcidNotice, kWaterNotice, kAcidNotice}));
        platform::ui::ClearMessageBoxLog();
        Press(panel, dialog, IDOK);
    });
    ASSERT_EQ(device.Sent().size(), 1u);
    EXPECT_EQ(device.Sent()[0].bFlushWithAcid, 1);
    EXPECT_EQ(device.Sent()[0].bFlushWithWtr, 1) << "both flushes together";

    Open<Dialog>({}, [&](PanelDriver& panel, Dialog& dialog) {
        Tap(panel, dialog, Dialog::kFlushAcidId);
        Tap(panel, dialog, Dialog::kPromptId);
        EXPECT_TRUE(BoxTexts().empty());
        Press(panel, dialog, IDCANCEL);
    });
}

TEST_F(SampleIntroDialogsTest, TheSipperShowsItsDefaultsAfterAFailedFetchAndStoresMicrolitres) {
    config_testing::RecordDevice<CTOCCnfgSipper> device(Device(), _T("GetSipperCnfg"), _T("SetSipperCnfg"),
                                                        38);
    device.FailFetch(Reply::Failing(panel_testing::Fault::garbage));
    using Dialog = CCnfgSISipperDlg;
    const INT_PTR result = Open<Dialog>({}, [&](PanelDriver& panel, Dialog& dialog) {
        EXPECT_TRUE(Checked(panel, dialog, Dialog::kPromptId));
        EXPECT_FALSE(Checked(panel, dialog, Dialog::kFlushAcidId));
        EXPECT_FALSE(Checked(panel, dialog, Dialog::kFlushWaterId));
        // The shipped preferences show millilitres.
        EXPECT_EQ(TextOf(panel, dialog, Dialog::kVolumeId), CString(_T("3.000")));
        EXPECT_EQ(TextOf(panel, dialog, Dialog::kVolumeLabelId), CString(_T("Sample Prime Volume (mL)")));
        panel.Type(&dialog, Dialog::kVolumeId, CString());
        platform::ui::ClearMessageBoxLog();
        Press(panel, dialog, IDOK);
        EXPECT_TRUE(panel.Exists(&dialog));
        ASSERT_FALSE(BoxTexts().empty());
        EXPECT_EQ(BoxTexts()[0],
                  CString(_T("[E.02.0013] Unable to update Sipper Configuration.\n\rReason(s):")
                          _T("\n\rSample Prime Volume (mL) should be a numeric value between 0 ")
                          _T("and 10.")));
        panel.Type(&dialog, Dialog::kVolumeId, _T("7.5"));
        Press(panel, dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(device.Sent().size(), 1u);
    EXPECT_DOUBLE_EQ(device.Sent()[0].dSmplInletVol, 7500);
    EXPECT_EQ(device.Sent()[0].bPromptStartOfSmpl, 1);
    EXPECT_EQ(device.Sent()[0].bFlushWithAcid, 0);
}

} // namespace
