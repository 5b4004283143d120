/*
 * Implements a string of UTF-16 code units on top of a std::u16string, text_. Narrow text is taken
 * as UTF-8 on the way in and produced as UTF-8 on the way out, including to streams. Pointer
 * arguments go through View, so a null pointer acts as empty text. Extraction, insertion and
 * deletion clamp their positions, whereas GetAt and SetAt report a bad one through IndexFault.
 * Code that writes through GetBuffer must call ReleaseBuffer afterwards, because only that brings
 * the length back in line with the text written.
 */
#include "platform/core/cstring.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>

namespace {

// The view borrows the caller's characters and ends at the first zero, so it must not outlive the
// pointer it came from.
std::u16string_view View(LPCTSTR text) {
    return text == nullptr ? std::u16string_view() : text;
}

// The range runs from tab to carriage return, taking in line feed, vertical tab and form feed. A
// no-break space (0xA0) does not count.
bool IsWhiteSpace(char16_t ch) {
    return ch == u' ' || (ch >= u'\t' && ch <= u'\r');
}

// Covers ASCII and Latin-1 without consulting a locale; other characters come back unchanged.
// Lower case lies 0x20 above upper case, so 0xE9 becomes 0xC9. The division sign 0xF7 sits inside
// that range but is no letter, and 0xFF has its capital outside Latin-1, at 0x178.
char16_t ToUpper(char16_t ch) {
    if ((ch >= u'a' && ch <= u'z') || (ch >= 0xE0 && ch <= 0xFE && ch != 0xF7)) {
        return static_cast<char16_t>(ch - 0x20);
    }
    return ch == 0xFF ? char16_t{0x178} : ch;
}

// The inverse of ToUpper, leaving out the multiplication sign 0xD7.
char16_t ToLower(char16_t ch) {
    if ((ch >= u'A' && ch <= u'Z') || (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7)) {
        return static_cast<char16_t>(ch + 0x20);
    }
    return ch == 0x178 ? char16_t{0xFF} : ch;
}

int Sign(int value) {
    return (value > 0) - (value < 0);
}

// Clamps a position to 0..length, the way every extraction and edit treats
// positions out of range.
std::size_t ClampIndex(long long index, std::size_t length) {
    // The comparison is signed, so a negative index becomes 0 rather than a huge unsigned number.
    // With length 5, -3 gives 0 and 9 gives 5.
    return static_cast<std::size_t>(std::clamp<long long>(index, 0, static_cast<long long>(length)));
}

// A bad index is a caller fault: loud in tests, harmless in the field.
void IndexFault([[maybe_unused]] const char* operation) {
#ifndef NDEBUG
    // With NDEBUG defined the function simply returns, so a caller must follow it with its own
    // fallback result.
    throw std::out_of_range(std::string("CString::") + operation + ": index out of range");
#endif
}

} // namespace

CString::CString(LPCTSTR text) : text_(View(text)) {}
CString::CString(const char* utf8) : text_(platform::Utf8ToUtf16(utf8 == nullptr ? "" : utf8)) {}
CString::CString(const std::string& utf8) : text_(platform::Utf8ToUtf16(utf8)) {}
CString::CString(const wchar_t* wide) : text_(platform::WideToUtf16(wide == nullptr ? L"" : wide)) {}
// A negative repeat count gives an empty string.
CString::CString(TCHAR ch, int repeat) : text_(static_cast<std::size_t>(std::max(repeat, 0)), ch) {}

std::string CString::ToUtf8() const {
    return platform::Utf16ToUtf8(text_);
}

TCHAR CString::GetAt(int index) const {
    // An index equal to the length is allowed and reads the terminating zero. SetAt refuses that
    // index, since the terminator must not be overwritten.
    if (index < 0 || index > GetLength()) {
        IndexFault("GetAt");
        return 0;
    }
    return text_.c_str()[index];
}

void CString::SetAt(int index, TCHAR ch) {
    if (index < 0 || index >= GetLength()) {
        IndexFault("SetAt");
        return;
    }
    text_[static_cast<std::size_t>(index)] = ch;
}

CString& CString::operator+=(const CString& text) {
    text_ += text.text_;
    return *this;
}

CString& CString::operator+=(LPCTSTR text) {
    text_ += View(text);
    return *this;
}

CString& CString::operator+=(TCHAR ch) {
    text_ += ch;
    return *this;
}

CString CString::Left(int count) const {
    return CString(text_.substr(0, ClampIndex(count, text_.size())));
}

CString CString::Mid(int first) const {
    return CString(text_.substr(ClampIndex(first, text_.size())));
}

// The count is clamped to what is left after the start, which avoids adding two ints that could
// overflow. On "abcdef", Mid(4, 10) starts at 4, cuts the count to 2 and returns "ef".
CString CString::Mid(int first, int count) const {
    const std::size_t start = ClampIndex(first, text_.size());
    return CString(text_.substr(start, ClampIndex(count, text_.size() - start)));
}

