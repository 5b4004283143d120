#pragma once

// The worker threads that states start: the body runs at normal priority
// and an exception escaping it is written to the thread's exception file;
// the thread then ends with 0.
#include <functional>

#include "platform/os/thread.h"
#include "platform/os/wintypes.h"

namespace state_thread {

// `raiseText`: 0 for no system error; else the exception also raises the
// thread-exception system error with that device text (its "[System Error]"
// form follows it).
platform::Thread Start(const char* threadText, const char* fileBaseName, std::function<void()> body,
                       UINT raiseText = 0);

// Bodies of state threads running now, in the whole process.
int Running();

} // namespace state_thread
