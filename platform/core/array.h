#pragma once

// Growable arrays in the shape the records and services use them. An index
// out of range throws std::out_of_range rather than touching memory. Loading
// replaces the contents with the stored elements.
#include "platform/core/collection_elements.h"

#include <stdexcept>
#include <utility>
#include <vector>

template <class TYPE, class ARG_TYPE = const TYPE&> class CArray : public CObject {
public:
    CArray() = default;
    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(elements_.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    BOOL IsEmpty() const { return elements_.empty(); }

    // New elements are default-constructed; the growth step is the
    // vector's own.
    void SetSize(INT_PTR newSize, INT_PTR /*growBy*/ = -1) {
        if (newSize < 0) {
            throw std::out_of_range("negative array size");
        }
        elements_.resize(static_cast<std::size_t>(newSize));
    }
    void RemoveAll() { elements_.clear(); }

    const TYPE& GetAt(INT_PTR index) const { return elements_[Checked(index)]; }
    TYPE& GetAt(INT_PTR index) { return elements_[Checked(index)]; }
    void SetAt(INT_PTR index, ARG_TYPE value) { elements_[Checked(index)] = value; }
    TYPE& ElementAt(INT_PTR index) { return elements_[Checked(index)]; }
    const TYPE& ElementAt(INT_PTR index) const { return elements_[Checked(index)]; }
    TYPE& operator[](INT_PTR index) { return ElementAt(index); }
    const TYPE& operator[](INT_PTR index) const { return GetAt(index); }

    // Returns the index of the new element.
    INT_PTR Add(ARG_TYPE value) {
        elements_.emplace_back(value);
        return GetUpperBound();
    }
    // Returns the index of the first appended element.
    INT_PTR Append(const CArray& other) {
        const INT_PTR first = GetSize();
        if (&other == this) {
            const std::vector<TYPE> copy = other.elements_;
            elements_.insert(elements_.end(), copy.begin(), copy.end());
        } else {
            elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
        }
        return first;
    }
    void Copy(const CArray& other) {
        if (&other != this) {
            elements_ = other.elements_;
        }
    }

    // Inserting beyond the end first grows the array to `index`.
    void InsertAt(INT_PTR index, ARG_TYPE value, INT_PTR count = 1) {
        if (index < 0 || count < 0) {
            throw std::out_of_range("array insert position");
        }
        const TYPE copy(value); // `value` may refer into this array
        if (index > GetSize()) {
            SetSize(index);
        }
        elements_.insert(elements_.begin() + index, static_cast<std::size_t>(count), copy);
    }
    void RemoveAt(INT_PTR index, INT_PTR count = 1) {
        if (index < 0 || count < 0 || count > GetSize() - index) {
            throw std::out_of_range("array remove range");
        }
        elements_.erase(elements_.begin() + index, elements_.begin() + index + count);
    }

    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<DWORD>(elements_.size()));
            SerializeElements<TYPE>(ar, elements_.data(), GetSize());
            return;
        }
        // Grown as elements arrive, not to the stored count at once, so that
        // a damaged count cannot allocate beyond the bytes present.
        elements_.clear();
        for (DWORD count = ar.ReadCount(); count > 0; --count) {
            // The vector may hold up to twice its elements while it grows.
            ar.ChargeAllocation(2 * sizeof(TYPE));
            TYPE value{};
            SerializeElements<TYPE>(ar, &value, 1);
            elements_.push_back(std::move(value));
        }
    }

private:
    std::size_t Checked(INT_PTR index) const {
        if (index < 0 || index >= GetSize()) {
            throw std::out_of_range("array index");
        }
        return static_cast<std::size_t>(index);
    }

    std::vector<TYPE> elements_;
};

class CStringArray : public CArray<CString, const CString&> {};
class CWordArray : public CArray<WORD, WORD> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
