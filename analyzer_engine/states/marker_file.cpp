// The bounded read of a marker file.
#include "analyzer_engine/states/marker_file.h"

#include <cctype>
#include <climits>
#include <string>

#include "platform/os/file.h"
#include "platform/os/win_error.h"
#include "platform/os/wintypes.h"

namespace marker_file {

namespace {

// More than any number the device writes; the rest of a file is not read.
constexpr std::size_t kMaxBytes = 64;

// Skips white space, takes one optional sign and reads digits up to the first other character, so
// " -12abc" gives -12. On false, `number` keeps its old value.
bool ParseLeadingInt(const std::string& text, int& number) {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    long long value = 0;
    bool digits = false;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0; ++at) {
        value = value * 10 + (text[at] - '0');
        digits = true;
        // Tested after each digit so that a long run cannot overflow `value`. The limit is one
        // above INT_MAX to let -2147483648 through; the same digits without a minus are refused by
        // the range test after the loop.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            return false;
        }
    }
    value = negative ? -value : value;
    if (!digits || value > INT_MAX || value < INT_MIN) {
        return false;
    }
    number = static_cast<int>(value);
    return true;
}

} // namespace

Value Read(const CString& devicePath) {
    platform::File file;
    if (!file.Open(devicePath.ToUtf8(), platform::FileAccess::Read, platform::FileShare::DenyNone,
                   platform::FileCreation::OpenExisting)) {
        // Fetched right after the failed open, before another call can replace the error code.
        const DWORD error = platform::GetLastError();
        const bool missing = error == platform::ERROR_FILE_NOT_FOUND || error == platform::ERROR_PATH_NOT_FOUND;
        return {missing ? Outcome::kMissing : Outcome::kUnopenable, 0};
    }
    std::string text(kMaxBytes, '\0');
    std::size_t read = 0;
    // A failed read shares kUnopenable with a failed open.
    if (!file.Read(text.data(), text.size(), &read)) {
        return {Outcome::kUnopenable, 0};
    }
    // Cut to the bytes read, so an empty file ends as kNoNumber.
    text.resize(read);
    Value value;
    value.outcome = ParseLeadingInt(text, value.number) ? Outcome::kNumber : Outcome::kNoNumber;
    return value;
}

} // namespace marker_file
