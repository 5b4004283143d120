#pragma once

// The panel as DeviceHost starts it on a display server, seen from outside
// as a user sees it: its process, its windows on the screen and their
// stacking, and the login typed on the keyboard (xdotool, xwininfo).
#include <sys/types.h>

#include <string>
#include <vector>

namespace panel_launch {

// The non-empty parts of a text between separators.
std::vector<std::string> Words(const std::string& text, char separator);

// The child of `parent` running the executable `program`; -1 when none.
pid_t ChildRunning(pid_t parent, const std::string& program);

// The visible top-level windows of a process whose caption matches the
// pattern (a regular expression; "" any).
std::vector<unsigned long> WindowsOf(pid_t process, const std::string& caption = "");
// A window's place on the screen.
struct Place {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
Place PlaceOf(unsigned long window);
// The windows shown of a process that cover some of the screen (Qt's 1x1
// group leader covers nothing a user sees).
std::vector<unsigned long> ShownWindowsOf(pid_t process);

// The place of a window in the screen's stack: higher is nearer the viewer;
// -1 when the screen has no such window.
int StackIndex(unsigned long window);

// Types the user and password into the login window and presses Enter.
void TypeLogin(unsigned long window, const std::string& user, const std::string& password);

// Polls `done` every 100 ms for at most `seconds`.
bool WaitFor(int seconds, bool (*done)(void*), void* context);
template <class Done> bool WaitFor(int seconds, Done done) {
    return WaitFor(
        seconds, [](void* context) { return (*static_cast<Done*>(context))(); }, &done);
}

} // namespace panel_launch
