/*
 * Each string is one heap block: a byte count, the characters, then a zero character. Callers hold
 * only the pointer to the characters. SysAllocString measures its text and leaves the work to
 * SysAllocStringLen; freeing and measuring step back over the count, so they accept only pointers
 * allocated here, or null.
 */
#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The length in bytes sits just before the characters.
using LengthPrefix = std::uint32_t;

} // namespace

BSTR SysAllocString(LPCOLESTR text) {
    if (text == nullptr) {
        return nullptr;
    }
    UINT length = 0;
    while (text[length] != 0) {
        ++length;
    }
    return SysAllocStringLen(text, length);
}

BSTR SysAllocStringLen(LPCOLESTR text, UINT length) {
    // Holding back 16 bytes keeps count, characters and final zero together within 32 bits, so the
    // byte count fits its prefix.
    constexpr UINT kMaxCharacters = (std::numeric_limits<LengthPrefix>::max() - 16) / sizeof(OLECHAR);
    if (length > kMaxCharacters) {
        return nullptr;
    }
    const std::size_t bytes = std::size_t{length} * sizeof(OLECHAR);
    auto* block = static_cast<unsigned char*>(std::malloc(sizeof(LengthPrefix) + bytes + sizeof(OLECHAR)));
    if (block == nullptr) {
        return nullptr;
    }
    const LengthPrefix prefix = static_cast<LengthPrefix>(bytes);
    std::memcpy(block, &prefix, sizeof prefix);
    auto* characters = reinterpret_cast<OLECHAR*>(block + sizeof(LengthPrefix));
    if (text != nullptr) {
        std::memcpy(characters, text, bytes);
    } else {
        std::memset(characters, 0, bytes);
    }
    // The final zero is not counted: "abc" takes 4 + 6 + 2 bytes and its prefix says 6.
    characters[length] = 0;
    return characters;
}

void SysFreeString(BSTR text) {
    if (text != nullptr) {
        std::free(reinterpret_cast<unsigned char*>(text) - sizeof(LengthPrefix));
    }
}

UINT SysStringLen(BSTR text) {
    if (text == nullptr) {
        return 0;
    }
    LengthPrefix prefix = 0;
    std::memcpy(&prefix, reinterpret_cast<unsigned char*>(text) - sizeof(LengthPrefix), sizeof prefix);
    return static_cast<UINT>(prefix / sizeof(OLECHAR));
}
