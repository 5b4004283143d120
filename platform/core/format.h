#pragma once

// printf-style formatting with the arguments checked against their
// conversions at run time. Supported: %d %i %u %x %X %o %c %C %s %S %f %e %E %g
// %G %%, the flags "-+ #0", width and precision (also "*", taken from an int
// argument) and the length modifiers h, l, ll and I64, which are accepted
// while the value's width comes from the argument's own type. Numbers are
// written as in the "C" locale whatever the process locale is.
//
// A conversion whose argument is missing or of the wrong kind throws
// std::logic_error in builds without NDEBUG; with NDEBUG a marker such as
// "%!d(string)" is written in its place. Argument texts are never read as
// format text.
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

class CString;

namespace platform {

class FormatArg {
public:
    enum class Kind { Integer, Real, Utf16, Utf8, Wide };

    // Integers of any width and signedness, characters and bool. Values of
    // 32 bits and less take part as 32-bit values, as on the original target.
    template <std::integral T>
    FormatArg(T value) : kind_(Kind::Integer), bits_(static_cast<std::uint64_t>(value)), size_(sizeof(T)) {}
    template <class T>
    requires std::is_enum_v<T> FormatArg(T value)
        : FormatArg(static_cast<std::underlying_type_t<T>>(value)) {}
    template <std::floating_point T>
    FormatArg(T value) : kind_(Kind::Real), real_(static_cast<double>(value)) {}

    // CString itself (exactly that type: other texts take the views below).
    template <class T>
    requires std::same_as<T, ::CString> FormatArg(const T& text)
        : FormatArg(std::u16string_view(text.Utf16())) {}
    FormatArg(const char16_t* text);
    FormatArg(std::u16string_view text) : kind_(Kind::Utf16), text_(text.data()), length_(text.size()) {}
    FormatArg(const char* utf8);
    FormatArg(std::string_view utf8) : kind_(Kind::Utf8), text_(utf8.data()), length_(utf8.size()) {}
    FormatArg(const wchar_t* wide);

    Kind kind() const { return kind_; }
    // Integer access: the value as a signed or unsigned number of the
    // argument's (promoted) width, and as a character code.
    std::int64_t AsSigned() const;
    std::uint64_t AsUnsigned() const;
    char32_t AsCharacter() const;
    double AsReal() const { return real_; }
    // Text access; a null pointer argument reads "(null)".
    std::u16string AsUtf16() const;

private:
    Kind kind_;
    std::uint64_t bits_ = 0;
    std::size_t size_ = 0;
    double real_ = 0.0;
    const void* text_ = nullptr;
    std::size_t length_ = 0;
    bool null_ = false;
};

// Formats `format` with the arguments.
std::u16string FormatText(std::u16string_view format, std::span<const FormatArg> args);

template <class... Args> std::u16string Format(std::u16string_view format, const Args&... args) {
    const std::array<FormatArg, sizeof...(Args)> packed{FormatArg(args)...};
    return FormatText(format, packed);
}

} // namespace platform
