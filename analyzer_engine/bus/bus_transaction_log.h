#pragma once

// The records that name a bus exchange in the debug trace: the device and,
// for the main board and the TNb detector, the register that the request
// addresses. Four fixed tables (reply traces and three kinds of failure) are
// searched top to bottom with the image of the request frame; the first row
// whose key occurs in it and whose settings condition holds is used.
#include "platform/core/cstring.h"

enum class BusFailure {
    WriteQuery,   // writing the request failed
    ReadResponse, // reading the reply failed
    NoReply,      // no reply byte arrived
};

class CBusTransactionLog {
public:
    // The trace record of a reply, or empty when no row matches.
    static CString TraceRecord(const CString& requestImage, const CString& replyImage);
    // The failure record of the kind, or empty when no row matches.
    static CString FailureRecord(BusFailure kind, const CString& requestImage, const CString& errorText);
};
