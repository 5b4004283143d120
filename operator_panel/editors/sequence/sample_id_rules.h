#pragma once

// The rules of a saved sample-ID list, on the rows in memory: sorted by ID
// ignoring case, rows of equal IDs in their order; no blank ID and no ID
// twice (compared trimmed and ignoring case).
#include <vector>

#include "platform/core/cstring.h"

namespace sample_id_rules {

struct Row {
    CString id;
    CString description;
};

void SortRows(std::vector<Row>& rows);

// Each blank or duplicated row's flag set in `marked` (one per row), the
// reasons appended: the blank ID once, each duplicated ID once in the order
// of its first row. 0, or -1 when a row is marked.
int CheckRows(const std::vector<Row>& rows, std::vector<bool>& marked, CString& reasons);

} // namespace sample_id_rules
