// The add/insert samples dialog opened as the sequence editor opens it (and
// in the monitor's mode, through the sequence page's factory), against the
// fake device's method list: what each sample type allows, the reasons OK
// gives, and the rows or values it hands over.
#include "operator_panel/editors/samples/add_insert_samples_dlg.h"
#include "operator_panel/editors/samples/sample_dialogs.h"
#include "operator_panel/editors/samples/tests/sample_dialogs_fixture.h"
#include "operator_panel/monitor/add_samples_choice.h"
#include "shared_types/protocol/data_type.h"

namespace {

using namespace sample_testing;

// Control ids of the dialog under test. kAppend and kInsert are neighbours, as CheckRadioButton
// takes them as the first and last button of a group.
enum : UINT {
    kType = 1122,
    kReplicates = 1015,
    kSamples = 1002,
    kPrimary = 1040,
    kAlternate1Check = 1041,
    kAlternate1 = 1042,
    kAlternate2Check = 1043,
    kSampleId = 1004,
    kPick = 1026,
    kIncrementer = 1439,
    kStart = 1008,
    kMass = 1207,
    kComments = 1019,
    kPriority = 1124,
    kVial = 1056,
    kAppend = 1021,
    kInsert = 1022,
};

// The lists are compared entry by entry, so the order here is part of what the tests expect.
const std::vector<CString> kCheckStandards = {
    _T("CkStd #1"), _T("CkStd #2"), _T("CkStd #3"), _T("CkStd #4"),  _T("CkStd #5"),  _T("CkStd #6"),
    _T("CkStd #7"), _T("CkStd #8"), _T("CkStd #9"), _T("CkStd #10"), _T("CkStd #11"), _T("CkStd #12")};

// Takes the first list by value and extends that copy, so calls can be nested and the shared list
// of check standards stays as it is.
std::vector<CString> Join(std::vector<CString> first, const std::vector<CString>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Gives each test a device with five methods and a published status, and the means to run the
// dialog with a script that acts as the operator.
class AddInsertSamplesTest : public SampleDialogsTest {
protected:
    void SetUp() override {
        SampleDialogsTest::SetUp();
        // River, Lake and the clean-up method share a mode, so they can be alternates of each
        // other. Acid has another mode and Soil is a solids method, so neither may turn up among
        // River's alternates.
        StoreMethod(_T("River"), AM_ALT_TC);
        StoreMethod(_T("Lake"), AM_ALT_TC);
        StoreMethod(_T("Acid"), AM_TIC);
        StoreMethod(_T("Soil"), AM_SOLIDS_TC);
        StoreMethod(_T("DefaultCleanUpMethod"), AM_ALT_TC);
        SetSolidsModuleInstalled(TRUE);
        // The replicate count that the dialog is expected to start with.
        Status([](CTOCStatusStruct& status) { status.SetPrefSeqRepl(3); });
    }
    void TearDown() override {
        // Undoes the registration that the monitor's test makes, so that no later test finds the
        // real dialog in its place.
        SetAddSamplesDialog(nullptr);
        SampleDialogsTest::TearDown();
    }
    static void Status(const std::function<void(CTOCStatusStruct&)>& change) {
        // Starts from the latest status and publishes the whole of it again, so that only what the
        // caller changes differs.
        CTOCStatusStruct status = LatestStatus();
        change(status);
        PublishStatus(status);
    }
    // The monitor's method list: each root with its mode and calibration state.
    void MonitorList(const std::vector<std::tuple<CString, AnalysisMode, int>>& methods) {
        // The methods are captured by value, since the handler answers after this function has
        // returned. Each request gets a header of its own.
        Device().On(_T("FindAllMethodKeyInfoForMonitorSequence"), [methods](const CTOCRequestPacket&) {
            auto header = std::make_shared<CTOCMethodKeyInfoHeader>();
            for (const auto& [root, mode, state] : methods) {
                auto* info = new CTOCMethodKeyInfo;
                info->strName = MethodName(root);
                info->anaMode = mode;
                info->bCalibrated = state;
                header->lstMethodKeyInfo.AddTail(info);
            }
            Reply reply;
            reply.payload = header;
            reply.payloadType = TOC_DT_METHOD_KEY_INFO;
            return std::optional<Reply>(reply);
        });
    }
    INT_PTR Run(CAddInsertSamplesDlg& dialog,
                const std::function<void(PanelDriver&, CAddInsertSamplesDlg&)>& script) {
        // The dialog runs modally while the script drives it. The script starts only once the busy
        // text is gone, because until then the method list is still on its way and the controls
        // are not ready to be checked.
        return panel_testing::RunModal<CAddInsertSamplesDlg>(
            dialog, [&](PanelDriver& panel, CAddInsertSamplesDlg& shown) {
                ASSERT_TRUE(panel.WaitUntil([] { return !IsBusyDialogShown(); }));
                script(panel, shown);
            });
    }
    // OK pressed: returns once the dialog closed or told its reasons.
    static void PressOk(PanelDriver& panel, CAddInsertSamplesDlg& dialog) {
        // Counted before the click, so that a box from an earlier step does not end the wait at
        // once.
        const std::size_t boxes = platform::ui::MessageBoxLog().size();
        panel.Click(&dialog, IDOK);
        EXPECT_TRUE(panel.WaitUntil(
            [&] { return !panel.Exists(&dialog) || platform::ui::MessageBoxLog().size() > boxes; }));
    }
    // The sequence editor's run: the rows after OK, none after Cancel.
    std::vector<CTOCSequenceRow>
    EditorRows(const std::function<void(PanelDriver&, CAddInsertSamplesDlg&)>& script,
               BOOL* append = nullptr) {
        // A new dialog for each run, so nothing entered in one run carries over to the next within
        // a test.
        CAddInsertSamplesDlg dialog;
        dialog.SetInsertAllowed(TRUE);
        std::vector<CTOCSequenceRow> rows;
        if (Run(dialog, script) == IDOK) {
            dialog.GetSequenceRows(rows);
        }
        // Read after Cancel as well as after OK; only the rows depend on the result.
        if (append != nullptr) {
            *append = dialog.IsAppendSelected();
        }
        return rows;
    }
};

// Checks the state before anything is entered: which types and methods are listed, what is chosen,
// and which controls wait for a choice. It ends with Cancel, so no rows are made.
TEST_F(AddInsertSamplesTest, TheSequenceEditorsDialogOpensOnPlainSamples) {
    CAddInsertSamplesDlg dialog;
    EXPECT_EQ(IDCANCEL, Run(dialog, [](PanelDriver& panel, CAddInsertSamplesDlg& shown) {
                  EXPECT_EQ(Entries(panel, shown, kType),
                            Join({_T("Sample"), _T("Cal"), _T("Clean Up"), _T("QC Blank"), _T("QC #1"),
                                  _T("QC #2"), _T("QC #3"), _T("QC #4")},
                                 Join(kCheckStandards, {_T("Reagent Blank"), _T("SST")})));
                  EXPECT_EQ(SelectedEntry(panel, shown, kType), _T("Sample"));
                  // Every method but the clean-up method, none chosen yet.
                  EXPECT_EQ(Entries(panel, shown, kPrimary).size(), 4u);
                  EXPECT_TRUE(SelectedEntry(panel, shown, kPrimary).IsEmpty());
                  EXPECT_EQ(SelectedEntry(panel, shown, kPriority), _T("Normal"));
                  EXPECT_FALSE(IsEnabled(panel, shown, kPriority));
                  EXPECT_FALSE(IsEnabled(panel, shown, kVial));
                  EXPECT_FALSE(IsEnabled(panel, shown, kMass));
                  // This dialog was not told that inserting is allowed, so the choice between
                  // append and insert is locked on append.
                  EXPECT_FALSE(IsEnabled(panel, shown, kAppend));
                  EXPECT_TRUE(IsChecked(panel, shown, kAppend));
                  // The 3 is the preferred count that SetUp published in the status.
                  EXPECT_EQ(TextOf(panel, shown, kReplicates), _T("3"));
                  EXPECT_TRUE(IsEnabled(panel, shown, kIncrementer));
                  EXPECT_FALSE(IsEnabled(panel, shown, kStart));
                  // No primary is chosen yet, so there is no mode to pick an alternate by.
                  EXPECT_FALSE(IsEnabled(panel, shown, kAlternate1Check));
                  panel.Click(&shown, IDCANCEL);
              }));
    const auto asked = Device().RequestsOf(_T("FindAllMethodKeyInfo"));
    ASSERT_EQ(asked.size(), 2u); // at opening, and again with the control states
    EXPECT_EQ(asked[0].m_strService, _T("LOCALDB"));
}

// With the start value 5 and three samples, the ID "A" becomes A#5, A#6 and A#7. The other values
// must be the same in each of the rows.
TEST_F(AddInsertSamplesTest, TheIncrementerNumbersTheRowsFromItsStartValue) {
    // Starts as TRUE, so the FALSE expected below can only come from the dialog.
    BOOL append = TRUE;
    const auto rows = EditorRows(
        [](PanelDriver& panel, CAddInsertSamplesDlg& shown) {
            panel.Choose(shown, kPrimary, MethodName(_T("River")));
            Check(panel, shown, kIncrementer, true);
            // Ticking the incrementer proposes 1, which the next line replaces.
            EXPECT_EQ(TextOf(panel, shown, kStart), _T("1"));
            panel.Type(&shown, kStart, _T("5"));
            panel.Type(&shown, kSampleId, _T("A"));
            panel.Type(&shown, kSamples, _T("3"));
            // A manual dilution of 4 lies within 1 to 100, so OK accepts it and the comment
            // reaches the rows unchanged.
            panel.Type(&shown, kComments, _T("MDIL=4"));
            // Done on the GUI thread, since it calls the dialog directly and not through the
            // driver.
            panel.OnGui([&] { shown.CheckRadioButton(kAppend, kInsert, kInsert); });
            PressOk(panel, shown);
        },
        &append);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(append);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The number is 5 plus the row's index, joined to the typed ID by "#".
        EXPECT_EQ(rows[i].strSmplID, CString(_T("A#")) + CString(std::to_string(5 + i)));
        EXPECT_EQ(rows[i].usReps, 3);
        EXPECT_EQ(rows[i].strPrimaryMthNm, MethodName(_T("River")));
        EXPECT_TRUE(rows[i].strAltMthNm1.IsEmpty());
        EXPECT_EQ(rows[i].smplType, SMPL_TYPE_SAMPLE);
        EXPECT_EQ(rows[i].nSmplPriority, PRIORITY_NORMAL);
        // No customer code was entered; eight zeros are the default.
        EXPECT_EQ(rows[i].strCustID, _T("00000000"));
        EXPECT_EQ(rows[i].strComments, _T("MDIL=4"));
        EXPECT_EQ(rows[i].dSampleMass, -1.0); // not a solids method
    }
}

// Runs one wrong entry after another and compares the text of the box. The texts are joined in the
// order in which the box must list them, the sample ID before the primary method.
TEST_F(AddInsertSamplesTest, OkTellsEveryReasonAtOnce) {
    // The name marks a failure in the output, "enter" makes the faulty entries and "reasons" is
    // what follows the common heading.
    struct Case {
        const char* name;
        std::function<void(PanelDriver&, CAddInsertSamplesDlg&)> enter;
        CString reasons;
    };
    const CString noId = _T("\n\r[E.02.0049] Sample ID should not be blank");
    const CString noPrimary = _T("\n\r[E.02.0051] Primary method should not be blank");
    const CString tooLong = _T("\n\r[W.03.0443] Sample ID should not be greater than 50 characters");
    const std::vector<Case> cases = {
        {"nothing entered", [](PanelDriver&, CAddInsertSamplesDlg&) {}, noId + noPrimary},
        {"no count", [](PanelDriver& panel, CAddInsertSamplesDlg& d) { panel.Type(&d, kSamples, CString()); },
         _T("\n\r") + CString() + noId + noPrimary},
        {"an ID of 51 characters",
         [](PanelDriver& panel, CAddInsertSamplesDlg& d) {
             // One character over the limit of 50; the primary is chosen as well, so that the
             // length remains the only reason.
             panel.OnGui([&] { d.GetDlgItem(kSampleId)->SetWindowText(CString(_T('x'), 51)); });
             panel.Choose(d, kPrimary, MethodName(_T("River")));
         },
         tooLong},
        {"the last incremented ID too long",
         [](PanelDriver& panel, CAddInsertSamplesDlg& d) {
             panel.Choose(d, kPrimary, MethodName(_T("River")));
             Check(panel, d, kIncrementer, true);
             // 47 characters and "#99" make 50, which fits; the second sample's "#100" makes 51.
             // The case fails only if the last ID is measured and not just the first.
             panel.OnGui([&] { d.GetDlgItem(kSampleId)->SetWindowText(CString(_T('x'), 47)); });
             panel.Type(&d, kStart, _T("99"));
             panel.Type(&d, kSamples, _T("2")); // x...x#100: 51 characters
         },
         tooLong},
        {"an additional dilution of 150",
         [](PanelDriver& panel, CAddInsertSamplesDlg& d) {
             panel.Choose(d, kPrimary, MethodName(_T("River")));
             panel.Type(&d, kSampleId, _T("A"));
             // Valid in every other respect, so the factor above 100 must be the single reason.
             panel.Type(&d, kComments, _T("ADIL=150"));
         },
         _T("\n\r[E.03.0508] Additional sample dilution factor is not in the valid range between 2 and ")
         _T("100.")},
        {"a manual dilution of 0",
         [](PanelDriver& panel, CAddInsertSamplesDlg& d) {
             panel.Choose(d, kPrimary, MethodName(_T("River")));
             panel.Type(&d, kSampleId, _T("A"));
             // Manual dilution starts at 1 where the additional one starts at 2, so 0 is just
             // below its range.
             panel.Type(&d, kComments, _T("MDIL=0"));
         },
         _T("\n\r[E.03.0511] Manual sample dilution factor is not in the valid range between 1 and 100.")},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the first box in the log belongs to the case at hand.
        platform::ui::ClearMessageBoxLog();
        CString rangeNotice;
        const auto rows = EditorRows([&](PanelDriver& panel, CAddInsertSamplesDlg& shown) {
            c.enter(panel, shown);
            PressOk(panel, shown);
            // A refused OK leaves the dialog open, and this ends the run. Its result is then not
            // IDOK, so the rows must come back empty.
            panel.Click(&shown, IDCANCEL);
        });
        EXPECT_TRUE(rows.empty()) << c.name;
        ASSERT_FALSE(BoxTexts().empty()) << c.name;
        // Searched instead of compared whole: the reason for the missing count only has to name
        // its field, while the two other reasons must follow each other as usual.
        if (CString(c.name) == _T("no count")) {
            EXPECT_NE(BoxTexts()[0].Find(_T("# Of Samples")), -1) << BoxTexts()[0].ToUtf8();
            EXPECT_NE(BoxTexts()[0].Find(noId + noPrimary), -1) << BoxTexts()[0].ToUtf8();
            continue;
        }
        // Compared as a whole, so a reason too many fails the case just like a missing one.
        EXPECT_EQ(BoxTexts()[0], _T("[E.02.0048] Could not add Sample.\r\nReason(s):") + c.reasons) << c.name;
    }
}

// Takes the dialog through a QC, a calibration and a clean-up, and checks both the locked controls
// and the row that results.
TEST_F(AddInsertSamplesTest, EachSampleTypeSetsWhatMayBeEntered) {
    // A QC does not read the dilution tokens; a calibration has no replicates.
    auto rows = EditorRows([](PanelDriver& panel, CAddInsertSamplesDlg& shown) {
        panel.Choose(shown, kType, _T("QC #1"));
        panel.Choose(shown, kPrimary, MethodName(_T("Lake")));
        panel.Type(&shown, kSampleId, _T("Q"));
        // The same token is refused for a plain sample, so a row here shows that the type decides
        // whether it is read.
        panel.Type(&shown, kComments, _T("ADIL=150"));
        PressOk(panel, shown);
    });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].smplType, SMPL_TYPE_QC1);
    rows = EditorRows([](PanelDriver& panel, CAddInsertSamplesDlg& shown) {
        panel.Choose(shown, kType, _T("Cal"));
        // Shown as a dash and handed over as 0 replicates, which the check of the row below
        // confirms.
        EXPECT_EQ(TextOf(panel, shown, kReplicates), _T("-"));
        // The type supplies the ID itself, so the field, the pick button and the incrementer have
        // nothing left to do.
        EXPECT_EQ(TextOf(panel, shown, kSampleId), _T("Cal"));
        EXPECT_FALSE(IsEnabled(panel, shown, kSampleId));
        EXPECT_FALSE(IsEnabled(panel, shown, kPick));
        EXPECT_FALSE(IsEnabled(panel, shown, kIncrementer));
        panel.Choose(shown, kPrimary, MethodName(_T("River")));
        PressOk(panel, shown);
    });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].usReps, 0);
    EXPECT_EQ(rows[0].strSmplID, _T("Cal"));
    rows = EditorRows([](PanelDriver& panel, CAddInsertSamplesDlg& shown) {
        panel.Choose(shown, kType, _T("Clean Up"));
        // The list shrinks to the one method this type may use, and that method is chosen without
        // the operator's help.
        EXPECT_EQ(Entries(panel, shown, kPrimary), std::vector<CString>{_T("DefaultCleanUpMethod")});
        EXPECT_EQ(SelectedEntry(panel, shown, kPrimary), _T("DefaultCleanUpMethod"));
        EXPECT_EQ(TextOf(panel, shown, kSampleId), _T("Clean Up"));
        EXPECT_FALSE(IsEnabled(panel, shown, kIncrementer));
        // Leaving the clean-up type empties its ID.
        panel.Choose(shown, kType, _T("Sample"));
        EXPECT_TRUE(TextOf(panel, shown, kSampleId).IsEmpty());
        // The four ordinary methods must be back after the type changed, with the clean-up method
        // gone again.
        EXPECT_EQ(Entries(panel, shown, kPrimary).size(), 4u);
        // Chosen a second time after the detour, and then OK at once: method and ID must both have
        // been filled in anew.
        panel.Choose(shown, kType, _T("Clean Up"));
        PressOk(panel, shown);
    });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].strPrimaryMthNm, _T("DefaultCleanUpMethod"));
    EXPECT_EQ(rows[0].smplType, SMPL_TYPE_CLEAN_UP);
}

