#pragma once

// The check the record fuzzers make: arbitrary bytes either load or raise
// CArchiveException; a record that loaded stores an image that loads again
// and stores the same bytes once more.
#include "platform/core/archive.h"
#include "platform/core/exceptions.h"
#include "platform/core/mem_file.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace record_fuzz {

inline std::vector<BYTE> Store(CObject& record) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    record.Serialize(ar);
    ar.Close();
    std::vector<BYTE> bytes(static_cast<std::size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!bytes.empty()) {
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    }
    return bytes;
}

// False when the bytes were refused.
inline bool Load(CObject& record, const BYTE* data, std::size_t size) {
    std::vector<BYTE> copy(data, data + size);
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CArchive ar(&file, CArchive::load);
    try {
        record.Serialize(ar);
    } catch (const CArchiveException&) {
        return false;
    }
    return true;
}

template <class Record> void RoundTrip(Record& loaded) {
    const std::vector<BYTE> image = Store(loaded);
    Record again;
    if (!Load(again, image.data(), image.size()) || Store(again) != image) {
        std::abort(); // what this system stored, it must load back unchanged
    }
}

} // namespace record_fuzz
