#pragma once

// Three threads that keep one processor busy together for a host span, so
// that each waits on its run queue about two thirds of it.
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <thread>

namespace platform::testing {

inline void HogOneProcessor(std::chrono::milliseconds span) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &allowed))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    const auto end = std::chrono::steady_clock::now() + span;
    const auto spin = [&] {
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        while (std::chrono::steady_clock::now() < end) {
        }
    };
    std::thread a(spin), b(spin), c(spin);
    a.join();
    b.join();
    c.join();
}

} // namespace platform::testing