// Follows the alternates step by step: a primary opens the first tick box, the tick opens its
// list, and a choice from that list opens the second tick box.
TEST_F(AddInsertSamplesTest, AlternatesAreMethodsOfThePrimarysModeForPlainSamplesOnly) {
    const auto rows = EditorRows([](PanelDriver& panel, CAddInsertSamplesDlg& shown) {
        panel.Choose(shown, kPrimary, MethodName(_T("River")));
        EXPECT_TRUE(IsEnabled(panel, shown, kAlternate1Check));
        EXPECT_FALSE(IsEnabled(panel, shown, kAlternate1));
        // Every other method of the mode, the clean-up method too.
        EXPECT_EQ(Entries(panel, shown, kAlternate1),
                  (std::vector<CString>{_T("DefaultCleanUpMethod"), MethodName(_T("Lake"))}));
        Check(panel, shown, kAlternate1Check, true);
        EXPECT_TRUE(IsEnabled(panel, shown, kAlternate1));
        EXPECT_FALSE(IsEnabled(panel, shown, kAlternate2Check));
        panel.Choose(shown, kAlternate1, MethodName(_T("Lake")));
        EXPECT_TRUE(IsEnabled(panel, shown, kAlternate2Check));
        panel.Type(&shown, kSampleId, _T("S"));
        PressOk(panel, shown);
    });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].strAltMthNm1, MethodName(_T("Lake")));
    // The second tick box was open but not ticked, so the row must have no second alternate.
    EXPECT_TRUE(rows[0].strAltMthNm2.IsEmpty());
    // A run without rows: it only shows that changing to a QC closes the alternates even though a
    // primary is chosen.
    EditorRows([](PanelDriver& panel, CAddInsertSamplesDlg& shown) {
        panel.Choose(shown, kPrimary, MethodName(_T("River")));
        panel.Choose(shown, kType, _T("QC #2"));
        EXPECT_FALSE(IsEnabled(panel, shown, kAlternate1Check));
        EXPECT_FALSE(IsChecked(panel, shown, kAlternate1Check));
        panel.Click(&shown, IDCANCEL);
    });
}

