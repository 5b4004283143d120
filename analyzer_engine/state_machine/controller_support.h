#pragma once

// Small helpers shared by the controller's source files: the debug-log line,
// texts by number and the thread id of a trace.
#include <utility>

#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "platform/os/thread.h"
#include "shared_types/util/toc_gen_util.h"

namespace controller_support {

// The controller when it exists; never creates it.
CStateMachineController1* ExistingController();

template <class... Args> void Log(LPCTSTR format, const Args&... args) {
    CString text;
    text.Format(format, args...);
    CStateMachineController1::WriteToDebugFile(text);
}

inline void Log(LPCTSTR text) {
    CStateMachineController1::WriteToDebugFile(CString(text));
}

inline CString Text(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

inline unsigned ThreadId() {
    return static_cast<unsigned>(platform::CurrentThreadId());
}

} // namespace controller_support

namespace controller_support {

// Runs `action` when the scope ends, also by an exception.
template <class Action> class OnExit {
public:
    explicit OnExit(Action action) : m_action(std::move(action)) {}
    ~OnExit() { m_action(); }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

private:
    Action m_action;
};

} // namespace controller_support
