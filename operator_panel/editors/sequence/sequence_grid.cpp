// The sequence editor's sample grid: its layout, the rows written and read
// back, the sample-type changes, the method selection and the keypad on a
// cell, and the row buttons Add/Insert, Remove and Import with the rule that
// keeps solid samples apart from other samples.
#include <algorithm>

#include "operator_panel/editors/sequence/method_selection_dlg.h"
#include "operator_panel/editors/sequence/sample_id_list_dlg.h"
#include "operator_panel/editors/sequence/sequence_cells.h"
#include "operator_panel/editors/sequence/sequence_dialog_hooks.h"
#include "operator_panel/editors/sequence/sequence_page.h"
#include "operator_panel/editors/sequence/sequence_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/widgets/keypad/keypad.h"
#include "operator_panel/widgets/keypad/keypad_instance.h"
#include "operator_panel/widgets/keypad/keypad_messages.h"
#include "platform/core/number_parse.h"

using namespace sequence_editor;
using sequence_cells::HasMass;

namespace {

enum : UINT {
    kDots = 1982,
    kCalName = 1572,
    kCleanUpName = 2438,
    kSampleIdPrompt = 1942,
    kMassPrompt = 57885,
    kRepsPrompt = 1892,
    kSolidsMixed = 57860,
    kImportFailed = 1769,
    kNothingToRemove = 2330,
    kRemoveQuestion = 2385,
    kModifyVerbRight = 2093,
};

// Indices of the grid's columns. kColumns equals kIdHeld, so a loop up to kColumns ends just
// before the held cells. ValidateSequence in sequence_page.cpp reads cells 0, 1, 4, 5, 6 and 8 by
// bare number, so a column moved here has to move there too.
enum : short {
    kNumber = 0,
    kId = 1,
    kButton = 2,
    kMass = 3,
    kReps = 4,
    kMethod = 5,
    kType = 6,
    kAlt1 = 7,
    kComment = 8,
    kAlt2 = 9,
    kColumns = 10,
    // Hidden cells a row keeps while its type is "Clean Up" or "Cal": a flag
    // and the ID, a flag and the three methods it had before.
    kIdHeld = 10,
    kHeldId = 11,
    kMethodsHeld = 12,
    kHeldMethod = 13,
    kHeldAlt1 = 14,
    kHeldAlt2 = 15,
    kAllColumns = 16,
};

enum : short { kLeft = 0, kCentre = 1, kRight = 2 };

// Defined a second time in sequence_page.cpp; the two values have to agree.
constexpr DWORD RIGHT_SEQUENCE_EDIT = 0x1000;

// One column's heading, where 0 means no heading text, and its width in units that
// SetupGridColumns scales to the grid window. The alternate-method columns have width 0: they
// carry data but are not seen.
struct ColumnLayout {
    UINT heading;
    double width;
};
constexpr ColumnLayout kLayout[kColumns] = {{0, 0.6},    {1476, 3.5}, {0, 0.6}, {57919, 2.15}, {1473, 1.5},
                                            {1454, 2.0}, {1477, 2.5}, {0, 0.0}, {1479, 3.0},   {0, 0.0}};

// Mode 3 alone counts as solids here. Mode 1 can still bring in a solids standard, which
// OnAddInsert records in m_bSolidsStandard.
bool IsSolids() {
    return GetDeviceOxidationMode() == 3;
}

CString Number(int value) {
    CString text;
    text.Format(_T("%d"), value);
    return text;
}

short S(int value) {
    return static_cast<short>(value);
}

// Null for an empty sequence. The checks for mass look at this one row and take it as speaking for
// the whole sequence.
const CTOCSequenceRow* FirstRow(const CTOCSequence& sequence) {
    return sequence.lstRows.IsEmpty() ? nullptr : sequence.lstRows.GetHead();
}

} // namespace

