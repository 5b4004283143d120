// The one text form of a date and time that travels between the panel and
// the device: Format writes it, ParseDateTime reads it back.
#include "platform/core/datetime.h"

#include <cstddef>
#include <string_view>

#include "platform/core/cstring.h"

namespace {

// Reads an unsigned decimal of 1 to `maxDigits` digits at `at`; false when
// there is none or it is longer.
bool ReadNumber(const std::u16string_view text, std::size_t& at, int maxDigits, int& value) {
    int digits = 0;
    value = 0;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
        if (++digits > maxDigits) {
            return false;
        }
        value = value * 10 + (text[at] - u'0');
        ++at;
    }
    return digits > 0;
}

bool Expect(const std::u16string_view text, std::size_t& at, std::u16string_view what) {
    if (text.substr(at, what.size()) != what) {
        return false;
    }
    at += what.size();
    return true;
}

// Exactly two digits at `at`.
bool ReadTwoDigits(const std::u16string_view text, std::size_t& at, int& value) {
    const std::size_t start = at;
    return ReadNumber(text, at, 2, value) && at - start == 2;
}

// The clock part " H:MM:SS AM"; the hour comes back on the 24-hour clock.
bool ReadClock(const std::u16string_view text, std::size_t& at, int& hour, int& minute, int& second) {
    if (!Expect(text, at, u" ") || !ReadNumber(text, at, 2, hour) || !Expect(text, at, u":") ||
        !ReadTwoDigits(text, at, minute) || !Expect(text, at, u":") || !ReadTwoDigits(text, at, second)) {
        return false;
    }
    const bool morning = Expect(text, at, u" AM");
    if ((!morning && !Expect(text, at, u" PM")) || hour < 1 || hour > 12) {
        return false;
    }
    hour = hour % 12 + (morning ? 0 : 12);
    return true;
}

} // namespace

bool COleDateTime::ParseDateTime(const CString& value) noexcept {
    const std::u16string_view text(value.GetString(), static_cast<std::size_t>(value.GetLength()));
    std::size_t at = 0;
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    bool ok = ReadNumber(text, at, 2, month) && Expect(text, at, u"/") && ReadNumber(text, at, 2, day) &&
              Expect(text, at, u"/") && ReadNumber(text, at, 4, year);
    if (ok && at < text.size()) {
        ok = ReadClock(text, at, hour, minute, second) && at == text.size();
    }
    if (!ok) {
        m_dt = 0;
        m_status = invalid;
        return false;
    }
    return SetDateTime(year, month, day, hour, minute, second) == 0;
}
