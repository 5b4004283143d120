/*
 * Orders sample-ID rows and finds blank and repeated IDs without touching any window. Sorting
 * compares the IDs as typed, while checking compares trimmed, upper-case keys, so CheckRows does
 * not depend on the rows being sorted first.
 */
#include "operator_panel/editors/sequence/sample_id_rules.h"

#include <algorithm>
#include <map>

#include "operator_panel/editors/sequence/sequence_texts.h"

using namespace sequence_editor;

namespace sample_id_rules {
namespace {

enum : UINT { kBlankId = 1934, kDuplicateId = 2123, kMarkedRows = 2331 };

CString KeyOf(const CString& id) {
    CString key = id;
    key.MakeUpper();
    key.Trim();
    return key;
}

} // namespace

void SortRows(std::vector<Row>& rows) {
    // The stable sort keeps rows that differ only in case in the order they had.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.id.CompareNoCase(b.id) < 0; });
}

int CheckRows(const std::vector<Row>& rows, std::vector<bool>& marked, CString& reasons) {
    marked.assign(rows.size(), false);
    std::vector<CString> keys;
    keys.reserve(rows.size());
    // Grouping by key finds repeats that are not neighbours, such as " A1" and "A1", which sorting
    // can place apart because of the leading space.
    std::map<CString, std::vector<std::size_t>> byKey;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        keys.push_back(KeyOf(rows[i].id));
        if (!keys.back().IsEmpty()) {
            byKey[keys.back()].push_back(i);
        }
    }
    const CString separator = Text(panel_text::kSeparator) + Text(kIndent);
    bool blankTold = false;
    // For "a1", "", "A1 " and "" all four rows are marked, but only two reasons appear: the
    // duplicate A1 at its first row, then the blank ID.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (keys[i].IsEmpty()) {
            marked[i] = true;
            if (!blankTold) {
                reasons += separator + Text(kBlankId);
                blankTold = true;
            }
            continue;
        }
        const auto& group = byKey[keys[i]];
        if (group.size() > 1) {
            marked[i] = true;
            if (group.front() == i) {
                reasons += separator + Format1(kDuplicateId, keys[i]);
            }
        }
    }
    if (std::find(marked.begin(), marked.end(), true) == marked.end()) {
        return 0;
    }
    reasons += Text(kMarkedRows);
    return -1;
}

} // namespace sample_id_rules
