// The sample-ID page against the fake device: the list saved sorted by ID
// ignoring case, blank and duplicate IDs refused with one reason each, the
// audit bits its edits gather, and the messages of a failed save.
#include "operator_panel/editors/tests/sequence_editor_fixture.h"

namespace {

using namespace sequence_testing;

enum : UINT { kAdd = 1070, kSaveIds = 1028, kRefresh = 1069, kRemoveId = 1071 };

const CString kIdsSaved = _T("[N.02.0128] SampleID(s) have been saved successfully");

// The rows are appended in the order written, so a test can hand over a list that is deliberately
// unsorted.
CTOCSampleID List(const std::vector<std::pair<LPCTSTR, LPCTSTR>>& rows) {
    CTOCSampleID list;
    for (const auto& [id, description] : rows) {
        auto* row = new CTOCSampleIDRow;
        row->strSmplID = id;
        row->strDescription = description;
        list.lstRows.AddTail(row);
    }
    return list;
}

std::vector<CString> Ids(const CTOCSampleID& list) {
    std::vector<CString> ids;
    // GetNext returns the row at the position and moves the position on, which is why the loop
    // header has no step of its own.
    for (POSITION at = list.lstRows.GetHeadPosition(); at != nullptr;) {
        ids.push_back(list.lstRows.GetNext(at)->strSmplID);
    }
    return ids;
}

TEST_F(SequenceEditorTest, SampleIdsAreSavedSortedIgnoringCaseWithTheAuditBitsOfTheEdits) {
    Sequences().SetSampleIds(
        List({{_T("b2"), _T("bee")}, {_T("A1"), _T("")}, {_T("9"), _T("nine")}, {_T("a0"), _T("a")}}));
    RunSampleIds([&](PanelDriver& panel, CEditorSampleIDPage& page) {
        CGrid& grid = page.GetGrid();
        // Row 0 holds the column titles, so four stored IDs make five rows and the data starts at
        // row 1.
        EXPECT_EQ(Rows(panel, grid), 5);
        EXPECT_EQ(Cell(panel, grid, 0, 2), CString(_T("Description")));
        // Answer starts the log of message boxes afresh, so the BoxTexts check that follows sees
        // just what this press brought up.
        Answer({});
        Press(panel, page, kRemoveId);
        EXPECT_EQ(BoxTexts(), std::vector<CString>{_T("[E.02.0318] No sample row selected for deletion.")});
        EXPECT_EQ(page.GetAuditOperations(), 0u);
        // Row 2 is A1, the second ID as stored. The grid therefore shows a loaded list in its
        // stored order; sorted, row 2 would be a0. The IDs sent at the end confirm that A1 is the
        // one that went.
        SelectRow(panel, grid, 2);
        Press(panel, page, kRemoveId);
        EXPECT_EQ(page.GetAuditOperations(), 0x8000u);
        Press(panel, page, kAdd);
        // Three IDs are left after the removal, in rows 1 to 3, so the added row is the last one,
        // row 4.
        SetCell(panel, grid, 4, 1, _T("10"));
        Answer({});
        Press(panel, page, kSaveIds);
        EXPECT_EQ(BoxTexts(), std::vector<CString>{kIdsSaved});
        // 0x8000 from the removal is still set and 0x4000 has joined it since, giving 0xC000. A
        // successful save does not reset the bits.
        EXPECT_EQ(page.GetAuditOperations(), 0xC000u) << "the bits only grow";
        // The save sorts the grid as well as the list it sends: the ID typed into row 4 now stands
        // in row 1. IDs compare as text, so "10" comes before "9".
        EXPECT_EQ(Cell(panel, grid, 1, 1), CString(_T("10")));
        EXPECT_EQ(Cell(panel, grid, 3, 2), CString(_T("a"))) << "a description moves with its ID";
        // Rows added and not saved go on Refresh.
        Press(panel, page, kAdd);
        // The added row makes six; reading the stored list again brings back the header and the
        // four saved IDs.
        Press(panel, page, kRefresh);
        EXPECT_EQ(Rows(panel, grid), 5);
    });
    const auto sent = Sequences().SentSampleIds();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Ids(sent[0]), (std::vector<CString>{_T("10"), _T("9"), _T("a0"), _T("b2")}));
    const auto requests = Device().RequestsOf(_T("SetSampleID"));
    EXPECT_EQ(requests[0].m_nPayloadType, 40);
}

