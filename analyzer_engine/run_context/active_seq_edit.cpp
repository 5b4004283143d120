// What adding and removing rows of the loaded sequence share: the edited
// copy, its numbering, its store, and the conversion back to stored rows.
//
// An edit works on a copy of the held sequence: a refusal or a failed store
// leaves the held sequence and its cursor exactly as they were, and a stored
// edit takes the place of the held rows with the cursor moved onto the same
// row of the copy.
#include "analyzer_engine/run_context/active_seq_handler.h"
#include "analyzer_engine/run_context/active_seq_support.h"
#include "local_records/settings/active_service.h"

namespace {

constexpr UINT kServiceFailed = 2454;

} // namespace

// Numbers the rows that count from 1 and gives an empty vial the negated number of the last such
// row before it: sample, empty vial, sample become 1, -1, 2. Null entries take no number, and an
// empty vial at the head gets 0.
void CActiveSeqHandler::Renumber(RowList& rows) {
    int number = 0;
    for (POSITION position = rows.GetHeadPosition(); position != nullptr;) {
        CTOCActiveSequenceRow* row = rows.GetNext(position);
        if (row == nullptr) {
            continue;
        }
        row->nSeqRowID = row->smplType == SMPL_TYPE_EMPTY ? -number : ++number;
    }
}

// True for the cursor's own row and the numbered rows before it. Without a cursor, callers pass 0
// and no row counts as run. Empty vials have numbers of zero or below and never count, so their
// sample has to be asked instead.
bool CActiveSeqHandler::HasRun(const CTOCActiveSequenceRow& row, int current) {
    return row.nSeqRowID > 0 && row.nSeqRowID <= current;
}

// A POSITION is valid only in its own list, so both lists are walked in step until the held cursor
// is reached. The copy must therefore still be unedited, with the same rows in the same order. The
// result is a row pointer, which stays good while rows are inserted around it.
const CTOCActiveSequenceRow* CActiveSeqHandler::CursorRowIn(const CTOCActiveSequence& copy) const {
    if (m_posSM1Seq == nullptr) {
        return nullptr;
    }
    const RowList& held = m_pActiveSequence->lstRows;
    POSITION inCopy = copy.lstRows.GetHeadPosition();
    for (POSITION position = held.GetHeadPosition(); position != nullptr && inCopy != nullptr;) {
        if (position == m_posSM1Seq) {
            return copy.lstRows.GetAt(inCopy);
        }
        held.GetNext(position);
        copy.lstRows.GetNext(inCopy);
    }
    return nullptr;
}

// Takes over an edited copy once the service has accepted it. Only a result of 0 lets the held
// rows be touched; any other value is returned as it is, with `out` cleaned up. `cursorRow` must
// be null or a row of `edited`.
int CActiveSeqHandler::StoreEdited(CTOCActiveSequence& edited, const CTOCActiveSequenceRow* cursorRow,
                                   CTOCActiveSequence* out, CString& error) {
    CActiveService* service = CActiveService::GetInstance();
    int result = -1;
    if (service == nullptr) {
        error = TOCGenUtil::LoadStringW(kServiceFailed);
    } else {
        // Stamped before the store, so that the stored sequence, the held one and the published
        // status all carry the same value.
        edited.nActvSeqChangeCnt = TOCGenUtil::GetShortDTS();
        result = service->SetActiveSequence(active_seq::ActiveUser().GetString(), &edited, error);
    }
    if (result != 0) {
        if (out != nullptr) {
            out->CleanUp();
        }
        return result;
    }
    RowList& held = m_pActiveSequence->lstRows;
    while (!held.IsEmpty()) {
        delete held.RemoveHead();
    }
    // The old position belonged to a node that has just been removed.
    m_posSM1Seq = nullptr;
    while (!edited.lstRows.IsEmpty()) {
        // Rows are moved, not copied: `edited` ends up empty, each row keeps a single owner, and
        // the address comparison with `cursorRow` below still works. The replicate counters are
        // left alone, so the current row goes on where it was.
        CTOCActiveSequenceRow* row = edited.lstRows.RemoveHead();
        const POSITION position = held.AddTail(row);
        if (row == cursorRow) {
            m_posSM1Seq = position;
        }
    }
    m_pActiveSequence->nActvSeqChangeCnt = edited.nActvSeqChangeCnt;
    PublishChangeStamp(edited.nActvSeqChangeCnt);
    if (out != nullptr) {
        *out = *m_pActiveSequence;
    }
    return 0;
}

// Takes the heading from the held sequence but the rows from the list passed in, which may be just
// the rows of a request. New rows are appended to `out`, and nothing already there is cleared.
// Returns -1 if either pointer is null.
int CActiveSeqHandler::ConvertActvSequenceRowListToEdtSequence(const RowList* rows, CTOCSequence* out) const {
    if (rows == nullptr || out == nullptr) {
        return -1;
    }
    out->strSeqNm = m_pActiveSequence->strSeqNm;
    out->strInstrumentID = m_pActiveSequence->strInstrumentID;
    out->nSeqValue = m_pActiveSequence->nSeqValue;
    out->strCreatedBy = m_pActiveSequence->strCreatedBy;
    out->oleDtsCreatedDts = m_pActiveSequence->oleDtsCreatedDts;
    out->strLastModifiedBy = m_pActiveSequence->strLastModifiedBy;
    out->oleDtsLastModifiedDts = m_pActiveSequence->oleDtsLastModifiedDts;
    for (POSITION position = rows->GetHeadPosition(); position != nullptr;) {
        const CTOCActiveSequenceRow* active = rows->GetNext(position);
        // An SST group stands in the stored sequence as its first row.
        if (active == nullptr || active->smplType == SMPL_TYPE_SST_BENZOQUINONE ||
            active->smplType == SMPL_TYPE_SST_SUCROSE) {
            continue;
        }
        auto* row = new CTOCSequenceRow;
        row->strSmplID = active->strSmplID;
        row->usReps = active->usReps;
        row->strPrimaryMthNm = active->strPrimaryMthNm;
        row->strAltMthNm1 = active->strAltMthNm1;
        row->strAltMthNm2 = active->strAltMthNm2;
        row->strCustID = active->strCustID;
        row->nSmplPriority = active->nSmplPriority;
        row->strComments = active->strComments;
        row->smplType = active->smplType;
        // A standard is stored as a calibration row whose kind is kept in calibStdType: number 0
        // becomes SMPL_TYPE_RW_STANDARD, any other number SMPL_TYPE_STANDARD.
        if (active->smplType == SMPL_TYPE_STANDARD) {
            row->smplType = SMPL_TYPE_CALIBRATION;
            row->calibStdType = active->nStdNo == 0 ? SMPL_TYPE_RW_STANDARD : SMPL_TYPE_STANDARD;
        } else if (active->smplType == SMPL_TYPE_REAGENT_BLANK && active->usRgntBlankSource != 2) {
            // Such a blank belongs to a calibration. A blank whose source is 2 keeps its own type
            // and stays an ordinary row.
            row->smplType = SMPL_TYPE_CALIBRATION;
            row->calibStdType = SMPL_TYPE_REAGENT_BLANK;
        } else if (active->smplType == SMPL_TYPE_SST_RW) {
            row->smplType = SMPL_TYPE_SST;
        }
        out->lstRows.AddTail(row);
    }
    return 0;
}
