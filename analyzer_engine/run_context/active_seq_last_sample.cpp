#include "analyzer_engine/run_context/active_seq_handler.h"

bool CActiveSeqHandler::IsLastSample() const {
    CSingleLock lock(&m_csSeqLock, TRUE);
    if (m_posSM1Seq == nullptr) {
        return true;
    }
    if (m_nLastReplSent < m_nCurRowReps) {
        return false;
    }
    const RowList& rows = m_pActiveSequence->lstRows;
    POSITION position = m_posSM1Seq;
    rows.GetNext(position);
    while (position != nullptr) {
        const CTOCActiveSequenceRow* row = rows.GetNext(position);
        // The cursor hands out only rows that run: an empty vial row or one
        // without replicates is passed over.
        if (row != nullptr && row->smplType != SMPL_TYPE_EMPTY && row->usReps != 0) {
            return false;
        }
    }
    return true;
}
