/*
 * Sets up, copies and stores the results of a run at three nested levels: run, sample and analysis
 * kind. On each class Serialize wraps the archive in a RecordImage and hands it to Exchange, which
 * names the fields once for both loading and storing, so the order in Exchange is the stored
 * layout. The two upper levels own their children through a list; a helper copies their plain
 * fields, and the children are copied separately. The lowest level owns two ringdown objects
 * instead, and copying or storing them relies on both being present.
 */
#include "shared_types/records/result.h"

#include "shared_types/records/method_text_ids.h"
#include "shared_types/records/record_image.h"
#include "shared_types/util/toc_gen_util.h"

// The schema number is 1 for all three classes. Differences between stored formats are handled
// field by field, through the numbers passed to the RecordImage calls in Exchange.
IMPLEMENT_SERIAL(CTOCSmplResultsDetail, CObject, 1)
IMPLEMENT_SERIAL(CTOCSmplResultsHeader, CObject, 1)
IMPLEMENT_SERIAL(CTOCResultHeader, CObject, 1)

CTOCSmplResultsDetail::CTOCSmplResultsDetail() {
    Initialize();
}

CTOCSmplResultsDetail::CTOCSmplResultsDetail(const CTOCSmplResultsDetail& other) : CObject(other) {
    CopyFields(other);
}

CTOCSmplResultsDetail& CTOCSmplResultsDetail::operator=(const CTOCSmplResultsDetail& other) {
    if (this != &other) {
        CopyFields(other);
    }
    return *this;
}

CTOCSmplResultsDetail::~CTOCSmplResultsDetail() = default;

// Serves both the copy constructor and the assignment operator. A new member has to be added here
// as well as in Initialize and Exchange, or copies will silently lack it.
void CTOCSmplResultsDetail::CopyFields(const CTOCSmplResultsDetail& other) {
    strText1 = other.strText1;
    strText2 = other.strText2;
    strText3 = other.strText3;
    pamMode = other.pamMode;
    dAvgArea = other.dAvgArea;
    dAvgMass = other.dAvgMass;
    dAvgConc = other.dAvgConc;
    dCarbon = other.dCarbon;
    dStdDev = other.dStdDev;
    dRelStdDev = other.dRelStdDev;
    snNotes = other.snNotes;
    dPercentSOM = other.dPercentSOM;
    bSniffResults = other.bSniffResults;
    bPulseResults = other.bPulseResults;
    bSOMFlag = other.bSOMFlag;
    // In the copy constructor both pointers are still null at this point; in an assignment they
    // already hold objects, which are reused. Only the contents are copied, so two details never
    // share a ringdown object. The source's pointers are followed without a check, so it must hold
    // both objects.
    if (pSniffResults == nullptr) {
        pSniffResults = std::make_unique<CRingdownSniffResultsData>();
    }
    if (pPulseResults == nullptr) {
        pPulseResults = std::make_unique<CRingdownPulseResultsData>();
    }
    *pSniffResults = *other.pSniffResults;
    *pPulseResults = *other.pPulseResults;
}

void CTOCSmplResultsDetail::Initialize() {
    strText1.Empty();
    strText2.Empty();
    strText3.Empty();
    pamMode = PRIMARY_TIC;
    dAvgArea = dAvgMass = dAvgConc = dCarbon = dStdDev = dRelStdDev = 0.0;
    snNotes = NOTES_NONE;
    dPercentSOM = 0.0;
    bSniffResults = 0;
    bPulseResults = 0;
    // New objects replace the old ones, so a raw pointer taken from either member before this call
    // dangles afterwards.
    pSniffResults = std::make_unique<CRingdownSniffResultsData>();
    pPulseResults = std::make_unique<CRingdownPulseResultsData>();
    bSOMFlag = 1;
}

CString CTOCSmplResultsDetail::GetNotesString(StatusNotes notes) {
    if (notes == NOTES_NONE) {
        return CString(_T("--"));
    }
    // Values outside the range, for instance from a loaded image, get an empty text instead of an
    // index outside the table. Inside it NOTES_PASS takes entry 0 and any other verdict its own
    // value less one, so a verdict valued 3 would read entry 2.
    if (notes < NOTES_PASS || notes > NOTES_FAIL_QC_BLANK) {
        return CString();
    }
    // The table skips the fixed text of NOTES_NONE.
    const int index = notes == NOTES_PASS ? 0 : static_cast<int>(notes) - 1;
    return TOCGenUtil::LoadStringW(kRecordTextIds.notes[index]);
}