// Rebuilds the grid from nothing, which drops its data rows. It may therefore run only while the
// grid has none, as in AcceptNewRows, or just before UpdateData(FALSE) refills it, as in
// LoadSequence. The mass flags and m_newRows have to be set before the call, because they decide
// whether the mass column shows.
void CEditorSequencePage::SetupGridColumns(BOOL afterImport) {
    if (!m_gridMade) {
        return;
    }
    if (m_grid.GetColumnCount() > 0 && m_grid.GetRowCount() > 0) {
        m_grid.SetRowCount(0);
        m_grid.SetColumnCount(0);
    }
    CRect client;
    if (CWnd* window = m_grid.GetGridWindow()) {
        window->GetClientRect(&client);
    }
    // Widths scale with the window: at a client width of 1000 a unit is 78.74 pixels, so the ID
    // column gets 3.5 * 78.74 = 275.59, cut to 275.
    const double unit = client.Width() * 0.07874015748031496;
    m_grid.SetColumnCount(kAllColumns);
    m_grid.SetRowCount(1);
    m_grid.SetFixedColumnCount(1);
    m_grid.SetFixedRowCount(1);
    m_grid.SetSingleRowSelection(TRUE);
    const CTOCSequenceRow defaults;
    const CTOCSequenceRow* first = FirstRow(m_sequence);
    // The first row of the loaded sequence is looked at, or a default row when there is none, and
    // then the first of the rows about to be added.
    const bool rowsHaveMass = HasMass((first != nullptr ? *first : defaults).dSampleMass) ||
                              (!m_newRows.empty() && HasMass(m_newRows.front().dSampleMass));
    // A flag is not enough: the column shows only if a first row really has a mass. afterImport
    // stands in for m_bHasMass, as an import choice carries no such flag.
    const bool mass = (m_bHasMass || m_bSolidsStandard || afterImport) && rowsHaveMass;
    for (short column = 0; column < kAllColumns; ++column) {
        // A column that is not shown gets width 0 but still exists, so ExchangeGridRows can read
        // the mass cell whether or not the user sees it.
        const bool shown = column < kColumns && (column != kMass || mass);
        const ColumnLayout layout = column < kColumns ? kLayout[column] : ColumnLayout{0, 0.0};
        m_grid.SetItemTextEx(0, column, shown && layout.heading != 0 ? Text(layout.heading) : CString());
        m_grid.SetTextAlignment(0, column, kCentre);
        m_grid.SetColumnWidth(column, shown ? S(static_cast<int>(layout.width * unit)) : 0);
    }
    // These two columns are not typed into: the button opens the sample ID list, and methods come
    // from the dialog in ChooseMethods.
    m_grid.SetColumnEditableEx(kButton, FALSE);
    m_grid.SetColumnEditableEx(kMethod, FALSE);
    m_nAlt1Column = kAlt1;
    m_nAlt2Column = kAlt2;
    m_grid.SetHiddenColUnhide(FALSE);
}

void CEditorSequencePage::SetRowAlignment(int row) {
    for (const short column : {kNumber, kMass, kReps}) {
        m_grid.SetTextAlignment(row, column, kRight);
    }
    m_grid.SetTextAlignment(row, kButton, kCentre);
    for (const short column : {kId, kMethod, kType, kComment}) {
        m_grid.SetTextAlignment(row, column, kLeft);
    }
}

// Sets what a row's sample type allows. Cal locks both ID and reps, Clean Up locks only the ID,
// and other types leave both open. The button text matters beyond its looks: OnGridButtonClicked
// opens the ID list only where it finds the dots, so blanking it turns the button off.
void CEditorSequencePage::SetTypeCells(int row, int code) {
    const short r = S(row);
    if (code == kCalCode) {
        m_grid.SetItemTextEx(r, kButton, _T(""));
        m_grid.SetItemTextEx(r, kReps, Text(1983));
        m_grid.SetCellEditableEx(r, kReps, FALSE);
        m_grid.SetCellEditableEx(r, kId, FALSE);
    } else if (code == kCleanUpCode) {
        m_grid.SetItemTextEx(r, kButton, _T(""));
        m_grid.SetCellEditableEx(r, kReps, TRUE);
        m_grid.SetCellEditableEx(r, kId, FALSE);
    } else {
        m_grid.SetItemTextEx(r, kButton, Text(kDots));
        m_grid.SetCellEditableEx(r, kReps, TRUE);
        m_grid.SetCellEditableEx(r, kId, TRUE);
    }
}

