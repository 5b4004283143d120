/*
 * Copies, cleans up and archives the result records. Owned lists are duplicated with
 * owned_list::AppendCopies and released with owned_list::DeleteAll, so assignment must clean up
 * before it appends. Each Serialize passes a format version through the archive: storing writes
 * the current one, loading returns the stored one, and in most records that number decides which
 * fields follow. Some records put a list ahead of the version, so the order of the calls is part
 * of the format.
 */
#include "shared_types/records/crds_results.h"

#include "shared_types/records/record_image.h"

// The 1 is the schema number that the archive checks when it reads an object by class; it is
// separate from the version written by ExchangeVersion. Changing it makes objects stored under the
// old number fail to load.
IMPLEMENT_SERIAL(TokenValueWithLabelNumberStruct, CObject, 1)
IMPLEMENT_SERIAL(TokenValueForResultsStruct, CObject, 1)
IMPLEMENT_SERIAL(CRingdownSniffResultsData, CObject, 1)
IMPLEMENT_SERIAL(CRingdownPulseListData, CObject, 1)
IMPLEMENT_SERIAL(CRingdownPulseToken, CObject, 1)
IMPLEMENT_SERIAL(CRingdownPulseResultsData, CObject, 1)

namespace {

// These records compare the stored version as an unsigned value, so a
// negative one counts as new.
bool StoredFrom(INT version, UINT since) {
    // For example, 77 fails against 78 and 78 passes, while -1 becomes 4294967295 and passes too.
    return static_cast<UINT>(version) >= since;
}

// The first version in which a record's plain fields follow its version number.
constexpr UINT kFieldsSince = 78;
// The first version in which the pulse results end with the list of labelled values.
constexpr UINT kLabelledValuesSince = 83;

// Fields without a version of their own, in order.
template <class... T> void Fields(CArchive& ar, T&... fields) {
    // The folds run from left to right, so the argument order is the stored order; reordering a
    // call's arguments changes the format.
    if (ar.IsStoring()) {
        (ar << ... << fields);
    } else {
        (ar >> ... >> fields);
    }
}

// When storing, the result is the current version, so callers run the same version test in both
// directions.
INT ExchangeVersion(CArchive& ar) {
    INT version = RecordImage::kFormatVersion;
    if (ar.IsStoring()) {
        ar << version;
    } else {
        ar >> version;
    }
    return version;
}

} // namespace

// These starting values also serve as the reset in Serialize when the stored version is too old.
TokenValueWithLabelNumberStruct::TokenValueWithLabelNumberStruct() : dValue(0.0), nNumber(-1) {}
TokenValueWithLabelNumberStruct::TokenValueWithLabelNumberStruct(
    const TokenValueWithLabelNumberStruct& other) = default;
TokenValueWithLabelNumberStruct&
TokenValueWithLabelNumberStruct::operator=(const TokenValueWithLabelNumberStruct& other) = default;
TokenValueWithLabelNumberStruct::~TokenValueWithLabelNumberStruct() = default;

void TokenValueWithLabelNumberStruct::Serialize(CArchive& ar) {
    // Before version 78 only the version number is read; the record then returns to its defaults
    // rather than keeping what it held before loading.
    if (StoredFrom(ExchangeVersion(ar), kFieldsSince)) {
        Fields(ar, strLabel, dValue, nNumber);
    } else {
        *this = TokenValueWithLabelNumberStruct();
    }
}

TokenValueForResultsStruct::TokenValueForResultsStruct() : dValue(0.0) {}
TokenValueForResultsStruct::TokenValueForResultsStruct(const TokenValueForResultsStruct& other) = default;
TokenValueForResultsStruct&
TokenValueForResultsStruct::operator=(const TokenValueForResultsStruct& other) = default;
TokenValueForResultsStruct::~TokenValueForResultsStruct() = default;

void TokenValueForResultsStruct::Serialize(CArchive& ar) {
    if (StoredFrom(ExchangeVersion(ar), kFieldsSince)) {
        Fields(ar, strName, dValue);
    } else {
        *this = TokenValueForResultsStruct();
    }
}

// ---------------------------------------------------------------------------

CRingdownSniffResultsData::CRingdownSniffResultsData()
    : dTargetConc(0.0), dInitialSplitFraction(0.0), dCalculatedSplitFraction(0.0) {}

CRingdownSniffResultsData::CRingdownSniffResultsData(const CRingdownSniffResultsData& other)
    : CObject(other), dTargetConc(other.dTargetConc), dInitialSplitFraction(other.dInitialSplitFraction),
      dCalculatedSplitFraction(other.dCalculatedSplitFraction), strTimeStamp(other.strTimeStamp) {
    owned_list::AppendCopies(lstConcentrations, other.lstConcentrations);
}

CRingdownSniffResultsData& CRingdownSniffResultsData::operator=(const CRingdownSniffResultsData& other) {
    // Without this test CleanUp would delete the very elements about to be copied.
    if (this != &other) {
        CleanUp();
        owned_list::AppendCopies(lstConcentrations, other.lstConcentrations);
        dTargetConc = other.dTargetConc;
        dInitialSplitFraction = other.dInitialSplitFraction;
        dCalculatedSplitFraction = other.dCalculatedSplitFraction;
        strTimeStamp = other.strTimeStamp;
    }
    return *this;
}

CRingdownSniffResultsData::~CRingdownSniffResultsData() {
    CleanUp();
}

void CRingdownSniffResultsData::CleanUp() {
    owned_list::DeleteAll(lstConcentrations);
}

