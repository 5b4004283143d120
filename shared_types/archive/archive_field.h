#pragma once

// Stores or loads fields in the archive's direction, so that one list of
// fields serves both and the two cannot drift apart. Enumerations travel as
// 32-bit integers and are taken back as read.
#include "platform/core/archive.h"

#include <type_traits>

namespace record_archive {

template <class T> void Field(CArchive& ar, T& field) {
    if constexpr (std::is_enum_v<T>) {
        static_assert(sizeof(std::underlying_type_t<T>) == 4, "enumerations are stored as 32 bits");
        LONG value = static_cast<LONG>(field);
        Field(ar, value);
        field = static_cast<T>(value);
    } else if (ar.IsStoring()) {
        ar << field;
    } else {
        ar >> field;
    }
}

template <class... T> void Fields(CArchive& ar, T&... fields) {
    (Field(ar, fields), ...);
}

// Element by element, in index order.
template <class T, std::size_t N> void Array(CArchive& ar, T (&fields)[N]) {
    for (T& field : fields) {
        Field(ar, field);
    }
}

} // namespace record_archive
