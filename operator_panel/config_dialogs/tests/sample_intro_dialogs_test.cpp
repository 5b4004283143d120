// The sample-introduction dialogs' own rules beside the shared life cycle:
// the notices of their check boxes, the defaults after a failed fetch and
// the units they show.
#include "operator_panel/config_dialogs/rotary_as_dlg.h"
#include "operator_panel/config_dialogs/sipper_dlg.h"
#include "operator_panel/config_dialogs/solids_dlg.h"
#include "operator_panel/config_dialogs/solids_ringdown_dlg.h"
#include "operator_panel/config_dialogs/tests/dialog_session.h"
#include "operator_panel/config_dialogs/xyz_as_dlg.h"

namespace {

using config_testing::PanelDriver;
using config_testing::Press;
using config_testing::Reply;
using config_testing::TextOf;

// Runs one sample-introduction dialog per test against a scripted device and compares what the
// dialog shows with what it sends back. A test first registers a RecordDevice for the dialog's
// fetch and store requests and gives it a stored record or a failing fetch, because the dialog
// fetches as it opens. Open then starts a logged-in panel, applies the notice setting and hands
// the live dialog to the test's script, which works it through Tap, Press and Type and has to
// close it with OK or Cancel. The records that arrived are read from device.Sent() once Open has
// returned.
class SampleIntroDialogsTest : public panel_testing::PanelFixture {
protected:
    // Logs in afresh on each call, so a test that opens twice goes through two sessions against
    // the same device, and Sent() keeps counting across them. The state is applied before the
    // dialog exists, and the box log is cleared after that, so BoxTexts() starts with what the
    // dialog itself raised.
    template <class Dialog>
    INT_PTR Open(const config_testing::DeviceState& state,
                 const std::function<void(PanelDriver&, Dialog&)>& script) {
        // Neither IDOK, IDCANCEL nor DoModal's failure value -1, so a dialog that did not run
        // cannot pass for one that was closed.
        INT_PTR result = -2;
        RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg&) {
            config_testing::ApplyState(Device(), panel, state);
            platform::ui::ClearMessageBoxLog();
            // The dialog is a temporary inside the DoModal call. The reference given to the script
            // is good only while the dialog is open, so a script must not keep it.
            result = config_testing::RunDialog<Dialog>(
                panel, [] { return Dialog().DoModal(); }, [&](Dialog& dialog) { script(panel, dialog); });
        });
        return result;
    }
    // A tap on a check box: it turns over, then tells the dialog.
    static void Tap(PanelDriver& panel, CDialog& dialog, UINT id) {
        // CheckDlgButton changes the mark without sending a click, so the Press that follows has
        // to tell the dialog. The order matters: a handler that reads the box must find the new
        // state.
        panel.OnGui([&] {
            dialog.CheckDlgButton(
                static_cast<int>(id),
                dialog.IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        });
        Press(panel, dialog, id);
    }
    // Reads the box on the GUI thread, which owns the controls. OnGui has to finish before the
    // local is returned.
    static bool Checked(PanelDriver& panel, CDialog& dialog, UINT id) {
        bool checked = false;
        panel.OnGui([&] { checked = dialog.IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED; });
        return checked;
    }
};

// Compared as a whole, so the line break counts too: it is "\n\r", in that order.
const CString kAcidNotice =
    _T("[N.02.0288] Upon completion of the Sample, some Acid will be pushed through the ")
    _T("Sipper Tube to flush the line.\n\rBe sure the line is in a Waste vial after ")
    _T("completion of the last replicate.");
const CString kWaterNotice =
    _T("[N.02.0289] Upon completion of the Sample, some Water will be pushed through ")
    _T("the Sipper Tube to flush the line.\n\rBe sure the line is in a Waste vial ")
    _T("after completion of the last replicate.");

