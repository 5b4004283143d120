/*
 * Turns the first SIGTERM or SIGINT into one call of a given action on a watcher thread.
 * BlockTermination has to run before other threads start, so that the signals stay pending for the
 * signalfd instead of ending the process. Start opens that descriptor and an eventfd, and the
 * thread sleeps in poll on both; Stop writes to the eventfd, waits for the thread and then closes
 * it.
 */
#include "platform/os/signal_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/os/thread.h"

namespace platform::signal_watch {
namespace {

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

// Written by Stop: the watcher sleeps until a signal or this, never waking
// on a timer.
int& StopDescriptor() {
    static int descriptor = -1;
    return descriptor;
}

} // namespace

void BlockTermination() {
    const sigset_t signals = TerminationSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void Start(std::function<void()> onSignal) {
    const sigset_t signals = TerminationSignals();
    const int signalDescriptor = signalfd(-1, &signals, SFD_CLOEXEC);
    StopDescriptor() = eventfd(0, EFD_CLOEXEC);
    if (signalDescriptor < 0 || StopDescriptor() < 0) {
        for (const int descriptor : {signalDescriptor, StopDescriptor()}) {
            if (descriptor >= 0) {
                close(descriptor);
            }
        }
        // With -1 here and no watcher started, a later Stop finds nothing to wake or close.
        StopDescriptor() = -1;
        return;
    }
    Watcher() = platform::Thread(
        "signal watch",
        [onSignal = std::move(onSignal), signalDescriptor, stop = StopDescriptor()]() -> DWORD {
            pollfd waits[] = {{signalDescriptor, POLLIN, 0}, {stop, POLLIN, 0}};
            while (poll(waits, 2, -1) < 0 && errno == EINTR) {
            }
            signalfd_siginfo received{};
            // A signal that arrives together with a stop still counts, since the stop entry is not
            // looked at.
            const bool signalled = (waits[0].revents & POLLIN) != 0 &&
                                   read(signalDescriptor, &received, sizeof received) == sizeof received;
            close(signalDescriptor);
            if (signalled) {
                onSignal();
            }
            return 0;
        });
}

// The eventfd stays readable once written, so a watcher that has not reached poll yet wakes too.
// It is closed only after the thread has ended, because poll uses it until then.
void Stop() {
    if (Watcher().IsValid()) {
        const eventfd_t one = 1;
        eventfd_write(StopDescriptor(), one);
        Watcher().Stop(INFINITE);
        Watcher() = platform::Thread();
    }
    if (StopDescriptor() >= 0) {
        close(StopDescriptor());
        StopDescriptor() = -1;
    }
}

} // namespace platform::signal_watch
