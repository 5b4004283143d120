// Feeds arbitrary bytes to the panel's two readers of what DeviceHost sends:
// a command's answer (the first byte chooses whether a record of the caller
// takes its payload) and a life-line answer. Either is read whole or refused.
#include "operator_panel/shell/life_line_poller.h"
#include "operator_panel/shell/ui_communication.h"
#include "shared_types/records/users.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > static_cast<std::size_t>(INT_MAX)) {
        return 0;
    }
    const int length = static_cast<int>(size - 1);
    CTOCLocalUsersHeader users;
    CTOCResponsePacket packet;
    ReadDeviceResponse(data + 1, length, (data[0] & 1) != 0 ? &users : nullptr, packet);
    CTOCStatusStruct status;
    ReadStatusRecord(data + 1, length, status);
    return 0;
}
