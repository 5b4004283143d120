#include "platform/os/thread.h"

#include "platform/os/event.h"
#include "platform/os/message_queue.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace platform {

struct Thread::State {
    State(std::string threadName, Procedure threadProcedure)
        : name(std::move(threadName)), procedure(std::move(threadProcedure)) {}

    const std::string name;
    Procedure procedure; // released on the thread once it has run
    Event started{true, false};
    Event resumed{true, false};
    Event finished{true, false};
    // Whether the procedure is to run: decided once, by the first of Resume
    // and RequestStop on a suspended thread.
    enum class Launch { Waiting, Run, Cancelled };
    std::atomic<Launch> launch{Launch::Waiting};
    std::atomic<bool> stopRequested{false};
    std::atomic<DWORD> id{0};
    std::atomic<DWORD> exitCode{0}; // valid once `finished` is set
};

namespace {

// The stop flag of the platform thread running here, if any.
thread_local const std::atomic<bool>* t_stopFlag = nullptr;

std::mutex& HandlerLock() {
    static std::mutex lock;
    return lock;
}

ThreadExceptionHandler& Handler() {
    static ThreadExceptionHandler handler;
    return handler;
}

std::mutex& CreationFailureLock() {
    static std::mutex lock;
    return lock;
}

std::string& FailingName() {
    static std::string name;
    return name;
}

// Whether a thread of this name is to fail its creation; the failure is used
// up by the first such thread.
bool TakeCreationFailure(const std::string& name) {
    std::lock_guard lock(CreationFailureLock());
    if (FailingName().empty() || FailingName() != name)
        return false;
    FailingName().clear();
    return true;
}

void ReportException(const std::string& threadName, const char* what) {
    ThreadExceptionHandler handler;
    {
        std::lock_guard lock(HandlerLock());
        handler = Handler();
    }
    if (handler) {
        try {
            handler(threadName, what);
            return;
        } catch (...) {
            // The report itself failed; fall through to the plain one.
        }
    }
    std::fprintf(stderr, "thread \"%s\" [%08x] ended by an exception: %s\n", threadName.c_str(),
                 static_cast<unsigned>(CurrentThreadId()), what);
}

DWORD RunGuarded(Thread::Procedure& procedure, const std::string& name) {
    try {
        return procedure();
    } catch (const std::exception& error) {
        ReportException(name, error.what());
    } catch (...) {
        ReportException(name, "unknown exception");
    }
    return Thread::kExitCodeException;
}

} // namespace

void Thread::Run(const std::shared_ptr<State>& state) {
    t_stopFlag = &state->stopRequested;
    state->id = CurrentThreadId();
    state->started.Set();
    state->resumed.Wait(INFINITE);
    DWORD exitCode = 0;
    if (state->launch == State::Launch::Run)
        exitCode = RunGuarded(state->procedure, state->name);
    // Whatever the procedure holds, and its messages, go before anyone
    // learns that it ended.
    state->procedure = nullptr;
    detail::ReleaseCurrentThreadQueue();
    state->exitCode = exitCode;
    t_stopFlag = nullptr;
    state->finished.Set();
}

namespace {

// The kernel's id of this thread, asked once: the window layer asks on
// every message it routes, and each asking is a system call.
thread_local DWORD t_threadId = 0;

} // namespace

DWORD CurrentThreadId() {
    if (t_threadId == 0) {
        // A child forked from this thread is a thread of another id.
        static const int forgetInChild = ::pthread_atfork(nullptr, nullptr, [] { t_threadId = 0; });
        static_cast<void>(forgetInChild);
        t_threadId = static_cast<DWORD>(gettid());
    }
    return t_threadId;
}

void SetThreadExceptionHandler(ThreadExceptionHandler handler) {
    std::lock_guard lock(HandlerLock());
    Handler() = std::move(handler);
}

Thread::Thread(std::string name, Procedure procedure, ThreadStart start, int /*priority*/)
    : m_state(std::make_shared<State>(std::move(name), std::move(procedure))) {
    if (start == ThreadStart::Running) {
        m_state->launch = State::Launch::Run;
        m_state->resumed.Set();
    }
    if (TakeCreationFailure(m_state->name)) {
        m_state.reset();
        return;
    }
    try {
        std::thread([state = m_state] { Run(state); }).detach();
    } catch (const std::system_error&) {
        m_state.reset();
        return;
    }
    m_state->started.Wait(INFINITE);
}

DWORD Thread::Id() const {
    return m_state ? m_state->id.load() : 0;
}

const std::string& Thread::Name() const {
    static const std::string none;
    return m_state ? m_state->name : none;
}

void Thread::Launch(State& state, bool run) {
    auto waiting = State::Launch::Waiting;
    state.launch.compare_exchange_strong(waiting, run ? State::Launch::Run : State::Launch::Cancelled);
    state.resumed.Set();
}

void Thread::Resume() {
    if (m_state)
        Launch(*m_state, true);
}

void Thread::RequestStop() {
    if (!m_state)
        return;
    m_state->stopRequested = true;
    Launch(*m_state, false);
}

bool Thread::StopRequested() const {
    return m_state && m_state->stopRequested;
}

bool Thread::CurrentStopRequested() {
    return t_stopFlag != nullptr && t_stopFlag->load();
}

bool Thread::Wait(DWORD ms) const {
    return !m_state || m_state->finished.Wait(ms);
}

bool Thread::Stop(DWORD ms) {
    RequestStop();
    if (Wait(ms))
        return true;
    std::fprintf(stderr, "thread \"%s\" [%08x] did not stop within %u ms; left running\n", Name().c_str(),
                 static_cast<unsigned>(Id()), static_cast<unsigned>(ms));
    return false;
}

void Thread::FailNextCreationForTesting(std::string name) {
    std::lock_guard lock(CreationFailureLock());
    FailingName() = std::move(name);
}

std::optional<DWORD> Thread::ExitCode() const {
    if (!m_state || !m_state->finished.Wait(0))
        return std::nullopt;
    return m_state->exitCode.load();
}

} // namespace platform