void CRingdownSniffResultsData::Serialize(CArchive& ar) {
    // The list precedes the version and is exchanged whatever that version turns out to be. Moving
    // it after the version would break stored data.
    owned_list::Exchange(ar, lstConcentrations);
    if (StoredFrom(ExchangeVersion(ar), kFieldsSince)) {
        Fields(ar, dTargetConc, dInitialSplitFraction, dCalculatedSplitFraction, strTimeStamp);
    } else {
        // An older record supplies no fields, so values left from earlier use are cleared; the
        // list just loaded stays.
        dTargetConc = dInitialSplitFraction = dCalculatedSplitFraction = 0.0;
        strTimeStamp.Empty();
    }
}

// ---------------------------------------------------------------------------

CRingdownPulseListData::CRingdownPulseListData() = default;

CRingdownPulseListData::CRingdownPulseListData(const CRingdownPulseListData& other)
    : CObject(other), strText(other.strText) {
    owned_list::AppendCopies(lstValues, other.lstValues);
}

CRingdownPulseListData& CRingdownPulseListData::operator=(const CRingdownPulseListData& other) {
    if (this != &other) {
        CleanUp();
        owned_list::AppendCopies(lstValues, other.lstValues);
        strText = other.strText;
    }
    return *this;
}

CRingdownPulseListData::~CRingdownPulseListData() {
    CleanUp();
}

void CRingdownPulseListData::CleanUp() {
    owned_list::DeleteAll(lstValues);
}

void CRingdownPulseListData::Serialize(CArchive& ar) {
    // The list comes first here as well, ahead of the version that governs only the text.
    owned_list::Exchange(ar, lstValues);
    if (StoredFrom(ExchangeVersion(ar), kFieldsSince)) {
        Fields(ar, strText);
    } else {
        strText.Empty();
    }
}

// ---------------------------------------------------------------------------

CRingdownPulseToken::CRingdownPulseToken() {
    Initialize();
}

CRingdownPulseToken::CRingdownPulseToken(const CRingdownPulseToken& other)
    : CObject(other), strTokenName(other.strTokenName), nTokenNumber(other.nTokenNumber) {
    // This list is copied element by element with AddTail, not through owned_list; CleanUp
    // correspondingly just empties it and deletes nothing.
    for (POSITION position = other.lstValues.GetHeadPosition(); position != nullptr;) {
        lstValues.AddTail(other.lstValues.GetNext(position));
    }
}

CRingdownPulseToken& CRingdownPulseToken::operator=(const CRingdownPulseToken& other) {
    if (this != &other) {
        CleanUp();
        strTokenName = other.strTokenName;
        nTokenNumber = other.nTokenNumber;
        for (POSITION position = other.lstValues.GetHeadPosition(); position != nullptr;) {
            lstValues.AddTail(other.lstValues.GetNext(position));
        }
    }
    return *this;
}

CRingdownPulseToken::~CRingdownPulseToken() = default;

// Resets the name and number as well, whereas CleanUp empties only the values.
void CRingdownPulseToken::Initialize() {
    strTokenName.Empty();
    nTokenNumber = -1;
    lstValues.RemoveAll();
}

void CRingdownPulseToken::CleanUp() {
    lstValues.RemoveAll();
}

void CRingdownPulseToken::Serialize(CArchive& ar) {
    // The result is ignored, but the call must stay: it moves the archive past the version number.
    // The fields after it are read for every version.
    ExchangeVersion(ar);
    Fields(ar, strTokenName, nTokenNumber);
    lstValues.Serialize(ar);
}

// ---------------------------------------------------------------------------

CRingdownPulseResultsData::CRingdownPulseResultsData() {
    Initialize();
}

CRingdownPulseResultsData::CRingdownPulseResultsData(const CRingdownPulseResultsData& other)
    : CObject(other) {
    CopyFrom(other);
}

CRingdownPulseResultsData& CRingdownPulseResultsData::operator=(const CRingdownPulseResultsData& other) {
    if (this != &other) {
        CleanUp();
        CopyFrom(other);
    }
    return *this;
}

CRingdownPulseResultsData::~CRingdownPulseResultsData() {
    CleanUp();
}

// The two owned lists are appended to, while the text array is replaced. The target's lists must
// therefore be empty: without the CleanUp in operator=, a record with 2 tokens assigned from one
// with 3 would end up with 5.
void CRingdownPulseResultsData::CopyFrom(const CRingdownPulseResultsData& other) {
    dPulseTime = other.dPulseTime;
    owned_list::AppendCopies(lstLabelledValues, other.lstLabelledValues);
    astrTexts.Copy(other.astrTexts);
    owned_list::AppendCopies(lstTokens, other.lstTokens);
}

void CRingdownPulseResultsData::Initialize() {
    dPulseTime = 0.0;
    CleanUp();
}

void CRingdownPulseResultsData::CleanUp() {
    astrTexts.RemoveAll();
    owned_list::DeleteAll(lstLabelledValues);
    owned_list::DeleteAll(lstTokens);
}

void CRingdownPulseResultsData::Serialize(CArchive& ar) {
    // Kept until the end because the test on it comes only after the other fields have been
    // exchanged.
    const INT version = ExchangeVersion(ar);
    Fields(ar, dPulseTime);
    astrTexts.Serialize(ar);
    owned_list::Exchange(ar, lstTokens);
    // The labelled values sit last so that older data simply ends before them. With a stored 82
    // nothing more is read and the list stays as it was; with 83 it is loaded.
    if (StoredFrom(version, kLabelledValuesSince)) {
        owned_list::Exchange(ar, lstLabelledValues);
    }
}
