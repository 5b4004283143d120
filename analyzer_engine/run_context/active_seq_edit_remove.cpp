// Removing rows from the loaded sequence, each with the group it belongs to:
// a whole calibration block, a whole SST group, a sample with its empty vial.
#include <vector>

#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/active_seq_support.h"

namespace {

constexpr UINT kInvalidData = 126;
constexpr UINT kRowHasRun = 267;
constexpr UINT kRowInCalibration = 268;
constexpr UINT kRowInRunningSST = 470;
const TCHAR* const kUnexpectedError = _T("Unexpected error!");

using Row = CTOCActiveSequenceRow;
using RowList = CActiveSeqHandler::RowList;

// A blank whose source is 2 is a row of its own and is removed alone, not with a calibration
// block.
bool IsCalibrationRow(const Row* row) {
    return row != nullptr && (row->smplType == SMPL_TYPE_STANDARD ||
                              (row->smplType == SMPL_TYPE_REAGENT_BLANK && row->usRgntBlankSource != 2));
}

// Takes the position by value, so the caller's own stays where it is. Gives null after the last
// row.
POSITION Next(const RowList& rows, POSITION position) {
    rows.GetNext(position);
    return position;
}

POSITION Previous(const RowList& rows, POSITION position) {
    rows.GetPrev(position);
    return position;
}

// Returns the first row with this number. Empty vials have negative numbers, so -3 finds the vial
// that follows row 3.
POSITION FindRow(const RowList& rows, int number) {
    for (POSITION position = rows.GetHeadPosition(); position != nullptr; position = Next(rows, position)) {
        const Row* row = rows.GetAt(position);
        if (row != nullptr && row->nSeqRowID == number) {
            return position;
        }
    }
    return nullptr;
}

// The rows from `first` to `last` (inclusive), in list order.
std::vector<POSITION> Span(const RowList& rows, POSITION first, POSITION last) {
    std::vector<POSITION> span;
    // The end test comes after the push, so `last` is included, and a span may be a single row.
    for (POSITION position = first; position != nullptr; position = Next(rows, position)) {
        span.push_back(position);
        if (position == last) {
            break;
        }
    }
    return span;
}

// The calibration block around the row: back to its start mark and on to its
// end mark. A block missing a mark ends where its calibration rows end (at
// the latest at either end of the list); a row carrying both marks is a
// block of its own.
std::vector<POSITION> CalibrationBlock(const RowList& rows, POSITION position) {
    POSITION first = position;
    // A previous row that closes a calibration also stops the walk, so two adjoining blocks stay
    // apart even without start marks. With four standards where the second and fourth carry end
    // marks, starting at the fourth gives the third and fourth.
    while (rows.GetAt(first)->bCalibStart != 1) {
        const POSITION previous = Previous(rows, first);
        if (previous == nullptr || !IsCalibrationRow(rows.GetAt(previous)) ||
            rows.GetAt(previous)->bLastRowOfCalib == 1) {
            break;
        }
        first = previous;
    }
    POSITION last = position;
    // The same walk forwards: a start mark on the next row ends this block even if its own end
    // mark is absent.
    while (rows.GetAt(last)->bLastRowOfCalib != 1) {
        const POSITION next = Next(rows, last);
        if (next == nullptr || !IsCalibrationRow(rows.GetAt(next)) || rows.GetAt(next)->bCalibStart == 1) {
            break;
        }
        last = next;
    }
    return Span(rows, first, last);
}

// Compares addresses, not contents, so `row` must come from the same copy as the list.
bool Holds(const RowList& rows, const std::vector<POSITION>& span, const Row* row) {
    for (const POSITION position : span) {
        if (rows.GetAt(position) == row) {
            return true;
        }
    }
    return false;
}

// The rows that go with the row at `position`; empty with the refusal in
// `error` and `result`.
std::vector<POSITION> RowsToRemove(const RowList& rows, POSITION position, const Row* cursorRow, auto&& hasRun,
                                   CString& error, int& result) {
    const Row* row = rows.GetAt(position);
    // The caller must look at `result` to recognise a refusal.
    const auto refuse = [&](const CString& text) {
        error = text;
        result = -1;
        return std::vector<POSITION>{};
    };
    if (IsCalibrationRow(row)) {
        std::vector<POSITION> block = CalibrationBlock(rows, position);
        // A block that holds the cursor's row is in progress and cannot be removed, even if the
        // requested row itself is still waiting.
        return Holds(rows, block, cursorRow) ? refuse(TOCGenUtil::LoadStringW(kRowInCalibration)) : block;
    }
    if (active_seq::IsSSTRow(row)) {
        // Any row of the group may have been requested, so the walk first goes forward to the
        // sucrose row and then back to the SST_RW row. From the middle of three rows that is one
        // step forward and two back.
        POSITION sucrose = position;
        while (sucrose != nullptr && active_seq::IsSSTRow(rows.GetAt(sucrose)) &&
               rows.GetAt(sucrose)->smplType != SMPL_TYPE_SST_SUCROSE) {
            sucrose = Next(rows, sucrose);
        }
        POSITION head = sucrose;
        while (head != nullptr && active_seq::IsSSTRow(rows.GetAt(head)) &&
               rows.GetAt(head)->smplType != SMPL_TYPE_SST_RW) {
            head = Previous(rows, head);
        }
        // Both ends must have been found. A walk that left the group or the list is refused, so
        // part of a group is never removed.
        if (sucrose == nullptr || rows.GetAt(sucrose)->smplType != SMPL_TYPE_SST_SUCROSE || head == nullptr ||
            rows.GetAt(head)->smplType != SMPL_TYPE_SST_RW) {
            return refuse(kUnexpectedError);
        }
        std::vector<POSITION> group = Span(rows, head, sucrose);
        return Holds(rows, group, cursorRow) ? refuse(TOCGenUtil::LoadStringW(kRowInRunningSST)) : group;
    }
    if (row->smplType == SMPL_TYPE_EMPTY) {
        // An empty vial goes together with the row before it, or alone if it heads the list.
        const POSITION sample = Previous(rows, position);
        if (sample == nullptr) {
            return {position};
        }
        const Row* owner = rows.GetAt(sample);
        // The caller's check for rows that have run cannot catch an empty vial, whose number is
        // not positive, so the row that owns it is tested here.
        if (owner == cursorRow || (owner != nullptr && hasRun(*owner))) {
            return refuse(TOCGenUtil::LoadStringW(kRowHasRun));
        }
        return {sample, position};
    }
    const POSITION next = Next(rows, position);
    // The counterpart of the empty vial case: asking for either the sample or its vial removes
    // both.
    if (row->smplType == SMPL_TYPE_SAMPLE && next != nullptr && rows.GetAt(next) != nullptr &&
        rows.GetAt(next)->smplType == SMPL_TYPE_EMPTY) {
        return {position, next};
    }
    return {position};
}

} // namespace

