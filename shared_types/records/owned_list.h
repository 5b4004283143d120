#pragma once

// Lists of records that their holder owns: the list never deletes its
// elements, the holder does, and copies of the holder are deep.
#include "platform/core/collections.h"
#include "platform/core/exceptions.h"

template <class T> using OwnedList = CTypedPtrList<CObList, T*>;

namespace owned_list {

// Deletes every element and empties the list.
template <class T> void DeleteAll(OwnedList<T>& list) {
    while (!list.IsEmpty()) {
        delete list.RemoveHead();
    }
}

// Appends a copy of every non-null element of `source`, in order. Safe when
// `source` is `target`: only the elements present at the start are copied.
template <class T> void AppendCopies(OwnedList<T>& target, const OwnedList<T>& source) {
    POSITION position = source.GetHeadPosition();
    for (INT_PTR left = source.GetCount(); left > 0; --left) {
        const T* element = source.GetNext(position);
        if (element != nullptr) {
            target.AddTail(new T(*element));
        }
    }
}

// 1 when no element is null (also for an empty list), else 0.
template <class T> int HasNoNull(const OwnedList<T>& list) {
    for (POSITION position = list.GetHeadPosition(); position != nullptr;) {
        if (list.GetNext(position) == nullptr) {
            return 0;
        }
    }
    return 1;
}

// A loaded list with a null element is refused once the whole list is read:
// its holder cannot use it. What was read stays for the holder to release.
[[noreturn]] inline void RefuseNullElement() {
    throw CArchiveException(CArchiveException::genericException);
}

// Stores the list, or loads its elements and appends them.
template <class T> void Exchange(CArchive& ar, OwnedList<T>& list) {
    list.Serialize(ar);
    if (ar.IsLoading() && !HasNoNull(list)) {
        RefuseNullElement();
    }
}

} // namespace owned_list
