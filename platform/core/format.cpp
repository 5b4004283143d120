/*
 * Expands printf-style format text into UTF-16 in a single pass from left to right. FormatText
 * gives the text and the arguments to a Formatter, whose Run copies plain characters and hands
 * each directive to Conversion. That reads flags, width, precision and length, then Convert takes
 * the next argument and picks a writer by the conversion letter. Numbers are printed by the C
 * library, while characters and strings are padded here. The output, the position and the argument
 * index are shared by these steps, so the order in which they read matters.
 */
#include "platform/core/format.h"

#include "platform/core/c_locale.h"
#include "platform/core/cstring.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <stdexcept>

namespace platform {

// Keeps the pointer and does not copy, so the text must outlive the argument. Null is recorded
// separately because measuring its length would be undefined, and because it prints "(null)" where
// an empty string prints nothing.
FormatArg::FormatArg(const char16_t* text)
    : kind_(Kind::Utf16), text_(text),
      length_(text == nullptr ? 0 : std::char_traits<char16_t>::length(text)), null_(text == nullptr) {}

FormatArg::FormatArg(const char* utf8)
    : kind_(Kind::Utf8), text_(utf8), length_(utf8 == nullptr ? 0 : std::char_traits<char>::length(utf8)),
      null_(utf8 == nullptr) {}

FormatArg::FormatArg(const wchar_t* wide)
    : kind_(Kind::Wide), text_(wide), length_(wide == nullptr ? 0 : std::wcslen(wide)),
      null_(wide == nullptr) {}

// Small values were widened to 64 bits when stored. Cutting back to 32 makes an unsigned
// 0xFFFFFFFF read as -1 under %d.
std::int64_t FormatArg::AsSigned() const {
    return size_ <= 4 ? static_cast<std::int32_t>(bits_) : static_cast<std::int64_t>(bits_);
}

// The same cut without a sign: an int of -1 is stored as 64 set bits, but %x must show ffffffff,
// not sixteen digits.
std::uint64_t FormatArg::AsUnsigned() const {
    return size_ <= 4 ? static_cast<std::uint32_t>(bits_) : bits_;
}

char32_t FormatArg::AsCharacter() const {
    // Masks off the sign extension from storing: a signed char of -28 becomes 0xE4 again.
    // Eight-byte values skip the mask, as shifting by 64 bits is undefined.
    const std::uint64_t code = size_ >= 8 ? bits_ : bits_ & ((std::uint64_t{1} << (size_ * 8)) - 1);
    // Beyond Unicode only the low 16 bits count, as with a wchar_t cast.
    return static_cast<char32_t>(code <= 0x10FFFF ? code : code & 0xFFFF);
}

std::u16string FormatArg::AsUtf16() const {
    if (null_) {
        return u"(null)";
    }
    switch (kind_) {
    case Kind::Utf16:
        return std::u16string(static_cast<const char16_t*>(text_), length_);
    case Kind::Utf8:
        return Utf8ToUtf16(std::string_view(static_cast<const char*>(text_), length_));
    case Kind::Wide:
        return WideToUtf16(std::wstring_view(static_cast<const wchar_t*>(text_), length_));
    default:
        return {};
    }
}

namespace {

// Far beyond any text of the system; guards against a runaway "*" width.
constexpr int kMaxField = 65536;

// A precision of -1 means none was given, which differs from 0: "%.0s" prints no text, "%s" prints
// all of it.
struct Directive {
    std::string flags;
    int width = 0;
    int precision = -1;
    char16_t conversion = 0;

    bool Has(char flag) const { return flags.find(flag) != std::string::npos; }
};

// Good for one Run, which moves the output away and leaves the position at the end. It holds only
// views of the format and the arguments.
class Formatter {
public:
    Formatter(std::u16string_view format, std::span<const FormatArg> args) : format_(format), args_(args) {}

