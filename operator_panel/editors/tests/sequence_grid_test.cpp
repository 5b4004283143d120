// The sequence page's sample grid: the mass column, the cells a type change
// sets and takes back, the rows removed, and the rule that keeps solid
// samples apart from others in additions and imports.
#include "operator_panel/editors/sequence/sequence_dialog_hooks.h"
#include "operator_panel/editors/tests/sequence_editor_fixture.h"
#include "operator_panel/widgets/keypad/keypad.h"
#include "operator_panel/widgets/keypad/keypad_instance.h"
#include "operator_panel/widgets/keypad/keypad_messages.h"

namespace {

using namespace sequence_testing;
using panel_testing::SequenceRow;
using sequence_dialogs::AddInsertChoice;
using sequence_dialogs::ImportChoice;

// Drives the sequence page's grid over the fixture's stores and checks cells, message boxes and
// the sequences sent on saving. The add/insert and import dialogs are replaced by hooks that
// answer at once with chosen rows, so the page's own handling of an answer is what gets tested.
// Tests store their data before RunSequence starts the page, and Answer is called before a step
// whose boxes are compared, so that those boxes stand alone. Row 0 of the grid is the heading,
// which makes a row count one more than the number of samples.
const CString kMixed = _T("[N.03.0469] Solids samples cannot be mixed with other sample types in a sequence");

// The texts come in the order the columns are asked for, which need not be the grid's order.
std::vector<CString> Cells(PanelDriver& panel, CGrid& grid, int row, std::vector<int> columns) {
    std::vector<CString> cells;
    for (const int column : columns) {
        cells.push_back(SequenceEditorTest::Cell(panel, grid, row, column));
    }
    return cells;
}

// The add/insert dialog answers with these rows (OK), or is cancelled when none.
void AddOnScreen(std::vector<CTOCSequenceRow> rows, BOOL massEntered, BOOL append = TRUE) {
    // Everything is captured by copy because the page calls the hook later, when this function has
    // returned. The hook stays until another replaces it, so each addition with different rows
    // sets it again.
    sequence_dialogs::SetAddInsertDialog([=](UINT, BOOL) {
        AddInsertChoice choice;
        choice.result = rows.empty() ? IDCANCEL : IDOK;
        choice.samples = rows;
        choice.append = append;
        // Tells the page whether the rows carry masses; the page compares this with what the
        // sequence already holds.
        choice.massEntered = massEntered;
        return choice;
    });
}

TEST_F(SequenceEditorTest, MassesShowInMilligramsAndReadBackUnchanged) {
    Sequences().Store(Sequence(_T("Soil"), {SequenceRow(_T("S1"), 0, _T("Solid"), 1, 0.0),
                                            SequenceRow(_T("Cal"), 1, _T("Solid"), 0, 0.0),
                                            SequenceRow(_T("S2"), 0, _T("Solid"), 2, 0.0125)}));
    Sequences().Store(Sequence(_T("Water"), {SequenceRow(_T("W1"), 0, _T("Lake"))}));
    Sequences().SetLastLoaded(_T("Soil"));
    RunSequence([&](PanelDriver& panel, CEditorSequencePage& page) {
        CGrid& grid = page.GetGrid();
        EXPECT_EQ(Cell(panel, grid, 0, 3), CString(_T("Mass(mg)")));
        EXPECT_EQ(Cells(panel, grid, 1, {3}), std::vector<CString>{_T("0.000")});
        EXPECT_EQ(Cells(panel, grid, 2, {3, 4}), (std::vector<CString>{_T("-"), _T("-")}));
        EXPECT_EQ(Cells(panel, grid, 3, {3}), std::vector<CString>{_T("12.500")});
        Answer({});
        Press(panel, page, kSave);
        panel.Click(&page, kOpen);
        PickFromList(panel, _T("Water"));
        // The ID in row 1 is what tells that the other sequence has arrived, since the page shows
        // Soil until then.
        ASSERT_TRUE(panel.WaitUntil([&] { return Cell(panel, grid, 1, 1) == _T("W1"); }));
        EXPECT_EQ(Cell(panel, grid, 0, 3), CString()) << "no mass column";
        Press(panel, page, kSave);
    });
    // The saves in the order they were made: Soil first, then Water.
    const auto sent = Sequences().Sent();
    ASSERT_EQ(sent.size(), 2u);
    std::vector<double> masses;
    for (POSITION at = sent[0].lstRows.GetHeadPosition(); at != nullptr;) {
        masses.push_back(sent[0].lstRows.GetNext(at)->dSampleMass);
    }
    // Compared exactly, so going through milligrams may not shift a value. The standard's 0.0 has
    // to come back too, although its cell showed a dash.
    EXPECT_EQ(masses, (std::vector<double>{0.0, 0.0, 0.0125}));
    // A sequence without masses is sent with -1.0 and not with 0.0, which would count as an
    // entered mass.
    EXPECT_DOUBLE_EQ(sent[1].lstRows.GetHead()->dSampleMass, -1.0);
}

TEST_F(SequenceEditorTest, ATypeChangeSetsTheCellsAndTakesBackThoseTheRowHeldAfterRowsMoved) {
    Sequences().Store(Sequence(_T("Seq"), {SequenceRow(_T("S1"), 0, _T("Lake"), 2)}));
    Sequences().SetLastLoaded(_T("Seq"));
    RunSequence([&](PanelDriver& panel, CEditorSequencePage& page) {
        CGrid& grid = page.GetGrid();
        // Gives the row a value in column 7, so that the clean-up below has something to clear and
        // the change back something to restore.
        SetCell(panel, grid, 1, 7, _T("River"));
        ChangeType(panel, page, 1, _T("Clean Up"));
        EXPECT_EQ(Cells(panel, grid, 1, {1, 2, 5, 7}),
                  (std::vector<CString>{_T("Clean Up"), _T(""), _T("DefaultCleanUpMethod"), _T("")}));
        // Two rows inserted above it: the row keeps what it held.
        SelectRow(panel, grid, 1);
        // Insertion before the selected row moves the clean-up from row 1 to row 3. What it held
        // must move with it: a page remembering the old cells by row number would give them to N1.
        AddOnScreen({SequenceRow(_T("N1"), 0, _T("Sea")), SequenceRow(_T("N2"), 0, _T("Sea"))}, FALSE, FALSE);
        Press(panel, page, kAddInsert);
        EXPECT_EQ(Cells(panel, grid, 3, {0, 1}), (std::vector<CString>{_T("3"), _T("Clean Up")}));
        ChangeType(panel, page, 3, _T("Sample"));
        EXPECT_EQ(Cells(panel, grid, 3, {1, 2, 4, 5, 7}),
                  (std::vector<CString>{_T("S1"), _T("..."), _T("2"), _T("Lake"), _T("River")}));
        // A standard keeps its main method but loses its repetitions and the value in column 7.
        ChangeType(panel, page, 3, _T("Cal"));
        EXPECT_EQ(Cells(panel, grid, 3, {1, 4, 5, 7}),
                  (std::vector<CString>{_T("Cal"), _T("-"), _T("Lake"), _T("")}));
        ChangeType(panel, page, 3, _T("QC #1"));
        // The ID comes back even though the row was a standard in between, so the remembered cells
        // outlast more than one change.
        EXPECT_EQ(Cells(panel, grid, 3, {1, 5}), (std::vector<CString>{_T("S1"), _T("Lake")}));
    });
}

TEST_F(SequenceEditorTest, RemoveAnsweredNoKeepsTheRowsAndYesRemovesOnlyTheSelectedOne) {
    Sequences().Store(
        Sequence(_T("Seq"), {SequenceRow(_T("A"), 0, _T("Lake")), SequenceRow(_T("B"), 0, _T("Lake")),
                             SequenceRow(_T("C"), 0, _T("Lake"))}));
    Sequences().SetLastLoaded(_T("Seq"));
    RunSequence([&](PanelDriver& panel, CEditorSequencePage& page) {
        CGrid& grid = page.GetGrid();
        // No answer is prepared because nothing is asked: without a selected row the page just
        // reports the error.
        Answer({});
        Press(panel, page, kRemove);
        EXPECT_EQ(BoxTexts(), std::vector<CString>{_T("[E.02.0229] No sequence row selected for deletion.")});
        SelectRow(panel, grid, 1);
        Answer({false});
        Press(panel, page, kRemove);
        // The heading and all three samples are still there after No.
        EXPECT_EQ(Rows(panel, grid), 4);
        EXPECT_EQ(Cell(panel, grid, 1, 0), CString(_T("1")));
        SelectRow(panel, grid, 3);
        Answer({true});
        Press(panel, page, kRemove);
        EXPECT_EQ(Rows(panel, grid), 3);
        // Removing the last of three leaves A and B, with B still numbered 2.
        EXPECT_EQ(Cells(panel, grid, 2, {0, 1}), (std::vector<CString>{_T("2"), _T("B")}));
    });
}

TEST_F(SequenceEditorTest, SolidSamplesAreNotMixedWithOthersByAdditionOrImport) {
    const CTOCSequenceRow solid = SequenceRow(_T("Soil"), 0, _T("Solid"), 1, 0.01);
    const CTOCSequenceRow water = SequenceRow(_T("Water"), 0, _T("Lake"));
    RunSequence([&](PanelDriver& panel, CEditorSequencePage& page) {
        CGrid& grid = page.GetGrid();
        Press(panel, page, kNew);
        // Solid samples first: the mass column appears, and water is refused.
        AddOnScreen({solid}, TRUE);
        Press(panel, page, kAddInsert);
        EXPECT_EQ(Cell(panel, grid, 0, 3), CString(_T("Mass(mg)")));
        // Starts the box log anew; without this the comparison after the addition could also see
        // earlier boxes.
        Answer({});
        AddOnScreen({water}, FALSE);
        Press(panel, page, kAddInsert);
        EXPECT_EQ(BoxTexts(), std::vector<CString>{kMixed}) << "the last addition had a mass";
        // The heading and the one solid sample: the refused row left nothing behind.
        EXPECT_EQ(Rows(panel, grid), 2);
        // Water imported into the solids is refused the same way.
        Answer({});
        sequence_dialogs::SetImportDialog([&](int position) {
            // The test has selected no row, and the hook is then given -1 in place of an insert
            // position.
            EXPECT_EQ(position, -1);
            ImportChoice choice;
            choice.result = IDOK;
            choice.fileName = _T("lims.imp");
            // Zero goes with a file that was read, so the refusal that follows is due to the rows
            // and not to the file.
            choice.readResult = 0;
            choice.rows = {water};
            return choice;
        });
        Press(panel, page, kImport);
        EXPECT_EQ(BoxTexts(), std::vector<CString>{kMixed});
        EXPECT_EQ(Rows(panel, grid), 2);
        // An unreadable file is told with its reason.
        Answer({});
        // This answer is OK as well, but carries an error text and no rows. The page has to show
        // that text as the reason.
        sequence_dialogs::SetImportDialog([](int) {
            ImportChoice choice;
            choice.result = IDOK;
            choice.fileName = _T("lims.imp");
            choice.error = _T("no such file");
            return choice;
        });
        Press(panel, page, kImport);
        EXPECT_EQ(BoxTexts(),
                  std::vector<CString>{_T("[E.02.0056] Unable to import samples from LIMS database.\n")
                                       _T("Reasons:\n\r  no such file")});
        // An empty grid takes water again, and then refuses solids.
        Answer({false}); // the changes are not saved
        Press(panel, page, kNew);
        AddOnScreen({water}, FALSE);
        Press(panel, page, kAddInsert);
        // The mass column went with the solid sequence, so the rule follows what the grid holds
        // now and not what it held before New.
        EXPECT_EQ(Cell(panel, grid, 0, 3), CString());
        Answer({});
        AddOnScreen({solid}, TRUE);
        Press(panel, page, kAddInsert);
        EXPECT_EQ(BoxTexts(), std::vector<CString>{kMixed});
        EXPECT_EQ(Rows(panel, grid), 2);
    });
}

TEST_F(SequenceEditorTest, TheRowButtonsOpenTheirDialogsAndACancelChangesNothing) {
    std::vector<std::string> opened;
    // Notes its arguments and returns an untouched choice, which the page takes as a cancel.
    sequence_dialogs::SetAddInsertDialog([&](UINT templateId, BOOL insertAllowed) {
        opened.push_back("add " + std::to_string(templateId) + " " + std::to_string(insertAllowed));
        return sequence_dialogs::AddInsertChoice{};
    });
    sequence_dialogs::SetImportDialog([&](int insertPosition) {
        opened.push_back("import " + std::to_string(insertPosition));
        return sequence_dialogs::ImportChoice{};
    });
    RunSequence([&](PanelDriver& panel, CEditorSequencePage& page) {
        Press(panel, page, kNew);
        Press(panel, page, kAddInsert);
        Press(panel, page, kImport);
        // The 0 says that inserting is not allowed, as an empty grid has no row to insert before;
        // the import gets -1 for the same reason.
        EXPECT_EQ(opened, (std::vector<std::string>{"add 130 0", "import -1"}));
        EXPECT_EQ(Rows(panel, page.GetGrid()), 1);
    });
}

TEST_F(SequenceEditorTest, AShownKeypadIsPointedAtTheCellBeingEditedOrDetached) {
    Sequences().Store(
        Sequence(_T("Seq"), {SequenceRow(_T("S1"), 0, _T("Lake")), SequenceRow(_T("S2"), 0, _T("Lake"))}));
    Sequences().SetLastLoaded(_T("Seq"));
    RunSequence([&](PanelDriver& panel, CEditorSequencePage& page) {
        CKeyPadDlg* keypad = GetKeypadWindow();
        ASSERT_NE(keypad, nullptr);
        // Reads the caption and the numeric flag in one visit to the GUI thread, so the two belong
        // to the same moment.
        const auto state = [&] {
            CString caption;
            bool numeric = false;
            panel.OnGui([&] {
                keypad->GetWindowText(caption);
                numeric = keypad->IsNumeric();
            });
            return std::pair{caption, numeric};
        };
        // A hidden keypad is left alone.
        panel.OnGui([&] { page.OnGridDoubleClick(2, 4); });
        EXPECT_EQ(state().first, CString());
        // Each event comes while the keypad is shown (a field losing the
        // focus may hide it meanwhile).
        const auto whileShown = [&](const std::function<void()>& event) {
            panel.OnGui([&] {
                keypad->SendMessage(SHOW_KEYPAD, 0, 1);
                ASSERT_NE(keypad->GetShowState(), 0);
                event();
            });
        };
        whileShown([&] { page.OnGridDoubleClick(2, 4); });
        // The caption names the column and the row, and repetitions switch the keypad to digits.
        // The sample ID checked next must switch it back.
        EXPECT_EQ(state(), std::pair(CString(_T("Reps for row 2")), true));
        whileShown([&] { page.OnGridRangeSelected(1, 1, 1, 1); });
        EXPECT_EQ(state(), std::pair(CString(_T("Sample ID for row 1")), false));
        whileShown([&] { page.OnGridRangeSelected(1, 1, 2, 4); });
        EXPECT_EQ(state().first, CString()) << "a block of cells detaches it";
        // Attaches the keypad to a cell again first. The caption is already empty after the block,
        // so without this step the check on the comment cell would pass even if nothing were
        // detached.
        whileShown([&] { page.OnGridDoubleClick(1, 4); });
        whileShown([&] { page.OnGridDoubleClick(1, 8); });
        EXPECT_EQ(state().first, CString()) << "the keypad does not type comments";
    });
}

// The grid holds 32,766 sample rows: a stored sequence with more is not
// opened (a save would drop the rest) and an addition that would go past
// them is refused whole; each is told, and the page keeps what it showed.
TEST_F(SequenceEditorTest, NoSequenceIsOpenedOrMadeWithMoreRowsThanTheGridHolds) {
    // Samples without the heading, so a full grid has 32767 rows.
    constexpr int kMostRows = 32766;
    const CTOCSequenceRow water = SequenceRow(_T("Water"), 0, _T("Lake"));
    Sequences().Store(Sequence(_T("Small"), {water}));
    // One sample more than fits, the smallest sequence that has to be refused.
    Sequences().Store(Sequence(_T("Huge"), std::vector<CTOCSequenceRow>(kMostRows + 1, water)));
    Sequences().SetLastLoaded(_T("Small"));
    RunSequence([&](PanelDriver& panel, CEditorSequencePage& page) {
        CGrid& grid = page.GetGrid();
        ASSERT_TRUE(panel.WaitUntil([&] { return Rows(panel, grid) == 2; }));
        Answer({});
        panel.Click(&page, kOpen);
        PickFromList(panel, _T("Huge"));
        // Tens of thousands of rows take a while to fetch and read on a loaded host.
        ASSERT_TRUE(panel.WaitUntil([] { return !BoxTexts().empty(); }, 300000));
        EXPECT_EQ(BoxTexts(),
                  std::vector<CString>{
                      _T("[E.02.0008] Unable to retrieve Sequence.\nReason(s):\n\rThe sequence has ")
                      _T("32767 samples; the editor holds at most 32766, and saving it here would lose ")
                      _T("the rest.")});
        // Still the heading and the one sample of Small; its name and its stored state are checked
        // next, so a refused open may not leave the page half changed.
        EXPECT_EQ(Rows(panel, grid), 2);
        EXPECT_EQ(page.GetSequence().strSeqNm, CString(_T("Small")));
        EXPECT_EQ(page.GetState(), CEditorSequencePage::SEQ_STATE_STORED);

        Answer({});
        // These would just fit an empty grid, but with the sample already there the total is
        // 32767, one too many. None of them may be added, not even those that would have fitted.
        AddOnScreen(std::vector<CTOCSequenceRow>(kMostRows, water), FALSE);
        Press(panel, page, kAddInsert);
        EXPECT_EQ(BoxTexts(),
                  std::vector<CString>{_T("A sequence holds at most 32766 samples: the 32766 new ")
                                       _T("samples are not added.")});
        EXPECT_EQ(Rows(panel, grid), 2);
    });
}

} // namespace
