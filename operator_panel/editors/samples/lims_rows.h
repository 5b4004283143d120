#pragma once

// The panel's side of a LIMS sample import: the rows that the device read
// from an import file are untrusted, so each is tidied and its method root
// names are resolved against the analyser's method list, and then the rows
// must pass the sequence rules. Every reason is the text the operator sees.
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/cstring.h"
#include "shared_types/records/method.h"
#include "shared_types/records/sequence.h"

namespace lims_rows {

inline constexpr LPCTSTR kCleanUpMethod = _T("DefaultCleanUpMethod");
inline constexpr int kCommentLength = 32;
// The grams a solids row carries when its file gives no mass (1.0 mg).
inline constexpr double kDefaultSolidsMass = 0.001;

enum Result : int {
    kOk = 0,
    kBadLine = -1,
    kSolidsMixed = -1,
    kBadMethods = -2,
    kBadSampleType = -6,
    kBadCleanUp = -7,
};

struct MethodEntry {
    CString name;
    AnalysisMode mode;
};

// The method list in the device's order, with the lookups the import needs.
class MethodList {
public:
    MethodList() = default;
    explicit MethodList(const CTOCMethodKeyInfoHeader& header);
    explicit MethodList(std::vector<MethodEntry> methods);

    // The first method whose root (its name without the generated suffix of
    // 28 characters; the whole name for the clean-up and SST methods) equals
    // the root name ignoring case; null when none.
    const MethodEntry* FindByRoot(const CString& root) const;
    // The method of that name ignoring case; null when none.
    const MethodEntry* FindByName(const CString& name) const;
    bool Empty() const { return m_methods.empty(); }

private:
    void Index();

    std::vector<MethodEntry> m_methods;
    std::unordered_map<std::u16string, std::size_t> m_byName;
    std::unordered_map<std::u16string, std::size_t> m_byRoot;
};

// Tidies one row read from a file: values trimmed, a replicate count that
// is none or outside 1 to 15 made 1, the method roots resolved to full
// names, the comment cut to its first 32 characters, the mass kept only for
// a solids primary method (1.0 mg when the file gave none or no finite
// mass). kOk, or kBadLine with the reason, followed by "Invalid Data
// Format", added to `error`.
int NormalizeRow(CTOCSequenceRow& row, const MethodList& methods, CString& error);

// The sequence rules over the whole list, row by row: the clean-up method
// (kBadCleanUp), the alternate methods (kBadMethods), the sample type
// (kBadSampleType), no mixing of solids and other rows (kSolidsMixed). The
// first row that breaks one ends the check; kOk when all pass.
int CheckRows(const std::vector<CTOCSequenceRow>& rows, const MethodList& methods, CString& error);

// Both of the above over the rows in file order.
int ResolveAndCheck(std::vector<CTOCSequenceRow>& rows, const MethodList& methods, CString& error);

} // namespace lims_rows
