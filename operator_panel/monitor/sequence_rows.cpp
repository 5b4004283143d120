/*
 * Turns the active sequence's list and the device status into what the grid needs: cell texts, row
 * positions, the samples to colour and the rows a removal request carries. RowsOf comes first, as
 * the row searches and the removal work on the vector of pointers it makes, where index i is grid
 * row i + 1. A row of type SMPL_TYPE_EMPTY continues the nearest row of another type above it, and
 * both the row search and the removal numbering follow that rule. Nothing here keeps state between
 * calls.
 */
#include "operator_panel/monitor/sequence_rows.h"

#include <algorithm>
#include <set>
#include <utility>

#include "operator_panel/shell/panel_texts.h"

namespace sequence_rows {

namespace {

using panel_text::Text;

bool IsCheckOrCalibrationStandard(int type) {
    return (type >= SMPL_TYPE_CHKSTD1 && type <= SMPL_TYPE_CHKSTD10) || type == SMPL_TYPE_STANDARD ||
           type == SMPL_TYPE_CHKSTD11 || type == SMPL_TYPE_CHKSTD12;
}

// A type in neither this list nor the one in IsPreparing, such as 0, makes its state machine
// inactive for ReadProgress. No type is in both lists.
bool IsProcessing(StateType type) {
    return type == 2 || type == 5 || type == 6 || type == 7;
}

bool IsPreparing(StateType type) {
    return type == 1 || type == 3 || type == 4;
}

// The sample number a removal names the row by: a continuation row takes the
// negated number of the sample row it continues.
int RemovalNumber(const Rows& rows, std::size_t index) {
    if (rows[index]->smplType == SMPL_TYPE_EMPTY) {
        // The index is decreased in the test itself, so the loop ends after index 0 without the
        // unsigned value being used once it wraps. With a sample numbered 7 at index 2 and
        // continuations at 3 and 4, both give -7. A continuation with no sample above it falls
        // through to its own number.
        for (std::size_t above = index; above-- > 0;) {
            if (rows[above]->smplType != SMPL_TYPE_EMPTY)
                return -rows[above]->nSeqRowID;
        }
    }
    return rows[index]->nSeqRowID;
}

CTOCActiveSequenceRow RemovalRow(const Rows& rows, std::size_t index) {
    CTOCActiveSequenceRow row;
    row.nSeqRowID = RemovalNumber(rows, index);
    row.nVialNum = rows[index]->nVialNum;
    row.smplType = rows[index]->smplType;
    return row;
}

// The other members of the SST set that a row of the type belongs to, as
// offsets from it with the type each must have, in the set's order.
std::vector<std::pair<int, SmplType>> SetPartners(SmplType type) {
    switch (type) {
    case SMPL_TYPE_SST_RW:
        return {{1, SMPL_TYPE_SST_BENZOQUINONE}, {2, SMPL_TYPE_SST_SUCROSE}};
    case SMPL_TYPE_SST_BENZOQUINONE:
        return {{-1, SMPL_TYPE_SST_RW}, {1, SMPL_TYPE_SST_SUCROSE}};
    case SMPL_TYPE_SST_SUCROSE:
        return {{-2, SMPL_TYPE_SST_RW}, {-1, SMPL_TYPE_SST_BENZOQUINONE}};
    default:
        return {};
    }
}

} // namespace

Rows RowsOf(const CTOCActiveSequence& sequence, std::size_t limit) {
    Rows rows;
    // GetNext moves the position on before the pointer is tested, so a null entry is skipped and
    // uses up none of the limit. The result points at the sequence's own rows and holds only as
    // long as they exist.
    for (POSITION at = sequence.lstRows.GetHeadPosition(); at != nullptr && rows.size() < limit;) {
        if (const CTOCActiveSequenceRow* row = sequence.lstRows.GetNext(at))
            rows.push_back(row);
    }
    return rows;
}

bool IsSolidsMethod(const CTOCActiveSequenceRow& row) {
    return row.anaMode >= AM_SOLIDS_TC && row.anaMode <= AM_SOLIDS_NPOC_CRDS;
}

CString TypeText(const CTOCActiveSequenceRow& row) {
    const int type = row.smplType;
    CString text;
    if (type == SMPL_TYPE_SAMPLE)
        return Text(1455);
    // In each of these ranges the distance from the first type picks the text, so SMPL_TYPE_QC1
    // gives 1573. The enumerators and the text ids must keep the same order.
    if (type == SMPL_TYPE_QC1 || type == SMPL_TYPE_QC2)
        return Text(1573 + (type - SMPL_TYPE_QC1));
    if (type == SMPL_TYPE_QC3 || type == SMPL_TYPE_QC4)
        return Text(108 + (type - SMPL_TYPE_QC3));
    if (type >= SMPL_TYPE_CHKSTD1 && type <= SMPL_TYPE_CHKSTD10)
        return Text(1575 + (type - SMPL_TYPE_CHKSTD1));
    switch (type) {
    case SMPL_TYPE_REAGENT_BLANK:
        return Text(2432);
    case SMPL_TYPE_STANDARD:
        if (row.nStdNo == 0)
            return Text(2458);
        text.Format(Text(2143), row.nStdNo);
        return text;
    case SMPL_TYPE_QC_BLANK:
        return Text(110);
    case SMPL_TYPE_CLEAN_UP:
        return Text(2438);
    case SMPL_TYPE_SST_RW:
        return Text(2458);
    case SMPL_TYPE_SST_BENZOQUINONE:
        return Text(2459);
    case SMPL_TYPE_SST_SUCROSE:
        return Text(2460);
    case SMPL_TYPE_EMPTY:
        return _T("-");
    case SMPL_TYPE_CHKSTD11:
    case SMPL_TYPE_CHKSTD12:
        return Text(57707 + (type - SMPL_TYPE_CHKSTD11));
    default:
        return CString();
    }
}

CString MassText(const CTOCActiveSequenceRow& row) {
    CString text;
    if (!IsSolidsMethod(row))
        return text;
    // This comes after the solids test, so a standard of another method has an empty cell and not
    // a dash.
    if (IsCheckOrCalibrationStandard(row.smplType))
        return _T("-");
    text.Format(_T("%.3f"), row.dSampleMass * 1000.0);
    return text;
}

int FindSampleRow(const Rows& rows, int sample, int& continuations) {
    continuations = 0;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        // The first row with the number wins. A sample at index 3 followed by two continuation
        // rows returns 4 with `continuations` at 2, from which FindLastRowOfSample makes 6.
        if (rows[index]->nSeqRowID != sample)
            continue;
        for (std::size_t next = index + 1; next < rows.size() && rows[next]->smplType == SMPL_TYPE_EMPTY;
             ++next)
            ++continuations;
        return static_cast<int>(index) + 1;
    }
    return static_cast<int>(rows.size());
}

