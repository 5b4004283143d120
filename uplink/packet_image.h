#pragma once

// Archive images of packets held in memory: the form in which a packet
// travels as one message.
#include "platform/os/wintypes.h"

#include <vector>

class CObject;

namespace uplink {

// The object's storing image; throws what its Serialize throws.
std::vector<BYTE> StoreToMessage(CObject& object);

// Loads the object from the image; throws what its Serialize throws.
void LoadFromMessage(CObject& object, const std::vector<BYTE>& message);

} // namespace uplink
