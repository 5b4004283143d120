// The method editor page against the fake device: what it loads at start,
// what each command sends and in which units, and the messages the operator
// meets on the way.
#include "operator_panel/editors/method/method_dialog_hooks.h"
#include "operator_panel/editors/tests/method_editor_fixture.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "operator_panel/widgets/pickers/save_as_dlg.h"
#include "operator_panel/widgets/units/display_units.h"

#include <algorithm>
#include <memory>

namespace {

using namespace method_testing;

// Boxes are compared by their whole text, number included, so a change of wording in the editor
// has to be made here too.
const CString kSaved = _T("[N.02.0238] Method has been saved.");

// The page works in mL and the store in µL, so the test follows one volume both ways: 1000 µL is
// shown as 1.0, and 1.5 typed goes out as 1500. The page counts as modified from the first edit
// until the save has gone through.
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
        // Blank optional criteria keep their stored values.
        Type(panel, page, kMaxRSD, _T(""));
        // A lone space counts as blank just as the empty text does: the record sent below still
        // has 10 for the RSD limit and 1 additional replicate.
        Type(panel, page, kAddlReplicates, _T(" "));
        Press(panel, page, kSave);
        // The order matters. The active sequence is checked first, then the preferences are
        // fetched for the minimum volume, and the method becomes the last loaded one after its
        // update.
        EXPECT_EQ(SentSince(), (std::vector<CString>{_T("GetActiveSequence "), _T("GetPreferencesCnfg "),
                                                     _T("UpdateMethodAndGet Lake"),
                                                     _T("SetMethodAsLastLoadedMethod Lake")}));
        // 1.5 mL of sample makes 1500 µL, and with 500 µL of acid the total is 2000, above 1800.
        // The question prepared for is therefore not asked, and the saved message is the one box.
        EXPECT_EQ(BoxTexts(), std::vector<CString>{kSaved}) << "2000 µL meets the minimum";
        EXPECT_FALSE(page.IsModified());
    });
    const auto sent = Store().Sent();
    // An assertion and not an expectation, because the lines below index the first record.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_DOUBLE_EQ(sent[0].dSmplVolumePerRepl, 1500.0);
    EXPECT_DOUBLE_EQ(sent[0].dRgntAcidVolume, 500.0);
    EXPECT_FLOAT_EQ(sent[0].fORCMaxPctRSDVal, 10.0f);
    EXPECT_EQ(sent[0].usORCAddlRepl, 1);
    EXPECT_EQ(Store().Get(_T("Lake")).strLastModifiedBy, CString(kUser));
}

} // namespace

