// The worker threads of the states.
#include "analyzer_engine/states/state_thread.h"

#include "analyzer_engine/core_interface/core_interface.h"

namespace state_thread {

platform::Thread Start(const char* threadText, const char* fileBaseName, std::function<void()> body) {
    const CString text(threadText);
    const CString baseName(fileBaseName);
    return platform::Thread(threadText, [text, baseName, body = std::move(body)]() -> DWORD {
        try {
            body();
        } catch (...) {
            CCoreInterface::LogExceptionFileGenerate(text, baseName, 0, 0, 0);
        }
        return 0;
    });
}

} // namespace state_thread
