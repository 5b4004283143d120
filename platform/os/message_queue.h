#pragma once

// Each thread has one message queue, made on first use and freed (with any
// messages still in it and their payloads) when the thread ends. Any thread
// may post to a queue; only its own thread takes messages out. Timers belong
// to a window and come out of its owner thread's queue as WM_TIMER when due
// and nothing posted is waiting, at most one per timer at a time.
#include "platform/os/clock.h"

#include <any>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;

inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_TIMER = 0x0113; // wParam: the timer's id
inline constexpr UINT WM_USER = 0x0400;

namespace platform {

// Identifies a window-like message target (see message_window.h); 0 means
// none: the message is for the thread itself.
using WindowHandle = std::uint32_t;

struct Message {
    WindowHandle window = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // Data the message owns (for example a text); freed with the message,
    // also when it is never taken out of the queue.
    std::any payload;
};

// Makes the calling thread's queue if it has none yet.
void EnsureMessageQueue();

// Posts to the queue of the thread; false when that thread has no queue.
bool PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam, std::any payload = {});

// Asks the calling thread's message loop to end: once nothing posted is
// waiting, GetMessage returns false (PeekMessage gives WM_QUIT, wParam = code).
void PostQuitMessage(int exitCode);

// Takes the next message of the calling thread, waiting for one; false when
// it is WM_QUIT.
bool GetMessage(Message& message);

// Takes the next message if one is ready; false when none is.
bool PeekMessage(Message& message);

// Waits up to ms of platform time until a message is ready; true when one is.
bool WaitForMessage(DWORD ms);

// Hands a window's message to that window (on its owner thread); thread
// messages and messages for windows that no longer exist are dropped.
void DispatchMessage(const Message& message);

// For an event loop that pumps this thread's queue: `hook` is called (on the
// posting thread) whenever a message is posted or a timer is set here, and
// NextTimerDue tells when the next timer of this thread falls due.
void SetMessageWakeHook(std::function<void()> hook);
std::optional<std::chrono::steady_clock::time_point> NextTimerDue();

namespace detail {
// Queue-level work for the window layer; windows are resolved to their owner.
bool PostToThread(DWORD threadId, Message message);
bool SetThreadTimer(DWORD threadId, WindowHandle window, UINT id, DWORD ms);
bool KillThreadTimer(DWORD threadId, WindowHandle window, UINT id);
void KillWindowTimers(DWORD threadId, WindowHandle window);
// Frees the calling thread's queue now rather than at its very end, so that
// whoever waits for the thread finds its messages gone.
void ReleaseCurrentThreadQueue();
} // namespace detail

} // namespace platform
