/*
 * Keeps the operator's sample sequence and the table of predefined sample IDs in memory and moves
 * both to and from an archive. Each container owns its rows through a pointer list, so copying
 * duplicates rows and CleanUp deletes them. Serialize wraps the archive in a RecordImage and
 * passes it to Exchange, where one field list serves loading and storing. Sequence rows can also
 * be loaded in the release 1.23 layout, chosen by a global upgrade flag rather than by the row
 * itself.
 */
#include "shared_types/records/sequence.h"

#include "shared_types/records/method_text_ids.h"
#include "shared_types/records/record_image.h"
#include "shared_types/util/toc_gen_util.h"

#include <vector>

IMPLEMENT_SERIAL(CTOCSequenceRow, CObject, 1)
IMPLEMENT_SERIAL(CTOCSequence, CObject, 1)
IMPLEMENT_SERIAL(CTOCSampleIDRow, CObject, 1)
IMPLEMENT_SERIAL(CTOCSampleID, CObject, 1)

CTOCSequenceRow::CTOCSequenceRow() {
    Initialize();
}

// Memberwise copying is enough because a row holds only values and owns no pointers.
CTOCSequenceRow::CTOCSequenceRow(const CTOCSequenceRow& other) = default;
CTOCSequenceRow& CTOCSequenceRow::operator=(const CTOCSequenceRow& other) = default;
CTOCSequenceRow::~CTOCSequenceRow() = default;

// The mass starts at -1.0, not 0, because a negative mass means that none was given. A row loaded
// from release 1.23 keeps whatever mass it had before.
void CTOCSequenceRow::Initialize() {
    strSmplID.Empty();
    usReps = 0;
    strPrimaryMthNm.Empty();
    strAltMthNm1.Empty();
    strAltMthNm2.Empty();
    smplType = SMPL_TYPE_SAMPLE;
    strCustID.Empty();
    nSmplPriority = PRIORITY_NORMAL;
    strComments.Empty();
    calibStdType = SMPL_TYPE_NONE;
    dSampleMass = -1.0;
}

void CTOCSequenceRow::Serialize(CArchive& ar) {
    // The flag matters only when loading; storing always writes the current layout. The branch
    // comes before the RecordImage below because ReadFromV123 opens its own on the same archive.
    if (ar.IsLoading() && TOCGenUtil::GetUpgradeFromV123()) {
        ReadFromV123(ar);
        return;
    }
    RecordImage image(ar);
    ExchangeFields(image, false);
}

// Ignores the upgrade flag, so a caller that already has an image gets the current layout.
void CTOCSequenceRow::Exchange(RecordImage& image) {
    ExchangeFields(image, false);
}

int CTOCSequenceRow::ReadFromV123(CArchive& ar) {
    RecordImage image(ar);
    // The old layout applies to loading only. When storing, the argument is false and the mass is
    // written as usual.
    ExchangeFields(image, ar.IsLoading());
    return 0;
}

// The order of the arguments is the stored format, so moving or inserting a field breaks existing
// archives. Later fields are tied to the image version that introduced them.
void CTOCSequenceRow::ExchangeFields(RecordImage& image, bool release123) {
    image(strSmplID, usReps, strPrimaryMthNm, strAltMthNm1, strAltMthNm2, smplType, strCustID, nSmplPriority,
          strComments);
    image.SinceKeep(35, calibStdType);
    if (!release123) {
        image.SinceKeep(61, dSampleMass);
    }
}

// ---------------------------------------------------------------------------

CTOCSequence::CTOCSequence() : nSeqValue(0) {
    Initialize();
}

// The new list is empty and CopyHeader sets every header field, so no Initialize is needed first.
CTOCSequence::CTOCSequence(const CTOCSequence& other) : CObject(other) {
    CopyHeader(other);
    owned_list::AppendCopies(lstRows, other.lstRows);
}

CTOCSequence& CTOCSequence::operator=(const CTOCSequence& other) {
    // Without this test, self-assignment would delete the rows before they could be copied.
    if (this != &other) {
        CleanUp();
        CopyHeader(other);
        owned_list::AppendCopies(lstRows, other.lstRows);
    }
    return *this;
}

CTOCSequence::~CTOCSequence() {
    owned_list::DeleteAll(lstRows);
}

// Names every header field by hand, so a new one must be added here as well as in Initialize and
// Exchange. Both timestamps are taken over, not renewed.
void CTOCSequence::CopyHeader(const CTOCSequence& other) {
    strSeqNm = other.strSeqNm;
    strInstrumentID = other.strInstrumentID;
    nSeqValue = other.nSeqValue;
    strCreatedBy = other.strCreatedBy;
    oleDtsCreatedDts = other.oleDtsCreatedDts;
    strLastModifiedBy = other.strLastModifiedBy;
    oleDtsLastModifiedDts = other.oleDtsLastModifiedDts;
}

void CTOCSequence::Initialize() {
    strSeqNm.Empty();
    strInstrumentID.Empty();
    nSeqValue = 0;
    strCreatedBy.Empty();
    oleDtsCreatedDts = COleDateTime::GetCurrentTime();
    strLastModifiedBy.Empty();
    // Reuses the first clock reading so that a new sequence has identical created and modified
    // times.
    oleDtsLastModifiedDts = oleDtsCreatedDts;
}

void CTOCSequence::CleanUp() {
    Initialize();
    owned_list::DeleteAll(lstRows);
}

// Looks at the rows only; an empty name or instrument ID is not reported.
int CTOCSequence::ValidateData() const {
    return owned_list::HasNoNull(lstRows);
}