CString CString::Right(int count) const {
    const std::size_t n = ClampIndex(count, text_.size());
    return CString(text_.substr(text_.size() - n));
}

int CString::Find(TCHAR ch, int start) const {
    if (start < 0 || start >= GetLength()) {
        return -1;
    }
    const auto found = text_.find(ch, static_cast<std::size_t>(start));
    return found == std::u16string::npos ? -1 : static_cast<int>(found);
}

int CString::Find(LPCTSTR sub, int start) const {
    // Unlike the single-character search, a start equal to the length is accepted, because empty
    // text can still match there. Null or empty `sub` is found at `start` itself.
    if (start < 0 || start > GetLength()) {
        return -1;
    }
    const auto found = text_.find(View(sub), static_cast<std::size_t>(start));
    return found == std::u16string::npos ? -1 : static_cast<int>(found);
}

int CString::ReverseFind(TCHAR ch) const {
    const auto found = text_.rfind(ch);
    return found == std::u16string::npos ? -1 : static_cast<int>(found);
}

int CString::Replace(TCHAR oldCh, TCHAR newCh) {
    int count = 0;
    for (char16_t& ch : text_) {
        if (ch == oldCh) {
            ch = newCh;
            ++count;
        }
    }
    return count;
}

int CString::Replace(LPCTSTR oldText, LPCTSTR newText) {
    const std::u16string_view from = View(oldText);
    // Empty text matches everywhere without moving the search forward, so the loops below would
    // not end.
    if (from.empty()) {
        return 0;
    }
    const std::u16string_view to = View(newText);
    int count = 0;
    for (std::size_t found = text_.find(from); found != std::u16string::npos;
         found = text_.find(from, found + from.size())) {
        ++count;
    }
    if (count == 0) {
        return 0;
    }
    // Sized once: a report's text runs to megabytes, and growing it step by
    // step copied it over and over.
    std::u16string result;
    // Matches do not overlap, so the subtraction cannot go below zero. Replacing "aa" by "b" in
    // "aaaa" finds 2 matches and reserves 4 - 4 + 2 = 2 characters.
    result.reserve(text_.size() - count * from.size() + count * to.size());
    std::size_t pos = 0;
    for (std::size_t found = text_.find(from); found != std::u16string::npos; found = text_.find(from, pos)) {
        // The search stays on the unchanged text_, so inserted text is not searched again and
        // replacing "a" by "aa" ends normally. It also keeps `from` and `to` valid if they point
        // into this string.
        result.append(text_, pos, found - pos).append(to);
        pos = found + from.size();
    }
    result.append(text_, pos);
    text_ = std::move(result);
    return count;
}

int CString::Remove(TCHAR ch) {
    return static_cast<int>(std::erase(text_, ch));
}

int CString::Insert(int index, TCHAR ch) {
    // The temporary string lives until the forwarded call returns, so its pointer stays valid
    // throughout.
    return Insert(index, std::u16string(1, ch).c_str());
}

int CString::Insert(int index, LPCTSTR text) {
    // A negative index inserts at the front and one past the end appends.
    text_.insert(ClampIndex(index, text_.size()), View(text));
    return GetLength();
}

int CString::Delete(int index, int count) {
    const std::size_t start = ClampIndex(index, text_.size());
    // Clamped as in Mid: on five characters, Delete(3, 100) removes the last two.
    text_.erase(start, ClampIndex(count, text_.size() - start));
    return GetLength();
}

namespace {

template <class Predicate> void TrimText(std::u16string& text, bool left, bool right, Predicate trimmed) {
    if (right) {
        auto last = std::find_if_not(text.rbegin(), text.rend(), trimmed);
        // base() of the reverse iterator is the position just after the last character kept. If
        // everything is trimmed it equals begin(), the text becomes empty and the left pass finds
        // nothing to do.
        text.erase(last.base(), text.end());
    }
    if (left) {
        text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), trimmed));
    }
}

// The predicate keeps a view of `targets`, not a copy, so it may be used only while the caller's
// text exists. A null or empty set trims nothing.
auto InSet(LPCTSTR targets) {
    return [set = View(targets)](char16_t ch) { return set.find(ch) != std::u16string_view::npos; };
}

auto Equals(TCHAR target) {
    return [target](char16_t ch) { return ch == target; };
}

} // namespace

CString& CString::Trim() {
    TrimText(text_, true, true, IsWhiteSpace);
    return *this;
}

CString& CString::Trim(TCHAR target) {
    TrimText(text_, true, true, Equals(target));
    return *this;
}

CString& CString::Trim(LPCTSTR targets) {
    TrimText(text_, true, true, InSet(targets));
    return *this;
}

CString& CString::TrimLeft() {
    TrimText(text_, true, false, IsWhiteSpace);
    return *this;
}

CString& CString::TrimLeft(TCHAR target) {
    TrimText(text_, true, false, Equals(target));
    return *this;
}

