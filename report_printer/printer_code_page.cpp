/*
 * Translates text to and from single bytes through one shared table. Codes below 0x80 and from
 * 0xA0 to 0xFF keep their value, so just the 32 codes between them need the table, which is
 * searched on the way out and indexed on the way back.
 */
#include "report_printer/printer_code_page.h"

#include <array>

namespace {

// The characters of bytes 0x80 to 0x9F; 0 where the code page has none.
constexpr std::array<char16_t, 32> kHighBlock{0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                              0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char ToByte(char16_t ch) {
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) {
        return static_cast<char>(ch);
    }
    for (size_t i = 0; i < kHighBlock.size(); ++i) {
        if (kHighBlock[i] != 0 && kHighBlock[i] == ch) {
            // The index gives the byte: 0x2122 stands at index 25 and becomes 0x99.
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

} // namespace

std::string ToPrinterCodePage(const CString& text) {
    const std::u16string& units = text.Utf16();
    std::string bytes;
    bytes.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t ch = units[i];
        // A surrogate pair is one character outside the code page.
        if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // Skipping the second half makes the pair print as one "?", not two.
            ++i;
        }
        bytes.push_back(ToByte(ch));
    }
    return bytes;
}

CString FromPrinterCodePage(const std::string& bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        // Where char is signed, bytes from 0x80 up are negative and would miss the range test
        // without this cast.
        const auto code = static_cast<unsigned char>(byte);
        const bool high = code >= 0x80 && code < 0xA0 && kHighBlock[code - 0x80] != 0;
        text.push_back(high ? kHighBlock[code - 0x80] : static_cast<char16_t>(code));
    }
    return CString(std::move(text));
}
