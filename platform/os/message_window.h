#pragma once

// A window-like target for posted messages and timers: it belongs to the
// thread that made it, and its messages are handed to it there by
// DispatchMessage. Destroying it kills its timers; messages still queued for
// it are dropped (and their payloads freed). No drawing is involved.
#include "platform/os/message_queue.h"

namespace platform {

class MessageWindow {
public:
    MessageWindow();
    virtual ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    WindowHandle Handle() const { return m_handle; }
    DWORD OwnerThreadId() const { return m_ownerThread; }

    // Called on the owner thread for each message dispatched to this window.
    virtual void OnMessage(const Message& message) = 0;

private:
    const DWORD m_ownerThread;
    const WindowHandle m_handle;
};

// From any thread. False when the window no longer exists.
bool PostMessage(WindowHandle window, UINT message, WPARAM wParam, LPARAM lParam, std::any payload = {});

// Starts (or restarts, replacing one of the same id) a timer that delivers
// WM_TIMER with wParam = id to the window every ms of platform time
// (at least 1). Returns the id, 0 when the window does not exist or id is 0.
UINT SetTimer(WindowHandle window, UINT id, DWORD ms);
bool KillTimer(WindowHandle window, UINT id);

} // namespace platform
