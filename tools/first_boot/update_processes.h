#pragma once

// The update program's process, window and command-line operations. A
// program is named by its device path ("\NAND_Flash\QXCTOC\DeviceHost.exe"),
// so that no host program of the same name is ever found or ended.
#include <string>
#include <string_view>

#include "platform/os/process.h"
#include "platform/os/process_handle.h"
#include "platform/ui/handles.h"

// What a process ended by force is given to end: up to 1,000 ms.
inline constexpr DWORD kForcedEndWaitMs = 1000;

// The id of the first running process of the program (lowest id), or 0.
platform::ProcessId FindProcessByName(std::string_view program);

// Ends the first running process of the program: false when none runs, it
// is the calling process, or it has not ended within `waitMs`.
bool TerminateProcessByName(std::string_view program, DWORD waitMs = kForcedEndWaitMs);

// The same for a process known by its id; false for 0 and the caller.
bool TerminateProcessById(platform::ProcessId id, DWORD waitMs = kForcedEndWaitMs);

// Starts the program with the command line; the new process's id, or 0.
// The process runs on without the caller.
platform::ProcessId StartProcessGetId(std::string_view program, std::string_view commandLine);

// Starts the program and hands its process to the caller (not valid on
// failure).
platform::Process StartProcessGetHandle(std::string_view program, std::string_view commandLine);

// The same, the process into `information`; true on success.
bool StartProcess(std::string_view program, std::string_view commandLine, platform::Process& information);

// A handle of the running process (not valid when there is none).
platform::ProcessHandle OpenProcessById(platform::ProcessId id);

// True when the process cannot be opened (it is gone) or ends within the
// time-out (ms of platform time).
bool WaitForProcessEnd(platform::ProcessId id, DWORD timeoutMs);

// The process's main window: its first top-level window that is nobody's
// child and has a border or a caption; none otherwise, and none for
// another process, whose windows this layer does not see.
HWND FindMainWindowOfProcess(platform::ProcessId id);

// `text` becomes the process's command line.
void GetCommandLineText(std::string& text);
