// The react/detect times dialog opened as the method editor opens it, on
// the editor's method record: the ranges of each oxidation mode, a
// calibrated method kept as it is, and OK writing only a changed valid set.
#include "operator_panel/editors/samples/react_detect_times_dlg.h"
#include "operator_panel/editors/samples/tests/sample_dialogs_fixture.h"
#include "shared_types/records/method.h"

namespace {

using namespace sample_testing;

// Control IDs of the time fields. The tests open template 329 for wet chemistry and 330 for
// combustion, and a field can be typed into only if the opened template has it.
enum : UINT {
    kTicReact = 1039,
    kTicDetect = 1040,
    kTocReact = 1042,
    kTocDetect = 1043,
    kPocDetect = 1047,
    kTcDetect = 1065,
    kTnbDetect = 1105,
    kSolidsReact = 1221,
    kSolidsDetect = 1220,
};

CTimeSpanExt MinSec(int minutes, int seconds) {
    return CTimeSpanExt(0, minutes, seconds);
}

// What makes a method calibrated here is an entry in its list of calibration summaries; an empty
// summary is enough. The other times keep the values that Initialize gives for the mode.
TOCMethodStruct Method(TOCOxidationMode mode, const CString& name = _T("River"), bool calibrated = false) {
    TOCMethodStruct method;
    method.Initialize(mode);
    method.strName = name;
    if (calibrated) {
        method.lstCalibSummary.AddTail(new TOCMthCalibSummary);
    }
    return method;
}

class ReactDetectTimesTest : public SampleDialogsTest {
protected:
    // The dialog run on the method with `typed` entered; then OK.
    INT_PTR TypeAndConfirm(UINT templateId, TOCMethodStruct& method,
                           const std::vector<std::pair<UINT, CString>>& typed) {
        // The dialog gets a pointer to the caller's method, so whatever OK stores can be read from
        // that record after the run. The result is that of the modal run: IDOK only if the dialog
        // itself closed with it.
        CEditorMthRDTimesDlg dialog(templateId, &method);
        return panel_testing::RunModal<CEditorMthRDTimesDlg>(
            dialog, [&](PanelDriver& panel, CEditorMthRDTimesDlg& shown) {
                for (const auto& [id, text] : typed) {
                    panel.Type(&shown, id, text);
                }
                panel.Click(&shown, IDOK);
                // OK ends in one of two ways: the dialog closes, or it refuses and shows a message
                // box. Waiting for the closing alone would time out on each refusal. The message
                // log must be empty beforehand, or an old entry would end the wait at once.
                if (!panel.WaitUntil(
                        [&] { return !panel.Exists(&shown) || !platform::ui::MessageBoxLog().empty(); })) {
                    // Records the failure without leaving the lambda, because an open dialog must
                    // still be closed below.
                    ADD_FAILURE() << "OK did nothing";
                }
                // A refused dialog stays open and would keep the modal run from ending. Cancelling
                // it is also why a refusal comes back to the tests as IDCANCEL.
                if (panel.Exists(&shown)) {
                    panel.Click(&shown, IDCANCEL);
                }
            });
    }
};

TEST_F(ReactDetectTimesTest, TheTimesOfTheMethodAreShownAndAChangedValidSetIsWritten) {
    SetSolidsModuleInstalled(TRUE);
    TOCMethodStruct method = Method(OXIDATION_MODE_WET_CHEMISTRY);
    // 1 * 60 + 30 = 90 seconds, which the field has to show as "01:30".
    method.ctspTICReactTm = MinSec(1, 30);
    CString shown;
    {
        // The first run only reads the dialog and cancels, so the record is still unchanged when
        // the second run starts.
        CEditorMthRDTimesDlg dialog(329, &method);
        panel_testing::RunModal<CEditorMthRDTimesDlg>(dialog,
                                                      [&](PanelDriver& panel, CEditorMthRDTimesDlg& open) {
                                                          shown = TextOf(panel, open, kTicReact);
                                                          EXPECT_TRUE(IsEnabled(panel, open, kSolidsReact));
                                                          panel.Click(&open, IDCANCEL);
                                                      });
    }
    EXPECT_EQ(shown, _T("01:30"));
    // Kept to show at the end that a field nobody typed into, TIC detect, keeps its value.
    const TOCMethodStruct before = method;
    // The values sit at or near the limits: 00:00 is the lowest TIC react time and 07:00 the
    // highest solids react time, and both limits are allowed. POC detect takes 15:00, beyond the
    // 10:00 at which TIC react ends.
    EXPECT_EQ(IDOK, TypeAndConfirm(329, method,
                                   {{kTicReact, _T("00:00")},
                                    {kPocDetect, _T("15:00")},
                                    {kTocDetect, _T("09:59")},
                                    {kSolidsReact, _T("07:00")}}));
    EXPECT_TRUE(platform::ui::MessageBoxLog().empty());
    EXPECT_EQ(method.ctspTICReactTm.GetTotalSeconds(), 0);
    EXPECT_EQ(method.ctspMaxPOCDetectTm.GetTotalSeconds(), 15 * 60);
    EXPECT_EQ(method.ctspMaxTOCTCDetectTm.GetTotalSeconds(), 9 * 60 + 59);
    EXPECT_EQ(method.ctspSolidsReactTm.GetTotalSeconds(), 7 * 60);
    EXPECT_EQ(method.ctspMaxTICDetectTm.GetTotalSeconds(), before.ctspMaxTICDetectTm.GetTotalSeconds());
}

TEST_F(ReactDetectTimesTest, TimesOutOfTheirRangesAreRefusedTogetherAndNothingIsWritten) {
    SetSolidsModuleInstalled(TRUE);
    struct Case {
        const char* name;
        UINT templateId;
        TOCOxidationMode mode;
        std::vector<std::pair<UINT, CString>> typed;
        CString reasons;
    };
    // The reasons follow the dialog's own order, not that of typing: the first case enters solids
    // react before TIC react, yet TIC react is named first. An empty field counts as out of range
    // even where the range starts at 00:00, as TC detect shows. 02:59 and 20:01 miss their limits
    // by one second.
    const std::vector<Case> cases = {
        {"solids react below its minimum and TIC react above 10:00",
         329,
         OXIDATION_MODE_WET_CHEMISTRY,
         {{kSolidsReact, _T("00:20")}, {kTicReact, _T("10:30")}},
         _T("\n\r[E.02.0206] TIC React Time should be a time between 00:00 and 10:00.")
         _T("\n\r[E.02.0206] Solids React Time should be a time between 00:30 and 07:00.")},
        {"solids react above its maximum",
         329,
         OXIDATION_MODE_WET_CHEMISTRY,
         {{kSolidsReact, _T("07:30")}},
         _T("\n\r[E.02.0206] Solids React Time should be a time between 00:30 and 07:00.")},
        {"TNb detect below 03:00 in combustion",
         330,
         OXIDATION_MODE_COMBUSTION,
         {{kTnbDetect, _T("02:59")}},
         _T("\n\r[E.02.0206] TNB Detect should be a time between 03:00 and 10:00.")},
        {"POC detect above 20:00 and an empty TC detect",
         330,
         OXIDATION_MODE_COMBUSTION,
         {{kPocDetect, _T("20:01")}, {kTcDetect, _T("")}},
         _T("\n\r[E.02.0206] POC Detect Time should be a time between 00:00 and 20:00.")
         _T("\n\r[E.02.0206] TC Detect should be a time between 00:00 and 10:00.")},
    };
    for (const Case& c : cases) {
        // Boxes left from the case before would end the wait for OK too early and would be taken
        // for this case's first message.
        platform::ui::ClearMessageBoxLog();
        TOCMethodStruct method = Method(c.mode);
        const TOCMethodStruct before = method;
        EXPECT_EQ(IDCANCEL, TypeAndConfirm(c.templateId, method, c.typed)) << c.name;
        // Leaving a refused field afterwards tells its range again.
        ASSERT_FALSE(BoxTexts().empty()) << c.name;
        // Only the first box is compared, since cancelling after the refusal can add further ones.
        // All reasons of a case have to be in that one box.
        EXPECT_EQ(BoxTexts()[0],
                  _T("[E.02.0044] Could not update React/Detect Times\r\nReason(s):") + c.reasons)
            << c.name;
        // The record must keep its times even when just one of the typed fields was wrong, so
        // nothing may be written before all fields have been checked.
        EXPECT_EQ(method.ctspSolidsReactTm.GetTotalSeconds(), before.ctspSolidsReactTm.GetTotalSeconds())
            << c.name;
        EXPECT_EQ(method.ctspTICReactTm.GetTotalSeconds(), before.ctspTICReactTm.GetTotalSeconds()) << c.name;
    }
}

TEST_F(ReactDetectTimesTest, WithoutChangeOrForACalibratedMethodOkClosesAsCancelled) {
    SetSolidsModuleInstalled(TRUE);
    TOCMethodStruct plain = Method(OXIDATION_MODE_WET_CHEMISTRY);
    // With nothing typed, OK closes the dialog but reports IDCANCEL, so the caller can take IDOK
    // to mean that the method was changed.
    EXPECT_EQ(IDCANCEL, TypeAndConfirm(329, plain, {}));
    // Both methods have a calibration and differ only in name, so a difference in the enabled
    // state comes from the name.
    for (const CString& name : {CString(_T("River")), CString(_T("DefaultCleanUpMethod"))}) {
        TOCMethodStruct calibrated = Method(OXIDATION_MODE_WET_CHEMISTRY, name, true);
        CEditorMthRDTimesDlg dialog(329, &calibrated);
        // Starts as true, so the expectation of a locked field for "River" can hold only if the
        // state was really read from the dialog.
        bool enabled = true;
        EXPECT_EQ(IDCANCEL, panel_testing::RunModal<CEditorMthRDTimesDlg>(
                                dialog, [&](PanelDriver& panel, CEditorMthRDTimesDlg& open) {
                                    enabled = IsEnabled(panel, open, kTicReact);
                                    // The time is typed in both runs, into a locked field for
                                    // "River" and an open one for the clean-up method. Neither may
                                    // reach the record.
                                    panel.Type(&open, kTicReact, _T("05:00"));
                                    panel.Click(&open, IDOK);
                                }));
        // The clean-up method keeps the template's states, and still stores nothing.
        EXPECT_EQ(enabled, name == _T("DefaultCleanUpMethod")) << name.ToUtf8();
        EXPECT_NE(calibrated.ctspTICReactTm.GetTotalSeconds(), 5 * 60) << name.ToUtf8();
    }
    // Keeping a calibrated method as it is counts as no error, so no box may appear.
    EXPECT_TRUE(platform::ui::MessageBoxLog().empty());
}

TEST_F(ReactDetectTimesTest, WithoutASolidsModuleTheSolidsTimesAreNotChecked) {
    SetSolidsModuleInstalled(FALSE);
    TOCMethodStruct method = Method(OXIDATION_MODE_WET_CHEMISTRY);
    method.ctspSolidsReactTm = MinSec(0, 10); // below its range, but not editable
    // A valid change elsewhere must still be stored. If the solids time were checked, its 10
    // seconds would fall below the minimum of 00:30 and the whole set would be refused.
    EXPECT_EQ(IDOK, TypeAndConfirm(329, method, {{kTicDetect, _T("04:00")}}));
    EXPECT_TRUE(platform::ui::MessageBoxLog().empty());
    EXPECT_EQ(method.ctspMaxTICDetectTm.GetTotalSeconds(), 4 * 60);
    // The solids time is neither corrected nor replaced by a default when the other times are
    // written.
    EXPECT_EQ(method.ctspSolidsReactTm.GetTotalSeconds(), 10);
}

TEST_F(ReactDetectTimesTest, WithoutTheRightNothingIsStored) {
    // Taken away before the dialog opens; the fixture's SetUp grants all rights for each test.
    SetCurrentUserRights(0);
    TOCMethodStruct method = Method(OXIDATION_MODE_WET_CHEMISTRY);
    EXPECT_EQ(IDCANCEL, TypeAndConfirm(329, method, {{kTicReact, _T("05:00")}}));
    // 05:00 lies within the range of TIC react, so the single box can only be about the missing
    // right. The size is asserted because the next line reads the first entry.
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].Find(_T("modify react detect times")), -1) << BoxTexts()[0].ToUtf8();
    EXPECT_NE(method.ctspTICReactTm.GetTotalSeconds(), 5 * 60);
}

} // namespace
