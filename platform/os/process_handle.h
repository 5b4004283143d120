#pragma once

// A running process opened by its id, and the own process's command line.
// The handle stays with the process it opened: a later process that is
// given the same id is never taken for it.
#include <string>

#include "platform/os/process.h"
#include "platform/os/wintypes.h"

namespace platform {

class ProcessHandle {
public:
    ProcessHandle() = default;
    ~ProcessHandle();
    ProcessHandle(ProcessHandle&& other) noexcept;
    ProcessHandle& operator=(ProcessHandle&& other) noexcept;
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    // Not IsValid() when no process of that id exists (ERROR_INVALID_PARAMETER).
    static ProcessHandle Open(ProcessId id);

    bool IsValid() const { return m_fd >= 0; }
    ProcessId Id() const { return m_id; }

    // Waits up to timeoutMs of platform time (INFINITE: no limit); true
    // when the process has ended (ERROR_TIMEOUT otherwise).
    bool Wait(DWORD timeoutMs) const;

    void Close();

private:
    int m_fd = -1;
    ProcessId m_id = 0;
};

// The arguments the own process was started with, after the program,
// joined by single blanks.
std::string CurrentCommandLine();

} // namespace platform
