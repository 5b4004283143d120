// Feeds arbitrary bytes to the request envelope, as DeviceHost receives them
// from the panel or a PC: every payload type and class may appear.
#include "record_round_trip.h"
#include "shared_types/protocol/envelopes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CTOCRequestPacket request;
    if (record_fuzz::Load(request, data, size)) {
        record_fuzz::RoundTrip(request);
    }
    return 0;
}