// Three runs with the solids method: a typed mass, a standard whose mass is fixed, and a mass left
// empty.
TEST_F(AddInsertSamplesTest, ASolidsMethodTakesAMassAndOffersSolidsTypes) {
    auto rows = EditorRows([](PanelDriver& panel, CAddInsertSamplesDlg& shown) {
        panel.Choose(shown, kPrimary, MethodName(_T("Soil")));
        // Without Clean Up, QC Blank, Reagent Blank and SST, which the full list of a new dialog
        // has.
        EXPECT_EQ(Entries(panel, shown, kType),
                  Join({_T("Sample"), _T("Cal"), _T("QC #1"), _T("QC #2"), _T("QC #3"), _T("QC #4")},
                       kCheckStandards));
        EXPECT_TRUE(IsEnabled(panel, shown, kMass));
        panel.Type(&shown, kMass, _T("12.5"));
        panel.Type(&shown, kSampleId, _T("Ground"));
        PressOk(panel, shown);
    });
    ASSERT_EQ(rows.size(), 1u);
    // Entered in milligrams and carried in grams: 12.5 becomes 0.0125.
    EXPECT_DOUBLE_EQ(rows[0].dSampleMass, 0.0125);
    // A standard carries the mass 0; an empty mass asks for one.
    rows = EditorRows([](PanelDriver& panel, CAddInsertSamplesDlg& shown) {
        panel.Choose(shown, kPrimary, MethodName(_T("Soil")));
        panel.Choose(shown, kType, _T("CkStd #2"));
        EXPECT_FALSE(IsEnabled(panel, shown, kMass));
        EXPECT_EQ(TextOf(panel, shown, kMass), _T("0"));
        panel.Type(&shown, kSampleId, _T("K"));
        PressOk(panel, shown);
    });
    ASSERT_EQ(rows.size(), 1u);
    // Exactly 0, which differs from the -1.0 of a row that has no mass.
    EXPECT_EQ(rows[0].dSampleMass, 0.0);
    // The last run looks at the first box of the log, which must be its own.
    platform::ui::ClearMessageBoxLog();
    rows = EditorRows([](PanelDriver& panel, CAddInsertSamplesDlg& shown) {
        panel.Choose(shown, kPrimary, MethodName(_T("Soil")));
        panel.Type(&shown, kSampleId, _T("Ground"));
        panel.Type(&shown, kMass, CString());
        PressOk(panel, shown);
        panel.Click(&shown, IDCANCEL);
    });
    EXPECT_TRUE(rows.empty());
    ASSERT_FALSE(BoxTexts().empty());
    // The request for a mass stands alone in its box, without the heading that the other reasons
    // get.
    EXPECT_EQ(BoxTexts()[0], _T("[N.03.0470] Please enter sample mass"));
}

