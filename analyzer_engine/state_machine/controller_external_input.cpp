// The external-input request as the status poll last stored it.
#include "analyzer_engine/state_machine/state_machine_controller.h"

bool CStateMachineController1::GetExternalInputFlag() const {
    return m_bExternalInput.load();
}
