#pragma once

// The GUI thread's side of the thread model. Widgets live on the GUI thread
// only; other threads hand it widget work and wait. The GUI thread's message
// queue is pumped by Qt's event loop, with the window layer's pre-translation
// before each message is dispatched.
#include "platform/os/message_queue.h"
#include "platform/os/wintypes.h"

#include <functional>

namespace platform::ui {

// Runs `work` on the GUI thread and waits for it (at once when called there).
// The GUI thread serves it in any of its loops, also while posted messages
// are held back.
void RunOnGui(const std::function<void()>& work);

// On the GUI thread: runs `work` on a worker thread (one kept for such work)
// while the GUI thread keeps serving other threads' window work and, once
// the work takes longer than a request to the device on this host, sleeps
// in a nested loop that also paints, until the worker wakes it; posted
// messages, timers and user input are held back until the work is done and
// come after. Off the GUI thread it just runs `work`.
void RunBlocking(const std::function<void()>& work);

// Runs the GUI thread's loop until `done` holds (checked after each event and
// at least every millisecond; not again once it has held). Posted messages
// are delivered unless `hold`.
void RunNestedLoopUntil(const std::function<bool()>& done, bool hold);

// Like RunNestedLoopUntil without holding messages, for loops that may sit
// idle for long (modal dialogs, message boxes): `done` is asked after each
// batch of events, before the loop sleeps, and never by a clock, so an idle
// loop costs nothing. A change `done` looks at made on another thread must be
// followed by WakeGuiLoop().
void RunIdleLoopUntil(const std::function<bool()>& done);
// From any thread: makes the GUI thread's loops ask their `done` again.
void WakeGuiLoop();

// True while RunBlocking (or a cross-thread send) holds back messages and input.
bool MessagesHeld();

// Messages posted to the calling thread itself rather than to a window
// (PostThreadMessage): the layer's loops on this thread hand them to
// `handler`, as an application's own message map takes them. Without a
// handler (null, the default) they are dropped.
using ThreadMessageHandler = std::function<void(const platform::Message& message)>;
void SetThreadMessageHandler(ThreadMessageHandler handler);

namespace detail {
// Makes the GUI thread pump its queue; called once by EnsureApplication.
void StartGuiPump();
// Asks for a pump pass soon (after a hold ends).
void SchedulePump();
// The display is gone: from now on a wait of the calling (GUI) thread runs
// no more of Qt's loop, only the window work other threads hand it, so that
// none of them waits for it for good.
void ServeOnlyWindowWorkInWaits();
} // namespace detail

} // namespace platform::ui