// Opens the dialog through the registered factory, as the monitor does, and reads the choice it
// returns. River and Pond have calibration states other than 0, while Lake has 0 and must not be
// offered as an alternate.
TEST_F(AddInsertSamplesTest, TheMonitorsDialogListsCalibratedAlternatesAndStartsAtHighPriority) {
    MonitorList({{_T("River"), AM_ALT_TC, 1}, {_T("Lake"), AM_ALT_TC, 0}, {_T("Pond"), AM_ALT_TC, 2}});
    RegisterSampleDialogs();
    std::optional<AddSamplesChoice> choice;
    // The factory call below blocks while the dialog is open, so the operator's part runs in a
    // thread of its own that waits for the window.
    std::thread script([&] {
        PanelDriver panel;
        auto* shown = panel.WaitForWindow<CAddInsertSamplesDlg>();
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(panel.WaitUntil([] { return !IsBusyDialogShown(); }));
        EXPECT_EQ(Entries(panel, *shown, kType).front(), _T("Sample"));
        const std::vector<CString> types = Entries(panel, *shown, kType);
        // A calibration is not among the types that the monitor offers.
        EXPECT_EQ(std::count(types.begin(), types.end(), _T("Cal")), 0);
        EXPECT_EQ(SelectedEntry(panel, *shown, kPriority), _T("High"));
        EXPECT_TRUE(IsEnabled(panel, *shown, kVial));
        EXPECT_EQ(TextOf(panel, *shown, kVial), _T("1"));
        panel.Choose(*shown, kPrimary, MethodName(_T("River")));
        // Pond alone is left: Lake is not calibrated and River is the primary.
        EXPECT_EQ(Entries(panel, *shown, kAlternate1), (std::vector<CString>{MethodName(_T("Pond"))}));
        Check(panel, *shown, kAlternate1Check, true);
        panel.Choose(*shown, kAlternate1, MethodName(_T("Pond")));
        // Standards of the alternate are still queued: normal priority only.
        EXPECT_FALSE(IsEnabled(panel, *shown, kPriority));
        // The start at High is given up as soon as an alternate is chosen, and the control is
        // locked on Normal.
        EXPECT_EQ(SelectedEntry(panel, *shown, kPriority), _T("Normal"));
        panel.Type(&*shown, kSampleId, _T("M"));
        panel.Type(&*shown, kVial, _T("7"));
        panel.Click(shown, IDOK);
    });
    choice = GetAddSamplesDialog()(130, nullptr);
    // The thread uses the dialog and the driver, so it must have ended before the results are
    // checked.
    script.join();
    // The monitor has a command of its own for the list; the sequence editor's must not have been
    // sent.
    EXPECT_TRUE(Device().RequestsOf(_T("FindAllMethodKeyInfo")).empty());
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->sampleId, _T("M"));
    EXPECT_EQ(choice->vial, 7);
    EXPECT_EQ(choice->priority, 1);
    EXPECT_EQ(choice->replicates, 3);
    EXPECT_EQ(choice->method, MethodName(_T("River")));
    EXPECT_EQ(choice->alternateMethod1, MethodName(_T("Pond")));
    EXPECT_EQ(choice->customerId, _T("00000000"));
    // RunAddSamples puts a negative mass in place of the field's value when the primary is not a
    // solids method.
    EXPECT_LT(choice->sampleMassMg, 0.0); // no mass for a water method
}