CString& CString::TrimLeft(LPCTSTR targets) {
    TrimText(text_, true, false, InSet(targets));
    return *this;
}

CString& CString::TrimRight() {
    TrimText(text_, false, true, IsWhiteSpace);
    return *this;
}

CString& CString::TrimRight(TCHAR target) {
    TrimText(text_, false, true, Equals(target));
    return *this;
}

CString& CString::TrimRight(LPCTSTR targets) {
    TrimText(text_, false, true, InSet(targets));
    return *this;
}

CString& CString::MakeUpper() {
    std::transform(text_.begin(), text_.end(), text_.begin(), ToUpper);
    return *this;
}

CString& CString::MakeLower() {
    std::transform(text_.begin(), text_.end(), text_.begin(), ToLower);
    return *this;
}

int CString::Compare(LPCTSTR other) const {
    // Compares code unit values, not dictionary order, so "Z" sorts before "a". Sign reduces the
    // library's result, whose size is unspecified, to -1, 0 or 1.
    return Sign(std::u16string_view(text_).compare(View(other)));
}

int CString::CompareNoCase(LPCTSTR other) const {
    const std::u16string_view b = View(other);
    // Stops at the first pair that differs after lowering, or at the end of the shorter text. "ab"
    // against "ABC" runs out on this side first and gives -1; "abD" against "abc" is decided by d
    // and c and gives 1.
    const auto [mine, theirs] =
        std::mismatch(text_.begin(), text_.end(), b.begin(), b.end(),
                      [](char16_t x, char16_t y) { return ToLower(x) == ToLower(y); });
    if (mine == text_.end()) {
        return theirs == b.end() ? 0 : -1;
    }
    if (theirs == b.end()) {
        return 1;
    }
    return ToLower(*mine) < ToLower(*theirs) ? -1 : 1;
}

// Start with pos 0 and repeat until pos is -1. Runs of delimiters are skipped, so a returned token
// is never empty. For "a,,b" split at ",", the first call returns "a" and sets pos to 2, the
// second returns "b" and sets it to 5, and the third returns an empty string with -1.
CString CString::Tokenize(LPCTSTR delimiters, int& pos) const {
    if (pos >= 0 && pos < GetLength()) {
        const std::u16string_view set = View(delimiters);
        const std::size_t from = text_.find_first_not_of(set, static_cast<std::size_t>(pos));
        if (from != std::u16string::npos) {
            // Without a further delimiter the search gives npos, the largest value, and min turns
            // it into the text length.
            const std::size_t until = std::min(text_.find_first_of(set, from), text_.size());
            // The next search starts after the delimiter that ended this token.
            pos = static_cast<int>(until + 1);
            return CString(text_.substr(from, until - from));
        }
    }
    pos = -1;
    return CString();
}

// Grows the text with zeros when needed but never shortens it. The pointer lasts only until a
// later change reallocates the text.
LPTSTR CString::GetBuffer(int minLength) {
    if (minLength > GetLength()) {
        text_.resize(static_cast<std::size_t>(minLength));
    }
    return text_.data();
}

void CString::Preallocate(int length) {
    text_.reserve(static_cast<std::size_t>(std::max(length, 0)));
}

LPTSTR CString::GetBufferSetLength(int length) {
    text_.resize(static_cast<std::size_t>(std::max(length, 0)));
    return text_.data();
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) {
        // A negative length means the text ends at its first zero: after GetBuffer(260) and
        // writing "abc" with its terminator, the length becomes 3. c_str() supplies a final zero,
        // so the scan stops even when the buffer is full.
        text_.resize(std::char_traits<char16_t>::length(text_.c_str()));
    } else {
        // The minimum keeps this from lengthening the text; it can only cut it.
        text_.resize(std::min(static_cast<std::size_t>(newLength), text_.size()));
    }
}

bool operator==(const CString& a, LPCTSTR b) {
    // View(b) stops at the first zero, so a string that contains a zero equals no pointer text.
    return std::u16string_view(a.text_) == View(b);
}

std::strong_ordering operator<=>(const CString& a, const CString& b) {
    return a.text_ <=> b.text_;
}

std::strong_ordering operator<=>(const CString& a, LPCTSTR b) {
    return std::u16string_view(a.text_) <=> View(b);
}

CString operator+(const CString& a, const CString& b) {
    return CString(a.Utf16() + b.Utf16());
}

CString operator+(const CString& a, LPCTSTR b) {
    return CString(a.Utf16() + std::u16string(View(b)));
}

CString operator+(LPCTSTR a, const CString& b) {
    return CString(std::u16string(View(a)) + b.Utf16());
}

CString operator+(const CString& a, TCHAR b) {
    return CString(a.Utf16() + b);
}

CString operator+(TCHAR a, const CString& b) {
    return CString(a + b.Utf16());
}

std::ostream& operator<<(std::ostream& out, const CString& text) {
    // A narrow stream cannot take UTF-16 units, so the text is converted first.
    return out << text.ToUtf8();
}
