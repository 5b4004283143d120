/*
 * Turns a termination signal into an ordinary call on a watcher thread. BlockTermination has to
 * run before other threads start, because they inherit the mask and an unblocked one would take
 * the signal's default action. Start then collects the pending signal in short waits, and Stop
 * ends the thread between two of them.
 */
#include "device_host/signal_watch.h"

#include <csignal>
#include <ctime>

#include <atomic>

#include "platform/os/thread.h"

namespace signal_watch {
namespace {

// How long one wait for a signal lasts before the stop flag is looked at.
constexpr long kWaitSliceNs = 100 * 1000 * 1000;

// The mask and the wait share this set, since sigtimedwait needs its signals blocked.
sigset_t TerminationSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    return signals;
}

platform::Thread& Watcher() {
    static platform::Thread watcher;
    return watcher;
}

} // namespace

void BlockTermination() {
    const sigset_t signals = TerminationSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void Start(std::function<void()> onSignal) {
    Watcher() = platform::Thread("signal watch", [onSignal = std::move(onSignal)]() -> DWORD {
        const sigset_t signals = TerminationSignals();
        const timespec slice{0, kWaitSliceNs};
        while (!platform::Thread::CurrentStopRequested()) {
            // A timeout or an interruption gives -1 and leads back to the stop flag; the first
            // signal ends the thread, so the action runs at most once per Start.
            if (sigtimedwait(&signals, nullptr, &slice) > 0) {
                onSignal();
                return 0;
            }
        }
        return 0;
    });
}

void Stop() {
    if (Watcher().IsValid()) {
        Watcher().Stop(INFINITE);
        Watcher() = platform::Thread();
    }
}

} // namespace signal_watch
