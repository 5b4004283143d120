/*
 * Stores, loads and copies the running sequence and its rows, and reads the instructions written
 * in a row's comments. One field list per class serves both storing and loading, with later fields
 * gated by image version. The sequence owns its rows, so copying it clones them and clearing or
 * destroying it deletes them. Release 1.23 data takes its own path: the sequence's ReadFromV123
 * walks the stored list itself, and ReadObject builds each row and has it read the shorter layout.
 */
#include "shared_types/records/active_sequence.h"

#include "platform/core/number_parse.h"
#include "shared_types/records/method_text_ids.h"
#include "shared_types/records/record_image.h"
#include "shared_types/util/toc_gen_util.h"

#include <cfloat>
#include <cmath>
#include <memory>

IMPLEMENT_SERIAL(CTOCActiveSequenceRow, CObject, 1)
IMPLEMENT_SERIAL(CTOCActiveSequence, CObject, 1)

namespace {

// The upper limit is common to both dilutions; only the lower one is passed in by the callers.
constexpr int kMaxDilutionFactor = 100;

// "<prefix><n>" at the very start of the text, the prefix in any case.
int ParseDilution(int& factor, CString text, UINT prefixId, int lowest) {
    if (text.IsEmpty()) {
        return -1;
    }
    text.MakeUpper();
    // The prefix comes from the program's texts, so which comments count as instructions depends
    // on the text module in use.
    CString prefix = TOCGenUtil::LoadStringW(prefixId);
    prefix.MakeUpper();
    // A text module without the prefix must not make every comment an instruction.
    if (prefix.IsEmpty() || text.Left(prefix.GetLength()) != prefix) {
        return -2;
    }
    // _wtoi stops at the first character that is not a digit and gives 0 when there is no number:
    // with the prefix "ADIL=", "ADIL=5 rerun" gives 5, while "ADIL=" gives 0 and so -3. The factor
    // is written before the range is tested.
    factor = _wtoi(text.Mid(prefix.GetLength()).GetString());
    return factor < lowest || factor > kMaxDilutionFactor ? -3 : 0;
}

} // namespace

// The mass starts at -1, which no weighed sample can have. The 1.23 layout does not touch it, so a
// row created from such an image keeps -1.
CTOCActiveSequenceRow::CTOCActiveSequenceRow()
    : nSeqRowID(0), nVialNum(0), usReps(0), nDilutionFactor(0), smplType(SMPL_TYPE_SAMPLE), nStdNo(0),
      nSmplPriority(PRIORITY_HIGH), anaMode(AM_TIC_TOC), bLastStdOfCurve(0), bLastRowOfCalib(0),
      usGroupPos(0), usOperatorInserted(0), bCalibStart(0), usRgntBlankSource(0), dSampleMass(-1.0),
      nRowValue(0) {}

CTOCActiveSequenceRow::CTOCActiveSequenceRow(const CTOCActiveSequenceRow& other) = default;
CTOCActiveSequenceRow& CTOCActiveSequenceRow::operator=(const CTOCActiveSequenceRow& other) = default;
CTOCActiveSequenceRow::~CTOCActiveSequenceRow() = default;

void CTOCActiveSequenceRow::Serialize(CArchive& ar) {
    // The switch matters for loading only; storing uses the current layout whatever its state.
    if (ar.IsLoading() && TOCGenUtil::GetUpgradeFromV123()) {
        ReadFromV123(ar);
        return;
    }
    RecordImage image(ar);
    ExchangeFields(image, false);
}

void CTOCActiveSequenceRow::Exchange(RecordImage& image) {
    ExchangeFields(image, false);
}

int CTOCActiveSequenceRow::ReadFromV123(CArchive& ar) {
    RecordImage image(ar);
    // When storing, the flag is false and the full current layout is written, so only loading
    // leaves out the last two fields.
    ExchangeFields(image, ar.IsLoading());
    return 0;
}

