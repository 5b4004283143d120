#pragma once

// What the simulated RSX PC makes of the packets it receives, and the answer
// envelopes it builds.
#include "platform/core/cstring.h"
#include "platform/core/datetime.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CObject;
class CTOCRSXRequestPacket;

namespace rsx_pc {

struct ReceivedPacket {
    std::vector<std::uint8_t> image;

    // The header as read field by field by the simulator itself.
    bool headerRead = false;
    int version = 0;
    CString requestType;
    CString requestSubType;
    CString instrumentId;
    int oxidationMode = 0;
    COleDateTime timeStamp;
    int dataType = 0;
    std::array<CString, 7> arguments;
    int dataPresent = 0;

    // The packet as the packet class loads it, and the class of its record
    // (empty when it carries none).
    std::shared_ptr<CTOCRSXRequestPacket> packet;
    std::string payloadClass;
};

// Reads what it can of the image; never throws.
ReceivedPacket DecodeRequest(std::vector<std::uint8_t> image);

// The fields of an answer envelope.
struct Answer {
    int resultCode = 0;
    CString errorText;
    std::array<CString, 5> results;
    // Sent as the answer's payload when not null.
    std::shared_ptr<CObject> payload;
    int payloadType = 0;
};

std::vector<std::uint8_t> EncodeAnswer(const Answer& answer);

} // namespace rsx_pc