// Checks the whole request for rows that have run before it removes any, and returns 777 if there
// is one. Other refusals give -1, and otherwise the result is that of StoreEdited. The entries of
// `rows` are matched by number and then overwritten with the full contents of the row found.
int CActiveSeqHandler::RemoveAndUpdateActiveSeq(RowList* rows, CTOCActiveSequence* out, CString& error) {
    CSingleLock lock(&m_csSeqLock, TRUE);
    if (out != nullptr) {
        *out = *m_pActiveSequence;
    }
    if (rows == nullptr) {
        error = TOCGenUtil::LoadStringW(kInvalidData);
        return -1;
    }
    CTOCActiveSequence edited(*m_pActiveSequence);
    const CTOCActiveSequenceRow* cursorRow = CursorRowIn(edited);
    const int current = cursorRow != nullptr ? cursorRow->nSeqRowID : 0;
    for (POSITION position = rows->GetHeadPosition(); position != nullptr;) {
        const CTOCActiveSequenceRow* row = rows->GetNext(position);
        if (row != nullptr && HasRun(*row, current)) {
            error = TOCGenUtil::LoadStringW(kRowHasRun);
            return 777;
        }
    }
    for (POSITION position = rows->GetHeadPosition(); position != nullptr;) {
        CTOCActiveSequenceRow* requested = rows->GetNext(position);
        // Numbers in the copy stay unchanged during the loop, so a request for rows 3 and 5 still
        // finds row 5 after row 3 has gone.
        const POSITION found = requested != nullptr ? FindRow(edited.lstRows, requested->nSeqRowID) : nullptr;
        if (found == nullptr) {
            // Already gone with the group of an earlier entry.
            continue;
        }
        *requested = *edited.lstRows.GetAt(found);
        int result = 0;
        const std::vector<POSITION> span = RowsToRemove(
            edited.lstRows, found, cursorRow, [current](const Row& row) { return HasRun(row, current); }, error,
            result);
        if (result != 0) {
            // Nothing was changed outside the copy.
            return result;
        }
        for (const POSITION remove : span) {
            // The list holds plain pointers, so the row is deleted separately from its node.
            // Removing one node leaves the other positions in the span valid.
            delete edited.lstRows.GetAt(remove);
            edited.lstRows.RemoveAt(remove);
        }
    }
    // Closes the gaps only once all requested rows have been handled.
    Renumber(edited.lstRows);
    return StoreEdited(edited, cursorRow, out, error);
}
