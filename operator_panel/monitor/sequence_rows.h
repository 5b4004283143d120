#pragma once

// The Sequence page's reading of the active sequence: the texts of a row's
// cells, where a sample's rows are, which samples the state machines are at,
// and the rows a removal sends. Grid row k shows list row k (from 1).
#include <vector>

#include "platform/core/cstring.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/status/status_struct.h"

namespace sequence_rows {

using Rows = std::vector<const CTOCActiveSequenceRow*>;

// The list's rows in order, at most `limit` of them.
Rows RowsOf(const CTOCActiveSequence& sequence, std::size_t limit);

// Rows of the solids methods show a mass and no vial.
bool IsSolidsMethod(const CTOCActiveSequenceRow& row);
// The Type column's text; empty for a type without one.
CString TypeText(const CTOCActiveSequenceRow& row);
// The Mass column's text (milligrams) of a solids row; empty for others.
CString MassText(const CTOCActiveSequenceRow& row);

// The row (from 1) of the sample and the continuation rows that follow it;
// the number of rows and 0 when no row has that number.
int FindSampleRow(const Rows& rows, int sample, int& continuations);
// The row of the sample's last continuation row (its own row without one).
int FindLastRowOfSample(const Rows& rows, int sample);

// The samples the two state machines are at, as the page colours them.
struct Progress {
    int processing1 = -1;
    int processing2 = -1;
    int preparing = -1;
    int highestStarted = -1;
    bool operator==(const Progress&) const = default;
};
// `gridRows` counts the heading row (999 stands for the last sample).
Progress ReadProgress(const CTOCStatusStruct& status, int gridRows);

// The rows a removal sends for the selected grid rows: each selected row
// (number, vial and type of its record; a continuation row with the negated
// number of its sample), followed by the members of its SST set that were
// not selected. `partnersAdded` tells whether the set brought rows in.
struct Removal {
    std::vector<CTOCActiveSequenceRow> rows;
    bool partnersAdded = false;
};
Removal RemovalRows(const Rows& rows, const std::vector<int>& selectedGridRows);

} // namespace sequence_rows
