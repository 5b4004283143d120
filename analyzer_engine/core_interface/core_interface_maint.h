#pragma once

// Helpers shared by the maintenance commands' source files only.
#include "platform/core/cstring.h"

namespace maint {

// The refusal text of a request argument out of its range or a record of
// the wrong class.
CString BadDataText();

} // namespace maint
