/*
 * Turns the bytes of a received message into a ReceivedPacket, and an Answer into the bytes of a
 * reply. A request is read twice from the same image, first field by field and then through the
 * packet class, so header fields that were read stay available when the packet class cannot load
 * the image. The length field of a frame is not part of these bytes in either direction.
 */
#include "sim/rsx_pc/packets.h"

#include "platform/core/archive.h"
#include "platform/core/mem_file.h"
#include "shared_types/protocol/rsx_request_packet.h"

#include <cstdlib>

namespace rsx_pc {

namespace {

// The argument fields of later formats: the version from which each of
// arguments 3 to 7 is present.
constexpr std::array<int, 7> kArgumentSince = {0, 0, 54, 54, 54, 57, 82};

// Each field is stored as soon as it is read, so an exception midway leaves the earlier ones set
// and headerRead false.
void ReadHeader(ReceivedPacket& packet) {
    CMemFile file(packet.image.data(), static_cast<UINT>(packet.image.size()));
    CArchive ar(&file, CArchive::load);
    LONG value = 0;
    ar >> value;
    packet.version = value;
    ar >> packet.requestType >> packet.requestSubType >> packet.instrumentId;
    ar >> value;
    packet.oxidationMode = value;
    ar >> packet.timeStamp;
    ar >> value;
    packet.dataType = value;
    // An image of version 54 carries arguments 1 to 5: indexes 0 to 4 pass the test, index 5 needs
    // 57 and index 6 needs 82. Reading an absent argument would shift the fields after it.
    for (std::size_t i = 0; i < packet.arguments.size(); ++i) {
        if (packet.version >= kArgumentSince[i]) {
            ar >> packet.arguments[i];
        }
    }
    ar >> value;
    packet.dataPresent = value;
    packet.headerRead = true;
}

void LoadPacket(ReceivedPacket& packet) {
    auto loaded = std::make_shared<CTOCRSXRequestPacket>();
    CMemFile file(packet.image.data(), static_cast<UINT>(packet.image.size()));
    CArchive ar(&file, CArchive::load);
    loaded->Serialize(ar);
    if (const CObject* record = loaded->GetObjectW()) {
        packet.payloadClass = record->GetRuntimeClass()->m_lpszClassName;
    }
    // Assigned last, so the pointer stays null when Serialize throws.
    packet.packet = std::move(loaded);
}

} // namespace

ReceivedPacket DecodeRequest(std::vector<std::uint8_t> image) {
    ReceivedPacket packet;
    packet.image = std::move(image);
    try {
        ReadHeader(packet);
        LoadPacket(packet);
    } catch (...) {
        // What was read stays; a packet that did not load has no packet.
    }
    return packet;
}

std::vector<std::uint8_t> EncodeAnswer(const Answer& answer) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    ar << CString(_T("RSXPC")) << LONG{0} << static_cast<LONG>(answer.payloadType);
    for (const CString& result : answer.results) {
        ar << result;
    }
    ar << answer.errorText << static_cast<LONG>(answer.resultCode);
    ar << static_cast<LONG>(answer.payload ? 1 : 0);
    if (answer.payload) {
        answer.payload->Serialize(ar);
    }
    // Closing flushes the archive's buffer into the file; before that, the length could come out
    // short.
    ar.Close();
    const auto length = static_cast<std::size_t>(file.GetLength());
    // Detach hands the memory over to the caller, so it is freed here after the copy.
    std::unique_ptr<BYTE, decltype(&std::free)> bytes(file.Detach(), &std::free);
    return bytes ? std::vector<std::uint8_t>(bytes.get(), bytes.get() + length) : std::vector<std::uint8_t>();
}

} // namespace rsx_pc
