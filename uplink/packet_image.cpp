#include "uplink/packet_image.h"

#include "platform/core/archive.h"
#include "platform/core/mem_file.h"

#include <cstdlib>
#include <memory>

namespace uplink {

namespace {

constexpr int kArchiveBufferBytes = 4096;
constexpr UINT kMemoryGrowBytes = 1024;

} // namespace

std::vector<BYTE> StoreToMessage(CObject& object) {
    CMemFile file(kMemoryGrowBytes);
    CArchive ar(&file, CArchive::store, kArchiveBufferBytes);
    object.Serialize(ar);
    ar.Close();
    const auto length = static_cast<std::size_t>(file.GetLength());
    std::unique_ptr<BYTE, decltype(&std::free)> bytes(file.Detach(), &std::free);
    return bytes ? std::vector<BYTE>(bytes.get(), bytes.get() + length) : std::vector<BYTE>();
}

void LoadFromMessage(CObject& object, const std::vector<BYTE>& message) {
    // The archive only reads, so the bytes are lent as they are.
    CMemFile file(const_cast<BYTE*>(message.data()), static_cast<UINT>(message.size()));
    CArchive ar(&file, CArchive::load, kArchiveBufferBytes);
    object.Serialize(ar);
    ar.Close();
}

} // namespace uplink
