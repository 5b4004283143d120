#pragma once

// Message numbers handed out by name: every thread and every process that
// registers the same name gets the same number, in 0xC000..0xFFFF.
#include "platform/core/cstring.h"

UINT RegisterWindowMessage(LPCTSTR name);
