#include "platform/os/message_window.h"

#include "platform/os/thread.h"

#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

struct WindowEntry {
    DWORD ownerThread;
    MessageWindow* window;
};

// The live windows by handle. Never destroyed, like the queue registry, so
// windows of threads ending at exit can still leave it.
class WindowRegistry {
public:
    WindowHandle Add(DWORD ownerThread, MessageWindow* window) {
        std::lock_guard lock(m_mutex);
        // Handles are not reused while the program runs, so a stale handle
        // can never reach a newer window.
        const WindowHandle handle = ++m_lastHandle;
        m_windows[handle] = {ownerThread, window};
        return handle;
    }

    void Remove(WindowHandle handle) {
        std::lock_guard lock(m_mutex);
        m_windows.erase(handle);
    }

    std::optional<WindowEntry> Find(WindowHandle handle) {
        std::lock_guard lock(m_mutex);
        const auto found = m_windows.find(handle);
        return found == m_windows.end() ? std::nullopt : std::optional<WindowEntry>(found->second);
    }

private:
    std::mutex m_mutex;
    WindowHandle m_lastHandle = 0;
    std::unordered_map<WindowHandle, WindowEntry> m_windows;
};

WindowRegistry& Windows() {
    static WindowRegistry* registry = new WindowRegistry;
    return *registry;
}

} // namespace

MessageWindow::MessageWindow()
    : m_ownerThread(CurrentThreadId()), m_handle(Windows().Add(m_ownerThread, this)) {
    EnsureMessageQueue();
}

MessageWindow::~MessageWindow() {
    Windows().Remove(m_handle);
    detail::KillWindowTimers(m_ownerThread, m_handle);
}

void DispatchMessage(const Message& message) {
    if (message.window == 0)
        return;
    const auto entry = Windows().Find(message.window);
    // A window is used only on its own thread, so it cannot go away while
    // its owner is here handing it a message.
    if (entry && entry->ownerThread == CurrentThreadId())
        entry->window->OnMessage(message);
}

bool PostMessage(WindowHandle window, UINT message, WPARAM wParam, LPARAM lParam, std::any payload) {
    const auto entry = Windows().Find(window);
    return entry && detail::PostToThread(entry->ownerThread,
                                         Message{window, message, wParam, lParam, std::move(payload)});
}

UINT SetTimer(WindowHandle window, UINT id, DWORD ms) {
    const auto entry = Windows().Find(window);
    return (id != 0 && entry && detail::SetThreadTimer(entry->ownerThread, window, id, ms)) ? id : 0;
}

bool KillTimer(WindowHandle window, UINT id) {
    const auto entry = Windows().Find(window);
    return entry && detail::KillThreadTimer(entry->ownerThread, window, id);
}

} // namespace platform
