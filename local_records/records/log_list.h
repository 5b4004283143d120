#pragma once

// The working lists of the log services: typed lists of record pointers that
// the service owns while it works and frees on every path.
#include "platform/core/collections.h"

#include <type_traits>

namespace log_list {

template <class List> using Element = std::remove_pointer_t<decltype(std::declval<List&>().GetHead())>;

// Removes every entry, front first, and deletes it.
template <class List> void DeleteAll(List& list) {
    while (!list.IsEmpty()) {
        delete list.RemoveHead();
    }
}

// Frees a working list when the scope ends, whatever way it ends.
template <class List> class Owner {
public:
    explicit Owner(List& list) : m_list(list) {}
    ~Owner() { DeleteAll(m_list); }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

private:
    List& m_list;
};

// Appends a copy of every entry of source (a loaded file may hold a null
// reference, which is skipped) to the end of target.
template <class List> void AppendCopies(List& target, const List& source) {
    for (POSITION position = source.GetHeadPosition(); position != nullptr;) {
        if (const auto* entry = source.GetNext(position); entry != nullptr) {
            target.AddTail(new Element<List>(*entry));
        }
    }
}

// Appends a copy of the entry at the end of a ring of at most maxEntries.
// Only the oldest entry is dropped, one per addition, so that a ring that
// holds more (an older file) shrinks one entry at a time.
template <class List> void AppendToRing(List& list, const Element<List>& entry, INT_PTR maxEntries) {
    list.AddTail(new Element<List>(entry));
    if (list.GetCount() > maxEntries) {
        delete list.RemoveHead();
    }
}

// The id of the next entry of a numbered ring: one more than the newest
// entry that carries an id (a recovery notice carries 0), back to 1 after
// maxId; 1 for a log without numbered entries. Insertion order decides, never
// the size of an id, so ids that recur after a wrap keep their order.
template <class List, class IdOf> int NextLogId(const List& list, IdOf idOf, int maxId) {
    for (POSITION position = list.GetTailPosition(); position != nullptr;) {
        const auto* entry = list.GetPrev(position);
        if (entry == nullptr) {
            continue;
        }
        const long long id = idOf(*entry);
        if (id > 0) {
            return id >= maxId ? 1 : static_cast<int>(id + 1);
        }
    }
    return 1;
}

} // namespace log_list
