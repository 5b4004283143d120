// The sequence editor page against the fake device: its states and buttons,
// what New, Open, Save, Save As, Delete and Print send, and the modified
// flag across the saves that do not happen.
#include "operator_panel/editors/sequence/sequence_dialog_hooks.h"
#include "operator_panel/editors/tests/sequence_editor_fixture.h"
#include "operator_panel/widgets/pickers/save_as_dlg.h"

#include <algorithm>

namespace {

using namespace sequence_testing;
using panel_testing::SequenceRow;
using sequence_dialogs::AddInsertChoice;

const CString kSaved = _T("[N.02.0271] Sequence has been saved.");

// The add/insert dialog answers OK with the rows, appended or inserted.
void AddOnScreen(std::vector<CTOCSequenceRow> rows, BOOL append = TRUE, BOOL massEntered = FALSE) {
    // The hook runs later, when Add/Insert is pressed, so it captures the rows and flags by value.
    // It stays in place until another replaces it or TearDown clears it.
    sequence_dialogs::SetAddInsertDialog([=](UINT templateId, BOOL) {
        EXPECT_EQ(templateId, 130u);
        AddInsertChoice choice;
        choice.result = IDOK;
        choice.samples = rows;
        choice.append = append;
        choice.massEntered = massEntered;
        return choice;
    });
}

// Starts at row 1 to leave out the titles, so element 0 of the result is grid row 1.
std::vector<CString> Column(PanelDriver& panel, CGrid& grid, int column) {
    std::vector<CString> cells;
    const int rows = SequenceEditorTest::Rows(panel, grid);
    for (int row = 1; row < rows; ++row) {
        cells.push_back(SequenceEditorTest::Cell(panel, grid, row, column));
    }
    return cells;
}

TEST_F(SequenceEditorTest, ANewSequenceIsCreatedThenUpdatedPrintedAndDeleted) {
    RunSequence([&](PanelDriver& panel, CEditorSequencePage& page) {
        // No sequence was stored and no last-loaded name set, so the page starts with nothing
        // open.
        EXPECT_EQ(page.GetState(), CEditorSequencePage::SEQ_STATE_NONE);
        EXPECT_FALSE(IsEnabled(panel, page, kSave));
        EXPECT_FALSE(IsEnabled(panel, page, kAddInsert));
        Answer({});
        // Print stays pressable with no sequence open and explains itself in a message, while Save
        // and Add/Insert are disabled.
        Press(panel, page, kPrint);
        EXPECT_EQ(BoxTexts(),
                  std::vector<CString>{_T("[E.02.0336] There is no Sequence loaded to be printed.")});
        Press(panel, page, kNew);
        EXPECT_EQ(page.GetState(), CEditorSequencePage::SEQ_STATE_NEW);
        EXPECT_FALSE(IsEnabled(panel, page, kSaveAs));
        Type(panel, page, kName, _T("Lake run"));
        // The arguments are ID, type code, method and replicates: a sample with 2 replicates, and
        // a calibration row with none.
        AddOnScreen({SequenceRow(_T("S1"), 0, _T("Lake"), 2), SequenceRow(_T("Cal"), 1, _T("Lake"), 0)});
        Press(panel, page, kAddInsert);
        CGrid& grid = page.GetGrid();
        EXPECT_EQ(Column(panel, grid, 0), (std::vector<CString>{_T("1"), _T("2")}));
        // The calibration row's count of 0 is shown as "-", the one text the replicate rule
        // accepts for that type.
        EXPECT_EQ(Column(panel, grid, 4), (std::vector<CString>{_T("2"), _T("-")}));
        EXPECT_EQ(Column(panel, grid, 2), (std::vector<CString>{_T("..."), _T("")}));
        Answer({});
        Press(panel, page, kPrint);
        EXPECT_EQ(BoxTexts(), std::vector<CString>{_T("[E.02.0337] Save Sequence before printing.")});
        Answer({});
        Press(panel, page, kSave);
        EXPECT_EQ(BoxTexts(), std::vector<CString>{kSaved});
        // SentSince returns the commands logged since its previous call. CreateSequence is logged
        // with nothing after its space. The name is made the last-loaded one after the sequence
        // has been created.
        EXPECT_EQ(SentSince(), (std::vector<CString>{_T("CreateSequence "),
                                                     _T("SetSequenceAsLastLoadedSequence Lake run")}));
        EXPECT_EQ(page.GetState(), CEditorSequencePage::SEQ_STATE_STORED);
        EXPECT_FALSE(page.IsModified());
        // A refused save sends nothing and leaves the change unsaved.
        SetCell(panel, grid, 1, 4, _T("0"));
        // Writing the cell is enough to set the flag; the test calls no handler of the page.
        EXPECT_TRUE(page.IsModified());
        Answer({});
        Press(panel, page, kSave);
        EXPECT_EQ(BoxTexts(),
                  std::vector<CString>{_T("[E.02.0019] Unable to save Sequence.\r\nReason(s):\n\r")
                                       _T("[E.02.0118] Invalid Replication value at row 1")});
        // The 0 is caught by the page's own check, so neither an update nor a last-loaded command
        // goes out.
        EXPECT_EQ(SentSince(), std::vector<CString>{});
        EXPECT_TRUE(page.IsModified());
        SetCell(panel, grid, 1, 4, _T("3"));
        Press(panel, page, kSave);
        // The sequence is stored by now, so the same button sends an update under its name instead
        // of a second create.
        EXPECT_EQ(SentSince(), (std::vector<CString>{_T("UpdateSequence Lake run"),
                                                     _T("SetSequenceAsLastLoadedSequence Lake run")}));
        Press(panel, page, kPrint);
        const auto print = Device().RequestsOf(_T("PerformContextPrinting"));
        ASSERT_EQ(print.size(), 1u);
        EXPECT_EQ(print[0].m_strArg1, CString(_T("39")));
        // The first argument is a fixed "39"; the name of the sequence travels in the second.
        EXPECT_EQ(print[0].m_strArg2, CString(_T("Lake run")));
        // Discards the entries logged so far, so that the check after the deletion sees the
        // deletion's commands alone.
        SentSince();
        // A stored sequence is deleted without the list.
        Answer({true});
        Press(panel, page, kDelete);
        // Deleting the open sequence also sends an empty last-loaded name, so the next start does
        // not look for a sequence that is gone.
        EXPECT_EQ(SentSince(), (std::vector<CString>{_T("DeleteSequence Lake run"),
                                                     _T("SetSequenceAsLastLoadedSequence ")}));
        EXPECT_EQ(page.GetState(), CEditorSequencePage::SEQ_STATE_NONE);
        EXPECT_FALSE(IsEnabled(panel, page, kSave));
        EXPECT_EQ(Rows(panel, grid), 1);
    });
    const auto sent = Sequences().Sent();
    // One create and one update; the save refused for its replicate count left nothing here.
    ASSERT_EQ(sent.size(), 2u);
    const CTOCSequenceRow& cal = *sent[0].lstRows.GetTail();
    EXPECT_EQ(cal.smplType, SMPL_TYPE_CALIBRATION);
    // The "-" in the cell goes back to a count of 0 on the way to the device.
    EXPECT_EQ(cal.usReps, 0);
    EXPECT_DOUBLE_EQ(cal.dSampleMass, -1.0);
    EXPECT_EQ(sent[0].strCreatedBy, CString(kUser));
    // The 3 typed after the refusal is what the update carried for the first row.
    EXPECT_EQ(sent[1].lstRows.GetHead()->usReps, 3);
    EXPECT_FALSE(Sequences().Has(_T("Lake run")));
    EXPECT_EQ(Device().RequestsOf(_T("UpdateSequence"))[0].m_strArg5, CString()) << "no comment asked";
}

TEST_F(SequenceEditorTest, AFailedSaveAsBringsTheOldNameBackAndKeepsTheEditsUnsaved) {
    Sequences().Store(Sequence(_T("A"), {SequenceRow(_T("S1"), 0, _T("Lake"))}));
    Sequences().Store(Sequence(_T("B"), {SequenceRow(_T("S2"), 0, _T("Lake"))}));
    // Set before the panel runs, because the page opens the last-loaded sequence by itself at the
    // start.
    Sequences().SetLastLoaded(_T("A"));
    RunSequence([&](PanelDriver& panel, CEditorSequencePage& page) {
        EXPECT_EQ(page.GetState(), CEditorSequencePage::SEQ_STATE_STORED);
        EXPECT_EQ(TextOf(panel, page, kName), CString(_T("A")));
        SetCell(panel, page.GetGrid(), 1, 1, _T("Changed"));
        // B is already in the store, so its round must fail; C is free, so the second round saves
        // the same edited rows.
        for (const CString name : {_T("B"), _T("C")}) {
            // Repeated in each round, so that the wait for one message counts this round's box and
            // not the previous one.
            Answer({});
            // Save As opens a modal dialog, so the click must not wait for its handler to finish;
            // the next line waits for the window instead.
            panel.Click(&page, kSaveAs);
            auto* dialog = panel.WaitForWindow<CSaveAsDlg>();
            ASSERT_NE(dialog, nullptr);
            panel.Type(dialog, 1050, name);
            panel.Click(dialog, IDOK);
            ASSERT_TRUE(panel.WaitUntil([&] { return BoxTexts().size() == 1; }));
            if (name == _T("B")) {
                // The message can be logged before the page has put the old name back, so the name
                // is waited for and not read at once.
                ASSERT_TRUE(panel.WaitUntil([&] { return TextOf(panel, page, kName) == _T("A"); }));
                EXPECT_EQ(BoxTexts(),
                          std::vector<CString>{_T("[E.02.0123] Failed to create Sequence .\nReason(s):\n\r")
                                               _T("Sequence already exists.")});
                EXPECT_TRUE(page.IsModified()) << "the edited rows stay unsaved";
            }
        }
        // The message alone does not prove that the page is done: the last-loaded name and the
        // modified flag are waited for before the state is read.
        ASSERT_TRUE(
            panel.WaitUntil([&] { return Sequences().LastLoaded() == _T("C") && !page.IsModified(); }));
        EXPECT_EQ(page.GetState(), CEditorSequencePage::SEQ_STATE_STORED);
        EXPECT_EQ(TextOf(panel, page, kName), CString(_T("C")));
    });
    const auto sent = Sequences().Sent();
    // Both attempts reach the store, so the refused B is counted along with C.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].strSeqNm, CString(_T("B")));
    EXPECT_EQ(Sequences().Get(_T("B")).lstRows.GetHead()->strSmplID, CString(_T("S2"))) << "not replaced";
    // The edit made under A is stored under the new name, after surviving the failed attempt with
    // B.
    EXPECT_EQ(Sequences().Get(_T("C")).lstRows.GetHead()->strSmplID, CString(_T("Changed")));
    EXPECT_EQ(Sequences().LastLoaded(), CString(_T("C")));
}

TEST_F(SequenceEditorTest, NewAndOpenStopWhenTheOfferedSaveFailsAndDeleteFromTheListKeepsThePage) {
    Sequences().Store(Sequence(_T("A"), {SequenceRow(_T("S1"), 0, _T("Lake"))}));
    Sequences().Store(Sequence(_T("B"), {SequenceRow(_T("S2"), 0, _T("Lake"))}));
    RunSequence([&](PanelDriver& panel, CEditorSequencePage& page) {
        EXPECT_EQ(page.GetState(), CEditorSequencePage::SEQ_STATE_NONE) << "no last-loaded name";
        // With nothing open, the name comes from the list dialog, which PickFromList answers while
        // the click's handler is still running.
        panel.Click(&page, kOpen);
        PickFromList(panel, _T("A"));
        ASSERT_TRUE(panel.WaitUntil([&] { return Cell(panel, page.GetGrid(), 1, 1) == _T("S1"); }));
        EXPECT_EQ(page.GetState(), CEditorSequencePage::SEQ_STATE_STORED);
        // An empty sample ID breaks a save rule, so the save that New offers is bound to fail.
        SetCell(panel, page.GetGrid(), 1, 1, _T(""));
        // True accepts the offered save. Its refusal must stop New, or the edited rows would be
        // lost.
        Answer({true});
        Press(panel, page, kNew);
        EXPECT_EQ(BoxTexts().size(), 2u) << "the question, then the refusal";
        EXPECT_EQ(page.GetState(), CEditorSequencePage::SEQ_STATE_STORED) << "New stopped";
        EXPECT_TRUE(page.IsModified());
        // No: New goes on without saving.
        Answer({false});
        Press(panel, page, kNew);
        EXPECT_EQ(page.GetState(), CEditorSequencePage::SEQ_STATE_NEW);
        // Empties the command log, so that the count at the end covers the deletion alone.
        SentSince();
        // Another sequence deleted from the list leaves the new one alone.
        Answer({true});
        // A new sequence is not in the store, so Delete asks for a name from the list, where a
        // stored one would be deleted directly.
        panel.Click(&page, kDelete);
        PickFromList(panel, _T("B"));
        ASSERT_TRUE(panel.WaitUntil([&] { return !Sequences().Has(_T("B")); }));
        // The deletion shows in the store before the handler has finished; the second message is
        // waited for as well before the state and the log are read.
        ASSERT_TRUE(panel.WaitUntil([&] { return BoxTexts().size() == 2; }));
        EXPECT_EQ(page.GetState(), CEditorSequencePage::SEQ_STATE_NEW);
        const auto sent = SentSince();
        // The text ends in a space, which is the empty name sent when the open sequence is
        // deleted. Finding none shows that deleting B did not take that path.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), CString(_T("SetSequenceAsLastLoadedSequence "))), 0)
            << "the page was not reset";
    });
}

} // namespace