TEST_F(SequenceEditorTest, BlankAndDuplicateIdsAreMarkedAndToldOnceAndNothingIsSent) {
    // Without outer spaces and case, "abc", " ABC " and "Abc" are one ID. The row of percent signs
    // has to pass through as plain text and is the one valid row here.
    Sequences().SetSampleIds(List({{_T("abc"), _T("")},
                                   {_T(" ABC "), _T("")},
                                   {_T("   "), _T("")},
                                   {_T(""), _T("")},
                                   {_T("Abc"), _T("")},
                                   {_T("%s%n"), _T("%d")}}));
    RunSampleIds([&](PanelDriver& panel, CEditorSampleIDPage& page) {
        CGrid& grid = page.GetGrid();
        Answer({});
        Press(panel, page, kSaveIds);
        // Two blank rows give a single blank reason, and three equal IDs give a single duplicate
        // reason that quotes the ID without its spaces.
        EXPECT_EQ(BoxTexts(),
                  std::vector<CString>{_T("[E.02.0019] Unable to save Sample ID.\r\nReason(s):")
                                       _T("\n\r  [E.02.0117] Sample ID should not be blank.")
                                       _T("\n\r  Duplicate Sample ID 'ABC' .")
                                       _T("\n\rDuplicate/Blank row(s) are marked with '*' in the ")
                                       _T("left-most column.")});
        std::vector<CString> marks, ids;
        for (int row = 1; row < Rows(panel, grid); ++row) {
            marks.push_back(Cell(panel, grid, row, 0));
            ids.push_back(Cell(panel, grid, row, 1));
        }
        // The refused save has still sorted the grid. Order goes by the untrimmed text: a space
        // sorts before "%", which puts " ABC " ahead of "%s%n" and apart from the two other
        // spellings it duplicates.
        EXPECT_EQ(ids,
                  (std::vector<CString>{_T(""), _T("   "), _T(" ABC "), _T("%s%n"), _T("abc"), _T("Abc")}))
            << "sorted as they stand, equal IDs in their order";
        // Every member of a duplicate group is marked, the first included, so the operator sees
        // all the candidates for removal.
        EXPECT_EQ(marks, (std::vector<CString>{_T("*"), _T("*"), _T("*"), _T(""), _T("*"), _T("*")}));
        // The same list without its bad rows is saved; a refusal of the
        // device is told without the success notice.
        Sequences().SetFailure(_T("SetSampleID"), _T("Disk full."));
        // Two rows are the header and one ID row. That row was blank, so it needs an ID before the
        // save can get as far as the device.
        panel.OnGui([&] { grid.SetRowCount(2); });
        SetCell(panel, grid, 1, 1, _T("only"));
        Answer({});
        Press(panel, page, kSaveIds);
        EXPECT_EQ(BoxTexts(), std::vector<CString>{_T("[E.02.0013] Unable to update Sample ID.\n\rReason(s):")
                                                   _T("\n\rDisk full.")});
        // An empty list may be saved.
        Sequences().SetFailure(_T("SetSampleID"), CString());
        // Just the header row is left, so the page has no IDs to send.
        panel.OnGui([&] { grid.SetRowCount(1); });
        Answer({});
        Press(panel, page, kSaveIds);
        EXPECT_EQ(BoxTexts(), std::vector<CString>{kIdsSaved});
    });
    const auto sent = Sequences().SentSampleIds();
    // The save refused by the page and the one failed by the device leave no list here; the empty
    // list is the one recorded.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].lstRows.IsEmpty());
}

TEST_F(SequenceEditorTest, ANeverStoredListIsEmptyAndOtherLoadFailuresAreTold) {
    // The failure has to be set before the panel runs, because the page has already loaded its
    // list when the script starts.
    Sequences().SetFailure(_T("GetSampleID"), _T("Could not find the record specified."), -15);
    RunSampleIds([&](PanelDriver& panel, CEditorSampleIDPage& page) {
        EXPECT_EQ(BoxTexts(), std::vector<CString>{}) << "nothing told at the start";
        EXPECT_EQ(Rows(panel, page.GetGrid()), 1);
        Sequences().SetFailure(_T("GetSampleID"), _T(" "), -2);
        Answer({});
        Press(panel, page, kRefresh);
        // The reason from the device is shown as it came, even when it is a single space.
        EXPECT_EQ(BoxTexts(),
                  std::vector<CString>{_T("[E.02.0008] Unable to retrieve Sample ID.\nReason(s):\n\r")
                                       _T(" ")});
    });
}

} // namespace
