#pragma once

// A throwaway X server of the device's size for as long as the object lives,
// for tests of a program whose display goes away under it (Kill). Plain
// POSIX: the test process itself needs no window layer to use it.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

namespace ui_testing {

class ThrowawayDisplay {
public:
    ThrowawayDisplay() {
        int ready[2];
        if (pipe(ready) != 0) {
            return;
        }
        m_server = fork();
        if (m_server == 0) {
            close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "480x640x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // The server writes its number and the newline apart: the pipe is read
        // up to the newline (or the server's end), through signals to this
        // process.
        std::string written;
        char chunk[16];
        while (m_server > 0 && written.find('\n') == std::string::npos) {
            const ssize_t got = read(ready[0], chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            written.append(chunk, static_cast<std::size_t>(got));
        }
        close(ready[0]);
        if (const std::size_t end = written.find('\n'); end != std::string::npos && end > 0) {
            m_name = ":" + written.substr(0, end);
        }
    }
    ~ThrowawayDisplay() { Kill(); }
    ThrowawayDisplay(const ThrowawayDisplay&) = delete;
    ThrowawayDisplay& operator=(const ThrowawayDisplay&) = delete;

    // The display's name (":N"); empty when the server did not start.
    const std::string& Name() const { return m_name; }
    // The server goes at once, as a crashed or unplugged one does.
    void Kill() {
        if (m_server > 0) {
            kill(m_server, SIGKILL);
            waitpid(m_server, nullptr, 0);
            m_server = -1;
        }
    }

private:
    pid_t m_server = -1;
    std::string m_name;
};

} // namespace ui_testing
