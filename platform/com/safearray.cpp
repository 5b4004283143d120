/*
 * Implements one-dimensional arrays whose header is allocated with new and whose elements sit in a
 * separate malloc block. Creation and redimensioning both go through ResizeData, which keeps the
 * element count in step with the block and zeroes what is added. Element reads and writes go
 * through ElementAt for the bounds check. SafeArrayAccessData raises a lock count that blocks
 * resizing and destruction until SafeArrayUnaccessData has been called as often.
 */
#include "platform/com/safearray.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// With 4-byte elements this allows at most 4,194,304 of them.
constexpr std::size_t kMaxDataBytes = 16u * 1024 * 1024;

// Returns the bytes per element, or 0 for a type that arrays cannot hold; SafeArrayCreateVector
// turns 0 into a null array.
ULONG ElementSize(VARTYPE type) {
    switch (type) {
    case VT_I2:
    case VT_BOOL:
        return 2;
    case VT_I4:
        return 4;
    case VT_R8:
    case VT_DATE:
        return 8;
    default:
        return 0;
    }
}

// The place of the element at `index`, or null outside the bounds.
unsigned char* ElementAt(SAFEARRAY* array, const LONG* indices) {
    if (array == nullptr || indices == nullptr || array->pvData == nullptr) {
        return nullptr;
    }
    // The subtraction is done in 64 bits, since a large index minus a negative lower bound can
    // exceed 32. With lower bound 5, index 7 gives offset 2.
    const long long offset = static_cast<long long>(indices[0]) - array->rgsabound[0].lLbound;
    if (offset < 0 || offset >= static_cast<long long>(array->rgsabound[0].cElements)) {
        return nullptr;
    }
    return static_cast<unsigned char*>(array->pvData) + offset * array->cbElements;
}

// Changes the element count and leaves the lower bound to the caller. On failure the old block,
// count and contents stay as they were.
bool ResizeData(SAFEARRAY* array, ULONG elements) {
    const std::size_t oldBytes = std::size_t{array->rgsabound[0].cElements} * array->cbElements;
    const std::size_t newBytes = std::size_t{elements} * array->cbElements;
    if (newBytes > kMaxDataBytes) {
        return false;
    }
    // Asking for at least one byte keeps pvData non-null for an empty array, because realloc with
    // size 0 may free the block and return null. A null pvData makes this a plain allocation.
    void* data = std::realloc(array->pvData, newBytes == 0 ? 1 : newBytes);
    if (data == nullptr) {
        return false;
    }
    if (newBytes > oldBytes) {
        // realloc leaves the added bytes undefined. Growing 4-byte elements from 1 to 3 clears
        // bytes 4 to 11.
        std::memset(static_cast<unsigned char*>(data) + oldBytes, 0, newBytes - oldBytes);
    }
    array->pvData = data;
    array->rgsabound[0].cElements = elements;
    return true;
}

} // namespace

SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG elements) {
    const ULONG size = ElementSize(type);
    if (size == 0) {
        return nullptr;
    }
    auto* array = new (std::nothrow) SAFEARRAY{};
    if (array == nullptr) {
        return nullptr;
    }
    array->cDims = 1;
    array->cbElements = size;
    array->vt = type;
    array->rgsabound[0].lLbound = lowerBound;
    // The header starts zeroed, so ResizeData sees no block and an old count of 0, and therefore
    // zeroes the whole new block.
    if (!ResizeData(array, elements)) {
        std::free(array->pvData);
        delete array;
        return nullptr;
    }
    return array;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (array == nullptr) {
        return S_OK;
    }
    // A caller may still hold the data pointer from SafeArrayAccessData, so a locked array is
    // kept.
    if (array->cLocks != 0) {
        return E_FAIL;
    }
    std::free(array->pvData);
    delete array;
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy) {
    if (array == nullptr || copy == nullptr) {
        return E_INVALIDARG;
    }
    *copy = SafeArrayCreateVector(array->vt, array->rgsabound[0].lLbound, array->rgsabound[0].cElements);
    // The copy starts unlocked whatever the source's lock count.
    if (*copy == nullptr) {
        return E_OUTOFMEMORY;
    }
    std::memcpy((*copy)->pvData, array->pvData,
                std::size_t{array->rgsabound[0].cElements} * array->cbElements);
    return S_OK;
}

HRESULT SafeArrayRedim(SAFEARRAY* array, SAFEARRAYBOUND* bound) {
    if (array == nullptr || bound == nullptr) {
        return E_INVALIDARG;
    }
    if (array->cLocks != 0) {
        return E_FAIL;
    }
    // A size beyond the data limit is reported as E_OUTOFMEMORY too. The lower bound changes only
    // after this succeeds, so a failed call leaves the array intact.
    if (!ResizeData(array, bound->cElements)) {
        return E_OUTOFMEMORY;
    }
    array->rgsabound[0].lLbound = bound->lLbound;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) {
    return array == nullptr ? 0 : array->cDims;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
    if (array == nullptr || bound == nullptr) {
        return E_INVALIDARG;
    }
    // Dimensions are numbered from 1.
    if (dimension != 1) {
        return DISP_E_BADINDEX;
    }
    *bound = array->rgsabound[0].lLbound;
    return S_OK;
}

// The bound is inclusive: lower bound 0 with 3 elements gives 2, and an empty array gives one less
// than its lower bound, here -1.
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
    if (array == nullptr || bound == nullptr) {
        return E_INVALIDARG;
    }
    if (dimension != 1) {
        return DISP_E_BADINDEX;
    }
    *bound = static_cast<LONG>(array->rgsabound[0].lLbound +
                               static_cast<long long>(array->rgsabound[0].cElements) - 1);
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type) {
    if (array == nullptr || type == nullptr) {
        return E_INVALIDARG;
    }
    *type = array->vt;
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value) {
    unsigned char* element = ElementAt(array, indices);
    if (element == nullptr || value == nullptr) {
        // ElementAt gives null for several reasons. A null array or value is an invalid argument;
        // the rest, null indices included, become a bad index.
        return array == nullptr || value == nullptr ? E_INVALIDARG : DISP_E_BADINDEX;
    }
    std::memcpy(value, element, array->cbElements);
    return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value) {
    unsigned char* element = ElementAt(array, indices);
    if (element == nullptr || value == nullptr) {
        return array == nullptr || value == nullptr ? E_INVALIDARG : DISP_E_BADINDEX;
    }
    std::memcpy(element, value, array->cbElements);
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (array == nullptr || data == nullptr) {
        return E_INVALIDARG;
    }
    // Locks nest, so each successful call needs its own SafeArrayUnaccessData.
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
    // Refusing at zero keeps the unsigned count from wrapping round, which would leave the array
    // locked.
    if (array == nullptr || array->cLocks == 0) {
        return E_UNEXPECTED;
    }
    --array->cLocks;
    return S_OK;
}