int FindLastRowOfSample(const Rows& rows, int sample) {
    int continuations = 0;
    const int row = FindSampleRow(rows, sample, continuations);
    return row + continuations;
}

Progress ReadProgress(const CTOCStatusStruct& status, int gridRows) {
    const StateType type1 = status.GetStateType(SM_FIRST), type2 = status.GetStateType(SM_SECOND);
    const int sample1 = status.GetCurSmpl(SM_FIRST), sample2 = status.GetCurSmpl(SM_SECOND);
    const bool processing1 = IsProcessing(type1), processing2 = IsProcessing(type2);
    const bool active1 = processing1 || IsPreparing(type1), active2 = processing2 || IsPreparing(type2);
    Progress progress;
    // A single processing machine is always reported in processing1, whichever of the two it is,
    // and processing2 then stays -1.
    if (processing1 && processing2) {
        progress.processing1 = sample1;
        progress.processing2 = sample2;
    } else if (processing1 || processing2) {
        progress.processing1 = processing1 ? sample1 : sample2;
    }
    // When both machines are preparing, only the second one's sample is reported.
    if (IsPreparing(type2))
        progress.preparing = sample2;
    else if (IsPreparing(type1))
        progress.preparing = sample1;
    // With samples 4 and 5 and at least one machine processing, the result is 5. The last branch
    // takes the second machine's sample in three cases: only that one is active, both are only
    // preparing, or neither is active.
    if (active1 && active2 && (processing1 || processing2))
        progress.highestStarted = std::max(sample1, sample2);
    else if (active1 && !active2)
        progress.highestStarted = sample1;
    else
        progress.highestStarted = sample2;
    // One 999 is enough to replace both values, even one that was still -1. With 13 grid rows,
    // heading included, both become 12.
    if (progress.processing1 == 999 || progress.processing2 == 999)
        progress.processing1 = progress.processing2 = gridRows - 1;
    return progress;
}

Removal RemovalRows(const Rows& rows, const std::vector<int>& selectedGridRows) {
    // All selected indexes are gathered before any row is sent, so that a partner selected further
    // on is known and left to its own turn.
    std::set<std::size_t> selected;
    for (const int gridRow : selectedGridRows) {
        if (gridRow >= 1 && static_cast<std::size_t>(gridRow) <= rows.size())
            selected.insert(static_cast<std::size_t>(gridRow) - 1);
    }
    Removal removal;
    const auto listed = [&](int number) {
        return std::any_of(removal.rows.begin(), removal.rows.end(),
                           [number](const CTOCActiveSequenceRow& row) { return row.nSeqRowID == number; });
    };
    for (const int gridRow : selectedGridRows) {
        if (gridRow < 1 || static_cast<std::size_t>(gridRow) > rows.size())
            continue;
        const std::size_t index = static_cast<std::size_t>(gridRow) - 1;
        removal.rows.push_back(RemovalRow(rows, index));
        for (const auto& [offset, type] : SetPartners(rows[index]->smplType)) {
            const auto partner = static_cast<std::ptrdiff_t>(index) + offset;
            if (partner < 0 || static_cast<std::size_t>(partner) >= rows.size())
                continue;
            const auto at = static_cast<std::size_t>(partner);
            // A partner must really have the expected type, as a set may be incomplete. The check
            // of the rows already listed matters when two members of a set are selected: both name
            // the third, which is sent once.
            if (rows[at]->smplType != type || selected.count(at) != 0 || listed(RemovalNumber(rows, at)))
                continue;
            removal.rows.push_back(RemovalRow(rows, at));
            removal.partnersAdded = true;
        }
    }
    return removal;
}

} // namespace sequence_rows