// Writes one sample into the grid and returns the row it landed in. Position -1 appends; otherwise
// the row is inserted at the position, or written over the one there when insert is FALSE, as
// ExchangeGridRows does after sizing the grid. An insert leaves the numbers of the rows below out
// of step until RenumberRows runs.
int CEditorSequencePage::SetGridRow(const CTOCSequenceRow& row, int position, BOOL insert) {
    int at = position;
    if (position == -1) {
        // Appended: the rows above keep their numbers.
        at = m_grid.GetRowCount();
        m_grid.SetRowCount(S(at + 1));
        m_grid.SetItemTextEx(S(at), kNumber, Number(at));
    } else {
        if (insert) {
            m_grid.InsertRowEx(S(position), 1);
        }
        m_grid.SetItemTextEx(S(position), kNumber, Number(position));
    }
    const short r = S(at);
    m_grid.SetCellType(r, kButton, kGridButton);
    m_grid.SetCellType(r, kType, kGridComboBox);
    m_grid.SetComboStyleEx(r, kType, 3);
    for (const UINT name : sequence_cells::kTypeNames) {
        m_grid.AppendOption(r, kType, Text(name));
    }
    m_grid.SetCellEditableEx(r, kButton, FALSE);
    m_grid.SetCellEditableEx(r, kMethod, FALSE);
    const int code = row.smplType;
    if (code != kCalCode && code != kCleanUpCode) {
        m_grid.SetCellEditableEx(r, kMass, TRUE);
    }
    SetTypeCells(at, code);
    m_grid.SetItemTextEx(r, kId, row.strSmplID);
    m_grid.SetItemTextEx(r, kMass, sequence_cells::MassText(row.dSampleMass, code));
    // A Cal row keeps the text that SetTypeCells has just put into its reps cell, so this write is
    // left out for it.
    if (code != kCalCode) {
        m_grid.SetItemTextEx(r, kReps, Number(row.usReps));
    }
    m_grid.SetItemTextEx(r, kMethod, row.strPrimaryMthNm);
    m_grid.SetItemTextEx(r, kType, sequence_cells::SampleTypeName(code));
    m_grid.SetItemTextEx(r, kComment, row.strComments);
    if (!IsSolids()) {
        m_grid.SetItemTextEx(r, kAlt1, row.strAltMthNm1);
        m_grid.SetItemTextEx(r, kAlt2, row.strAltMthNm2);
    }
    SetRowAlignment(at);
    return at;
}

// Adds all of the rows or none: the limit is tested before the first one is written, with the
// heading row left out of the count. On false the user has been told and the grid is unchanged.
bool CEditorSequencePage::AddRowsToGrid(const std::vector<CTOCSequenceRow>& rows, int position) {
    const int count = static_cast<int>(rows.size());
    if (count > kMaxRows - (m_grid.GetRowCount() - 1)) {
        AfxMessageBox(FormatCounts(kTooManyToAdd, kMaxRows, count), kStop);
        return false;
    }
    int added = 0;
    for (const CTOCSequenceRow& row : rows) {
        // The target moves down with each row to keep the order: three samples inserted at 2 land
        // in 2, 3 and 4. With a fixed position they would end up reversed.
        SetGridRow(row, position == -1 ? -1 : position + added, TRUE);
        ++added;
    }
    return true;
}

// Forgets rows that did not get into the grid, so that the next OnAddInsert does not take their
// first one as the row last added. AcceptNewRows resets the flag.
void CEditorSequencePage::RejectNewRows() {
    m_newRows.clear();
    m_bRowsRejected = TRUE;
}

// Writes 1, 2, 3 and so on down the number column. Besides closing gaps after an insert or a
// removal, it puts back the numbers that OnRemove blanks as marks.
void CEditorSequencePage::RenumberRows() {
    const int rows = m_grid.GetRowCount();
    for (int row = 1; row < rows; ++row) {
        m_grid.SetItemTextEx(S(row), kNumber, Number(row));
        m_grid.SetTextAlignment(row, kNumber, kRight);
    }
}

