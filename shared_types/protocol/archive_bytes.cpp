/*
 * Turns a record into its archive image and back through a memory file. Loading reports archive
 * exceptions and failed allocations as false.
 */
#include "shared_types/protocol/archive_bytes.h"

#include <new>

#include "platform/core/archive.h"
#include "platform/core/exceptions.h"
#include "platform/core/mem_file.h"

namespace archive_bytes {

namespace {
constexpr int kArchiveBuffer = 4096;
constexpr UINT kGrowBy = 1024;
} // namespace

std::vector<BYTE> Store(CObject& record) {
    CMemFile file(kGrowBy);
    CArchive ar(&file, CArchive::store, kArchiveBuffer);
    record.Serialize(ar);
    // Closing flushes the archive's buffer; before that the file's length could fall short.
    ar.Close();
    std::vector<BYTE> bytes(static_cast<std::size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!bytes.empty()) {
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    }
    return bytes;
}

bool LoadWhole(CObject& record, const BYTE* data, int length) {
    if (data == nullptr || length <= 0) {
        return false;
    }
    // The memory file needs a writable buffer, so it gets a copy.
    std::vector<BYTE> copy(data, data + length);
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CArchive ar(&file, CArchive::load, kArchiveBuffer);
    try {
        record.Serialize(ar);
        // A readable extra byte means leftover data. The record has been filled by then, even
        // though the result is false.
        BYTE extra = 0;
        return ar.Read(&extra, 1) == 0;
    } catch (const CException&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace archive_bytes