namespace {

using namespace method_testing;

// A question and not a refusal: with Yes the save goes on, with No it ends before the method is
// sent.
const CString kMinimumVolume = _T("[W.03.0445] Sample and Reagent volume for the Analysis Mode does not ")
                               _T("meet the Minimum Volume criteria ")
                               _T("specified in the System. Do you want to continue anyway?");

// Takes a method from New to its second save. The state decides the request: a new method is
// created, and once that has made it a stored one, the same button updates it.
TEST_F(MethodEditorTest, ANewMethodIsCreatedOnceItsCalibrationIsDefinedAndThenUpdated) {
    RunEditor([&](PanelDriver& panel, CEditorMethodDlg& page) {
        EXPECT_EQ(page.GetState(), CEditorMethodDlg::METHOD_STATE_NONE);
        EXPECT_FALSE(IsEnabled(panel, page, kSave));
        Answer({});
        Press(panel, page, kNew);
        EXPECT_EQ(page.GetState(), CEditorMethodDlg::METHOD_STATE_NEW);
        // Save As stays closed until the method has been stored once; it is checked again after
        // the save.
        EXPECT_FALSE(IsEnabled(panel, page, kSaveAs));
        Type(panel, page, kName, _T("River"));
        // This save fails on the page's own validation and sends nothing, which is why the list of
        // requests checked after the next save starts with that save's sequence check.
        Press(panel, page, kSave);
        ASSERT_EQ(BoxTexts().size(), 1u);
        EXPECT_EQ(BoxTexts()[0],
                  CString(_T("[E.02.0019] Unable to save Method.\r\nReason(s):\n\r[E.02.0156] ")
                          _T("Calibration data is not defined")));
        // Supplies the calibration the last save found missing, so the next one gets past
        // validation and reaches the volume question.
        CalibrateOnScreen();
        Press(panel, page, kCalibrations);
        EXPECT_TRUE(page.IsModified());
        // The default volumes (500 µL acid and 1000 µL sample) fall short of
        // the 1800 µL minimum: No stops the save, Yes goes on.
        Answer({false});
        Press(panel, page, kSave);
        EXPECT_EQ(BoxTexts(), std::vector<CString>{kMinimumVolume});
        // The question needs the preferences, so both queries have gone out by the time No is
        // given. Neither a create nor a last-loaded request may follow them.
        EXPECT_EQ(SentSince(), (std::vector<CString>{_T("GetActiveSequence "), _T("GetPreferencesCnfg ")}));
        Answer({true});
        Press(panel, page, kSave);
        EXPECT_EQ(BoxTexts(),
                  (std::vector<CString>{kMinimumVolume, _T("[N.02.0238] Method has been saved.")}));
        // The sequence and the preferences are fetched anew and not remembered from the refused
        // save. The create request carries no name as its argument; the name travels in the
        // record, as the check of the first sent record shows.
        EXPECT_EQ(SentSince(),
                  (std::vector<CString>{_T("GetActiveSequence "), _T("GetPreferencesCnfg "),
                                        _T("CreateMethodAndGet "), _T("SetMethodAsLastLoadedMethod River")}));
        EXPECT_EQ(page.GetState(), CEditorMethodDlg::METHOD_STATE_STORED);
        EXPECT_TRUE(IsEnabled(panel, page, kSaveAs));
        EXPECT_EQ(TextOf(panel, page, 1033), CString(kUser));
        // An uncalibrated stored method is stored again without a change.
        Answer({true});
        Press(panel, page, kSave);
        // The same two queries lead the second save, but the stored state now turns the create
        // into an update that names the method.
        EXPECT_EQ(SentSince(), (std::vector<CString>{_T("GetActiveSequence "), _T("GetPreferencesCnfg "),
                                                     _T("UpdateMethodAndGet River"),
                                                     _T("SetMethodAsLastLoadedMethod River")}));
    });
    const auto sent = Store().Sent();
    // Two records for four presses of Save: the one without calibration and the one answered No
    // never reached the store.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].strName, CString(_T("River")));
    EXPECT_EQ(sent[0].amActive, AM_ALT_TIC_AND_NPOC);
    EXPECT_DOUBLE_EQ(sent[0].dSmplVolumePerRepl, 1000.0) << "stored in µL";
    EXPECT_EQ(sent[0].strCreatedBy, CString(kUser));
    EXPECT_EQ(sent[0].lstCalibAna.GetCount(), 2);
}

// One save has to report each failing field in a single box and not stop at the first. The second
// half then corrects the fields until one reason is left.
TEST_F(MethodEditorTest, ValidationCollectsEveryReasonInOrder) {
    RunEditor([&](PanelDriver& panel, CEditorMethodDlg& page) {
        Answer({});
        Press(panel, page, kNew);
        // Three spaces must be treated as no name at all.
        Type(panel, page, kName, _T("   "));
        Type(panel, page, kSampleVolume, _T("0"));
        Type(panel, page, kDrainTime, _T("26"));
        Press(panel, page, kSave);
        ASSERT_EQ(BoxTexts().size(), 1u);
        const CString text = BoxTexts()[0];
        // Find gives the position or -1, so the positions serve both to show that a reason is
        // there and to compare the order.
        const int blank = text.Find(_T("[E.02.0095] Method name should not be blank."));
        const int sample = text.Find(_T("\n\rSample Volume (mL)"));
        const int drain = text.Find(_T("\n\rDrain Time(Seconds)"));
        const int calibration = text.Find(_T("\n\r[E.02.0156] Calibration data is not defined"));
        EXPECT_EQ(text.Find(_T("[E.02.0019] Unable to save Method.\r\nReason(s):\n\r")), 0) << text.ToUtf8();
        // The heading stands at 0, so the first reason must lie above 0. As each further position
        // must exceed the one before, a missing reason, with its -1, breaks the chain too.
        EXPECT_TRUE(blank > 0 && sample > blank && drain > sample && calibration > drain) << text.ToUtf8();
        // Validation comes before the sequence check, so a refused method costs no request.
        EXPECT_TRUE(SentSince().empty());
        // A name over 22 characters is refused for a new method.
        Type(panel, page, kName, _T("A name of twenty-three."));
        // Puts the other two fields back in range, with 25 seconds accepted where 26 was refused.
        // Once the calibration is defined too, the name of 23 characters is the one reason left.
        Type(panel, page, kSampleVolume, _T("1"));
        Type(panel, page, kDrainTime, _T("25"));
        CalibrateOnScreen();
        Press(panel, page, kCalibrations);
        Answer({});
        Press(panel, page, kSave);
        EXPECT_EQ(BoxTexts(), std::vector<CString>{_T("[E.02.0019] Unable to save Method.\r\nReason(s):\n\r")
                                                   _T("[E.03.0484] Method name should not be more than 22 ")
                                                   _T("characters")});
    });
    // Neither of the two refused saves may have brought a record to the store.
    EXPECT_TRUE(Store().Sent().empty());
}

// A calibrated method goes through SetMethodCalibVerAndGet in place of the plain update, and
// unlike an uncalibrated one it is not stored again when nothing has changed.
TEST_F(MethodEditorTest, ACalibratedMethodIsSavedAsANewCalibrationVersionOnlyWhenChanged) {
    Store().Store(StoredMethod(_T("Lake"), OXIDATION_MODE_WET_CHEMISTRY, AM_ALT_TIC_AND_NPOC, true));
    Store().SetLastLoaded(_T("Lake"));
    Device().SetPreferences([] {
        CTOCCnfgPreferences preferences;
        // The stored volumes, 1000 µL of sample and 500 µL of acid, are far above 100, so no
        // minimum-volume question mixes with the boxes checked here.
        preferences.dMinSmplVolWithReagents = 100;
        return preferences;
    }());
    RunEditor([&](PanelDriver& panel, CEditorMethodDlg& page) {
        EXPECT_FALSE(IsEnabled(panel, page, kMode)) << "a calibrated method keeps its mode";
        // What the calibration rests on is locked together with the mode, while the rinse volume
        // stays open. That leaves a field through which the method can be changed below.
        EXPECT_FALSE(IsEnabled(panel, page, kSampleVolume));
        EXPECT_TRUE(IsEnabled(panel, page, kRinseVolume));
        Answer({});
        Press(panel, page, kSave);
        EXPECT_EQ(BoxTexts(),
                  std::vector<CString>{_T("[W.02.0043] System will not save the data since there has ")
                                       _T("been no change.")});
        // 10 mL, which must arrive in the store as 10000 µL.
        Type(panel, page, kRinseVolume, _T("10"));
        Press(panel, page, kSave);
        // The second save follows a calibration defined anew, where the first had a changed field
        // alone. The two requests differ in their second argument for this reason.
        CalibrateOnScreen(TRUE);
        Press(panel, page, kCalibrations);
        Press(panel, page, kSave);
    });
    const auto requests = Device().RequestsOf(_T("SetMethodCalibVerAndGet"));
    // The save without a change sent none, so the two requests belong to the changed field and to
    // the new calibration, in that order.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].m_strArg1, CString(_T("Lake")));
    // "0" goes with a change that leaves the calibration as it was, "1" with a calibration that
    // was defined again.
    EXPECT_EQ(requests[0].m_strArg2, CString(_T("0")));
    EXPECT_EQ(requests[1].m_strArg2, CString(_T("1")));
    EXPECT_DOUBLE_EQ(Store().Sent()[0].dRinseVolume, 10000.0);
    EXPECT_TRUE(Device().RequestsOf(_T("UpdateMethodAndGet")).empty());
}

} // namespace