// The row part of DoDataExchange: FALSE fills the grid from m_sequence, TRUE rebuilds the
// sequence's rows from the grid. Saving deletes the old row objects, so a pointer from FirstRow is
// invalid after UpdateData(TRUE), and fields with no cell in the grid go back to their defaults.
void CEditorSequencePage::ExchangeGridRows(BOOL save) {
    if (!save) {
        ClearGridRows(m_grid);
        const int count = std::min<int>(static_cast<int>(m_sequence.lstRows.GetCount()), kMaxRows);
        m_grid.SetRowCount(S(count + 1));
        int at = 1;
        for (POSITION position = m_sequence.lstRows.GetHeadPosition(); position != nullptr && at <= count;) {
            // GetNext moves the position on before the null test, and `at` advances only for a
            // real row, so an empty list entry leaves no gap in the grid.
            if (const CTOCSequenceRow* row = m_sequence.lstRows.GetNext(position)) {
                SetGridRow(*row, at++, FALSE);
            }
        }
        if (CWnd* window = m_grid.GetGridWindow()) {
            window->Invalidate();
        }
        return;
    }
    owned_list::DeleteAll(m_sequence.lstRows);
    const int rows = m_grid.GetRowCount();
    for (int row = 1; row < rows; ++row) {
        const short r = S(row);
        auto* sample = new CTOCSequenceRow;
        sample->strSmplID = m_grid.GetItemTextEx(r, kId);
        sample->dSampleMass = sequence_cells::MassFromText(m_grid.GetItemTextEx(r, kMass));
        // _wtoi gives 0 for text that does not begin with a number.
        sample->usReps = static_cast<unsigned short>(_wtoi(m_grid.GetItemTextEx(r, kReps).GetString()));
        sample->strPrimaryMthNm = m_grid.GetItemTextEx(r, kMethod);
        // The grid holds the type only as its displayed name, so SampleTypeCode has to recognise
        // each name offered from kTypeNames and each one written by SampleTypeName.
        sample->smplType =
            static_cast<SmplType>(sequence_cells::SampleTypeCode(m_grid.GetItemTextEx(r, kType)));
        sample->strComments = m_grid.GetItemTextEx(r, kComment);
        // In solids mode SetGridRow does not write the alternates, so they are not read back
        // either and keep the new row's defaults.
        if (!IsSolids()) {
            sample->strAltMthNm1 = m_grid.GetItemTextEx(r, kAlt1);
            sample->strAltMthNm2 = m_grid.GetItemTextEx(r, kAlt2);
        }
        m_sequence.lstRows.AddTail(sample);
    }
}

// Skips the heading row. The -1 for no selection is also the position that SetGridRow takes as
// "append", so callers can pass it straight on.
int CEditorSequencePage::GetFirstSelectedRow() const {
    for (const int row : SelectedGridRows(m_grid)) {
        if (row >= 1) {
            return row;
        }
    }
    return -1;
}

// The grid gives a corner and a size, while CRect wants two corners: x 50 and width 100 make left
// 50 and right 150. The keypad is placed by the result, hence the change to screen coordinates.
CRect CEditorSequencePage::GetCellScreenRect(int row, int column) const {
    short x = 0, y = 0, width = 0, height = 0;
    m_grid.GetCellRectangle(S(row), S(column), &x, &y, &width, &height);
    CRect rect(x, y, x + width, y + height);
    if (CWnd* window = m_grid.GetGridWindow()) {
        window->ClientToScreen(&rect);
    }
    return rect;
}

// Puts a row's ID and methods into its hidden cells before a change to Cal or Clean Up overwrites
// them. A fixed name in the ID cell is not held, or a second change would lose the real ID: "A1"
// is held on the way to Cal, left alone on the way from Cal to Clean Up, and is still there when
// the row becomes a sample again.
void CEditorSequencePage::HoldCells(int row) {
    const short r = S(row);
    const CString id = m_grid.GetItemTextEx(r, kId);
    if (id != Text(kCalName) && id != Text(kCleanUpName)) {
        // The flag is separate from the value because the held ID may itself be empty; an empty
        // held cell alone could not tell "nothing held" from "held, but blank".
        m_grid.SetItemTextEx(r, kIdHeld, _T("1"));
        m_grid.SetItemTextEx(r, kHeldId, id);
    }
    if (m_grid.GetItemTextEx(r, kMethod) != Text(kDefaultCleanUpMethod)) {
        m_grid.SetItemTextEx(r, kMethodsHeld, _T("1"));
        m_grid.SetItemTextEx(r, kHeldMethod, m_grid.GetItemTextEx(r, kMethod));
        m_grid.SetItemTextEx(r, kHeldAlt1, m_grid.GetItemTextEx(r, kAlt1));
        m_grid.SetItemTextEx(r, kHeldAlt2, m_grid.GetItemTextEx(r, kAlt2));
    }
}

