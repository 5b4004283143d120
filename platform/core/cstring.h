#pragma once

// The text type of the whole system: UTF-16 code units, so that lengths,
// indices and the archive form are the ones the device always had. Texts
// cross to the OS, to Qt and to logs as UTF-8.
#include "platform/core/format.h"
#include "platform/os/wintypes.h"

#include <compare>
#include <iosfwd>
#include <string>
#include <string_view>

namespace platform {

// Invalid input never fails: a malformed UTF-8 sequence or a lone surrogate
// becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// wchar_t is 32 bits here; the original's wide strings were UTF-16.
std::u16string WideToUtf16(std::wstring_view text);
// 8-bit text in the device's system code page, Windows-1252, as every 8-bit
// input (stored strings without the Unicode marker, the INI file) is read.
std::u16string SystemCodePageToUtf16(std::string_view bytes);

} // namespace platform

class CString {
public:
    CString() = default;
    CString(LPCTSTR text); // null gives an empty string
    CString(const std::u16string& text) : text_(text) {}
    CString(std::u16string&& text) noexcept : text_(std::move(text)) {}
    CString(std::u16string_view text) : text_(text) {}
    CString(const char* utf8); // null gives an empty string
    CString(const std::string& utf8);
    CString(const wchar_t* wide); // null gives an empty string
    CString(TCHAR ch, int repeat = 1);

    // Access
    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    void Empty() { text_.clear(); }
    LPCTSTR GetString() const { return text_.c_str(); }
    operator LPCTSTR() const { return text_.c_str(); }
    const std::u16string& Utf16() const { return text_; }
    std::string ToUtf8() const;

    // Index == GetLength() reads the terminating zero. Any other index out
    // of range is a caller fault: it throws std::out_of_range in builds
    // without NDEBUG, and reads 0 / changes nothing with NDEBUG.
    TCHAR GetAt(int index) const;
    TCHAR operator[](int index) const { return GetAt(index); }
    void SetAt(int index, TCHAR ch);

    CString& operator+=(const CString& text);
    CString& operator+=(LPCTSTR text);
    CString& operator+=(TCHAR ch);

    // Extraction: out-of-range positions and counts are clamped.
    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Right(int count) const;

    // Searching: -1 when not found or when start is out of range.
    int Find(TCHAR ch, int start = 0) const;
    int Find(LPCTSTR sub, int start = 0) const;
    int ReverseFind(TCHAR ch) const;

    // Editing; each returns the count replaced/removed or the new length.
    int Replace(TCHAR oldCh, TCHAR newCh);
    int Replace(LPCTSTR oldText, LPCTSTR newText);
    int Remove(TCHAR ch);
    int Insert(int index, TCHAR ch);
    int Insert(int index, LPCTSTR text);
    int Delete(int index, int count = 1);

    // White space is blank, tab, CR, LF, VT and FF.
    CString& Trim();
    CString& Trim(TCHAR target);
    CString& Trim(LPCTSTR targets);
    CString& TrimLeft();
    CString& TrimLeft(TCHAR target);
    CString& TrimLeft(LPCTSTR targets);
    CString& TrimRight();
    CString& TrimRight(TCHAR target);
    CString& TrimRight(LPCTSTR targets);

    // ASCII and Latin-1 letters (and y with diaeresis).
    CString& MakeUpper();
    CString& MakeLower();

    // Ordinal by code unit; -1, 0 or 1.
    int Compare(LPCTSTR other) const;
    int CompareNoCase(LPCTSTR other) const;

    // Returns the next token after `pos` and moves `pos` past it; at the end
    // returns an empty string and sets `pos` to -1.
    CString Tokenize(LPCTSTR delimiters, int& pos) const;

    // Direct writing: GetBuffer makes room for at least `minLength` code
    // units (plus the terminator); ReleaseBuffer sets the length to
    // `newLength`, or up to the first zero when -1.
    LPTSTR GetBuffer(int minLength = 0);
    LPTSTR GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    // Room for `length` code units without changing the text, so that
    // appending up to that length allocates nothing.
    void Preallocate(int length);

    // printf-style formatting with type-checked arguments (see format.h).
    template <class... Args> void Format(LPCTSTR format, const Args&... args) {
        text_ = platform::Format(FormatView(format), args...);
    }
    template <class... Args> void AppendFormat(LPCTSTR format, const Args&... args) {
        // Formatted apart first: an argument may be this very string.
        text_ += platform::Format(FormatView(format), args...);
    }

    friend bool operator==(const CString& a, const CString& b) { return a.text_ == b.text_; }
    friend bool operator==(const CString& a, LPCTSTR b);
    friend std::strong_ordering operator<=>(const CString& a, const CString& b);
    friend std::strong_ordering operator<=>(const CString& a, LPCTSTR b);

private:
    static std::u16string_view FormatView(LPCTSTR format) {
        return format == nullptr ? std::u16string_view() : std::u16string_view(format);
    }

    std::u16string text_;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, LPCTSTR b);
CString operator+(LPCTSTR a, const CString& b);
CString operator+(const CString& a, TCHAR b);
CString operator+(TCHAR a, const CString& b);

// Writes the text as UTF-8 (logs, test messages).
std::ostream& operator<<(std::ostream& out, const CString& text);
