#pragma once

// Threads of the device's programs. A thread cannot be killed here: it is
// asked to stop (a flag its procedure polls) and waited for; one that does not
// end in time is reported and left running. The handle outlives the thread,
// so anyone may still wait on it and read its exit code. No exception leaves a
// thread procedure: one that escapes is caught and handed to the exception
// handler the program installed.
#include "platform/os/clock.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// The calling thread's identifier (the host's thread id), for traces and for
// posting thread messages.
DWORD CurrentThreadId();

// Called on the failing thread when an exception escapes a thread procedure.
// `what` is the exception's text, or "unknown exception".
using ThreadExceptionHandler = std::function<void(const std::string& threadName, const char* what)>;
void SetThreadExceptionHandler(ThreadExceptionHandler handler);

enum class ThreadStart { Running, Suspended };

class Thread {
public:
    using Procedure = std::function<DWORD()>;

    // The exit code of a thread whose procedure threw.
    static constexpr DWORD kExitCodeException = 0xFFFFFFFFu;

    // No thread.
    Thread() = default;

    // Starts a thread running `procedure` (or ready to run once resumed).
    // When the host cannot start a thread the handle stays empty (IsValid()
    // false). The priority is accepted for the callers' sake and not used.
    Thread(std::string name, Procedure procedure, ThreadStart start = ThreadStart::Running, int priority = 0);

    // Copies are handles of the same thread.
    bool IsValid() const { return m_state != nullptr; }
    DWORD Id() const;
    const std::string& Name() const;

    // Lets a suspended thread run; no effect on one that runs.
    void Resume();

    // Sets the stop flag. A suspended thread is released and ends without
    // running its procedure.
    void RequestStop();
    bool StopRequested() const;

    // The stop flag of the calling thread (false outside a platform thread).
    static bool CurrentStopRequested();

    // True when the thread has ended (at once if it already had), false when
    // ms of platform time passed first.
    bool Wait(DWORD ms) const;

    // RequestStop, then Wait(ms); when the thread did not end in time this is
    // logged and false is returned.
    bool Stop(DWORD ms);

    // The procedure's result once the thread has ended.
    std::optional<DWORD> ExitCode() const;

    // Tests: the next thread named `name` is not created, as when the host
    // has no thread left; an empty name cancels what was not used.
    static void FailNextCreationForTesting(std::string name);

private:
    struct State;
    static void Run(const std::shared_ptr<State>& state);
    // Lets a suspended thread go on, to run its procedure or to end at once.
    static void Launch(State& state, bool run);

    std::shared_ptr<State> m_state;
};

} // namespace platform