// Copies held values back into the visible cells and tells whether it did. With nothing held, as
// in a row loaded as Clean Up, the cells stay as they are. The held cells are not emptied, so they
// can be taken back again later.
bool CEditorSequencePage::TakeBackHeldCells(int row, bool methods, bool sampleId) {
    const short r = S(row);
    bool taken = false;
    if (methods && !m_grid.GetItemTextEx(r, kMethodsHeld).IsEmpty()) {
        m_grid.SetItemTextEx(r, kMethod, m_grid.GetItemTextEx(r, kHeldMethod));
        m_grid.SetItemTextEx(r, kAlt1, m_grid.GetItemTextEx(r, kHeldAlt1));
        m_grid.SetItemTextEx(r, kAlt2, m_grid.GetItemTextEx(r, kHeldAlt2));
        taken = true;
    }
    if (sampleId && !m_grid.GetItemTextEx(r, kIdHeld).IsEmpty()) {
        m_grid.SetItemTextEx(r, kId, m_grid.GetItemTextEx(r, kHeldId));
        taken = true;
    }
    return taken;
}

// Adapts a row to its newly chosen type, outside solids mode. The order matters: whether the row
// shows the clean-up method is read first, then HoldCells keeps the old values, and only then are
// cells blanked or overwritten.
BOOL CEditorSequencePage::OnGridComboValueChanged(short row, short column, LPCTSTR text) {
    if (IsSolids() || column != kType || row < 1) {
        return TRUE;
    }
    const int code = sequence_cells::SampleTypeCode(text);
    const CString cleanUpMethod = Text(kDefaultCleanUpMethod);
    const bool showsCleanUpMethod = m_grid.GetItemTextEx(row, kMethod) == cleanUpMethod;
    if (code == kCalCode || code == kCleanUpCode) {
        HoldCells(row);
    }
    if (code != kSampleCode) {
        m_grid.SetItemTextEx(row, kAlt1, _T(""));
        m_grid.SetItemTextEx(row, kAlt2, _T(""));
    }
    SetTypeCells(row, code);
    if (code == kCalCode) {
        // A row coming from Clean Up still shows the clean-up method, which a calibration should
        // not inherit, so the methods held before are put back. The ID is not, since it gets the
        // fixed name next.
        if (showsCleanUpMethod) {
            TakeBackHeldCells(row, true, false);
        }
        m_grid.SetItemTextEx(row, kId, Text(kCalName));
    } else if (code == kCleanUpCode) {
        m_grid.SetItemTextEx(row, kMethod, cleanUpMethod);
        m_grid.SetItemTextEx(row, kAlt1, _T(""));
        m_grid.SetItemTextEx(row, kAlt2, _T(""));
        m_grid.SetItemTextEx(row, kId, Text(kCleanUpName));
    } else {
        // The held ID returns only while the cell still shows one of the two fixed names, so an ID
        // that the row already has of its own is not overwritten.
        const CString id = m_grid.GetItemTextEx(row, kId);
        TakeBackHeldCells(row, showsCleanUpMethod, id == Text(kCleanUpName) || id == Text(kCalName));
    }
    m_grid.RedrawCellRange(row, 0, row, kColumns - 1);
    return TRUE;
}

// Lets the user pick the primary and alternate methods for a row, changing nothing on cancel. With
// "apply to all", what the other rows receive depends on their type: a sample gets all three
// methods, a Cal row only the primary one, and a Clean Up row is passed over and keeps its method.
void CEditorSequencePage::ChooseMethods(int row) {
    const short r = S(row);
    const int code = sequence_cells::SampleTypeCode(m_grid.GetItemTextEx(r, kType));
    CMethodSelectionDlg dialog(332, code, CString());
    dialog.SetMethods(m_grid.GetItemTextEx(r, kMethod), m_grid.GetItemTextEx(r, S(m_nAlt1Column)),
                      m_grid.GetItemTextEx(r, S(m_nAlt2Column)));
    if (dialog.DoModal() != IDOK) {
        return;
    }
    CString primary, alternate1, alternate2;
    dialog.GetMethods(primary, alternate1, alternate2);
    m_grid.SetItemTextEx(r, kMethod, primary);
    m_grid.SetItemTextEx(r, S(m_nAlt1Column), alternate1);
    m_grid.SetItemTextEx(r, S(m_nAlt2Column), alternate2);
    if (!dialog.m_bApplyToAll) {
        return;
    }
    const int rows = m_grid.GetRowCount();
    for (short other = 1; other < rows; ++other) {
        const int otherCode = sequence_cells::SampleTypeCode(m_grid.GetItemTextEx(other, kType));
        if (otherCode == kCleanUpCode) {
            continue;
        }
        m_grid.SetItemTextEx(other, kMethod, primary);
        if (otherCode == kSampleCode) {
            m_grid.SetItemTextEx(other, S(m_nAlt1Column), alternate1);
            m_grid.SetItemTextEx(other, S(m_nAlt2Column), alternate2);
        }
    }
    if (CWnd* window = m_grid.GetGridWindow()) {
        window->Invalidate();
    }
}

