#include "uplink/packet_image.h"

#include "platform/core/archive.h"
#include "platform/core/mem_file.h"
#include "shared_types/protocol/archive_bytes.h"

namespace uplink {

namespace {

constexpr int kArchiveBufferBytes = 4096;

} // namespace

std::vector<BYTE> StoreToMessage(CObject& object) {
    return archive_bytes::Store(object);
}

void LoadFromMessage(CObject& object, const std::vector<BYTE>& message) {
    // The archive only reads, so the bytes are lent as they are.
    CMemFile file(const_cast<BYTE*>(message.data()), static_cast<UINT>(message.size()));
    CArchive ar(&file, CArchive::load, kArchiveBufferBytes);
    object.Serialize(ar);
    ar.Close();
}

} // namespace uplink