namespace {

using namespace method_testing;

const CString kJustCalibrated = _T("[N.03.0463] The method that is loaded in the Editor->Method screen has ")
                                _T("just been calibrated.\nPlease ")
                                _T("reload the method to see the updated data.");

// Counts exact matches, so that other boxes in the log do not disturb the tally of the notice.
std::size_t CountOf(const std::vector<CString>& texts, const CString& text) {
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

// The panel learns of a calibration from a counter in the device status. A change of it brings the
// notice and sets a flag that blocks Save, and opening the method again clears that flag.
TEST_F(MethodEditorTest, TheCalibratedMethodNoticeComesOncePerChangeAndRefusesSaveUntilReloaded) {
    Store().Store(StoredMethod(_T("Lake"), OXIDATION_MODE_WET_CHEMISTRY, AM_ALT_TIC_AND_NPOC));
    Store().SetLastLoaded(_T("Lake"));
    // A counter already running when the panel starts is no news.
    Device().ChangeStatus([](CTOCStatusStruct& status) {
        // Name and counter are set before the panel starts, so that its first status already holds
        // them and has to be taken as the starting point, not as a change.
        status.SetLastCalibratedMethodName(_T("Lake"));
        status.UpdateLastCalibratedMethodChangeCtr();
    });
    RunEditor([&](PanelDriver& panel, CEditorMethodDlg& page) {
        Answer({});
        const std::size_t seen = Device().LifeLineRequestTicks().size();
        // Three further life-line requests give the panel time to take in the status. Without the
        // wait, the empty box log below would prove nothing.
        ASSERT_TRUE(Device().WaitForLifeLineRequests(seen + 3));
        EXPECT_TRUE(BoxTexts().empty());
        EXPECT_FALSE(CEditorMethodDlg::IsMethodCalibratedOnDevice());
        // The notice is a box of its thread's own: while it is up, no window
        // of the panel is held.
        struct Notice {
            // Set by the message box script when the notice appears and polled by the test.
            bool up = false;
            bool mainEnabled = false;
        };
        // Shared between the script and the test, so the flags live for as long as either of them
        // still holds them.
        const auto notice = std::make_shared<Notice>();
        CWnd* main = page.GetTopLevelParent();
        // An empty optional gives no answer and leaves the box up, which lets the test look at the
        // panel meanwhile. Other boxes are answered with their first button, so they cannot stall
        // the run.
        platform::ui::SetMessageBoxScript([notice, main](const platform::ui::MessageBoxRecord& box) {
            if (box.text == kJustCalibrated && !notice->up) {
                notice->up = true;
                notice->mainEnabled = main->IsWindowEnabled() != FALSE;
                return std::optional<int>();
            }
            return std::optional<int>(platform::ui::MessageBoxButtons(box.type).front());
        });
        // Moves the counter while the panel is running and Lake is on the page, which is what
        // calls for the notice.
        Store().Calibrate(_T("Lake"));
        ASSERT_TRUE(panel.WaitUntil([&] { return notice->up; }));
        EXPECT_TRUE(notice->mainEnabled);
        // From here on the script has an answer for every box, so the notice left up can be closed
        // and the later ones do not wait.
        platform::ui::SetMessageBoxScript([](const platform::ui::MessageBoxRecord& box) {
            return std::optional<int>(platform::ui::MessageBoxButtons(box.type).front());
        });
        ASSERT_TRUE(panel.WaitUntil([&] { return CountOf(BoxTexts(), kJustCalibrated) == 1; }));
        // The same status keeps arriving after the notice. Three more requests with the count
        // still at 1 show that the change of the counter triggers it, not its value.
        ASSERT_TRUE(Device().WaitForLifeLineRequests(Device().LifeLineRequestTicks().size() + 3));
        EXPECT_EQ(CountOf(BoxTexts(), kJustCalibrated), 1u) << "once per change of the counter";
        EXPECT_TRUE(CEditorMethodDlg::IsMethodCalibratedOnDevice());
        // The refusal comes from the flag alone: nothing was typed, and the sequence and the
        // volume are not what the box speaks of.
        Press(panel, page, kSave);
        EXPECT_EQ(
            BoxTexts().back(),
            CString(_T("[N.03.0462] The Method you are trying to save has been calibrated.\nIt is not ")
                    _T("possible to override the Method data in the database with this value.\n\nYou can ")
                    _T("\\\"Save As\\\" the data or reload the data.")));
        // A second calibration is news again although the flag is still set from the first, so the
        // count must reach 2.
        Store().Calibrate(_T("Lake"));
        ASSERT_TRUE(panel.WaitUntil([&] { return CountOf(BoxTexts(), kJustCalibrated) == 2; }));
        // Opened again, the method shows its calibration and may be saved.
        panel.Click(&page, kOpen);
        PickFromList(panel, _T("Lake"));
        // The flag falls when the method has been loaded, some time after the pick, so the test
        // waits for it before looking at the controls.
        ASSERT_TRUE(panel.WaitUntil([&] { return !CEditorMethodDlg::IsMethodCalibratedOnDevice(); }));
        EXPECT_FALSE(IsEnabled(panel, page, kMode)) << "now calibrated";
    });
    EXPECT_TRUE(Store().Sent().empty());
}

// One round of the sequence test: the state to set up, the operator's answers, and what must be
// sent and shown because of them.
struct SequenceCase {
    const char* name;
    // True puts Lake, the method on the page, into the active sequence; false puts another one
    // there.
    bool used;
    // With 1 the save is refused as running; with 0 the operator is asked whether to unload.
    int operationalMode;
    // Answers to the sequence questions alone; the one for the minimum volume is added in the
    // loop.
    std::deque<bool> answers;
    // The user's rights as a bit mask. 0xFFFFFFEF differs from full rights in the one bit 0x10,
    // and without it the unload is refused.
    DWORD rights;
    bool sequenceFails;
    std::vector<CString> sent;  // after "GetActiveSequence "
    std::vector<CString> boxes; // shown, before the save's own
    // Also tells the loop whether to take the requests and boxes of a finished save off the lists
    // before comparing.
    bool saved;
};

// One panel runs through all the cases, so each round sets the failure, the sequence, the
// operating mode and the rights anew and does not rely on what the last one left.
TEST_F(MethodEditorTest, AMethodOfTheActiveSequenceIsSavedOnlyOnceTheSequenceIsUnloaded) {
    const CString unload =
        _T("[N.02.0342] This Method is used in the Active Sequence. To change it you need to ")
        _T("unload the Active Sequence. Do you want to unload the Active Sequence now ?");
    // The cases also fix the order of the checks. A running sequence is refused without a
    // question, the right to unload is looked at after the operator's Yes, and a failed query ends
    // the save before any of these.
    const SequenceCase cases[] = {
        {"not used", false, 0, {}, 0xFFFFFFFF, false, {}, {}, true},
        {"used while running",
         true,
         1,
         {},
         0xFFFFFFFF,
         false,
         {},
         {_T("[E.02.0158] Unable to save Method.\r\nReason(s):\nSystem is running a Sequence and the Method ")
          _T("is ")
          _T("utilized for processing sample(s) in that Sequence.")},
         false},
        {"unloaded", true, 0, {true}, 0xFFFFFFFF, false, {_T("UnloadActiveSequence admin")}, {unload}, true},
        {"kept loaded", true, 0, {false}, 0xFFFFFFFF, false, {}, {unload}, false},
        {"no right to unload",
         true,
         0,
         {true},
         0xFFFFFFEF,
         false,
         {},
         {unload, _T("[E.02.0180] You are not authorized to load active sequence. ")},
         false},
        {"sequence unknown",
         true,
         0,
         {},
         0xFFFFFFFF,
         true,
         {},
         {_T("[E.02.0008] Unable to retrieve Active Sequence.\nReason(s):\n\rDatabase busy")},
         false},
    };
    Store().Store(StoredMethod(_T("Lake"), OXIDATION_MODE_WET_CHEMISTRY, AM_ALT_TIC_AND_NPOC));
    Store().SetLastLoaded(_T("Lake"));
    RunEditor([&](PanelDriver& panel, CEditorMethodDlg& page) {
        for (const SequenceCase& test : cases) {
            SCOPED_TRACE(test.name);
            Store().SetFailure(_T("GetActiveSequence"), test.sequenceFails ? _T("Database busy") : _T(""));
            // Loaded again in each round, because the case that unloads the sequence leaves the
            // store without one.
            Store().SetActiveSequence(_T("Daily"), {test.used ? _T("Lake") : _T("Other")});
            Device().ChangeStatus(
                [&](CTOCStatusStruct& status) { status.SetOperationalMode(test.operationalMode); });
            // The new mode reaches the panel with a later status. Saving before it has arrived
            // would be judged by the mode of the previous case.
            ASSERT_TRUE(panel.WaitUntil(
                [&] { return GetGlobalStatus().GetOperationalMode() == test.operationalMode; }));
            panel.OnGui([&] { SetCurrentUserRights(test.rights); });
            Type(panel, page, kRinseVolume, _T("10"));
            // The table is constant, so the answer for the volume question goes onto a copy. "kept
            // loaded" becomes No, Yes, and its Yes stays without a volume question to meet.
            std::deque<bool> answers = test.answers;
            answers.push_back(true); // the minimum volume
            Answer(answers);
            Press(panel, page, kSave);
            std::vector<CString> sent = SentSince();
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent.front(), CString(_T("GetActiveSequence ")));
            // The sequence query opens every save in the table, so it is checked once and removed.
            // In the "unloaded" case four requests remain: unload, preferences, update and last
            // loaded.
            sent.erase(sent.begin());
            std::vector<CString> boxes = BoxTexts();
            // A save that went through ends in the same requests and boxes whatever the case. They
            // are cut off so that the table lists just what the sequence check adds.
            if (test.saved) {
                ASSERT_GE(sent.size(), 2u);
                EXPECT_EQ(sent[sent.size() - 2], CString(_T("UpdateMethodAndGet Lake")));
                sent.resize(sent.size() - 3); // preferences, update, last loaded
                ASSERT_GE(boxes.size(), 2u);
                boxes.resize(boxes.size() - 2); // minimum volume, saved
            }
            EXPECT_EQ(sent, test.sent);
            EXPECT_EQ(boxes, test.boxes);
            // The one request the table lists is the unload, so an empty list means that the
            // sequence must still be loaded.
            EXPECT_EQ(Store().HasActiveSequence(), test.sent.empty()) << "unloaded only when asked";
        }
    });
}

// Delete takes the stored method on the page if there is one and otherwise lets the operator pick
// from a list. Both ways ask first, but the page is emptied only if the deleted method is the one
// shown.
TEST_F(MethodEditorTest, DeleteAsksAlwaysRefusesTheFactoryMethodsAndEmptiesThePageOfTheMethodShown) {
    Store().Store(StoredMethod(_T("Lake"), OXIDATION_MODE_WET_CHEMISTRY, AM_ALT_TIC_AND_NPOC));
    Store().Store(StoredMethod(_T("River"), OXIDATION_MODE_WET_CHEMISTRY, AM_ALT_TIC_AND_NPOC));
    Store().Store(
        StoredMethod(_T("DefaultCleanUpMethod"), OXIDATION_MODE_WET_CHEMISTRY, AM_ALT_TIC_AND_NPOC));
    Store().Store(StoredMethod(_T("DefaultSSTMethod"), OXIDATION_MODE_WET_CHEMISTRY, AM_ALT_TIC_AND_NPOC));
    Store().SetLastLoaded(_T("Lake"));
    const CString ask = _T("[N.02.0240] Method will be deleted. Are you sure?");
    RunEditor([&](PanelDriver& panel, CEditorMethodDlg& page) {
        Answer({false});
        // The No ends it before any request: the list checked after the second press holds the
        // requests of that press alone.
        Press(panel, page, kDelete);
        EXPECT_EQ(BoxTexts(), std::vector<CString>{ask});
        Answer({true});
        Press(panel, page, kDelete);
        EXPECT_EQ(BoxTexts(),
                  (std::vector<CString>{ask, _T("[N.02.0092] The Method has been successfully deleted.")}));
        // Deletion checks the active sequence as a save does, and then clears the last loaded
        // name, so that the next start does not look for a method that is gone.
        EXPECT_EQ(SentSince(), (std::vector<CString>{_T("GetActiveSequence "), _T("DeleteMethod Lake"),
                                                     _T("SetMethodAsLastLoadedMethod ")}));
        EXPECT_EQ(page.GetState(), CEditorMethodDlg::METHOD_STATE_NONE);
        EXPECT_EQ(TextOf(panel, page, kName), CString());
        // The page is empty now, so Delete opens the list, and the factory methods can be reached
        // without being loaded.
        for (const auto& [name, refusal] :
             {std::pair{_T("DefaultCleanUpMethod"),
                        _T("[E.03.0483] Factory set Default CleanUp method cannot be deleted")},
              std::pair{_T("DefaultSSTMethod"),
                        _T("[E.03.0483] Factory set Default SST method cannot be deleted")}}) {
            Answer({true});
            panel.Click(&page, kDelete);
            PickFromList(panel, name);
            // The question and the refusal follow some time after the pick, so the test waits for
            // both boxes.
            ASSERT_TRUE(panel.WaitUntil([&] { return BoxTexts().size() == 2; }));
            EXPECT_EQ(BoxTexts(), (std::vector<CString>{ask, refusal}));
        }
        // Fetching the list is the one request of each attempt. The refusal is made in the panel,
        // before the sequence check and before any delete.
        EXPECT_EQ(SentSince(), (std::vector<CString>{_T("FindAllMethodKeys "), _T("FindAllMethodKeys ")}));
        // Another method than the one shown leaves the page as it is.
        panel.Click(&page, kOpen);
        // River is loaded and then replaced by a new method, so it is no longer on the page when
        // it is deleted.
        PickFromList(panel, _T("River"));
        ASSERT_TRUE(
            panel.WaitUntil([&] { return page.GetState() == CEditorMethodDlg::METHOD_STATE_STORED; }));
        Press(panel, page, kNew);
        Type(panel, page, kName, _T("Unsaved"));
        Answer({true});
        panel.Click(&page, kDelete);
        PickFromList(panel, _T("River"));
        ASSERT_TRUE(panel.WaitUntil([&] { return BoxTexts().size() == 2; }));
        EXPECT_EQ(page.GetState(), CEditorMethodDlg::METHOD_STATE_NEW);
        EXPECT_EQ(TextOf(panel, page, kName), CString(_T("Unsaved")));
    });
    // Lake and River are gone, the first deleted from the page and the second from the list; the
    // factory methods have outlasted the confirmed attempts.
    EXPECT_EQ(Store().Names(), (std::vector<CString>{_T("DefaultCleanUpMethod"), _T("DefaultSSTMethod")}));
}

// Printing is done by the device from its stored copy, so the page sends the name and the display
// units and must refuse while there is nothing stored to name.
TEST_F(MethodEditorTest, PrintNeedsAStoredMethodAndPrintsItByName) {
    Store().Store(StoredMethod(_T("Lake"), OXIDATION_MODE_WET_CHEMISTRY, AM_ALT_TIC_AND_NPOC));
    RunEditor([&](PanelDriver& panel, CEditorMethodDlg& page) {
        Answer({});
        Press(panel, page, kPrint);
        EXPECT_EQ(BoxTexts(),
                  std::vector<CString>{_T("[E.02.0336] There is no Method loaded to be printed.")});
        Answer({});
        Press(panel, page, kNew);
        Press(panel, page, kPrint);
        EXPECT_EQ(BoxTexts(), std::vector<CString>{_T("[E.02.0337] Save Method before printing.")});
        panel.Click(&page, kOpen);
        PickFromList(panel, _T("Lake"));
        ASSERT_TRUE(
            panel.WaitUntil([&] { return page.GetState() == CEditorMethodDlg::METHOD_STATE_STORED; }));
        Answer({});
        // A print that succeeds is silent, so the empty log is the sign of success.
        Press(panel, page, kPrint);
        EXPECT_TRUE(BoxTexts().empty());
        // A negative result fails the request, and its text must appear as the reason in the box.
        Device().Answer(_T("PerformContextPrinting"), panel_testing::Reply::Result(-1, _T("Paper out")));
        Press(panel, page, kPrint);
        EXPECT_EQ(BoxTexts(),
                  std::vector<CString>{_T("[E.02.0320] Unable to print.\r\nReason(s):\n\rPaper out")});
    });
    const auto printed = Device().RequestsOf(_T("PerformContextPrinting"));
    // Two requests for four presses: those without a method and with an unsaved one were stopped
    // in the panel.
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].m_strArg1, CString(_T("21")));
    EXPECT_EQ(printed[0].m_strArg2, CString(_T("Lake")));
    EXPECT_EQ(printed[0].m_strArg3, CString(_T("0"))) << "mL";
    EXPECT_EQ(printed[0].m_strArg4, CString(_T("0"))) << "PPM";
}

} // namespace

