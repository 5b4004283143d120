#pragma once

// Programs of the device as host processes. A program path is a device path:
// "\NAND_FLASH\qxctoc\OperatorPanel.exe" runs the executable "OperatorPanel"
// of that folder (a trailing ".exe" is dropped after the folder is resolved;
// a file that really carries the ".exe" is taken when the bare name is
// missing). Calls set the per-thread last error on failure.
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/wintypes.h"

namespace platform {

using ProcessId = int;

inline constexpr DWORD STILL_ACTIVE = 259;

class Process {
public:
    Process() = default;
    // Without Wait(), an ended child is reaped in the background; a running
    // one goes on running.
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts the program with a command line of arguments, split as Windows
    // programs split theirs (SplitCommandLine). Not IsValid() on failure
    // (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ...).
    static Process Start(std::string_view program, std::string_view commandLine);

    // Whether Start would find the program's executable.
    static bool Exists(std::string_view program);

    bool IsValid() const { return m_id > 0; }
    ProcessId Id() const { return m_id; }

    // Waits up to timeoutMs of platform time (INFINITE: no limit); true when
    // the process has ended (ERROR_TIMEOUT otherwise).
    bool Wait(DWORD timeoutMs);

    // The exit code once ended (a process ended by Terminate() has the code
    // given there; one killed by a signal 128 + the signal), else STILL_ACTIVE.
    bool GetExitCode(DWORD& code);

    // Ends the process (SIGTERM, then SIGKILL after waitMs) and waits for it.
    bool Terminate(DWORD exitCode, DWORD waitMs = 1000);

    // The running processes whose executable is the given program (resolved
    // as by Start), lowest id first. Only programs of the device are found,
    // never other host programs of the same name.
    static std::vector<ProcessId> FindByName(std::string_view program);

    // Ends a process found by FindByName: SIGTERM, SIGKILL when it has not
    // ended after half of waitMs; true when it ended (after SIGKILL the wait
    // stretches to what the kernel needs to tear the process down). False for
    // 0, for the calling process and for a process that does not exist.
    static bool TerminateById(ProcessId id, DWORD waitMs);

    static ProcessId CurrentId();

    // Splits a command line like Windows programs: blanks and tabs separate
    // arguments; double quotes group ("" inside quotes is one quote);
    // 2n backslashes before a quote give n backslashes, 2n+1 give n and a
    // literal quote; other backslashes are literal.
    static std::vector<std::string> SplitCommandLine(std::string_view commandLine);

private:
    bool Reap(bool block);

    ProcessId m_id = 0;
    bool m_ended = false;
    bool m_terminated = false;
    DWORD m_exitCode = STILL_ACTIVE;
};

} // namespace platform