// With this sampler in use the type list is short and starts with no choice, the incrementer is
// ticked and locked, and the vial is locked too.
TEST_F(AddInsertSamplesTest, AtTheAtLineSamplerTheMonitorAsksForATypeAndNumbersTheIds) {
    MonitorList({{_T("River"), AM_ALT_TC, 1}});
    // Published before the dialog exists, as the state is checked right after opening.
    Status([](CTOCStatusStruct& status) { status.SetSampleIntroInUse(SI_ATLINE_AS); });
    CAddInsertSamplesDlg dialog;
    dialog.SetMonitorMode(TRUE);
    EXPECT_EQ(IDCANCEL, Run(dialog, [](PanelDriver& panel, CAddInsertSamplesDlg& shown) {
                  EXPECT_EQ(
                      Entries(panel, shown, kType),
                      (std::vector<CString>{_T("Clean Up"), _T("QC #1"), _T("QC #2"), _T("QC #3"),
                                            _T("QC #4"), _T("CkStd #1"), _T("CkStd #2"), _T("CkStd #3")}));
                  EXPECT_TRUE(SelectedEntry(panel, shown, kType).IsEmpty());
                  EXPECT_TRUE(IsChecked(panel, shown, kIncrementer));
                  EXPECT_FALSE(IsEnabled(panel, shown, kIncrementer));
                  EXPECT_FALSE(IsEnabled(panel, shown, kVial));
                  panel.Choose(shown, kPrimary, MethodName(_T("River")));
                  // No sample ID was typed either, yet the missing type is the only reason
                  // expected.
                  PressOk(panel, shown);
                  panel.Click(&shown, IDCANCEL);
              }));
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts()[0],
              _T("[E.02.0048] Could not add Sample.\r\nReason(s):\n\r[E.02.0050] Sample type should "
                 "not be blank"));
}

// The failure is set before opening. DoModal must then return by itself with IDCANCEL, so no
// script is needed to close the dialog.
TEST_F(AddInsertSamplesTest, WithoutTheMethodListTheDialogDoesNotOpen) {
    Store().SetFailure(_T("FindAllMethodKeyInfo"), _T("store closed"));
    CAddInsertSamplesDlg dialog;
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    ASSERT_FALSE(BoxTexts().empty());
    // The store's own words appear as the reason, on a line after the heading.
    EXPECT_EQ(BoxTexts()[0], _T("[E.02.0008] Unable to retrieve method list.\nReason(s):\n\rstore closed"));
}

} // namespace