namespace {

using namespace method_testing;

// Reads the page on the GUI thread. The lambda has to be finished when OnGui returns, since the
// local it fills is returned right after.
int SelectedMode(PanelDriver& panel, CEditorMethodDlg& page) {
    int code = 0;
    panel.OnGui([&] { code = page.GetSelectedAnalysisMode(); });
    return code;
}

// The id has to be that of a button on the page, because the result of the cast is used directly.
// The read goes through the GUI thread.
bool IsChecked(PanelDriver& panel, CEditorMethodDlg& page, UINT id) {
    bool checked = false;
    panel.OnGui([&] { checked = dynamic_cast<CButton*>(page.GetDlgItem(id))->GetCheck() == BST_CHECKED; });
    return checked;
}

// In combustion the mode, and for some modes the sparging, decide which fields are open. The
// nitrogen modes are not entries of their own but a base mode with the Additional TNb box checked,
// so the code has to be translated both when selecting and when loading.
TEST_F(MethodEditorTest, CombustionRulesFollowTheModeAndTheSparging) {
    Device().SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    Store().Store(StoredMethod(_T("Nitrogen"), OXIDATION_MODE_COMBUSTION, AM_NPOC_TNB));
    Store().Store(StoredMethod(_T("Both"), OXIDATION_MODE_COMBUSTION, AM_TIC_NPOC_TNB));
    RunEditor([&](PanelDriver& panel, CEditorMethodDlg& page) {
        Answer({});
        Press(panel, page, kNew);
        Type(panel, page, kName, _T("Rules"));
        struct Case {
            int mode;
            int sparging; // -1: not chosen
            bool spargingEnabled, preAcid, acid, perSample, perReplicate;
        };
        // Mode 26 shows what sparging does: choice 0 opens the acid volume and the rinses per
        // sample, choice 1 closes both and opens the pre-acid volume. In the other rows sparging
        // is closed, and rinses per replicate open with 24 and 7 alone.
        const Case cases[] = {
            {26, 0, true, false, true, true, false},    {26, 1, true, true, false, false, false},
            {23, -1, false, false, true, false, false}, {24, -1, false, false, true, true, true},
            {13, -1, false, false, true, false, false}, {7, -1, false, false, true, true, true},
        };
        for (const Case& test : cases) {
            SCOPED_TRACE(testing::Message() << test.mode << " " << test.sparging);
            ChooseMode(panel, page, test.mode);
            // Modes with -1 have the sparging box closed, so there is nothing to choose.
            if (test.sparging >= 0) {
                ChooseMode(panel, page, test.sparging, kSparging);
            }
            EXPECT_EQ(IsEnabled(panel, page, kSparging), test.spargingEnabled);
            EXPECT_EQ(IsEnabled(panel, page, kPreAcidVolume), test.preAcid);
            EXPECT_EQ(IsEnabled(panel, page, kAcidVolume), test.acid);
            EXPECT_EQ(IsEnabled(panel, page, kRinsesPerSample), test.perSample);
            EXPECT_EQ(IsEnabled(panel, page, kRinsesPerReplicate), test.perReplicate);
            // Closing the field must also clear it, or a number left from an earlier mode would be
            // saved unseen.
            if (!test.perReplicate) {
                EXPECT_EQ(TextOf(panel, page, kRinsesPerReplicate), CString(_T("0")));
            }
        }
        // The loop ended on mode 7, so the base mode with a nitrogen variant has to be chosen
        // again.
        ChooseMode(panel, page, 26);
        EXPECT_TRUE(IsEnabled(panel, page, kAdditionalTNb));
        Check(panel, page, kAdditionalTNb, true);
        // The box turns the selection from 26 into the nitrogen code, while the list itself stays
        // on the base mode.
        EXPECT_EQ(SelectedMode(panel, page), AM_NPOC_TNB);
        ChooseMode(panel, page, 24);
        EXPECT_FALSE(IsEnabled(panel, page, kAdditionalTNb)) << "TIC Only has no nitrogen variant";
        EXPECT_FALSE(IsChecked(panel, page, kAdditionalTNb));
        // A TC mode without chase volume is refused, naming TC.
        ChooseMode(panel, page, 23);
        Type(panel, page, kChaseVolume, _T("0"));
        Press(panel, page, kSave);
        // The text is searched and not compared whole, because the method has no calibration yet
        // and the box gives that reason too.
        EXPECT_NE(BoxTexts().back().Find(_T("[E.03.0483] Chase volume must be greater than 0 in TC mode")),
                  -1);
        // Stored nitrogen variants show their base mode with the box checked.
        for (const auto& [name, base, code] :
             {std::tuple{_T("Nitrogen"), 26, 14}, std::tuple{_T("Both"), 25, 16}}) {
            Answer({false}); // no save of the changes
            panel.Click(&page, kOpen);
            PickFromList(panel, name);
            // A lambda cannot capture a structured binding before C++20, so the wait below needs a
            // variable of its own; CString also compares by content and not by pointer.
            const CString opened = name;
            // Waits for the name and not for the stored state, which the second round would find
            // already there from the first.
            ASSERT_TRUE(panel.WaitUntil([&] { return page.GetMethod().strName == opened; }));
            EXPECT_TRUE(IsChecked(panel, page, kAdditionalTNb));
            // Loading splits the stored code into base mode and box, and the selection must join
            // them again: 14 is shown as 26 with the box checked, 16 as 25 with it checked.
            EXPECT_EQ(SelectedMode(panel, page), code);
            CString shown;
            panel.OnGui(
                [&] { shown = ComboGetSelectedText(*dynamic_cast<CComboBox*>(page.GetDlgItem(kMode))); });
            EXPECT_EQ(shown, CString(base == 26 ? _T("NPOC Only") : _T("TIC & NPOC")));
        }
        // "Both" was opened last and is the method saved here. 0.1 mL puts its chase volume above
        // the zero refused earlier.
        Type(panel, page, kChaseVolume, _T("0.1"));
        Answer({});
        Press(panel, page, kSave);
        EXPECT_EQ(BoxTexts().back(), CString(_T("[N.02.0238] Method has been saved.")));
    });
    EXPECT_EQ(Store().Get(_T("Both")).amActive, AM_TIC_NPOC_TNB) << "TIC & NPOC with Additional TNb survives";
}

// A new combustion method saves as it starts, once its calibration is
// defined: the defaults' TIC & NPOC burns the sample, which needs a chase.
TEST_F(MethodEditorTest, ANewCombustionMethodIsSavedWithItsDefaults) {
    // Set before the editor starts, because the defaults of New depend on it: the sample is 200 µL
    // here, against 1000 µL for the new method River.
    Device().SetOxidationMode(OXIDATION_MODE_COMBUSTION);
    RunEditor([&](PanelDriver& panel, CEditorMethodDlg& page) {
        Answer({});
        Press(panel, page, kNew);
        EXPECT_EQ(TextOf(panel, page, kChaseVolume), CString(_T("0.200")));
        Type(panel, page, kName, _T("Furnace"));
        CalibrateOnScreen();
        Press(panel, page, kCalibrations);
        Answer({}); // Yes to the minimum volume's question
        Press(panel, page, kSave);
        EXPECT_EQ(BoxTexts().back(), CString(_T("[N.02.0238] Method has been saved.")))
            << BoxTexts().back().ToUtf8();
        EXPECT_EQ(page.GetState(), CEditorMethodDlg::METHOD_STATE_STORED);
    });
    const auto sent = Store().Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].amActive, AM_ALT_TIC_AND_NPOC);
    EXPECT_DOUBLE_EQ(sent[0].m_dChaseVolume, 200.0) << "stored in µL";
    EXPECT_DOUBLE_EQ(sent[0].dSmplVolumePerRepl, 200.0);
}

