#pragma once

// The worker threads that states start: the body runs at normal priority
// and an exception escaping it is written to the thread's exception file
// (no system error); the thread then ends with 0.
#include <functional>

#include "platform/os/thread.h"

namespace state_thread {

platform::Thread Start(const char* threadText, const char* fileBaseName, std::function<void()> body);

// Bodies of state threads running now, in the whole process.
int Running();

} // namespace state_thread