void CTOCActiveSequenceRow::ExchangeFields(RecordImage& image, bool release123) {
    // The order of these calls is the stored layout. A field moved or inserted without a version
    // gate would shift everything behind it in images already stored.
    image(nSeqRowID, nVialNum, strSmplID, usReps, nDilutionFactor, strPrimaryMthNm, strAltMthNm1,
          strAltMthNm2, smplType, nStdNo, strCustID, nSmplPriority, anaMode, bLastStdOfCurve, bLastRowOfCalib,
          usGroupPos);
    image.Since(3, usOperatorInserted, 0).Since(10, bCalibStart, 0);
    image(strComments);
    image.Since(49, usRgntBlankSource, 0);
    // A 1.23 row ends here. Reading two more fields would eat into the bytes of the next row.
    if (!release123) {
        image.SinceKeep(61, dSampleMass).SinceKeep(84, nRowValue);
    }
}

int CTOCActiveSequenceRow::GetSampleAdditionalDilutionFactor(int& factor, CString text) {
    // The lower limit is the only difference in range between the two kinds: a factor of 1 is
    // refused here with -3 but accepted as a manual dilution.
    return ParseDilution(factor, std::move(text), kRecordTextIds.addlDilution, 2);
}

int CTOCActiveSequenceRow::GetSampleManualDilutionFactor(int& factor, CString text) {
    return ParseDilution(factor, std::move(text), kRecordTextIds.manualDilution, 1);
}

bool CTOCActiveSequenceRow::GetSampleAditionalDilutionFactor(int& factor) const {
    // An out-of-range figure is still left in the factor when this returns false, so callers must
    // test the result before using it.
    return GetSampleAdditionalDilutionFactor(factor, strComments) == 0;
}

bool CTOCActiveSequenceRow::GetSampleManualDilutionFactor(int& factor) const {
    return GetSampleManualDilutionFactor(factor, strComments) == 0;
}

bool CTOCActiveSequenceRow::GetActualSmplVolume(float& volume) const {
    static const CString kPrefix(_T("IRMSVol="));
    volume = 0.0f;
    // Unlike the dilution prefixes, this one is compared with its case. The length test turns away
    // a bare "IRMSVol=" with no figure behind it.
    if (strComments.GetLength() <= kPrefix.GetLength() || strComments.Left(kPrefix.GetLength()) != kPrefix) {
        return false;
    }
    // Text without a leading number gives 0 here and is refused below; "IRMSVol=0.5" gives 0.5 and
    // ends as 500 microlitres.
    const double millilitres = _wtof(strComments.Mid(kPrefix.GetLength()).GetString());
    // Only a real volume may replace the method's: no zero, negative,
    // infinite or undefined figure, and none that single precision cannot hold.
    if (!std::isfinite(millilitres) || millilitres <= 0.0 || millilitres > FLT_MAX / 1000.0) {
        return false;
    }
    const float microlitres = static_cast<float>(millilitres) * 1000.0f;
    // A tiny positive double can round to zero in single precision: 1e-60 passes the test above
    // but is 0 here.
    if (!(microlitres > 0.0f) || !std::isfinite(microlitres)) {
        return false;
    }
    volume = microlitres;
    return true;
}

bool CTOCActiveSequenceRow::IsDiffernceMode() const {
    return TOCGenUtil::IsDiffernceMode(anaMode);
}

// ---------------------------------------------------------------------------

CTOCActiveSequence::CTOCActiveSequence() {
    Initialize();
}

CTOCActiveSequence::CTOCActiveSequence(const CTOCActiveSequence& other) : CObject(other) {
    CopyHeader(other);
    owned_list::AppendCopies(lstRows, other.lstRows);
}

CTOCActiveSequence& CTOCActiveSequence::operator=(const CTOCActiveSequence& other) {
    // Without this test, assigning a sequence to itself would delete the rows before they could be
    // copied.
    if (this != &other) {
        CleanUp();
        CopyHeader(other);
        owned_list::AppendCopies(lstRows, other.lstRows);
    }
    return *this;
}

// A new header field belongs here as well as in Initialize and ExchangeHeader, or copies lose it
// silently.
void CTOCActiveSequence::CopyHeader(const CTOCActiveSequence& other) {
    strSeqNm = other.strSeqNm;
    strInstrumentID = other.strInstrumentID;
    nSeqValue = other.nSeqValue;
    nCurrentSmplNo = other.nCurrentSmplNo;
    nActvSeqChangeCnt = other.nActvSeqChangeCnt;
    strCreatedBy = other.strCreatedBy;
    oleDtsCreatedDts = other.oleDtsCreatedDts;
    strLastModifiedBy = other.strLastModifiedBy;
    oleDtsLastModifiedDts = other.oleDtsLastModifiedDts;
}

