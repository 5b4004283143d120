#pragma once

// The watchdog of the engine tests: a test that runs machine threads holds a
// HangGuard, and when the test is still running after its bound of host time
// the guard prints what the machines were doing and the tail of the device
// debug log, then ends the test program, so a hang fails the run with a
// diagnosis instead of stopping it. The bound is host time (the platform
// clock may run faster), 10 s by default; a test that runs long on purpose
// raises it, and sanitizer builds multiply it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "platform/os/clock.h"
#include "platform/os/host_path.h"
#include "shared_types/settings/file_path.h"

namespace engine_test {

class HangGuard {
public:
    static constexpr DWORD kDefaultHostMs = 10000;

    // Sanitizers slow the machine threads down several times.
    static constexpr DWORD SanitizerFactor() {
#if defined(__SANITIZE_THREAD__)
        return 6;
#elif defined(__SANITIZE_ADDRESS__)
        return 3;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
        return 6;
#elif __has_feature(address_sanitizer)
        return 3;
#else
        return 1;
#endif
#else
        return 1;
#endif
    }

    explicit HangGuard(DWORD hostMs = kDefaultHostMs)
        : m_start(platform::Clock::HostDeadline(0)), m_deadline(m_start + Bound(hostMs)) {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_testName = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "?";
        m_watchdog = std::thread([this] { Watch(); });
    }

    ~HangGuard() {
        {
            std::lock_guard lock(m_lock);
            m_done = true;
        }
        m_wake.notify_all();
        m_watchdog.join();
    }

    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

    // A new bound, counted from the guard's start.
    void Raise(DWORD hostMs) {
        {
            std::lock_guard lock(m_lock);
            m_deadline = m_start + Bound(hostMs);
        }
        m_wake.notify_all();
    }

    // The machines whose states are printed when the guard fires; they must
    // outlive the guard or be replaced (an empty list) before they go.
    void Watch(std::initializer_list<CStateMachine1*> machines) {
        std::lock_guard lock(m_lock);
        m_machines.assign(machines.begin(), machines.end());
    }

private:
    static std::chrono::milliseconds Bound(DWORD hostMs) {
        return std::chrono::milliseconds(static_cast<long long>(hostMs) * SanitizerFactor());
    }

    void Watch() {
        std::unique_lock lock(m_lock);
        while (!m_done) {
            const auto deadline = m_deadline;
            if (m_wake.wait_until(lock, deadline) == std::cv_status::timeout && !m_done && deadline == m_deadline) {
                Fire();
            }
        }
    }

    // Runs with m_lock held; never returns.
    void Fire() {
        const auto bound = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - m_start).count();
        std::fprintf(stderr, "\n*** Hang guard: %s still running after %lld ms of host time\n", m_testName.c_str(),
                     static_cast<long long>(bound));
        std::fprintf(stderr, "Run flags: systemAbort=%d abortProcessingStarted=%d publicationPending=%d "
                             "lastPublisher=%d shuttingDown=%d\n",
                     RunFlags::systemAbort.load(), RunFlags::abortProcessingStarted.load(),
                     RunFlags::publicationPending.load(), RunFlags::lastPublisher.load(),
                     RunFlags::deviceShuttingDown.load());
        for (CStateMachine1* machine : m_machines) {
            PrintMachine(machine);
        }
        PrintDebugLogTail(40);
        std::fflush(stderr);
        std::abort();
    }

    static void PrintMachine(CStateMachine1* machine) {
        if (machine == nullptr) {
            return;
        }
        const int id = machine->GetStateMachineID();
        const int slot = RunFlags::IsMachineId(id) ? id : 0;
        CState1* state = machine->GetCurrentState();
        std::fprintf(stderr,
                     "SM %d: run status %d, state %d \"%s\" (%s), thread active %d, user/internal pause %d/%d, "
                     "held %d, waiting section %d\n",
                     id, machine->GetRunStatus(), state != nullptr ? static_cast<int>(state->GetStateID()) : -1,
                     state != nullptr ? state->GetStateMessage().ToUtf8().c_str() : "",
                     state != nullptr ? state->GetDetailedStateMessage().ToUtf8().c_str() : "",
                     RunFlags::machineThreadActive[slot].load(), RunFlags::userPauseRequest[slot].load(),
                     RunFlags::internalPauseRequest[slot].load(), RunFlags::held[slot].load(),
                     RunFlags::waitingSection[slot].load());
    }

    static void PrintDebugLogTail(std::size_t lines) {
        const std::optional<std::string> path =
            platform::HostPath::Resolve(CFilePath::GetCommandDatabasePath().ToUtf8());
        std::ifstream in(path.value_or(std::string()));
        if (!in) {
            std::fprintf(stderr, "(no debug log file)\n");
            return;
        }
        std::deque<std::string> tail;
        for (std::string line; std::getline(in, line);) {
            tail.push_back(line);
            if (tail.size() > lines) {
                tail.pop_front();
            }
        }
        std::fprintf(stderr, "--- debug log, last %zu lines ---\n", tail.size());
        for (const std::string& line : tail) {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    const std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_deadline;
    std::string m_testName;
    std::vector<CStateMachine1*> m_machines;
    bool m_done = false;
    std::thread m_watchdog;
};

} // namespace engine_test