namespace {

// The keypad when it is shown, else null.
CKeyPadDlg* ShownKeypad() {
    CKeyPadDlg* keypad = KeypadIfReady();
    return keypad != nullptr && keypad->GetShowState() != 0 ? keypad : nullptr;
}

// The prompt of a cell the keypad types into; empty for any other cell.
CString PromptOf(int row, int column) {
    if (row < 1) {
        return CString();
    }
    switch (column) {
    case kId:
        return FormatRow(kSampleIdPrompt, row);
    case kMass:
        return FormatRow(kMassPrompt, row);
    case kReps:
        return FormatRow(kRepsPrompt, row);
    default:
        return CString();
    }
}

} // namespace

// Takes the keypad's target and prompt away without hiding it. It asks for KeypadIfReady, not
// ShownKeypad, so a hidden keypad loses its target as well.
void CEditorSequencePage::DetachKeypad() {
    if (CKeyPadDlg* keypad = KeypadIfReady()) {
        keypad->SetWindowText(CString());
        keypad->PostMessage(SET_KEYPAD_TARGET, 0, 0);
    }
}

// Aims a visible keypad at a cell, or detaches it when the cell takes no typing. The keys go to
// whichever window has the focus at this moment, so call it once the focus is where the typing
// belongs.
void CEditorSequencePage::PointKeypad(int row, int column) {
    CKeyPadDlg* keypad = ShownKeypad();
    if (keypad == nullptr) {
        return;
    }
    const CString prompt = PromptOf(row, column);
    if (prompt.IsEmpty()) {
        DetachKeypad();
        return;
    }
    const auto target =
        reinterpret_cast<WPARAM>(CWnd::GetFocus() != nullptr ? CWnd::GetFocus()->GetSafeHwnd() : nullptr);
    keypad->SetWindowText(prompt);
    const CRect rect = GetCellScreenRect(row, column);
    keypad->SetTargetRect(rect);
    // Sent, so the key layout is already right when the posted messages below are handled, show
    // first and target second.
    keypad->SendMessage(column == kId ? SET_ALPHANUMERIC_KEYPAD : SET_NUMERIC_KEYPAD, 0, 0);
    keypad->PostMessage(SHOW_KEYPAD, target, 1);
    keypad->SetTargetRect(rect);
    keypad->PostMessage(SET_KEYPAD_TARGET, target, 1);
}

BOOL CEditorSequencePage::OnGridDoubleClick(short row, short column) {
    if (row >= 1 && column == kMethod) {
        // The method dialog is modal, so the keypad is dealt with after it closes. A method cell
        // has no prompt, and PointKeypad then detaches the keypad.
        ChooseMethods(row);
    }
    PointKeypad(row, column);
    if (row >= 1) {
        SetRowAlignment(row);
        m_grid.RedrawCellRange(row, 0, row, kColumns - 1);
    }
    return TRUE;
}

// A single click on an ID cell that is already selected counts as a double click, which brings the
// keypad to it.
BOOL CEditorSequencePage::OnGridLeftButtonDown(short row, short column) {
    if (column == kId && row >= 1 && m_grid.IsCellSelectedEx(row, column)) {
        OnGridDoubleClick(row, column);
    }
    return TRUE;
}

