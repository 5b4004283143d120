#pragma once

// Activating another configuration, or saving the active one with another
// sample-introduction device, needs the active sequence unloaded first: the
// configuration pages ask the operator, unload it and tell why not.
#include "operator_panel/config_system/security_requests.h"

namespace named_config {

// 1 to go on: no sequence loaded, or the operator agreed and it was
// unloaded. 0 to stop (after the reason was shown).
int ConfirmUnloadActiveSequence();
// 0 unloaded; -1 after the right's refusal or the failure was shown.
int UnloadActiveSequence();
// Whether the request failed: not sent, or the device's result not 0.
inline bool Failed(const DeviceAnswer& answer) {
    return !answer.sent || answer.result != 0;
}

} // namespace named_config