void CTOCSequence::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCSequence::Exchange(RecordImage& image) {
    if (image.IsLoading()) {
        CleanUp();
    }
    image(strSeqNm, strInstrumentID, nSeqValue, strCreatedBy, oleDtsCreatedDts, strLastModifiedBy,
          oleDtsLastModifiedDts);
    owned_list::Exchange(image.Archive(), lstRows);
}

int CTOCSequence::ReadFromV123(CArchive& ar) {
    if (ar.IsStoring()) {
        Serialize(ar);
        return 0;
    }
    // Runs before the version test, so a rejected image leaves an empty sequence with default
    // header fields, not the previous content.
    CleanUp();
    RecordImage image(ar);
    if (image.Version() > 61) {
        return 1;
    }
    // Continues with the same image because its version has already been read from the archive.
    // The upgrade flag tested by CTOCSequenceRow::Serialize is not changed here.
    Exchange(image);
    return 0;
}

// The two ranges need consecutive enum values and string IDs: SMPL_TYPE_CHKSTD10 gives chkStdFirst
// + 9. Check standards 11 and 12 lie outside that range and use fixed text. An unknown type gives
// an empty string.
CString CTOCSequence::GetSampleTypeFromEnum(SmplType type, int stdNo) {
    const RecordTextIdSet& ids = kRecordTextIds;
    if (type >= SMPL_TYPE_QC1 && type <= SMPL_TYPE_QC4) {
        return TOCGenUtil::LoadStringW(ids.qcFirst + static_cast<UINT>(type - SMPL_TYPE_QC1));
    }
    if (type >= SMPL_TYPE_CHKSTD1 && type <= SMPL_TYPE_CHKSTD10) {
        return TOCGenUtil::LoadStringW(ids.chkStdFirst + static_cast<UINT>(type - SMPL_TYPE_CHKSTD1));
    }
    switch (type) {
    case SMPL_TYPE_SAMPLE:
        return TOCGenUtil::LoadStringW(ids.sample);
    case SMPL_TYPE_REAGENT_BLANK:
        return TOCGenUtil::LoadStringW(ids.reagentBlank);
    case SMPL_TYPE_STANDARD:
        // Standard number 0 is shown as reagent water, the same text as SMPL_TYPE_SST_RW.
        return stdNo != 0 ? FormatRecordText(ids.standard, stdNo) : TOCGenUtil::LoadStringW(ids.reagentWater);
    case SMPL_TYPE_QC_BLANK:
        return TOCGenUtil::LoadStringW(ids.qcBlank);
    case SMPL_TYPE_CLEAN_UP:
        return TOCGenUtil::LoadStringW(ids.cleanUp);
    case SMPL_TYPE_SST_RW:
        return TOCGenUtil::LoadStringW(ids.reagentWater);
    case SMPL_TYPE_SST_BENZOQUINONE:
        return TOCGenUtil::LoadStringW(ids.benzoquinone);
    case SMPL_TYPE_SST_SUCROSE:
        return TOCGenUtil::LoadStringW(ids.sucrose);
    case SMPL_TYPE_CHKSTD11:
        return CString(_T("CkStd #11"));
    case SMPL_TYPE_CHKSTD12:
        return CString(_T("CkStd #12"));
    default:
        return CString();
    }
}

// ---------------------------------------------------------------------------

CTOCSampleIDRow::CTOCSampleIDRow() = default;
CTOCSampleIDRow::CTOCSampleIDRow(const CTOCSampleIDRow& other) = default;
CTOCSampleIDRow& CTOCSampleIDRow::operator=(const CTOCSampleIDRow& other) = default;
CTOCSampleIDRow::~CTOCSampleIDRow() = default;

void CTOCSampleIDRow::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

// The ID is stored before the description, and loading relies on the same order.
void CTOCSampleIDRow::Exchange(RecordImage& image) {
    image(strSmplID, strDescription);
}

CTOCSampleID::CTOCSampleID() = default;

CTOCSampleID::CTOCSampleID(const CTOCSampleID& other) : CObject(other) {
    owned_list::AppendCopies(lstRows, other.lstRows);
}

CTOCSampleID& CTOCSampleID::operator=(const CTOCSampleID& other) {
    if (this != &other) {
        CleanUp();
        owned_list::AppendCopies(lstRows, other.lstRows);
    }
    return *this;
}

CTOCSampleID::~CTOCSampleID() {
    CleanUp();
}

void CTOCSampleID::CleanUp() {
    owned_list::DeleteAll(lstRows);
}

int CTOCSampleID::ValidateData() const {
    return owned_list::HasNoNull(lstRows);
}

// Collects the IDs of the non-null rows, then compares each with those after it. The result is the
// duplicate whose first occurrence is earliest: for A, B, B, A it is A, although the second B
// comes before the second A. The work grows with the square of the row count.
int CTOCSampleID::FindDuplicate(CString& duplicate) const {
    std::vector<CString> ids;
    for (POSITION position = lstRows.GetHeadPosition(); position != nullptr;) {
        if (const CTOCSampleIDRow* row = lstRows.GetNext(position)) {
            ids.push_back(row->strSmplID);
        }
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The IsEmpty test ends the inner loop at once for a blank ID, so several rows without an
        // ID do not count as duplicates.
        for (std::size_t j = i + 1; j < ids.size() && !ids[i].IsEmpty(); ++j) {
            if (ids[j] == ids[i]) {
                duplicate = ids[i];
                return 1;
            }
        }
    }
    return 0;
}

void CTOCSampleID::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCSampleID::Exchange(RecordImage& image) {
    // Storing must skip this, or the rows would be deleted before they were written.
    if (image.IsLoading()) {
        CleanUp();
    }
    owned_list::Exchange(image.Archive(), lstRows);
}