// Lets a visible keypad follow the selection. A range of several cells, or a cell without a
// prompt, detaches it. Moving from mass to reps only changes the target, as both are numeric;
// moving from ID to mass needs the other layout, so the keypad is hidden, switched and shown
// again.
BOOL CEditorSequencePage::OnGridRangeSelected(short firstRow, short firstColumn, short lastRow,
                                              short lastColumn) {
    CKeyPadDlg* keypad = ShownKeypad();
    if (keypad == nullptr) {
        return TRUE;
    }
    const CString prompt = PromptOf(firstRow, firstColumn);
    if (firstRow != lastRow || firstColumn != lastColumn || prompt.IsEmpty()) {
        DetachKeypad();
        return TRUE;
    }
    const bool numeric = firstColumn != kId;
    const auto target =
        reinterpret_cast<WPARAM>(CWnd::GetFocus() != nullptr ? CWnd::GetFocus()->GetSafeHwnd() : nullptr);
    UINT message = SET_KEYPAD_TARGET;
    if (keypad->IsNumeric() != numeric) {
        keypad->SendMessage(HIDE_KEYPAD, 0, 0);
        message = SHOW_KEYPAD;
    }
    keypad->SetWindowText(prompt);
    const CRect rect = GetCellScreenRect(firstRow, firstColumn);
    keypad->SetTargetRect(rect);
    keypad->SendMessage(numeric ? SET_NUMERIC_KEYPAD : SET_ALPHANUMERIC_KEYPAD, 0, 0);
    keypad->PostMessage(message, target, 1);
    if (message == SHOW_KEYPAD) {
        keypad->SetTargetRect(rect);
        keypad->PostMessage(SET_KEYPAD_TARGET, target, 1);
    }
    return TRUE;
}

BOOL CEditorSequencePage::OnGridButtonClicked(short row, short column) {
    // The dots stand only in rows whose ID may be edited, so Cal and Clean Up rows are turned away
    // here.
    if (row < 1 || column != kButton || m_grid.GetItemTextEx(row, kButton) != Text(kDots)) {
        return TRUE;
    }
    CSampleIDListDlg dialog(this);
    if (dialog.DoModal() == IDOK) {
        m_grid.SetItemTextEx(row, kId, dialog.m_strSampleID);
        if (CWnd* window = m_grid.GetGridWindow()) {
            window->Invalidate();
        }
    }
    return TRUE;
}

// True when the new samples differ in having a mass from those already there. Needs a non-empty
// m_newRows. It compares with two rows because m_sequence is not read from the grid first: samples
// added since the last exchange are known only through m_lastAddedRow.
bool CEditorSequencePage::BreaksSolidsRule() const {
    CTOCSequenceRow existing;
    if (const CTOCSequenceRow* first = FirstRow(m_sequence); first != nullptr && HasDataRows()) {
        existing = *first;
    }
    const CTOCSequenceRow& added = m_newRows.front();
    const CTOCSequenceRow& last = m_lastAddedRow;
    const bool e = HasMass(existing.dSampleMass), n = HasMass(added.dSampleMass),
               t = HasMass(last.dSampleMass);
    // A comparison row without mass counts only if it names a method, which tells a real sample
    // from a blank default row. Say the last added sample had a mass and the new one has none: n
    // is false and t is true, so the third case refuses it.
    return (HasDataRows() && e && !n) || (!e && !existing.strPrimaryMthNm.IsEmpty() && n) || (!n && t) ||
           (n && !t && !last.strPrimaryMthNm.IsEmpty());
}

void CEditorSequencePage::OnAddInsert() {
    if (!CheckUserRight(RIGHT_SEQUENCE_EDIT, TRUE, kModifyVerbRight) || !m_gridMade) {
        return;
    }
    const int position = GetFirstSelectedRow();
    // With the grid empty there is nothing left to clash with, so samples added and since removed
    // must not influence the rule.
    if (!HasDataRows()) {
        m_newRows.clear();
        m_lastAddedRow.Initialize();
    }
    // Has to happen before the dialog's samples replace m_newRows; BreaksSolidsRule then compares
    // the new batch with the previous one.
    if (!m_newRows.empty() && !m_bRowsRejected) {
        m_lastAddedRow = m_newRows.front();
    }
    const int mode = GetDeviceOxidationMode();
    auto choice = sequence_dialogs::RunAddInsertDialog(mode == 3 ? 342 : 130, position != -1);
    if (choice.result == IDOK && !choice.samples.empty()) {
        m_newRows = std::move(choice.samples);
        // With no row selected, position is -1 as well, so the samples are appended whatever the
        // choice says.
        const int at = choice.append ? -1 : position;
        // In solids mode neither the mixing rule nor the column rebuild applies; only the row
        // limit can refuse the samples.
        if (mode == 3) {
            if (!AddRowsToGrid(m_newRows, at)) {
                RejectNewRows();
            }
        } else {
            if (mode == 1) {
                m_bSolidsStandard = choice.solidsStandard;
            }
            // Set before AcceptNewRows, whose call to SetupGridColumns reads this flag and
            // m_bSolidsStandard to decide on the mass column.
            m_bHasMass = choice.massEntered;
            if (!AcceptNewRows(BreaksSolidsRule(), FALSE, at)) {
                return;
            }
        }
    }
    RenumberRows();
}

