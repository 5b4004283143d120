/*
 * Identifiers pass between struct and text by way of a 16-byte array in reading order. Shifts, not
 * memory copies, fill and read that array, so the host's byte order does not matter. Both
 * directions walk the same text positions, which keeps writing and parsing in step.
 */
#include "platform/com/guid.h"

namespace platform {

namespace {

// Offsets of the 32 hexadecimal digits in "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
constexpr std::size_t kTextLength = 38;
// Positions count the opening brace as 0, so the first dash follows eight digits at 9, and the
// others come every five characters.
constexpr std::size_t kDashes[] = {9, 14, 19, 24};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The 16 bytes of a GUID in the order its text shows them.
void ToBytes(const GUID& guid, BYTE (&bytes)[16]) {
    for (int i = 0; i < 4; ++i) {
        // For Data1 = 0x6727026D the shifts 24, 16, 8 and 0 give 67, 27, 02, 6D.
        bytes[i] = static_cast<BYTE>(guid.Data1 >> (24 - 8 * i));
    }
    bytes[4] = static_cast<BYTE>(guid.Data2 >> 8);
    bytes[5] = static_cast<BYTE>(guid.Data2);
    bytes[6] = static_cast<BYTE>(guid.Data3 >> 8);
    bytes[7] = static_cast<BYTE>(guid.Data3);
    for (int i = 0; i < 8; ++i) {
        bytes[8 + i] = guid.Data4[i];
    }
}

GUID FromBytes(const BYTE (&bytes)[16]) {
    GUID guid{};
    for (int i = 0; i < 4; ++i) {
        guid.Data1 = (guid.Data1 << 8) | bytes[i];
    }
    guid.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    guid.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) {
        guid.Data4[i] = bytes[8 + i];
    }
    return guid;
}

bool IsDashPosition(std::size_t position) {
    for (std::size_t dash : kDashes) {
        if (position == dash) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string GuidToString(const GUID& guid) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    BYTE bytes[16];
    ToBytes(guid, bytes);
    std::string text = "{";
    std::size_t next = 0;
    // Positions 1 to 36 hold 4 dashes and 32 digits, so `next` ends at 32 and next / 2 stays below
    // 16.
    for (std::size_t position = 1; position + 1 < kTextLength; ++position) {
        if (IsDashPosition(position)) {
            text += '-';
            continue;
        }
        const BYTE byte = bytes[next / 2];
        // An even digit is the byte's high half, an odd one its low half: 0x6D gives '6', then
        // 'D'.
        text += kHex[next % 2 == 0 ? byte >> 4 : byte & 0x0F];
        ++next;
    }
    text += '}';
    return text;
}

std::optional<GUID> GuidFromString(std::string_view text) {
    // The length is tested first, so front and back are not called on an empty text and the loop
    // stays within it.
    if (text.size() != kTextLength || text.front() != '{' || text.back() != '}') {
        return std::nullopt;
    }
    BYTE bytes[16] = {};
    std::size_t next = 0;
    for (std::size_t position = 1; position + 1 < kTextLength; ++position) {
        if (IsDashPosition(position)) {
            if (text[position] != '-') {
                return std::nullopt;
            }
            continue;
        }
        const int digit = HexDigit(text[position]);
        if (digit < 0) {
            return std::nullopt;
        }
        // The first digit moves up as the second arrives: '6' gives 0x06, then 'D' gives 0x6D.
        bytes[next / 2] = static_cast<BYTE>((bytes[next / 2] << 4) | digit);
        ++next;
    }
    return FromBytes(bytes);
}

} // namespace platform
