#include "device_host/main_dialog.h"

#include <mutex>
#include <optional>
#include <utility>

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

// An end asked before the dialog runs: a shut-down request served while the
// device still starts up. Lost, the device would have granted the request
// and gone on running.
std::optional<WPARAM>& PendingEnd() {
    static std::optional<WPARAM> pending;
    return pending;
}

} // namespace

void SetSink(Sink sink) {
    std::lock_guard held(SinkLock());
    TheSink() = std::move(sink);
    const std::optional<WPARAM> pending = std::exchange(PendingEnd(), std::nullopt);
    if (TheSink() && pending) {
        TheSink()(kEndDialog, *pending);
    }
}

bool Post(UINT message, WPARAM wParam) {
    std::lock_guard held(SinkLock());
    if (!TheSink()) {
        return false;
    }
    TheSink()(message, wParam);
    return true;
}

void End(int result) {
    std::lock_guard held(SinkLock());
    if (TheSink()) {
        TheSink()(kEndDialog, static_cast<WPARAM>(result));
    } else if (!PendingEnd()) {
        PendingEnd() = static_cast<WPARAM>(result);
    }
}

} // namespace main_dialog