CString CTOCSmplResultsDetail::GetPrimaryAnalysisModeName() const {
    return TOCGenUtil::GetPrimaryAnalysisModeName(pamMode);
}

CString CTOCSmplResultsDetail::GetPercentCarbonText() const {
    return TOCGenUtil::GetPercentCarbon(dCarbon);
}

CString CTOCSmplResultsDetail::GetPercentSOMText() const {
    return TOCGenUtil::GetPercentSOM(dPercentSOM);
}

void CTOCSmplResultsDetail::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCSmplResultsDetail::Exchange(RecordImage& image) {
    image(strText1, strText2, strText3, pamMode, dAvgArea, dAvgMass, dAvgConc, dCarbon, dStdDev, dRelStdDev,
          snNotes);
    // No substitute value is given here, whereas bSOMFlag at the end names 1 for images older than
    // format 82.
    image.SinceKeep(63, dPercentSOM);
    if (image.Has(78)) {
        // The flags go ahead of the objects because a load needs them to know what follows: with
        // bSniffResults 1 and bPulseResults 0, only the sniff results come next in the archive.
        image(bSniffResults, bPulseResults);
        CArchive& ar = image.Archive();
        // The detail holds exactly the loaded results, never old ones with them.
        if (bSniffResults != 0) {
            if (image.IsLoading()) {
                *pSniffResults = CRingdownSniffResultsData();
            }
            pSniffResults->Serialize(ar);
        }
        if (bPulseResults != 0) {
            if (image.IsLoading()) {
                *pPulseResults = CRingdownPulseResultsData();
            }
            pPulseResults->Serialize(ar);
        }
    }
    image.Since(82, bSOMFlag, 1);
}

// ---------------------------------------------------------------------------

CTOCSmplResultsHeader::CTOCSmplResultsHeader() {
    Initialize();
}

CTOCSmplResultsHeader::CTOCSmplResultsHeader(const CTOCSmplResultsHeader& other) : CObject(other) {
    CopyFields(other);
    // CopyFields leaves the list out, so the details are copied here as new objects that this
    // header owns.
    owned_list::AppendCopies(lstDetails, other.lstDetails);
}

CTOCSmplResultsHeader& CTOCSmplResultsHeader::operator=(const CTOCSmplResultsHeader& other) {
    // Without this test, assigning a header to itself would delete its details in Cleanup before
    // they could be copied.
    if (this != &other) {
        Cleanup();
        CopyFields(other);
        owned_list::AppendCopies(lstDetails, other.lstDetails);
    }
    return *this;
}

CTOCSmplResultsHeader::~CTOCSmplResultsHeader() {
    Cleanup();
}

void CTOCSmplResultsHeader::CopyFields(const CTOCSmplResultsHeader& other) {
    strInstrumentID = other.strInstrumentID;
    strResultName = other.strResultName;
    strSmplNm = other.strSmplNm;
    nHeaderValue = other.nHeaderValue;
    nRunOrder = other.nRunOrder;
    nNoOfRepl = other.nNoOfRepl;
    oleDtsSmpl = other.oleDtsSmpl;
    dSmplVolume = other.dSmplVolume;
    strSmplType = other.strSmplType;
    siSampleIntro = other.siSampleIntro;
    nVialNum = other.nVialNum;
    dDilutionFactor = other.dDilutionFactor;
    strCustID = other.strCustID;
    strComments = other.strComments;
    strMethodName = other.strMethodName;
    anaMode = other.anaMode;
    nQCChkStdNo = other.nQCChkStdNo;
    oleDtsCalib = other.oleDtsCalib;
    strUserID = other.strUserID;
    nReplRequested = other.nReplRequested;
    bSolid = other.bSolid;
    bSOMFlag = other.bSOMFlag;
}

void CTOCSmplResultsHeader::Initialize() {
    strInstrumentID.Empty();
    strResultName.Empty();
    strSmplNm.Empty();
    nHeaderValue = 0;
    nRunOrder = 0;
    nNoOfRepl = 0;
    oleDtsSmpl = COleDateTime::GetCurrentTime();
    dSmplVolume = 0.0;
    strSmplType.Empty();
    siSampleIntro = SI_NONE;
    nVialNum = 0;
    dDilutionFactor = 0.0;
    strCustID.Empty();
    strComments.Empty();
    strMethodName.Empty();
    anaMode = AM_TIC;
    nQCChkStdNo = 0;
    // Taken from the sample date rather than from a second clock reading, so both dates of a new
    // header are equal.
    oleDtsCalib = oleDtsSmpl;
    strUserID.Empty();
    nReplRequested = 0;
    bSolid = 0;
    bSOMFlag = 1;
    Cleanup();
}

