#pragma once

// The wake-up run: when the controller brings the system out of gas-saver
// mode and the automatic start-up settings name a wake-up method, both state
// machines run that method a set number of times before the sequence. The
// controller sets these; the next-sample activation hands the replicates out.
#include <atomic>
#include <memory>
#include <mutex>

#include "shared_types/records/method.h"

struct WakeUpRun {
    // 1 while a wake-up run is in progress.
    static inline std::atomic<int> bWakeUpRunActive{0};
    // The number of wake-up replicates over both state machines.
    static inline std::atomic<int> nWakeUpTotalRepl{0};

    // The wake-up method; null before one was read. A new method replaces
    // the held object, so a copy taken stays valid.
    static void SetWakeUpMethod(std::shared_ptr<const TOCMethodStruct> method) {
        std::lock_guard held(Lock());
        Method() = std::move(method);
    }
    static std::shared_ptr<const TOCMethodStruct> GetWakeUpMethod() {
        std::lock_guard held(Lock());
        return Method();
    }

private:
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
    static std::shared_ptr<const TOCMethodStruct>& Method() {
        static std::shared_ptr<const TOCMethodStruct> method;
        return method;
    }
};
