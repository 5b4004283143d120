#pragma once

// Doubly linked lists in the shape the records and services walk them:
// POSITION cursors, head and tail operations, and the archive form "count,
// then each element". Lists never delete the records they point to; their
// owners do. Loading appends to what the list already holds.
#include "platform/core/collection_elements.h"

#include <stdexcept>
#include <utility>

// An opaque cursor into a list; null past either end.
struct ListPosition;
using POSITION = ListPosition*;

template <class TYPE, class ARG_TYPE = const TYPE&> class CList : public CObject {
public:
    // Nodes are allocated one by one; the block size is accepted for the
    // callers that name one.
    explicit CList(INT_PTR /*blockSize*/ = 10) {}
    ~CList() override { RemoveAll(); }
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;

    INT_PTR GetCount() const { return count_; }
    INT_PTR GetSize() const { return count_; }
    BOOL IsEmpty() const { return count_ == 0; }

    // The head and tail operations need a list that is not empty; these and
    // the operations at a position throw std::out_of_range otherwise.
    TYPE& GetHead() { return NonNull(head_)->value; }
    const TYPE& GetHead() const { return NonNull(head_)->value; }
    TYPE& GetTail() { return NonNull(tail_)->value; }
    const TYPE& GetTail() const { return NonNull(tail_)->value; }
    TYPE RemoveHead() { return Unlink(NonNull(head_)); }
    TYPE RemoveTail() { return Unlink(NonNull(tail_)); }

    POSITION AddHead(ARG_TYPE value) { return Link(new Node{nullptr, head_, TYPE(value)}); }
    POSITION AddTail(ARG_TYPE value) { return Link(new Node{tail_, nullptr, TYPE(value)}); }
    // A null position inserts at the head (before) or the tail (after).
    POSITION InsertBefore(POSITION position, ARG_TYPE value) {
        Node* next = ToNode(position);
        return next == nullptr ? AddHead(value) : Link(new Node{next->prev, next, TYPE(value)});
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE value) {
        Node* previous = ToNode(position);
        return previous == nullptr ? AddTail(value) : Link(new Node{previous, previous->next, TYPE(value)});
    }

    void RemoveAt(POSITION position) { Unlink(NonNull(ToNode(position))); }
    void RemoveAll() {
        while (head_ != nullptr) {
            Unlink(head_);
        }
    }

    POSITION GetHeadPosition() const { return ToPosition(head_); }
    POSITION GetTailPosition() const { return ToPosition(tail_); }
    // Return the element at `position` and move it to the next (previous)
    // element, null past the end.
    TYPE& GetNext(POSITION& position) { return Step(position, &Node::next); }
    const TYPE& GetNext(POSITION& position) const { return Step(position, &Node::next); }
    TYPE& GetPrev(POSITION& position) { return Step(position, &Node::prev); }
    const TYPE& GetPrev(POSITION& position) const { return Step(position, &Node::prev); }
    TYPE& GetAt(POSITION position) { return NonNull(ToNode(position))->value; }
    const TYPE& GetAt(POSITION position) const { return NonNull(ToNode(position))->value; }
    void SetAt(POSITION position, ARG_TYPE value) { NonNull(ToNode(position))->value = value; }

    // The first element equal to `value` after `startAfter` (from the head
    // when null); null when none.
    POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const {
        Node* node = startAfter == nullptr ? head_ : ToNode(startAfter)->next;
        while (node != nullptr && !(node->value == value)) {
            node = node->next;
        }
        return ToPosition(node);
    }
    // The element at a zero-based index; null when out of range.
    POSITION FindIndex(INT_PTR index) const {
        if (index < 0 || index >= count_) {
            return nullptr;
        }
        Node* node = head_;
        while (index-- > 0) {
            node = node->next;
        }
        return ToPosition(node);
    }

    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<DWORD>(count_));
            for (Node* node = head_; node != nullptr; node = node->next) {
                SerializeElements<TYPE>(ar, &node->value, 1);
            }
            return;
        }
        for (DWORD count = ar.ReadCount(); count > 0; --count) {
            ar.ChargeAllocation(sizeof(Node));
            TYPE value{};
            SerializeElements<TYPE>(ar, &value, 1);
            AddTail(std::move(value));
        }
    }

