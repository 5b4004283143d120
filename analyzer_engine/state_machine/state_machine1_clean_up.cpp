// The clean-up flag of a machine, written when its sample starts.
#include "analyzer_engine/state_machine/state_machine1.h"

bool CStateMachine1::IsCleanUp() const {
    return m_bCleanUp.load();
}

void CStateMachine1::SetCleanUp(bool cleanUp) {
    m_bCleanUp.store(cleanUp);
}
