// Feeds arbitrary bytes to the response envelope, as the panel and the uplink
// receive them. The first byte chooses between a new payload made from the
// payload type and a payload read into a record the caller attached.
#include "record_round_trip.h"
#include "shared_types/protocol/envelopes.h"
#include "shared_types/records/users.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool readInto = (data[0] & 1) != 0;
    CTOCLocalUsersHeader attached;
    CTOCResponsePacket response;
    if (readInto) {
        response.SetData(&attached);
        response.m_bReadInto = TRUE;
    }
    if (record_fuzz::Load(response, data + 1, size - 1) && !readInto) {
        record_fuzz::RoundTrip(response);
    }
    return 0;
}
