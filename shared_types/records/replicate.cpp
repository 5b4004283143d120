/*
 * Implements the results of single replicates, the sample record that groups them by analysis
 * mode, and a small record of tray settings. The sample record owns its replicates through five
 * pointer lists, so it copies them deeply and deletes them in Cleanup. Each Serialize opens a
 * RecordImage and hands it to Exchange, and a replicate in a list carries its own version. Values
 * of -1 in ordinary fields mark pass/fail entries.
 */
#include "shared_types/records/replicate.h"

#include "shared_types/records/record_image.h"
#include "shared_types/util/toc_gen_util.h"

#include <algorithm>

// The schema number is the same for all three classes; changes of layout are told apart by the
// version in RecordImage.
IMPLEMENT_SERIAL(CTOCSmplReplResults, CObject, 1)
IMPLEMENT_SERIAL(CTOCSmplReplDetails, CObject, 1)
IMPLEMENT_SERIAL(CTOCResultOtherDetails, CObject, 1)

CTOCSmplReplResults::CTOCSmplReplResults() {
    Initialize();
}

CTOCSmplReplResults::CTOCSmplReplResults(const CTOCSmplReplResults& other) = default;
CTOCSmplReplResults& CTOCSmplReplResults::operator=(const CTOCSmplReplResults& other) = default;
CTOCSmplReplResults::~CTOCSmplReplResults() = default;

void CTOCSmplReplResults::Initialize() {
    nReplNum = 0;
    dArea = dMass = dConc = dCarbon = 0.0;
    strRawFileName.Empty();
    pamMode = PRIMARY_UNKNOWN;
    nPeakStart = 0;
    nPeakEnd = 0;
    bOutlier = 0;
    // Day zero of the OLE date, 30 December 1899, stands for no recorded time; images before
    // version 37 load the same value.
    oleDtsRepl.m_dt = 0;
    dPercentSOM = 0.0;
    std::fill(std::begin(dwReplWords), std::end(dwReplWords), 0);
    bSOMFlag = 1;
}

bool CTOCSmplReplResults::IsPassFailResult() const {
    // The exact comparison works for an assigned marker, since -1.0 has an exact binary form. Both
    // fields must match, so replicate -1 with an area of 12.5 is not a pass/fail result.
    return nReplNum == -1 && dArea == -1.0;
}

bool CTOCSmplReplResults::IsCalibratedPassFailResult() const {
    // Narrows the test above: with number -1, area -1.0 and concentration 5.0 the result is
    // pass/fail but not calibrated.
    return IsPassFailResult() && dConc == -1.0;
}

CString CTOCSmplReplResults::GetPrimaryAnalysisModeName() const {
    return TOCGenUtil::GetPrimaryAnalysisModeName(pamMode);
}

CString CTOCSmplReplResults::GetPercentCarbonText() const {
    return TOCGenUtil::GetPercentCarbon(dCarbon);
}

CString CTOCSmplReplResults::GetPercentSOMText() const {
    return TOCGenUtil::GetPercentSOM(dPercentSOM);
}

void CTOCSmplReplResults::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCSmplReplResults::Exchange(RecordImage& image) {
    image(nReplNum, dArea, dMass, dConc, dCarbon, strRawFileName, pamMode, nPeakStart, nPeakEnd);
    image.Since(24, bOutlier, 0);
    // Written out instead of using Since, because the fallback goes into the m_dt member rather
    // than the whole date.
    if (image.Has(37)) {
        image(oleDtsRepl);
    } else if (image.IsLoading()) {
        oleDtsRepl.m_dt = 0;
    }
    // Before version 63 the value stays as it was, which is 0.0 for a replicate newly created by a
    // loading list.
    image.SinceKeep(63, dPercentSOM);
    for (DWORD& word : dwReplWords) {
        // All the words share version 66, so an image holds either the whole array or none of it.
        image.SinceKeep(66, word);
    }
    image.Since(82, bSOMFlag, 1);
}

// ---------------------------------------------------------------------------

CTOCSmplReplDetails::CTOCSmplReplDetails() {
    Initialize();
}

CTOCSmplReplDetails::CTOCSmplReplDetails(const CTOCSmplReplDetails& other) : CObject(other) {
    CopyFields(other);
}

CTOCSmplReplDetails& CTOCSmplReplDetails::operator=(const CTOCSmplReplDetails& other) {
    // The target holds exactly copies of the other's replicates afterwards,
    // never its own ones as well.
    if (this != &other) {
        Cleanup();
        CopyFields(other);
    }
    return *this;
}

CTOCSmplReplDetails::~CTOCSmplReplDetails() {
    Cleanup();
}

