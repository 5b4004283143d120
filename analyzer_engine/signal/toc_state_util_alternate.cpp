/*
 * Sets the static bookkeeping of the state utilities back member by member, so a new member needs
 * its own line here.
 */
#include "analyzer_engine/signal/toc_state_util.h"

int CTOCStateUtil::ResetRunState() {
    nAltMethodState.store(0);
    bAltMethodSwitchPending.store(0);
    nAltMethodSM.store(0);
    nAltMethodPendingSM.store(0);
    nOutlierPendingSM.store(0);
    ms_dReagentBlankArea = 0.0;
    ms_nReagentBlankCount = 0;
    ms_adReagentBlankWork.fill(0.0);
    ms_anReagentBlankWorkCount.fill(0);
    ms_adQCBlankArea.fill(0.0);
    ms_anQCBlankCount.fill(0);
    ms_anCalibStatusNotes.fill(0);
    ms_nPassFailCount = -1;
    ms_bPassFailRerun = 0;
    ms_nPassFailRerunState = 0;
    ms_nSSTFailCount = -1;
    ms_bSSTRerun = 0;
    ms_nSSTRerunState = 0;
    // This is the shared RunFlags word: at 0, DecideParallelProcessing would not accept any
    // replicate as the last.
    ms_bOutlierProcessingDone.store(1);
    ms_nAdditionalReplCount = 0;
    ms_nCalibFirstRowNo = 0;
    return 0;
}