    std::u16string Run() {
        while (pos_ < format_.size()) {
            const char16_t ch = format_[pos_++];
            if (ch != u'%') {
                out_ += ch;
            } else if (pos_ < format_.size() && format_[pos_] == u'%') {
                out_ += u'%';
                ++pos_;
            } else {
                Conversion();
            }
        }
        return std::move(out_);
    }

private:
    void Conversion() {
        // Counted from 1 for the error text; "%%" never gets here and is not counted.
        ++conversionNumber_;
        Directive directive;
        while (pos_ < format_.size() &&
               std::u16string_view(u"-+ #0").find(format_[pos_]) != std::u16string_view::npos) {
            directive.flags += static_cast<char>(format_[pos_++]);
        }
        // After a bad "*" the rest of the conversion is still read, so that
        // none of it leaks into the text.
        bool usable = Field(directive.width);
        // Only "*" can give a negative width; it means left-aligned, so -8 acts as "-" with width
        // 8. INT_MIN has no positive counterpart and becomes INT_MAX, which the size limit then
        // rejects.
        if (directive.width < 0) {
            directive.flags += '-';
            directive.width = directive.width == INT_MIN ? INT_MAX : -directive.width;
        }
        if (pos_ < format_.size() && format_[pos_] == u'.') {
            ++pos_;
            directive.precision = 0;
            // Field stands first so that the precision is consumed even when the width was already
            // bad.
            usable = Field(directive.precision) && usable;
            // A negative "*" precision counts as not given, as in C.
            directive.precision = directive.precision < 0 ? -1 : directive.precision;
        }
        SkipLengthModifier();
        if (pos_ >= format_.size()) {
            Fault(u'?', "incomplete conversion");
            return;
        }
        directive.conversion = format_[pos_++];
        if (!usable) {
            return;
        }
        if (directive.width > kMaxField) {
            Fault(directive.conversion, "width too large");
            return;
        }
        Convert(directive);
    }

    // Reads a width or precision: digits, or "*" taken from an int argument.
    bool Field(int& value) {
        if (pos_ < format_.size() && format_[pos_] == u'*') {
            ++pos_;
            const FormatArg* arg = Next();
            if (arg == nullptr || arg->kind() != FormatArg::Kind::Integer) {
                Fault(u'*', arg == nullptr ? "missing argument" : "width or precision is not an integer");
                return false;
            }
            value = static_cast<int>(std::clamp<std::int64_t>(arg->AsSigned(), INT_MIN, INT_MAX));
            return true;
        }
        while (pos_ < format_.size() && format_[pos_] >= u'0' && format_[pos_] <= u'9') {
            // Stops at one above the limit: "99999999" yields 65537, which cannot overflow on the
            // next digit yet is still seen as too large.
            value = std::min(value * 10 + (format_[pos_++] - u'0'), kMaxField + 1);
        }
        return true;
    }

    void SkipLengthModifier() {
        // "ll" must be tried before "l", or "%lld" would leave its second "l" to be taken as the
        // conversion.
        for (std::u16string_view modifier : {u"I64", u"ll", u"l", u"h"}) {
            if (format_.substr(pos_, modifier.size()) == modifier) {
                pos_ += modifier.size();
                return;
            }
        }
    }

    void Convert(const Directive& directive) {
        const FormatArg* arg = Next();
        if (arg == nullptr) {
            Fault(directive.conversion, "missing argument");
            return;
        }
        // The letter picks the writer and the writer checks the argument's kind, so a mismatch
        // ends in Fault and never in a misread value.
        switch (directive.conversion) {
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X':
        case u'o':
            Integer(directive, *arg);
            break;
        case u'e':
        case u'E':
        case u'f':
        case u'g':
        case u'G':
            Real(directive, *arg);
            break;
        case u'c':
        case u'C': // the other width's character; either width is one character here
            Character(directive, *arg);
            break;
        case u's':
        case u'S':
            Text(directive, *arg);
            break;
        default:
            Fault(directive.conversion, "unknown conversion");
        }
    }

    void Integer(const Directive& directive, const FormatArg& arg) {
        if (arg.kind() != FormatArg::Kind::Integer) {
            Fault(directive.conversion, KindName(arg));
        } else if (directive.precision > kMaxField) {
            Fault(directive.conversion, "precision too large");
        } else if (directive.conversion == u'd' || directive.conversion == u'i') {
            Print(directive, "ll", static_cast<long long>(arg.AsSigned()));
        } else {
            // Always passed as 64 bits, to match the "ll" in the pattern; AsUnsigned has already
            // applied the argument's own width.
            Print(directive, "ll", static_cast<unsigned long long>(arg.AsUnsigned()));
        }
    }

    void Real(const Directive& directive, const FormatArg& arg) {
        if (arg.kind() != FormatArg::Kind::Real) {
            Fault(directive.conversion, KindName(arg));
        } else if (directive.precision > kMaxField) {
            Fault(directive.conversion, "precision too large");
        } else {
            Print(directive, "", arg.AsReal());
        }
    }

