#pragma once

// Until the core's start-up sequence has finished, the connections serve
// only the requests of a login; the core starter opens the gate.
namespace serving_gate {

bool CoreStartFinished();
void SetCoreStartFinished(bool finished);

} // namespace serving_gate
