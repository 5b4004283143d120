// The worker threads of the states.
#include "analyzer_engine/states/state_thread.h"

#include <atomic>

#include "analyzer_engine/core_interface/core_interface.h"

namespace state_thread {

namespace {

// Atomic because several state threads change it at the same time.
std::atomic<int> running{0};

// Counts the body while it runs, however it ends.
struct Counted {
    // Runs on the new thread, so Running may not yet include a thread that Start has just
    // returned.
    Counted() { running.fetch_add(1); }
    ~Counted() { running.fetch_sub(1); }
    // A copy would subtract twice for one addition.
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
};

} // namespace

int Running() {
    return running.load();
}

platform::Thread Start(const char* threadText, const char* fileBaseName, std::function<void()> body,
                       UINT raiseText) {
    // Copied because the thread may outlive the caller's strings.
    const CString text(threadText);
    const CString baseName(fileBaseName);
    return platform::Thread(threadText, [text, baseName, body = std::move(body), raiseText]() -> DWORD {
        // Declared outside the try, so the thread still counts while its exception is being
        // logged.
        const Counted counted;
        try {
            body();
        } catch (...) {
            // A raiseText of 500 passes 1, 500 and 501; 0 passes three zeros.
            CCoreInterface::LogExceptionFileGenerate(text, baseName, raiseText != 0 ? 1 : 0, raiseText,
                                                     raiseText != 0 ? raiseText + 1 : 0);
        }
        return 0;
    });
}

} // namespace state_thread