    void Character(const Directive& directive, const FormatArg& arg) {
        if (arg.kind() != FormatArg::Kind::Integer) {
            Fault(directive.conversion, KindName(arg));
            return;
        }
        std::u16string unit;
        char32_t code = arg.AsCharacter();
        if (code < 0x10000) {
            unit += static_cast<char16_t>(code);
        } else {
            // Above 0xFFFF a character needs a surrogate pair: 0x1F600 leaves 0xF600, whose upper
            // and lower ten bits give 0xD83D and 0xDE00.
            code -= 0x10000;
            unit += static_cast<char16_t>(0xD800 + (code >> 10));
            unit += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        }
        Pad(directive, unit);
    }

    void Text(const Directive& directive, const FormatArg& arg) {
        if (arg.kind() == FormatArg::Kind::Integer || arg.kind() == FormatArg::Kind::Real) {
            Fault(directive.conversion, KindName(arg));
            return;
        }
        std::u16string text = arg.AsUtf16();
        // Precision counts UTF-16 units after conversion, not bytes of the source, and can only
        // shorten: "%.3s" of "abcdef" gives "abc".
        if (directive.precision >= 0 && static_cast<std::size_t>(directive.precision) < text.size()) {
            text.resize(static_cast<std::size_t>(directive.precision));
        }
        Pad(directive, text);
    }

    // Width is a minimum: "%5s" of "abc" gets two spaces in front, and a longer body is kept
    // whole. Conversion has already made the width non-negative, so the cast is exact.
    void Pad(const Directive& directive, std::u16string_view body) {
        const std::size_t fill =
            static_cast<std::size_t>(directive.width) > body.size() ? directive.width - body.size() : 0;
        if (directive.Has('-')) {
            out_.append(body).append(fill, u' ');
        } else {
            out_.append(fill, u' ').append(body);
        }
    }

    // Numbers go through the C library's own printf in the "C" locale, so
    // that every digit, rounding and exponent is the one C gives.
    template <class Value> void Print(const Directive& directive, const char* length, Value value) {
        // Width and precision stay as "*" and are passed as arguments: "%-6.2f" becomes "%-*.*f"
        // with 6 and 2. A precision of -1 makes printf use its default.
        const std::string pattern =
            "%" + directive.flags + "*.*" + length + static_cast<char>(directive.conversion);
        // Switches the locale of this thread only, and it is put back once the number is printed.
        const locale_t previous = uselocale(CLocale());
        char small[128];
        int size =
            std::snprintf(small, sizeof small, pattern.c_str(), directive.width, directive.precision, value);
        std::string large;
        // snprintf returns the full length without the terminator, so 127 characters still fit and
        // 128 or more need the second pass into an exact buffer.
        if (size >= static_cast<int>(sizeof small)) {
            large.resize(static_cast<std::size_t>(size) + 1);
            size = std::snprintf(large.data(), large.size(), pattern.c_str(), directive.width,
                                 directive.precision, value);
        }
        uselocale(previous);
        const char* digits = large.empty() ? small : large.data();
        for (int i = 0; i < size; ++i) {
            out_ += static_cast<char16_t>(static_cast<unsigned char>(digits[i]));
        }
    }

    // Arguments are used up strictly in reading order: "%*.*f" takes the width, then the
    // precision, then the value. Null means none are left.
    const FormatArg* Next() { return next_ < args_.size() ? &args_[next_++] : nullptr; }

    static const char* KindName(const FormatArg& arg) {
        switch (arg.kind()) {
        case FormatArg::Kind::Integer:
            return "integer";
        case FormatArg::Kind::Real:
            return "floating-point";
        default:
            return "string";
        }
    }

    // With NDEBUG this returns after writing the marker, so callers must stop handling the
    // conversion themselves.
    void Fault([[maybe_unused]] char16_t conversion, const char* reason) {
#ifndef NDEBUG
        throw std::logic_error("format \"" + Utf16ToUtf8(format_) + "\", conversion " +
                               std::to_string(conversionNumber_) + ": " + reason);
#else
        out_ += u"%!";
        out_ += conversion;
        out_ += u'(';
        out_ += Utf8ToUtf16(reason);
        out_ += u')';
#endif
    }

    std::u16string_view format_;
    std::span<const FormatArg> args_;
    std::size_t pos_ = 0;
    std::size_t next_ = 0;
    int conversionNumber_ = 0;
    std::u16string out_;
};

} // namespace

std::u16string FormatText(std::u16string_view format, std::span<const FormatArg> args) {
    return Formatter(format, args).Run();
}

} // namespace platform