// Lake-like wet chemistry methods are not enough here: one record has a mode the page does not
// know, and the other is the factory clean-up method, for which the page closes most of its
// commands.
TEST_F(MethodEditorTest, WetChemistryRulesAndUntrustedModes) {
    TOCMethodStruct foreign = StoredMethod(_T("Foreign"), OXIDATION_MODE_WET_CHEMISTRY, AM_ALT_TIC_AND_NPOC);
    // A value from outside the list, as a stored record might hold it. The page must neither pick
    // another mode for it nor overwrite it on a save.
    foreign.amActive = static_cast<AnalysisMode>(99);
    Store().Store(foreign);
    Store().Store(StoredMethod(_T("DefaultCleanUpMethod"), OXIDATION_MODE_WET_CHEMISTRY, AM_ALT_TC));
    Store().SetLastLoaded(_T("Foreign"));
    RunEditor([&](PanelDriver& panel, CEditorMethodDlg& page) {
        int selected = 0;
        panel.OnGui([&] { selected = dynamic_cast<CComboBox*>(page.GetDlgItem(kMode))->GetCurSel(); });
        EXPECT_EQ(selected, -1) << "a mode outside the list selects nothing";
        Answer({});
        Type(panel, page, kRinseVolume, _T("1"));
        Press(panel, page, kSave);
        EXPECT_EQ(BoxTexts().back(), CString(_T("[N.02.0238] Method has been saved.")));
        EXPECT_EQ(Store().Get(_T("Foreign")).amActive, 99) << "and is kept";
        // A CRDS mode switches outlier removal off; a mode change drops the
        // calibration but keeps what was typed.
        Check(panel, page, kOutlierCheck, true);
        // Open while the outlier check is on, which makes the closing and the reset to 0 after the
        // mode change visible.
        EXPECT_TRUE(IsEnabled(panel, page, kAddlReplicates));
        Type(panel, page, kRinseVolume, _T("2"));
        ChooseMode(panel, page, 31);
        EXPECT_FALSE(IsEnabled(panel, page, kOutlierCheck));
        EXPECT_FALSE(IsChecked(panel, page, kOutlierCheck));
        EXPECT_EQ(TextOf(panel, page, kAddlReplicates), CString(_T("0")));
        EXPECT_EQ(TextOf(panel, page, kRinseVolume), CString(_T("2")));
        EXPECT_TRUE(page.GetMethod().lstCalibAna.IsEmpty());
        // The record on the page is in display units and is not touched by typing: it still holds
        // the 1 mL last saved, while the 2 stands in the field alone.
        EXPECT_DOUBLE_EQ(page.GetMethod().dRinseVolume, 1.0) << "no field of the record reset";
        Answer({});
        // Changing the mode emptied the calibration, so a method that could be saved a moment ago
        // is refused until it is calibrated again.
        Press(panel, page, kSave);
        EXPECT_NE(BoxTexts().back().Find(_T("[E.02.0156] Calibration data is not defined")), -1);
        // The clean-up method offers two modes and can be neither deleted
        // nor calibrated from the page.
        Answer({false});
        panel.Click(&page, kOpen);
        PickFromList(panel, _T("DefaultCleanUpMethod"));
        ASSERT_TRUE(panel.WaitUntil([&] { return page.GetMethod().strName == _T("DefaultCleanUpMethod"); }));
        // The list is filled according to the method loaded, so the entries are counted after the
        // wait for its name.
        int entries = 0;
        panel.OnGui([&] { entries = dynamic_cast<CComboBox*>(page.GetDlgItem(kMode))->GetCount(); });
        EXPECT_EQ(entries, 2);
        EXPECT_FALSE(IsEnabled(panel, page, kDelete));
        EXPECT_FALSE(IsEnabled(panel, page, kCalibrations));
        EXPECT_FALSE(IsEnabled(panel, page, kSaveAs));
        // The clean-up method turns the rule of a calibrated one around: its sample volume is open
        // and its rinse volume closed.
        EXPECT_TRUE(IsEnabled(panel, page, kSampleVolume));
        EXPECT_FALSE(IsEnabled(panel, page, kRinseVolume));
    });
}

} // namespace

