#pragma once

// How the elements of the list and array templates are archived: record
// pointers in object form (class tag, then image), strings in string form,
// numbers as their bytes, records held by value by their own Serialize.
// A value structure with another form either gets a Serialize(CArchive&)
// member or its own SerializeElements<T>, declared before a list of it is
// used.
//
// Loading trusts no count: the archive refuses a count larger than the bytes
// that remain, and the containers grow element by element as elements are
// read, so memory follows the bytes actually present.
#include "platform/core/archive.h"
#include "platform/core/cstring.h"
#include "platform/core/exceptions.h"
#include "platform/core/object.h"
#include "platform/os/wintypes.h"

#include <cstdint>
#include <type_traits>

using INT_PTR = std::intptr_t;

namespace platform::collections {

template <class T>
inline constexpr bool kIsObjectPointer =
    std::is_pointer_v<T>&& std::is_base_of_v<CObject, std::remove_cv_t<std::remove_pointer_t<T>>>;

template <class T>
concept SerializableRecord = requires(T& value, CArchive& ar) {
    value.Serialize(ar);
};

// The class a pointer element must have when loaded; null (any class) for
// CObject*. An object of another class raises CArchiveException badClass.
template <class T> const CRuntimeClass* ExpectedClass() {
    using Element = std::remove_cv_t<std::remove_pointer_t<T>>;
    if constexpr (std::is_same_v<Element, CObject>) {
        return nullptr;
    } else {
        return Element::GetThisClass();
    }
}

template <class T> void SerializeValue(CArchive& ar, T& value) {
    if constexpr (std::is_enum_v<T>) {
        static_assert(sizeof(T) == sizeof(LONG), "enumerations are archived as 32-bit values");
        LONG raw = static_cast<LONG>(value);
        SerializeValue(ar, raw);
        value = static_cast<T>(raw);
    } else if (ar.IsStoring()) {
        ar << value;
    } else {
        ar >> value;
    }
}

template <class T> void SerializeElement(CArchive& ar, T& element) {
    if constexpr (kIsObjectPointer<T>) {
        if (ar.IsStoring()) {
            ar << static_cast<const CObject*>(element);
        } else {
            element = static_cast<T>(ar.ReadObject(ExpectedClass<T>()));
        }
    } else if constexpr (std::is_same_v<T, CString> || std::is_arithmetic_v<T> || std::is_enum_v<T>) {
        SerializeValue(ar, element);
    } else if constexpr (SerializableRecord<T>) {
        element.Serialize(ar);
    } else {
        // A value structure without a form of its own (no Serialize and no
        // SerializeElements<T> of its own) cannot be archived.
        throw CArchiveException(CArchiveException::genericException);
    }
}

} // namespace platform::collections

template <class TYPE> void SerializeElements(CArchive& ar, TYPE* elements, INT_PTR count) {
    for (INT_PTR i = 0; i < count; ++i) {
        platform::collections::SerializeElement(ar, elements[i]);
    }
}