void CTOCSmplResultsHeader::Cleanup() {
    owned_list::DeleteAll(lstDetails);
}

int CTOCSmplResultsHeader::ValidateData() const {
    // Looks at the list entries only; no field value of the header or of a detail is checked.
    return owned_list::HasNoNull(lstDetails);
}

// The name must equal the marker text exactly, including case. The marker is loaded on each call,
// so the answer follows the text module in use.
bool CTOCSmplResultsHeader::IsSSTPassFailResult() const {
    // A text module without the marker must not make every unnamed sample one.
    const CString marker = TOCGenUtil::LoadStringW(kRecordTextIds.sstSample);
    return !marker.IsEmpty() && strSmplNm == marker;
}

bool CTOCSmplResultsHeader::IsCalibrationPassFailResult() const {
    // Both markers are required: a header with nRunOrder -1 and nVialNum 5 does not count.
    return nRunOrder == -1 && nVialNum == -1;
}

bool CTOCSmplResultsHeader::IsPassFailResult() const {
    return IsSSTPassFailResult() || IsCalibrationPassFailResult();
}

void CTOCSmplResultsHeader::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCSmplResultsHeader::Exchange(RecordImage& image) {
    if (image.IsLoading()) {
        Cleanup();
    }
    image(strInstrumentID, strResultName, strSmplNm, nHeaderValue, nRunOrder, nNoOfRepl, oleDtsSmpl,
          dSmplVolume, strSmplType, siSampleIntro, nVialNum, dDilutionFactor, strCustID, strComments,
          strMethodName, anaMode, nQCChkStdNo, oleDtsCalib, strUserID, nReplRequested);
    // These two follow the older fields in the order they joined the format. An image of format 70
    // holds bSolid but not bSOMFlag, which then becomes 1.
    image.SinceKeep(66, bSolid).Since(82, bSOMFlag, 1);
    owned_list::Exchange(image.Archive(), lstDetails);
}

// ---------------------------------------------------------------------------

CTOCResultHeader::CTOCResultHeader() {
    Initialize();
}

CTOCResultHeader::CTOCResultHeader(const CTOCResultHeader& other) : CObject(other) {
    CopyHeader(other);
    owned_list::AppendCopies(lstSmplResults, other.lstSmplResults);
}

CTOCResultHeader& CTOCResultHeader::operator=(const CTOCResultHeader& other) {
    if (this != &other) {
        // The old samples go first, because AppendCopies adds to whatever the list holds. The
        // self-assignment test above keeps this from deleting the source.
        Cleanup();
        CopyHeader(other);
        owned_list::AppendCopies(lstSmplResults, other.lstSmplResults);
    }
    return *this;
}

CTOCResultHeader::~CTOCResultHeader() {
    Cleanup();
}

// Covers the six plain fields only; both callers append the samples themselves.
void CTOCResultHeader::CopyHeader(const CTOCResultHeader& other) {
    strInstrumentID = other.strInstrumentID;
    strResultName = other.strResultName;
    oleDtsStart = other.oleDtsStart;
    oleDtsReset = other.oleDtsReset;
    strUserID = other.strUserID;
    strComments = other.strComments;
}

void CTOCResultHeader::Initialize() {
    strInstrumentID.Empty();
    strResultName.Empty();
    oleDtsStart = COleDateTime::GetCurrentTime();
    oleDtsReset = oleDtsStart;
    strUserID.Empty();
    strComments.Empty();
    // Takes the samples out along with the reset fields. In the constructor the list is still
    // empty.
    Cleanup();
}

void CTOCResultHeader::Cleanup() {
    owned_list::DeleteAll(lstSmplResults);
}

int CTOCResultHeader::ValidateData() const {
    return owned_list::HasNoNull(lstSmplResults);
}

bool CTOCResultHeader::IsSolid() const {
    // Only the first sample decides, so a mixed run is judged by its head. An empty list or a null
    // head gives false.
    return !lstSmplResults.IsEmpty() && lstSmplResults.GetHead() != nullptr &&
           lstSmplResults.GetHead()->bSolid != 0;
}

void CTOCResultHeader::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCResultHeader::Exchange(RecordImage& image) {
    // These six fields depend on no format number; fields that came later sit in the sample and
    // detail records, which test for them themselves.
    image(strInstrumentID, strResultName, oleDtsStart, oleDtsReset, strUserID, strComments);
    owned_list::Exchange(image.Archive(), lstSmplResults);
}
