#pragma once

// Driving a program on an X display from outside, as a user would, through
// the display server's command-line tools (xdotool, xwininfo). Header only:
// a test process needs no window layer to use it.
#include <cstdio>
#include <string>

namespace ui_testing {

// What a command prints on its standard output.
inline std::string CommandOutput(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t read; (read = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            text.append(buffer, read);
        }
        pclose(pipe);
    }
    return text;
}

// Types a login into the login window `window` and confirms it; `xdotool`
// is the command to run, with whatever names the display in front of it.
inline void TypeLogin(const std::string& xdotool, const std::string& window, const std::string& user,
                      const std::string& password) {
    CommandOutput(xdotool + " windowfocus --sync " + window + " type --delay 20 '" + user + "'");
    CommandOutput(xdotool + " key Tab type --delay 20 '" + password + "'");
    CommandOutput(xdotool + " key Return");
}

} // namespace ui_testing
