#pragma once

// Message numbers handed out by name: every thread and every process of one
// device (one root folder) that registers the same name gets the same number,
// in 0xC000..0xFFFF, and two names never share one. The names and numbers
// are kept in the root's table file "registered_messages.dat", which every
// process reads and extends under a file lock. Letter case is ignored.
#include "platform/core/cstring.h"

// 0 for an empty name or when all numbers are taken.
UINT RegisterWindowMessage(LPCTSTR name);