private:
    struct Node {
        Node* prev;
        Node* next;
        TYPE value;
    };

    static Node* ToNode(POSITION position) { return reinterpret_cast<Node*>(position); }
    static POSITION ToPosition(Node* node) { return reinterpret_cast<POSITION>(node); }
    // A null position, or the head or tail of an empty list, is a caller's
    // fault; refuse it rather than touch memory.
    static Node* NonNull(Node* node) {
        if (node == nullptr) {
            throw std::out_of_range("no list element there");
        }
        return node;
    }

    POSITION Link(Node* node) {
        (node->prev != nullptr ? node->prev->next : head_) = node;
        (node->next != nullptr ? node->next->prev : tail_) = node;
        ++count_;
        return ToPosition(node);
    }
    TYPE Unlink(Node* node) {
        (node->prev != nullptr ? node->prev->next : head_) = node->next;
        (node->next != nullptr ? node->next->prev : tail_) = node->prev;
        --count_;
        TYPE value = std::move(node->value);
        delete node;
        return value;
    }
    TYPE& Step(POSITION& position, Node* Node::*direction) const {
        Node* node = NonNull(ToNode(position));
        position = ToPosition(node->*direction);
        return node->value;
    }

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    INT_PTR count_ = 0;
};

// A list of record pointers.
class CObList : public CList<CObject*, CObject*> {
public:
    using CList::CList;
};

// A list of record pointers of one class over a list of CObject pointers
// (CObList or CList<CObject*, CObject*>). Loading refuses an element of
// another class, where the stored files' first reader took any class.
template <class BASE_CLASS, class TYPE> class CTypedPtrList : public BASE_CLASS {
public:
    using BASE_CLASS::BASE_CLASS;

    TYPE GetHead() const { return Cast(BASE_CLASS::GetHead()); }
    TYPE GetTail() const { return Cast(BASE_CLASS::GetTail()); }
    TYPE RemoveHead() { return Cast(BASE_CLASS::RemoveHead()); }
    TYPE RemoveTail() { return Cast(BASE_CLASS::RemoveTail()); }
    TYPE GetNext(POSITION& position) const { return Cast(BASE_CLASS::GetNext(position)); }
    TYPE GetPrev(POSITION& position) const { return Cast(BASE_CLASS::GetPrev(position)); }
    TYPE GetAt(POSITION position) const { return Cast(BASE_CLASS::GetAt(position)); }
    void SetAt(POSITION position, TYPE value) { BASE_CLASS::SetAt(position, value); }
    POSITION AddHead(TYPE value) { return BASE_CLASS::AddHead(value); }
    POSITION AddTail(TYPE value) { return BASE_CLASS::AddTail(value); }
    POSITION InsertBefore(POSITION position, TYPE value) { return BASE_CLASS::InsertBefore(position, value); }
    POSITION InsertAfter(POSITION position, TYPE value) { return BASE_CLASS::InsertAfter(position, value); }
    POSITION Find(TYPE value, POSITION startAfter = nullptr) const {
        return BASE_CLASS::Find(value, startAfter);
    }

    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            BASE_CLASS::Serialize(ar);
            return;
        }
        for (DWORD count = ar.ReadCount(); count > 0; --count) {
            ar.ChargeAllocation(sizeof(void*) * 3);
            // Appended as soon as read: what a failure leaves behind stays
            // in the list for its owner to free.
            AddTail(static_cast<TYPE>(ar.ReadObject(platform::collections::ExpectedClass<TYPE>())));
        }
    }

private:
    static TYPE Cast(CObject* object) { return static_cast<TYPE>(object); }
};