// Appends to the lists, so they must be empty on entry: the copy constructor starts with empty
// ones and assignment calls Cleanup first.
void CTOCSmplReplDetails::CopyFields(const CTOCSmplReplDetails& other) {
    strInstrumentID = other.strInstrumentID;
    strSmplNm = other.strSmplNm;
    strResultName = other.strResultName;
    nVialNum = other.nVialNum;
    oleDtsSmpl = other.oleDtsSmpl;
    nDetailValue = other.nDetailValue;
    // Null entries are skipped, so a list of three with one null gives a copy of two, and the copy
    // can pass ValidateData where the source fails.
    owned_list::AppendCopies(lstTIC, other.lstTIC);
    owned_list::AppendCopies(lstTOC, other.lstTOC);
    owned_list::AppendCopies(lstTC, other.lstTC);
    owned_list::AppendCopies(lstPOC, other.lstPOC);
    owned_list::AppendCopies(lstTNb, other.lstTNb);
}

void CTOCSmplReplDetails::Initialize() {
    Cleanup();
}

void CTOCSmplReplDetails::Cleanup() {
    strInstrumentID.Empty();
    strSmplNm.Empty();
    strResultName.Empty();
    nVialNum = 0;
    nDetailValue = 0;
    // A reset sample is dated now, unlike a reset replicate, whose date is zero.
    oleDtsSmpl = COleDateTime::GetCurrentTime();
    // The loop takes addresses so that it empties the members themselves; their replicates are
    // deleted with them.
    for (OwnedList<CTOCSmplReplResults>* list : {&lstTIC, &lstTOC, &lstTC, &lstPOC, &lstTNb}) {
        owned_list::DeleteAll(*list);
    }
}

// The list stays part of this record, and a replicate added through the pointer is deleted by
// Cleanup. A mode without a list, such as PRIMARY_UNKNOWN, gives null, which callers must check.
OwnedList<CTOCSmplReplResults>* CTOCSmplReplDetails::GetSampleReplicateResultList(PrimaryAnalysisMode mode) {
    switch (mode) {
    case PRIMARY_TIC:
        return &lstTIC;
    case PRIMARY_TOC:
        return &lstTOC;
    case PRIMARY_TC:
        return &lstTC;
    case PRIMARY_POC:
        return &lstPOC;
    case PRIMARY_TNB:
        return &lstTNb;
    default:
        return nullptr;
    }
}

const OwnedList<CTOCSmplReplResults>*
CTOCSmplReplDetails::GetSampleReplicateResultList(PrimaryAnalysisMode mode) const {
    // The cast changes nothing: the other overload only picks an address, and the result is const
    // again.
    return const_cast<CTOCSmplReplDetails*>(this)->GetSampleReplicateResultList(mode);
}

// Returns 1 when no list has a null entry, so a record without replicates is valid.
int CTOCSmplReplDetails::ValidateData() const {
    for (const OwnedList<CTOCSmplReplResults>* list : {&lstTIC, &lstTOC, &lstTC, &lstPOC, &lstTNb}) {
        if (!owned_list::HasNoNull(*list)) {
            return 0;
        }
    }
    return 1;
}

bool CTOCSmplReplDetails::IsCalibratedPassFailResult() const {
    // Cleanup sets the vial number to 0, so a reset record never counts as pass/fail.
    return nVialNum == -1;
}

void CTOCSmplReplDetails::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCSmplReplDetails::Exchange(RecordImage& image) {
    // Loading appends to the lists, so old replicates must go first; otherwise a record with three
    // that loads two would end up with five.
    if (image.IsLoading()) {
        Cleanup();
    }
    image(strInstrumentID, strSmplNm, strResultName, nVialNum, oleDtsSmpl).Since(7, nDetailValue, 0);
    CArchive& ar = image.Archive();
    // The order of the lists is part of the file layout.
    for (OwnedList<CTOCSmplReplResults>* list : {&lstTIC, &lstTOC, &lstTC, &lstPOC, &lstTNb}) {
        list->Serialize(ar);
    }
    // Checked once all five lists are read. The exception leaves the loaded replicates in the
    // record, whose next Cleanup or destructor deletes them.
    if (image.IsLoading() && !ValidateData()) {
        owned_list::RefuseNullElement();
    }
}

// ---------------------------------------------------------------------------

CTOCResultOtherDetails::CTOCResultOtherDetails() {
    Initialize();
}

CTOCResultOtherDetails::CTOCResultOtherDetails(const CTOCResultOtherDetails& other) = default;
CTOCResultOtherDetails& CTOCResultOtherDetails::operator=(const CTOCResultOtherDetails& other) = default;
CTOCResultOtherDetails::~CTOCResultOtherDetails() = default;

int CTOCResultOtherDetails::Initialize() {
    rotaryTrayType = ROTARY_TRAY_88_VIALS_40ML;
    xyzTrayType = XYZ_TRAY_4_RACKS_24_VIALS_40ML;
    bRotarySampleStirring = 0;
    return 0;
}

void CTOCResultOtherDetails::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCResultOtherDetails::Exchange(RecordImage& image) {
    // An image before version 72 leaves the stirring flag alone: 0 in a new object, the earlier
    // value in a reused one.
    image(rotaryTrayType, xyzTrayType).SinceKeep(72, bRotarySampleStirring);
}
