#pragma once

// A record of the drawing calls of one thread, one text line per call, for
// tests that compare what a window draws with a known list. While a
// recording is alive every device context used on its thread writes to it;
// each line starts with the number of the context ("dc1", "dc2", ... in the
// order they first draw) and names the call with its arguments.
#include <string>
#include <vector>

namespace platform::ui {

class ScopedDrawRecording {
public:
    ScopedDrawRecording();
    ~ScopedDrawRecording();
    ScopedDrawRecording(const ScopedDrawRecording&) = delete;
    ScopedDrawRecording& operator=(const ScopedDrawRecording&) = delete;

    const std::vector<std::string>& Lines() const { return lines_; }
    // The lines joined, each ended by a line feed.
    std::string Text() const;

    // The recording of this thread, or null.
    static ScopedDrawRecording* Current();
    // A context's number in this recording; `serial` is the context's own
    // lifetime number (never reused), so a new context at an old address
    // gets a new number.
    int NumberOf(unsigned long long serial);
    void Add(std::string line) { lines_.push_back(std::move(line)); }

private:
    ScopedDrawRecording* outer_;
    std::vector<std::string> lines_;
    std::vector<unsigned long long> serials_;
};

} // namespace platform::ui
