#pragma once

// The operator pause of a sample preparation (sipper tube, solids sample):
// the machine gives up the syringe while the operator works, then waits for
// it again and puts its state's messages back.
#include "platform/core/cstring.h"
#include "shared_types/status/status_enums.h"

namespace prepare_steps {

// `releasing` and `resuming` are the debug lines written before the lock is
// released and before it is asked for again.
void OperatorPause(StateMachineID machine, const CString& prompt, const CString& releasing,
                   const CString& resuming);

} // namespace prepare_steps