// Takes m_newRows into the grid, or rejects them with a message and returns false. Columns are
// rebuilt only while there are no data rows, since that wipes the grid; the first batch therefore
// settles whether the mass column shows.
bool CEditorSequencePage::AcceptNewRows(bool mixed, BOOL afterImport, int position) {
    if (mixed) {
        AfxMessageBox(Text(kSolidsMixed));
        RejectNewRows();
        return false;
    }
    m_bRowsRejected = FALSE;
    if (!HasDataRows()) {
        SetupGridColumns(afterImport);
    }
    if (!AddRowsToGrid(m_newRows, position)) {
        RejectNewRows();
        return false;
    }
    return true;
}

// The import's version of the mixing rule. UpdateData(TRUE) reads the grid first, so one
// comparison with the first row is enough; FirstRow has to come after it because the exchange
// replaces the row objects. An empty sequence or an empty file is not mixed.
bool CEditorSequencePage::IsSolidsMixed() {
    UpdateData(TRUE);
    const CTOCSequenceRow* first = FirstRow(m_sequence);
    return first != nullptr && !m_newRows.empty() &&
           HasMass(first->dSampleMass) != HasMass(m_newRows.front().dSampleMass);
}

void CEditorSequencePage::OnImport() {
    if (!CheckUserRight(RIGHT_SEQUENCE_EDIT, TRUE, kModifyVerbRight) || !m_gridMade) {
        return;
    }
    const int position = GetFirstSelectedRow();
    if (!HasDataRows()) {
        m_newRows.clear();
    }
    auto choice = sequence_dialogs::RunImportDialog(position);
    if (choice.result != IDOK || choice.fileName.IsEmpty()) {
        return;
    }
    if (choice.readResult != 0) {
        AfxMessageBox(Format1(kImportFailed, Text(panel_text::kSeparator) + Text(kIndent) + choice.error),
                      kStop);
        return;
    }
    // m_newRows is replaced only once the file has been read, so a cancelled or failed import
    // leaves it alone. The first imported row also becomes the "last added" one at the next
    // OnAddInsert.
    m_newRows = std::move(choice.rows);
    if (AcceptNewRows(IsSolidsMixed(), TRUE, choice.append ? -1 : position)) {
        RenumberRows();
    }
}

void CEditorSequencePage::OnRemove() {
    if (!CheckUserRight(RIGHT_SEQUENCE_EDIT, TRUE, kModifyVerbRight) || !m_gridMade) {
        return;
    }
    std::vector<int> selected = SelectedGridRows(m_grid);
    selected.erase(std::remove_if(selected.begin(), selected.end(), [](int row) { return row < 1; }),
                   selected.end());
    if (selected.empty()) {
        AfxMessageBox(Text(kNothingToRemove), kNotice);
        return;
    }
    // The blanked number cell is the deletion mark, and shows the user which rows are meant while
    // the question is open. On any answer but Yes, RenumberRows below restores the numbers.
    for (const int row : selected) {
        m_grid.SetItemTextEx(S(row), kNumber, _T(""));
    }
    if (AfxMessageBox(Text(kRemoveQuestion), kQuestion) == IDYES) {
        // From the bottom up, because a deletion shifts the rows below it: with 2 and 3 marked out
        // of four, 3 goes first, then 2, and the old row 4 ends as row 2.
        for (int row = m_grid.GetRowCount() - 1; row >= 1; --row) {
            if (m_grid.GetItemTextEx(S(row), kNumber).IsEmpty()) {
                m_grid.DeleteRowEx(S(row), 1);
            }
        }
    }
    RenumberRows();
}
