#pragma once

// The conditions of the CRDS analyser's status word that keep it from
// measuring, shared by the readiness check (texts with their message codes)
// and the status poll (plain texts).
#include "platform/core/cstring.h"

namespace crds_status {

// Appends one line per condition the status word shows (warming up,
// pressure not ready, measurement system not active, gas not flowing,
// pressure not stable), each text preceded by its message code when
// `withCodes` is set. True when any condition was found.
bool AppendNotReadyConditions(int word, bool withCodes, CString& text);

// An error is pending on the analyser (to be asked for with its error query).
bool IsErrorPending(int word);

} // namespace crds_status
