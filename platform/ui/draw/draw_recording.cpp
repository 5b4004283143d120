/*
 * Keeps the innermost recording of each thread in a thread-local pointer. A new recording
 * remembers the one before it and its destructor puts that back, so nested recordings must end in
 * reverse order, on the thread that started them.
 */
#include "platform/ui/draw/draw_recording.h"

#include <algorithm>

namespace platform::ui {

namespace {
thread_local ScopedDrawRecording* current = nullptr;
} // namespace

ScopedDrawRecording::ScopedDrawRecording() : outer_(current) { current = this; }

ScopedDrawRecording::~ScopedDrawRecording() { current = outer_; }

ScopedDrawRecording* ScopedDrawRecording::Current() { return current; }

std::string ScopedDrawRecording::Text() const {
    std::string text;
    for (const auto& line : lines_) text += line + "\n";
    return text;
}

// With serials 17 and 23 known, 23 gives 2, while 40 is appended and gives 3.
int ScopedDrawRecording::NumberOf(unsigned long long serial) {
    const auto found = std::find(serials_.begin(), serials_.end(), serial);
    if (found != serials_.end()) return static_cast<int>(found - serials_.begin()) + 1;
    serials_.push_back(serial);
    return static_cast<int>(serials_.size());
}

} // namespace platform::ui
