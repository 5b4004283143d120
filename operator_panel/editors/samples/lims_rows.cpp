/*
 * Tidies the rows of a LIMS import, turns their method root names into full names and checks them
 * against the sequence rules. ResolveAndCheck passes the rows through NormalizeRow, which changes
 * them in place, and goes on to CheckRows only when all of them resolved, since the rules look
 * methods up by full name. Both steps share a MethodList, which keeps the methods in order with
 * two indexes of positions into them, one by full name and one by root. Work stops at the first
 * row that fails, with a negative code and the reasons in the caller's error text.
 */
#include "operator_panel/editors/samples/lims_rows.h"

#include "shared_types/util/toc_gen_util.h"

#include <cmath>

namespace lims_rows {
namespace {

constexpr UINT kInvalidDataFormat = 1770;
constexpr UINT kSolidsMixedText = 57860;
constexpr int kSuffixLength = 28;
constexpr unsigned short kMinReplicates = 1;
constexpr unsigned short kMaxReplicates = 15;
// The analysis mode of a name that is not in the method list.
constexpr auto kUnknownMode = static_cast<AnalysisMode>(34);

constexpr LPCTSTR kSstMethod = _T("DefaultSSTMethod");
constexpr LPCTSTR kBlankPrimary = _T("The root name of the primary method must not be blank.\n");
constexpr LPCTSTR kRootNotFound = _T("The method with root name '%s' not found.\n");
constexpr LPCTSTR kCleanUpNeeded = _T("Cleanup type sample's method name must be '%s'.\n");
constexpr LPCTSTR kCleanUpRefused =
    _T("'%s' method is not allowed when sample type is other than cleanup.\n");
constexpr LPCTSTR kModesDiffer = _T("Analysis mode of primary method and alternate methods are not same.\n");
constexpr LPCTSTR kAlternate2Alone =
    _T("Alternate method2 is not allowed when alternate method1 is not given.\n");
constexpr LPCTSTR kAlternate1SameAsPrimary =
    _T("The name of the alternate method1 must be different from the primary method name.\n");
constexpr LPCTSTR kAlternate2SameAsPrimary =
    _T("The name of the alternate method2 must be different from the primary method name.\n");
constexpr LPCTSTR kAlternate2SameAsAlternate1 =
    _T("The name of the alternate method2 must be different from the name of the alternate method1.\n");
constexpr LPCTSTR kAlternateNotSample = _T("Other than 'Sample' type alternate method is not supported.\n");
constexpr LPCTSTR kMethodNotFound = _T("Method '%s' not found.\n");
constexpr LPCTSTR kTypeRefused = _T("Sample type '%s' is not allowed.\n");

// The index and the lookups must both build their keys here: lower case on both sides is what
// makes the search ignore case.
std::u16string Key(const CString& name) {
    CString lower = name;
    lower.MakeLower();
    return lower.Utf16();
}

bool IsSolids(const MethodEntry* method) {
    return method != nullptr && TOCGenUtil::IsSolidsAnalysisMode(method->mode);
}

// Each reason once, but for the repeated "not found".
void AddOnce(CString& error, const CString& reason) {
    // The reason is looked for anywhere in the text, so one that is already part of a longer text
    // is not added again.
    if (error.Find(reason) < 0) {
        error += reason;
    }
}

CString Formatted(LPCTSTR format, const CString& value) {
    CString text;
    text.Format(format, value.GetString());
    return text;
}

// The specific reason goes before the general format text. An empty reason leaves the general text
// alone, as for a row without a sample ID.
int FailLine(CString& error, const CString& reason) {
    if (!reason.IsEmpty()) {
        AddOnce(error, reason);
    }
    AddOnce(error, TOCGenUtil::LoadStringW(kInvalidDataFormat));
    return kBadLine;
}

// The full name of a given root, or the failing line's reason.
bool Resolve(CString& field, const MethodList& methods, const MethodEntry** found, CString& error) {
    const MethodEntry* method = methods.FindByRoot(field);
    if (method == nullptr) {
        FailLine(error, Formatted(kRootNotFound, field));
        return false;
    }
    // Replaced only after a hit, because the reason above quotes the root that is still in the
    // field.
    field = method->name;
    if (found != nullptr) {
        *found = method;
    }
    return true;
}

// An unknown name gets mode 34 in place of a real one, so that CheckMethods can go on comparing.
AnalysisMode ModeOf(const CString& name, const MethodList& methods, CString& error) {
    if (const MethodEntry* method = methods.FindByName(name)) {
        return method->mode;
    }
    error += Formatted(kMethodNotFound, name);
    return kUnknownMode;
}

// The rule works both ways: a clean-up row needs the clean-up method, and a row of another type
// must not use it.
bool CheckCleanUpMethod(const CTOCSequenceRow& row, CString& error) {
    const bool cleanUpMethod = row.strPrimaryMthNm == kCleanUpMethod;
    if (row.smplType == SMPL_TYPE_CLEAN_UP && !cleanUpMethod) {
        AddOnce(error, Formatted(kCleanUpNeeded, kCleanUpMethod));
        return false;
    }
    if (row.smplType != SMPL_TYPE_CLEAN_UP && cleanUpMethod) {
        AddOnce(error, Formatted(kCleanUpRefused, kCleanUpMethod));
        return false;
    }
    return true;
}

// Gathers the row's reasons before it returns instead of stopping at the first. A Sample row that
// names one method three times gets three: alternate 1 equals the primary, alternate 2 equals the
// primary, and alternate 2 equals alternate 1.
bool CheckMethods(const CTOCSequenceRow& row, const MethodList& methods, CString& error) {
    bool passed = true;
    auto fail = [&](LPCTSTR reason) {
        AddOnce(error, reason);
        passed = false;
    };
    const bool first = !row.strAltMthNm1.IsEmpty();
    const bool second = !row.strAltMthNm2.IsEmpty();
    if (first) {
        const AnalysisMode primary = ModeOf(row.strPrimaryMthNm, methods, error);
        // The second alternate is looked up only when it is given and the first one's mode
        // matched; one difference is enough.
        const bool differs = ModeOf(row.strAltMthNm1, methods, error) != primary ||
                             (second && ModeOf(row.strAltMthNm2, methods, error) != primary);
        if (differs) {
            fail(kModesDiffer);
        }
    }
    if (!first && second) {
        fail(kAlternate2Alone);
    }
    if (first) {
        if (row.strAltMthNm1.CompareNoCase(row.strPrimaryMthNm) == 0) {
            fail(kAlternate1SameAsPrimary);
        }
        if (second && row.strAltMthNm2.CompareNoCase(row.strPrimaryMthNm) == 0) {
            fail(kAlternate2SameAsPrimary);
        }
        if (second && row.strAltMthNm2.CompareNoCase(row.strAltMthNm1) == 0) {
            fail(kAlternate2SameAsAlternate1);
        }
    }
    if ((first || second) && row.smplType != SMPL_TYPE_SAMPLE) {
        fail(kAlternateNotSample);
    }
    return passed;
}

bool CheckSampleType(const CTOCSequenceRow& row, CString& error) {
    LPCTSTR name = nullptr;
    switch (static_cast<int>(row.smplType)) {
    case SMPL_TYPE_STANDARD:
        name = _T("STD");
        break;
    case SMPL_TYPE_RW_STANDARD:
        name = _T("RW");
        break;
    case SMPL_TYPE_SST_RW:
        name = _T("SSTRW");
        break;
    case SMPL_TYPE_SST_BENZOQUINONE:
        name = _T("SSTBENZO");
        break;
    case SMPL_TYPE_SST_SUCROSE:
        name = _T("SSTSUCROSE");
        break;
    case SMPL_TYPE_EMPTY:
        name = _T("EMPTY");
        break;
    default:
        // Reached only by types not named above: a value inside the range passes with a null name,
        // one outside is refused as "unknown".
        if (row.smplType < SMPL_TYPE_SAMPLE || row.smplType > SMPL_TYPE_CHKSTD12) {
            name = _T("unknown");
        }
    }
    if (name == nullptr) {
        return true;
    }
    AddOnce(error, Formatted(kTypeRefused, name));
    return false;
}

} // namespace

// Copies name and mode out of the header and skips null entries; the order of the header is kept,
// as it decides between equal names.
MethodList::MethodList(const CTOCMethodKeyInfoHeader& header) {
    POSITION position = header.lstMethodKeyInfo.GetHeadPosition();
    while (position != nullptr) {
        const CTOCMethodKeyInfo* info = header.lstMethodKeyInfo.GetNext(position);
        if (info != nullptr) {
            m_methods.push_back({info->strName, info->anaMode});
        }
    }
    Index();
}

MethodList::MethodList(std::vector<MethodEntry> methods) : m_methods(std::move(methods)) {
    Index();
}

void MethodList::Index() {
    for (std::size_t i = 0; i < m_methods.size(); ++i) {
        const CString& name = m_methods[i].name;
        // An emplace on a key that exists changes nothing, so the first of several equal names or
        // roots wins.
        m_byName.emplace(Key(name), i);
        const int length = name.GetLength();
        // A name of 33 characters made of "River" and its suffix gets the root "River". A name of
        // 28 characters or fewer is its own root, so cutting never leaves an empty one.
        m_byRoot.emplace(Key(length > kSuffixLength ? name.Left(length - kSuffixLength) : name), i);
    }
}

const MethodEntry* MethodList::FindByRoot(const CString& root) const {
    // These two are searched by full name, so that a longer method name whose root happens to be
    // "DefaultCleanUpMethod" is not taken for the clean-up method.
    const bool whole = root.CompareNoCase(kCleanUpMethod) == 0 || root.CompareNoCase(kSstMethod) == 0;
    const auto& index = whole ? m_byName : m_byRoot;
    const auto found = index.find(Key(root));
    // The pointer leads into m_methods and holds only as long as this list does.
    return found != index.end() ? &m_methods[found->second] : nullptr;
}

const MethodEntry* MethodList::FindByName(const CString& name) const {
    const auto found = m_byName.find(Key(name));
    return found != m_byName.end() ? &m_methods[found->second] : nullptr;
}

int NormalizeRow(CTOCSequenceRow& row, const MethodList& methods, CString& error) {
    for (CString* text : {&row.strSmplID, &row.strPrimaryMthNm, &row.strAltMthNm1, &row.strAltMthNm2,
                          &row.strCustID, &row.strComments}) {
        // Trimmed before the tests below, so a primary name of blanks counts as blank and leading
        // blanks do not use up the comment's 32 characters.
        text->Trim();
    }
    if (row.strPrimaryMthNm.IsEmpty()) {
        return FailLine(error, kBlankPrimary);
    }
    const MethodEntry* primary = nullptr;
    // The primary's entry is kept because its mode decides about the mass further down.
    if (!Resolve(row.strPrimaryMthNm, methods, &primary, error)) {
        return kBadLine;
    }
    for (CString* alternate : {&row.strAltMthNm1, &row.strAltMthNm2}) {
        if (!alternate->IsEmpty() && !Resolve(*alternate, methods, nullptr, error)) {
            return kBadLine;
        }
    }
    if (row.strSmplID.IsEmpty()) {
        return FailLine(error, CString());
    }
    // Counts of 0 and 16 both become 1, while 15 stays.
    if (row.usReps < kMinReplicates || row.usReps > kMaxReplicates) {
        row.usReps = kMinReplicates;
    }
    row.strComments = row.strComments.Left(kCommentLength);
    // A mass of -1.0 marks a row without one; for a solids method a negative or non-finite value
    // gives way to the default, but 0 is kept.
    if (!IsSolids(primary)) {
        row.dSampleMass = -1.0;
    } else if (!std::isfinite(row.dSampleMass) || row.dSampleMass < 0.0) {
        row.dSampleMass = kDefaultSolidsMass;
    }
    return kOk;
}

int CheckRows(const std::vector<CTOCSequenceRow>& rows, const MethodList& methods, CString& error) {
    bool previousSolids = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CTOCSequenceRow& row = rows[i];
        if (!CheckCleanUpMethod(row, error)) {
            return kBadCleanUp;
        }
        if (!CheckMethods(row, methods, error)) {
            return kBadMethods;
        }
        if (!CheckSampleType(row, error)) {
            return kBadSampleType;
        }
        const bool solids = IsSolids(methods.FindByName(row.strPrimaryMthNm));
        // Comparing with the row before is enough, since all earlier rows already agree. Two water
        // rows and then a solids row fail at the third; the first row has nothing to compare with.
        if (i > 0 && solids != previousSolids) {
            AddOnce(error, TOCGenUtil::LoadStringW(kSolidsMixedText));
            // The value equals kBadLine, -1, so only the text tells the two apart.
            return kSolidsMixed;
        }
        previousSolids = solids;
    }
    return kOk;
}

int ResolveAndCheck(std::vector<CTOCSequenceRow>& rows, const MethodList& methods, CString& error) {
    for (CTOCSequenceRow& row : rows) {
        if (const int result = NormalizeRow(row, methods, error); result != kOk) {
            return result;
        }
    }
    // Text that the caller left in the error is dropped here, so what follows holds only reasons
    // from the rules.
    error.Empty();
    return CheckRows(rows, methods, error);
}

} // namespace lims_rows