CTOCActiveSequence::~CTOCActiveSequence() {
    owned_list::DeleteAll(lstRows);
}

void CTOCActiveSequence::Initialize() {
    strSeqNm.Empty();
    strInstrumentID.Empty();
    nSeqValue = 0;
    nCurrentSmplNo = 0;
    nActvSeqChangeCnt = 0;
    strCreatedBy.Empty();
    oleDtsCreatedDts = COleDateTime::GetCurrentTime();
    strLastModifiedBy.Empty();
    // Both dates come from one clock reading, so a new sequence shows equal creation and
    // modification times.
    oleDtsLastModifiedDts = oleDtsCreatedDts;
}

void CTOCActiveSequence::CleanUp() {
    Initialize();
    owned_list::DeleteAll(lstRows);
}

int CTOCActiveSequence::ValidateData() const {
    return owned_list::HasNoNull(lstRows);
}

void CTOCActiveSequence::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCActiveSequence::Exchange(RecordImage& image) {
    ExchangeHeader(image);
    owned_list::Exchange(image.Archive(), lstRows);
}

void CTOCActiveSequence::ExchangeHeader(RecordImage& image) {
    image(strSeqNm, strInstrumentID, nSeqValue, nCurrentSmplNo, nActvSeqChangeCnt, strCreatedBy,
          oleDtsCreatedDts, strLastModifiedBy, oleDtsLastModifiedDts);
}

int CTOCActiveSequence::ReadFromV123(CArchive& ar) {
    if (ar.IsStoring()) {
        Serialize(ar);
        return 0;
    }
    RecordImage image(ar);
    // Version 61 is still read and 62 is turned away, before any field of this record has changed.
    if (image.Version() > 61) {
        return 1;
    }
    ExchangeHeader(image);
    // The list is read by hand so that each row goes through ReadObject and not through its own
    // Serialize, which picks the layout by the global switch.
    for (DWORD count = ar.ReadCount(); count > 0; --count) {
        lstRows.AddTail(
            static_cast<CTOCActiveSequenceRow*>(ReadObject(ar, RUNTIME_CLASS(CTOCActiveSequenceRow))));
    }
    // Nulls are looked for after the loop. Rows read by then are already in the list and belong to
    // this sequence.
    if (!ValidateData()) {
        owned_list::RefuseNullElement();
    }
    return 0;
}

CObject* CTOCActiveSequence::ReadObject(CArchive& ar, const CRuntimeClass* expectedClass) {
    const CRuntimeClass* runtimeClass = ar.ReadClass(expectedClass);
    if (runtimeClass == nullptr) {
        return nullptr;
    }
    // Only rows have the legacy layout read here.
    if (runtimeClass != RUNTIME_CLASS(CTOCActiveSequenceRow)) {
        throw CArchiveException(CArchiveException::badClass);
    }
    // The pointer holds the row until it is completely read, so an exception during reading does
    // not leak it.
    std::unique_ptr<CTOCActiveSequenceRow> row(
        static_cast<CTOCActiveSequenceRow*>(runtimeClass->CreateObject()));
    // CArchive numbers objects as they are loaded, and later tags refer to those numbers. The row
    // must be entered before its fields are read, or the numbering falls out of step.
    ar.MapObject(row.get());
    row->ReadFromV123(ar);
    return row.release();
}

CString CTOCActiveSequence::GetVialNoString(int vial) {
    const RecordTextIdSet& ids = kRecordTextIds;
    if (vial >= 1001 && vial <= 1016) {
        return FormatRecordText(ids.sideVial, vial - 1000);
    }
    if (vial >= 1 && vial <= 999) {
        CString text;
        text.Format(_T("%d"), vial);
        return text;
    }
    if (vial == 2000) {
        return TOCGenUtil::LoadStringW(ids.rinse);
    }
    if (vial >= 2001 && vial <= 2003) {
        return FormatRecordText(ids.standard, vial - 2000);
    }
    // QC vials start at 2004, hence the offset of 2003: vial 2006 is shown as number 3.
    if (vial >= 2004 && vial <= 2007) {
        return FormatRecordText(ids.qcVial, vial - 2003);
    }
    return CString(_T("-"));
}
