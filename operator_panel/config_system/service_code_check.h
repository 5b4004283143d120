#pragma once

// The check of a typed service code (administrative access code, service
// password) as the panel's prompts make it: the slow hash check runs on a
// worker thread under the busy window while the GUI thread keeps painting
// and holds back the operator's input.
#include "local_records/credentials/service_codes.h"
#include "platform/core/cstring.h"

enum class CodeCheck { Accepted, Wrong, LockedOut };

// `lockedOutSeconds` gets the whole seconds left (rounded up) when the try
// was refused for too many wrong ones.
CodeCheck CheckServiceCode(service_codes::Code code, const CString& typed, int& lockedOutSeconds);