// Starts from a record without flushes, so the first tap on a flush box checks it. The first run
// has notices on, the second leaves them at their default.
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
        // Four taps give three notices: acid on, acid off (silent), water on, acid on. The water
        // box does not uncheck the acid box or suppress its notice.
        EXPECT_EQ(BoxTexts(), (std::vector<CString>{kAcidNotice, kWaterNotice, kAcidNotice}));
        platform::ui::ClearMessageBoxLog();
        Press(panel, dialog, IDOK);
    });
    ASSERT_EQ(device.Sent().size(), 1u);
    // Three taps on acid and one on water, both odd, leave both boxes checked from an unchecked
    // start.
    EXPECT_EQ(device.Sent()[0].bFlushWithAcid, 1);
    EXPECT_EQ(device.Sent()[0].bFlushWithWtr, 1) << "both flushes together";

    // With the default state, neither a tap on a flush box nor one on the prompt box raises a
    // message.
    Open<Dialog>({}, [&](PanelDriver& panel, Dialog& dialog) {
        Tap(panel, dialog, Dialog::kFlushAcidId);
        Tap(panel, dialog, Dialog::kPromptId);
        EXPECT_TRUE(BoxTexts().empty());
        Press(panel, dialog, IDCANCEL);
    });
}

// Covers three steps in one opening: the defaults on show, an OK that is refused, and an OK that
// stores a corrected volume. The record holds microlitres while the field shows millilitres, a
// factor of 1000.
TEST_F(SampleIntroDialogsTest, TheSipperShowsItsDefaultsAfterAFailedFetchAndStoresMicrolitres) {
    config_testing::RecordDevice<CTOCCnfgSipper> device(Device(), _T("GetSipperCnfg"), _T("SetSipperCnfg"),
                                                        38);
    // Must come before Open, as the fetch happens while the dialog is opening.
    device.FailFetch(Reply::Failing(panel_testing::Fault::garbage));
    using Dialog = CCnfgSISipperDlg;
    const INT_PTR result = Open<Dialog>({}, [&](PanelDriver& panel, Dialog& dialog) {
        EXPECT_TRUE(Checked(panel, dialog, Dialog::kPromptId));
        EXPECT_FALSE(Checked(panel, dialog, Dialog::kFlushAcidId));
        EXPECT_FALSE(Checked(panel, dialog, Dialog::kFlushWaterId));
        // The shipped preferences show millilitres.
        EXPECT_EQ(TextOf(panel, dialog, Dialog::kVolumeId), CString(_T("3.000")));
        EXPECT_EQ(TextOf(panel, dialog, Dialog::kVolumeLabelId), CString(_T("Sample Prime Volume (mL)")));
        // An empty field is not taken as zero: OK refuses it as not numeric.
        panel.Type(&dialog, Dialog::kVolumeId, CString());
        // Drops what the failed fetch has reported, so that the first box in the log is the
        // refusal of OK.
        platform::ui::ClearMessageBoxLog();
        Press(panel, dialog, IDOK);
        EXPECT_TRUE(panel.Exists(&dialog));
        // Guards the index below. An ASSERT inside the script leaves just the script, not the
        // whole test.
        ASSERT_FALSE(BoxTexts().empty());
        // The reason quotes the label with its unit, so the limits 0 and 10 are meant in
        // millilitres here, not in the record's microlitres.
        EXPECT_EQ(BoxTexts()[0],
                  CString(_T("[E.02.0013] Unable to update Sipper Configuration.\n\rReason(s):")
                          _T("\n\rSample Prime Volume (mL) should be a numeric value between 0 ")
                          _T("and 10.")));
        panel.Type(&dialog, Dialog::kVolumeId, _T("7.5"));
        Press(panel, dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(device.Sent().size(), 1u);
    // 7.5 mL typed becomes 7.5 * 1000 = 7500 in the record.
    EXPECT_DOUBLE_EQ(device.Sent()[0].dSmplInletVol, 7500);
    // The boxes were not touched, so the defaults shown after the failed fetch are stored along
    // with the typed volume.
    EXPECT_EQ(device.Sent()[0].bPromptStartOfSmpl, 1);
    EXPECT_EQ(device.Sent()[0].bFlushWithAcid, 0);
}

// The first run changes another field and must leave the odd fraction alone; the second picks a
// listed item and must replace it.
TEST_F(SampleIntroDialogsTest, ASplitFractionThatNoItemCarriesIsShownAndStoredUnchanged) {
    config_testing::RecordDevice<CTOCCnfgSolidsRingdown> device(Device(), _T("GetSolidsRingdownCnfg"),
                                                                _T("SetSolidsRingdownCnfg"), 75);
    CTOCCnfgSolidsRingdown stored;
    // Not among the list's items, so the dialog has to show it by other means than selecting an
    // item.
    stored.nInitialSplitFraction = 90;
    stored.bSplitByTOCConc = 1;
    device.SetStored(stored);
    using Dialog = CCnfgSISolidsRingdownDlg;
    Open<Dialog>({}, [&](PanelDriver& panel, Dialog& dialog) {
        EXPECT_EQ(TextOf(panel, dialog, Dialog::kSplitId), CString(_T("90")));
        // Gives the dialog a change to store that has nothing to do with the split.
        panel.Type(&dialog, Dialog::kSniffId, _T("10:00"));
        Press(panel, dialog, IDOK);
    });
    Open<Dialog>({}, [&](PanelDriver& panel, Dialog& dialog) {
        // Showing a fraction outside the list must not count as a change by the operator.
        EXPECT_FALSE(dialog.IsModified());
        // SetCurSel moves the selection without a notice, so the dialog learns of it from the
        // CBN_SELENDOK sent next. Without that, it would not be marked as modified.
        panel.OnGui([&] { static_cast<CComboBox*>(dialog.GetDlgItem(Dialog::kSplitId))->SetCurSel(1); });
        Press(panel, dialog, Dialog::kSplitId, CBN_SELENDOK);
        EXPECT_TRUE(dialog.IsModified());
        Press(panel, dialog, IDOK);
    });
    ASSERT_EQ(device.Sent().size(), 2u);
    EXPECT_EQ(device.Sent()[0].nInitialSplitFraction, 90);
    EXPECT_EQ(device.Sent()[0].bSplitByTOCConc, 1) << "the hidden box goes back as fetched";
    // The field reads minutes and seconds: 10:00 is 10 * 60 = 600 seconds.
    EXPECT_EQ(device.Sent()[0].ctsSniffDetectTime.GetTotalSeconds(), 600);
    // The item at index 1 carries 10, which replaces the fetched 90.
    EXPECT_EQ(device.Sent()[1].nInitialSplitFraction, 10);
}

// Tries values on both sides of a limit: flow takes 5 and 40 but refuses 4 and 41, the baseline
// time takes 00:30 but refuses 00:29, and an empty target is refused.
TEST_F(SampleIntroDialogsTest, TheSolidsCrdsLimitsRefuseJustBeyondThemAndTakeTheirBounds) {
    config_testing::RecordDevice<CTOCCnfgSolidsRingdown> device(Device(), _T("GetSolidsRingdownCnfg"),
                                                                _T("SetSolidsRingdownCnfg"), 75);
    using Dialog = CCnfgSISolidsRingdownDlg;
    // One value typed into one field of a freshly opened dialog; `stores` tells whether OK accepts
    // it, and so whether OK closes the dialog.
    struct Case {
        UINT id;
        const TCHAR* text;
        bool stores;
    };
    const std::vector<Case> cases{
        {Dialog::kFlowId, _T("4"), false},         {Dialog::kFlowId, _T("41"), false},
        {Dialog::kFlowId, _T("5"), true},          {Dialog::kFlowId, _T("40"), true},
        {Dialog::kBaselineId, _T("00:29"), false}, {Dialog::kBaselineId, _T("00:30"), true},
        {Dialog::kTargetId, _T(""), false}};
    for (const Case& c : cases) {
        // Sent() grows over the cases, so each one is measured against the count before it rather
        // than against a fixed number.
        const std::size_t before = device.Sent().size();
        Open<Dialog>({}, [&](PanelDriver& panel, Dialog& dialog) {
            panel.Type(&dialog, c.id, c.text);
            Press(panel, dialog, IDOK);
            // A refused OK leaves the dialog open, and Open would not return without the Cancel.
            // An accepted OK has already closed it.
            if (!c.stores)
                Press(panel, dialog, IDCANCEL);
        });
        // The index comes from the element's address, which works because the loop takes the cases
        // by reference; a copy would give a meaningless distance.
        EXPECT_EQ(device.Sent().size(), before + (c.stores ? 1 : 0)) << "case " << (&c - cases.data());
    }
}

// Here the fetch is answered with an error result and an empty text, rather than with an
// unreadable reply.
TEST_F(SampleIntroDialogsTest, TheSolidsCrdsDefaultsAfterAFailedFetch) {
    config_testing::RecordDevice<CTOCCnfgSolidsRingdown> device(Device(), _T("GetSolidsRingdownCnfg"),
                                                                _T("SetSolidsRingdownCnfg"), 75);
    device.FailFetch(Reply::Result(-4, CString()));
    using Dialog = CCnfgSISolidsRingdownDlg;
    Open<Dialog>({}, [&](PanelDriver& panel, Dialog& dialog) {
        std::vector<CString> shown;
        // The order of the ids has to match the order of the expected texts below.
        for (const UINT id : {Dialog::kSplitId, Dialog::kFlowId, Dialog::kTargetId, Dialog::kSniffId,
                              Dialog::kBaselineId, Dialog::kPulseId})
            shown.push_back(TextOf(panel, dialog, id));
        EXPECT_EQ(shown, (std::vector<CString>{_T("5"), _T("30"), _T("5000"), _T("03:00"), _T("03:00"),
                                               _T("08:00")}));
        EXPECT_FALSE(Checked(panel, dialog, Dialog::kFirstSniffId));
        // Defaults that stand in for a failed fetch count as a change, although the operator has
        // touched nothing.
        EXPECT_TRUE(dialog.IsModified());
        Press(panel, dialog, IDCANCEL);
    });
}

// The record holds two values beyond their ranges, one in a disabled field and one that is hidden.
// Neither may hold up OK, and both must return unaltered.
TEST_F(SampleIntroDialogsTest, TheXyzTraysAreShownOnlyAndADisabledWashTimeGoesBackAsFetched) {
    config_testing::RecordDevice<CTOCCnfgXyzAS> device(Device(), _T("GetCnfgXyzAS"), _T("SetCnfgXyzAS"), 34);
    CTOCCnfgXyzAS stored;
    stored.sttxTrayType = static_cast<SmplTrayTypeXYZAS>(1);
    stored.stdxTrayType = static_cast<StdTrayTypeXYZAS>(1);
    // With the end wash off, its time field is disabled, which is what spares the 9 minutes below
    // from the range check.
    stored.bWashNeedleAtEndSequence = 0;
    stored.ctspTimeOfNeedleWashEndSequence = CTimeSpanExt(0, 9, 0); // beyond its range
    stored.sWasteNeedleDpthpct = 150;                               // hidden, beyond its range
    device.SetStored(stored);
    using Dialog = CCnfgSIXYZASDlg;
    Open<Dialog>({}, [&](PanelDriver& panel, Dialog& dialog) {
        EXPECT_TRUE(Checked(panel, dialog, Dialog::kSampleTrayId));
        EXPECT_TRUE(Checked(panel, dialog, Dialog::kStandardTrayId));
        EXPECT_TRUE(Checked(panel, dialog, Dialog::kOpenVialsId));
        EXPECT_FALSE(config_testing::Enabled(panel, dialog, Dialog::kEndTimeId));
        EXPECT_TRUE(config_testing::Enabled(panel, dialog, Dialog::kStartTimeId));
        // Press rather than Tap: the click is reported without turning the box over. The dialog
        // counts it as a change, yet the tray type sent at the end is still 1.
        Press(panel, dialog, Dialog::kSampleTrayId);
        EXPECT_TRUE(dialog.IsModified());
        // The two vial buttons exclude each other, so pressing the closed one takes the mark from
        // the open one.
        Press(panel, dialog, Dialog::kClosedVialsId);
        EXPECT_FALSE(Checked(panel, dialog, Dialog::kOpenVialsId));
        // The start wash was on, as its enabled time field showed above; this tap turns it off and
        // disables that field at once.
        Tap(panel, dialog, Dialog::kWashAtStartId);
        EXPECT_FALSE(config_testing::Enabled(panel, dialog, Dialog::kStartTimeId));
        Press(panel, dialog, IDOK);
    });
    ASSERT_EQ(device.Sent().size(), 1u);
    const CTOCCnfgXyzAS sent = device.Sent()[0];
    EXPECT_EQ(sent.sttxTrayType, 1);
    EXPECT_EQ(sent.stdxTrayType, 1);
    EXPECT_EQ(sent.vtVialType, VIAL_CLOSED);
    EXPECT_EQ(sent.bWashNeedleAtStartSample, 0);
    // The 9 minutes come back as 540 seconds, neither cut to the range nor reset to a default.
    EXPECT_EQ(sent.ctspTimeOfNeedleWashEndSequence.GetTotalSeconds(), 9 * 60);
    EXPECT_EQ(sent.sWasteNeedleDpthpct, 150);
}

// The default depth of 96 lies one above the limit of 95, so defaults accepted as they stand are
// not stored. The operator has to lower the depth first.
TEST_F(SampleIntroDialogsTest, AfterAFailedFetchTheXyzWashDepthDefaultIsRefusedUntilCorrected) {
    config_testing::RecordDevice<CTOCCnfgXyzAS> device(Device(), _T("GetCnfgXyzAS"), _T("SetCnfgXyzAS"), 34);
    device.FailFetch(Reply::Result(-15, _T("None stored.")));
    using Dialog = CCnfgSIXYZASDlg;
    Open<Dialog>({}, [&](PanelDriver& panel, Dialog& dialog) {
        EXPECT_EQ(TextOf(panel, dialog, Dialog::kWashDepthId), CString(_T("96")));
        EXPECT_EQ(TextOf(panel, dialog, Dialog::kVolumeId), CString(_T("5.000")));
        // Removes the report of the failed fetch, since the check below expects exactly one box.
        platform::ui::ClearMessageBoxLog();
        Press(panel, dialog, IDOK);
        EXPECT_EQ(BoxTexts(),
                  std::vector<CString>{_T("[E.02.0013] Unable to update XYZ Autosampler ")
                                       _T("configuration.\n\rReason(s):\n\rWash Needle Depth should ")
                                       _T("be a numeric value between 0 and 95.")});
        // The range check comes before the store, so the refused OK has sent nothing.
        EXPECT_TRUE(device.Sent().empty());
        // 95 is the upper bound itself and is accepted.
        panel.Type(&dialog, Dialog::kWashDepthId, _T("95"));
        Press(panel, dialog, IDOK);
    });
    ASSERT_EQ(device.Sent().size(), 1u);
    EXPECT_EQ(device.Sent()[0].sWshNeedleDpthpct, 95);
    // The untouched default of 5.000 mL goes out as 5000 microlitres.
    EXPECT_DOUBLE_EQ(device.Sent()[0].dSmplInletVol, 5000);
    EXPECT_EQ(device.Sent()[0].ctspTimeOfNeedleWashStartSample.GetTotalSeconds(), 30);
}

// Two values the dialog cannot show are treated differently: the tray type goes back as fetched,
// while the vial type is replaced by the one the dialog falls back to.
TEST_F(SampleIntroDialogsTest, TheRotaryKeepsAHiddenTrayAndAnUnknownVialTypeBecomesClosed) {
    config_testing::RecordDevice<CTOCCnfgRotaryAS> device(Device(), _T("GetCnfgRotaryAS"),
                                                          _T("SetCnfgRotaryAS"), 35);
    CTOCCnfgRotaryAS stored;
    CTOCCnfgRotaryAS::Initialize(stored);
    stored.sttrTrayType = ROTARY_TRAY_14ML_VIALS;
    // No vial button stands for 7. The dialog marks the closed one, and OK then stores
    // VIAL_CLOSED.
    stored.vtVialType = static_cast<VialType>(7);
    stored.bWashNeedleAtStartSample = 0;
    stored.sNumberOfNeedleWashStartSample = 0; // beyond its range, but disabled
    device.SetStored(stored);
    using Dialog = CCnfgSIRotaryASDlg;
    Open<Dialog>({}, [&](PanelDriver& panel, Dialog& dialog) {
        // The fetched tray is not the one this box stands for, so it stays unchecked; that must
        // not be read as a choice of another tray.
        EXPECT_FALSE(Checked(panel, dialog, Dialog::kTray40Id));
        EXPECT_TRUE(Checked(panel, dialog, Dialog::kClosedVialsId));
        EXPECT_FALSE(config_testing::Enabled(panel, dialog, Dialog::kStartWashesId));
        EXPECT_TRUE(config_testing::Enabled(panel, dialog, Dialog::kEndWashesId));
        // A change to an enabled field, so that OK has something to store while the disabled count
        // of 0 stays as it is.
        panel.Type(&dialog, Dialog::kEndWashesId, _T("4"));
        Press(panel, dialog, IDOK);
    });
    ASSERT_EQ(device.Sent().size(), 1u);
    const CTOCCnfgRotaryAS sent = device.Sent()[0];
    EXPECT_EQ(sent.sttrTrayType, ROTARY_TRAY_14ML_VIALS);
    EXPECT_EQ(sent.vtVialType, VIAL_CLOSED);
    EXPECT_EQ(sent.sNumberOfNeedleWashStartSample, 0);
    EXPECT_EQ(sent.sNumberOfNeedleWashEndSequence, 4);
}

// Checks the defaults first, then stores them with two changes, so the record shows both the unit
// conversion and the box.
TEST_F(SampleIntroDialogsTest, TheRotaryDefaultsAfterAFailedFetchAndItsVolumeInMillilitres) {
    config_testing::RecordDevice<CTOCCnfgRotaryAS> device(Device(), _T("GetCnfgRotaryAS"),
                                                          _T("SetCnfgRotaryAS"), 35);
    device.FailFetch(Reply::Result(-15, _T("None stored.")));
    using Dialog = CCnfgSIRotaryASDlg;
    Open<Dialog>({}, [&](PanelDriver& panel, Dialog& dialog) {
        std::vector<CString> shown;
        for (const UINT id : {Dialog::kVolumeId, Dialog::kSampleDepthId, Dialog::kWashDepthId,
                              Dialog::kStirSpeedId, Dialog::kStartWashesId, Dialog::kEndWashesId})
            shown.push_back(TextOf(panel, dialog, id));
        // In the order of the ids above: volume, sample depth, wash depth, stir speed, start
        // washes, end washes.
        EXPECT_EQ(shown, (std::vector<CString>{_T("2.000"), _T("96"), _T("96"), _T("6"), _T("1"), _T("1")}));
        EXPECT_TRUE(Checked(panel, dialog, Dialog::kTray40Id));
        EXPECT_TRUE(Checked(panel, dialog, Dialog::kOpenVialsId));
        EXPECT_FALSE(Checked(panel, dialog, Dialog::kStirInASId));
        EXPECT_TRUE(dialog.IsModified());
        panel.Type(&dialog, Dialog::kVolumeId, _T("2.5"));
        // Stirring is off by default, so one tap turns it on, and the record carries 1.
        Tap(panel, dialog, Dialog::kStirInASId);
        Press(panel, dialog, IDOK);
    });
    ASSERT_EQ(device.Sent().size(), 1u);
    // 2.5 mL times 1000 gives 2500 microlitres.
    EXPECT_DOUBLE_EQ(device.Sent()[0].dSmplInletVol, 2500);
    EXPECT_EQ(device.Sent()[0].SampleStirringInAS, 1);
}

// Both buttons use the same store request and differ in its first argument: Set Now sends 1 and
// keeps the dialog open, OK sends 0 and closes it.
TEST_F(SampleIntroDialogsTest, SetNowStoresWithArgumentOneAlsoUnchangedAndStaysOpen) {
    config_testing::RecordDevice<CTOCCnfgSolids> device(Device(), _T("GetSolidsCnfg"), _T("SetSolidsCnfg"),
                                                        62);
    // Set Now depends on the sample introduction in use, so the device's status is changed before
    // the dialog opens.
    Device().ChangeStatus(
        [](CTOCStatusStruct& status) { status.SetSampleIntroInUse(static_cast<SampleIntro>(6)); });
    using Dialog = CCnfgSISolidsDlg;
    config_testing::DeviceState notices;
    notices.notices = TRUE;
    const INT_PTR result = Open<Dialog>(notices, [&](PanelDriver& panel, Dialog& dialog) {
        // The status reaches the panel on its own schedule; reading the button before it has
        // arrived could find it still disabled.
        ASSERT_TRUE(panel.WaitUntil([] { return GetGlobalStatus().GetSampleIntroInUse() == 6; }));
        EXPECT_TRUE(config_testing::Enabled(panel, dialog, Dialog::kSetNowId));
        // Nothing has been edited yet, so this shows that Set Now stores even without a change.
        Press(panel, dialog, Dialog::kSetNowId);
        EXPECT_EQ(BoxTexts(), std::vector<CString>{_T("[N.03.0472]The values have been updated.")});
        EXPECT_FALSE(dialog.IsModified());
        // Unchecking the %SOM display disables the carbon content, which is stored all the same.
        Tap(panel, dialog, Dialog::kDisplaySomId);
        EXPECT_FALSE(config_testing::Enabled(panel, dialog, Dialog::kSomCarbonId));
        Press(panel, dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // The argument is not part of the record, so it is read from the raw requests instead of from
    // Sent().
    const auto stores = Device().RequestsOf(_T("SetSolidsCnfg"));
    ASSERT_EQ(stores.size(), 2u);
    EXPECT_EQ(stores[0].m_strArg1, CString(_T("1")));
    EXPECT_EQ(stores[1].m_strArg1, CString(_T("0")));
    ASSERT_EQ(device.Sent().size(), 2u);
    EXPECT_EQ(device.Sent()[1].bShowSOMEverywhere, 0);
    // The disabled field still supplies its value: 58 goes out although the display is off.
    EXPECT_DOUBLE_EQ(device.Sent()[1].dSOMCarbonContent, 58);
    EXPECT_DOUBLE_EQ(device.Sent()[1].dSmplInletVol, 5000);
}

// The status is left as it is, so Set Now stays disabled while OK remains available. The defaults
// are then read in the order of the ids.
TEST_F(SampleIntroDialogsTest,
       SetNowIsDisabledWhileAnotherDeviceIsInUseWithoutCrdsAndDefaultsAfterAFailedFetch) {
    config_testing::RecordDevice<CTOCCnfgSolids> device(Device(), _T("GetSolidsCnfg"), _T("SetSolidsCnfg"),
                                                        62);
    device.FailFetch(Reply::Result(-15, CString()));
    using Dialog = CCnfgSISolidsDlg;
    Open<Dialog>({}, [&](PanelDriver& panel, Dialog& dialog) {
        EXPECT_FALSE(config_testing::Enabled(panel, dialog, Dialog::kSetNowId));
        EXPECT_TRUE(config_testing::Enabled(panel, dialog, IDOK));
        std::vector<CString> shown;
        for (const UINT id :
             {Dialog::kStandbyId, Dialog::kOffsetId, Dialog::kFillId, Dialog::kPurgeId, Dialog::kCupId,
              Dialog::kCyclesId, Dialog::kPrimeId, Dialog::kReplicatePrimeId, Dialog::kChaseId})
            shown.push_back(TextOf(panel, dialog, id));
        // Three forms side by side: plain numbers, times as minutes and seconds, and volumes in
        // millilitres with three decimals.
        EXPECT_EQ(shown, (std::vector<CString>{_T("900"), _T("100"), _T("00:10"), _T("00:20"), _T("01:30"),
                                               _T("3"), _T("5.000"), _T("1.000"), _T("0.200")}));
        EXPECT_EQ(TextOf(panel, dialog, Dialog::kChaseLabelId), CString(_T("Sample Chase Volume (mL)")));
        EXPECT_TRUE(Checked(panel, dialog, Dialog::kDisplaySomId));
        EXPECT_TRUE(dialog.IsModified());
        Press(panel, dialog, IDCANCEL);
    });
}

} // namespace
