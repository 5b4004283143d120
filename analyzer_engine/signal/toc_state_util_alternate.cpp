#include "analyzer_engine/signal/toc_state_util.h"

void CTOCStateUtil::ResetRunState() {
    nAltMethodState.store(0);
    bAltMethodSwitchPending.store(0);
    nAltMethodSM.store(0);
}
