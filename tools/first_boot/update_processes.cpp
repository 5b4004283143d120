/*
 * Finds, starts, ends and waits for programs through the platform's process classes. Ending by
 * name first looks up an id and then shares the path by id, and the three ways to start a program
 * all go through StartProcessGetHandle.
 */
#include "tools/first_boot/update_processes.h"

#include "platform/ui/styles.h"
#include "platform/ui/window_list.h"
#include "platform/ui/wnd.h"

platform::ProcessId FindProcessByName(std::string_view program) {
    const std::vector<platform::ProcessId> running = platform::Process::FindByName(program);
    return running.empty() ? 0 : running.front();
}

bool TerminateProcessByName(std::string_view program, DWORD waitMs) {
    // When no such process runs, the id is 0, which ends in a false result.
    return TerminateProcessById(FindProcessByName(program), waitMs);
}

bool TerminateProcessById(platform::ProcessId id, DWORD waitMs) {
    return platform::Process::TerminateById(id, waitMs);
}

platform::ProcessId StartProcessGetId(std::string_view program, std::string_view commandLine) {
    // The process object lasts only to the end of this statement; just the id is kept.
    return StartProcessGetHandle(program, commandLine).Id();
}

platform::Process StartProcessGetHandle(std::string_view program, std::string_view commandLine) {
    return platform::Process::Start(program, commandLine);
}

bool StartProcess(std::string_view program, std::string_view commandLine, platform::Process& information) {
    information = StartProcessGetHandle(program, commandLine);
    return information.IsValid();
}

platform::ProcessHandle OpenProcessById(platform::ProcessId id) {
    return platform::ProcessHandle::Open(id);
}

bool WaitForProcessEnd(platform::ProcessId id, DWORD timeoutMs) {
    const platform::ProcessHandle process = OpenProcessById(id);
    // The validity test comes first, so an invalid handle is never waited on.
    return !process.IsValid() || process.Wait(timeoutMs);
}

HWND FindMainWindowOfProcess(platform::ProcessId id) {
    if (id != platform::Process::CurrentId()) {
        return nullptr;
    }
    for (CWnd* window : platform::ui::TopLevelWindows()) {
        // WS_CAPTION consists of two bits, one of them WS_BORDER, so a window with only a border
        // matches as well.
        if (window->GetParent() == nullptr && (window->GetStyle() & WS_CAPTION) != 0) {
            return window->GetSafeHwnd();
        }
    }
    return nullptr;
}

void GetCommandLineText(std::string& text) {
    text = platform::CurrentCommandLine();
}
