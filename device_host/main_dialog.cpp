#include "device_host/main_dialog.h"

#include <mutex>

#include "platform/os/message_queue.h"

namespace main_dialog {
namespace {

std::mutex& SinkLock() {
    static std::mutex lock;
    return lock;
}

Sink& TheSink() {
    static Sink sink;
    return sink;
}

} // namespace

void SetSink(Sink sink) {
    std::lock_guard held(SinkLock());
    TheSink() = std::move(sink);
}

bool Post(UINT message, WPARAM wParam) {
    std::lock_guard held(SinkLock());
    if (!TheSink()) {
        return false;
    }
    TheSink()(message, wParam);
    return true;
}

bool End(int result) {
    return Post(kEndDialog, static_cast<WPARAM>(result));
}

} // namespace main_dialog
