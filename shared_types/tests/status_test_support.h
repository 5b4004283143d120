#pragma once

// Storing and loading records through memory archives by their own
// Serialize, also for records and blocks whose image has no format version.
#include "shared_types/tests/record_test_support.h"

namespace status_test {

using record_test::Bytes;

template <class R> Bytes StoreImage(const R& record) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    // Storing leaves the record as it is.
    const_cast<R&>(record).Serialize(ar);
    ar.Close();
    return record_test::ReadAll(file);
}

template <class R> void LoadImage(R& record, Bytes bytes) {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    record.Serialize(ar);
}

} // namespace status_test
