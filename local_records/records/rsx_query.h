#pragma once

// One question to the RSX PC over the command channel: connect, send one
// "COMMAND" request without payload, read the answer, disconnect. Shared by
// the global login and the global audit policy.
#include "local_records/credentials/builtin_ids.h"
#include "platform/core/cstring.h"

#include <array>

namespace rsx_query {

struct Answer {
    // The PC's result code and error text, and its answer strings 1 to 5.
    int result = 0;
    CString errorText;
    std::array<CString, 5> strings;
};

enum class Outcome {
    Answered,      // `answer` holds what the PC said
    NotConnected,  // the channel could not connect; `error` holds its text
    ExchangeFailed // the request or the answer failed; `code` holds the channel's result
};

// The user id the device connects the command channel under: the built-in
// user, a setting (local_records/credentials/builtin_ids.h).
inline CString ChannelUserId() {
    return builtin_ids::UserId();
}

Outcome Ask(LPCTSTR command, const CString& argument1, const CString& argument2, Answer& answer, int& code,
            CString& error);

// A whole unsigned decimal number of at most 32 bits ("12", not "12a" or
// "-1"); false for anything else.
bool ParseDecimal(const CString& text, DWORD& value);

} // namespace rsx_query