namespace {

using namespace method_testing;

// The copy goes out without calibration results, while the page still shows the original. If the
// device refuses the copy, the page must be back on the original with its results; if it accepts,
// the page moves to the copy.
TEST_F(MethodEditorTest, SaveAsCreatesACopyWithoutCalibrationResultsAndRestoresTheMethodOnFailure) {
    Store().Store(StoredMethod(_T("Lake"), OXIDATION_MODE_WET_CHEMISTRY, AM_ALT_TIC_AND_NPOC, true));
    Store().Store(StoredMethod(_T("Taken"), OXIDATION_MODE_WET_CHEMISTRY, AM_ALT_TIC_AND_NPOC));
    Store().SetLastLoaded(_T("Lake"));
    // The assertions in here leave the lambda and not the test. Answer has to come before each
    // call, since the box log is expected to start empty.
    const auto saveAs = [&](PanelDriver& panel, CEditorMethodDlg& page, const CString& name) {
        panel.Click(&page, kSaveAs);
        auto* dialog = panel.WaitForWindow<CSaveAsDlg>();
        ASSERT_NE(dialog, nullptr);
        panel.Type(dialog, 1050, name);
        panel.Click(dialog, IDOK);
        // The request follows the closing of the dialog, so the test waits for that first and for
        // the boxes next.
        ASSERT_TRUE(panel.WaitUntil([] { return ui_testing::FindWindowOf<CSaveAsDlg>() == nullptr; }));
        // The minimum-volume question, then the outcome.
        ASSERT_TRUE(panel.WaitUntil([] { return platform::ui::MessageBoxLog().size() == 2; }));
    };
    RunEditor([&](PanelDriver& panel, CEditorMethodDlg& page) {
        Answer({true});
        saveAs(panel, page, _T("Taken"));
        EXPECT_EQ(BoxTexts().back(),
                  CString(_T("[E.02.0099] Failed to modify Method .\nReason(s):\n\rMethod already exists.")));
        EXPECT_EQ(page.GetState(), CEditorMethodDlg::METHOD_STATE_STORED);
        EXPECT_EQ(TextOf(panel, page, kName), CString(_T("Lake")));
        // One summary entry is what the calibrated original had, so the failed copy has cost it
        // nothing.
        EXPECT_EQ(page.GetMethod().lstCalibSummary.GetCount(), 1) << "restored as it was";
        Answer({true});
        saveAs(panel, page, _T("Lake 2"));
        EXPECT_EQ(BoxTexts().back(),
                  CString(_T("[W.02.0239] Method details will be saved, but not the Calibration results.")));
        EXPECT_EQ(page.GetMethod().strName, CString(_T("Lake 2")));
        EXPECT_TRUE(IsEnabled(panel, page, kMode)) << "the copy is not calibrated";
        // The monitor fetched the active sequence before the script began.
        for (const CString& sent : SentSince()) {
            EXPECT_EQ(sent.Find(_T("GetActiveSequence")), -1) << "Save As checks no sequence";
        }
    });
    const auto created = Device().RequestsOf(_T("CreateMethodAndGet"));
    // The taken name was sent as well: it is the store that finds the duplicate, not the page.
    ASSERT_EQ(created.size(), 2u);
    // The results stay behind, and this is what opens the mode again for the copy; the definition
    // of the standards goes with it.
    EXPECT_EQ(Store().Get(_T("Lake 2")).lstCalibSummary.GetCount(), 0);
    EXPECT_EQ(Store().Get(_T("Lake 2")).lstCalibAna.GetCount(), 2) << "the standards stay";
    EXPECT_EQ(Store().LastLoaded(), CString(_T("Lake 2")));
}

} // namespace
