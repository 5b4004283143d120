/*
 * Watches a running program from outside, through /proc and the text that xdotool and xwininfo
 * print, and turns this into process ids, window ids, places and stack positions. Words cuts the
 * tools' output into lines, which the window functions then parse. ShownWindowsOf joins two of
 * them: it asks PlaceOf for the size of each window that WindowsOf finds. Nothing is kept between
 * calls, so an answer holds only for the moment it was taken, and WaitFor repeats a check until it
 * comes true.
 */
#include "operator_panel/launch/launched_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/os/event.h"
#include "platform/os/tests/file_text.h"
#include "platform/ui/testing/x_input.h"

namespace panel_launch {

std::vector<std::string> Words(const std::string& text, char separator) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; std::getline(in, word, separator);) {
        if (!word.empty()) {
            words.push_back(word);
        }
    }
    return words;
}

pid_t ChildRunning(pid_t parent, const std::string& program) {
    std::error_code error;
    // The exe link in /proc names the resolved file, so symbolic links in the program's path are
    // resolved before the two are compared.
    const std::string wanted = std::filesystem::canonical(program, error).string();
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        std::error_code unreadable;
        if (name.find_first_not_of("0123456789") != std::string::npos ||
            std::filesystem::read_symlink(entry.path() / "exe", unreadable).string() != wanted) {
            continue;
        }
        const std::string stat = platform::testing::FileText(entry.path().string() + "/stat");
        // The program's name stands in brackets and may itself hold blanks or a ')', so the fields
        // are read from behind the last one: "12 (a b) S 7" gives state S and ppid 7. Without a
        // ')' ppid stays -1.
        const std::size_t close = stat.rfind(')');
        std::istringstream fields(close == std::string::npos ? std::string() : stat.substr(close + 2));
        char state = 0;
        pid_t ppid = -1;
        fields >> state >> ppid;
        if (ppid == parent) {
            return static_cast<pid_t>(std::stol(name));
        }
    }
    return -1;
}

std::vector<unsigned long> WindowsOf(pid_t process, const std::string& caption) {
    std::vector<unsigned long> windows;
    for (const std::string& word :
         Words(ui_testing::CommandOutput("xdotool search --all --onlyvisible --pid " +
                                         std::to_string(process) + " --name '" + caption + "' 2>/dev/null"),
               '\n')) {
        windows.push_back(std::stoul(word));
    }
    return windows;
}

Place PlaceOf(unsigned long window) {
    Place place;
    for (const std::string& line :
         Words(ui_testing::CommandOutput("xwininfo -id " + std::to_string(window) + " 2>/dev/null"), '\n')) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, colon);
        // atoi skips the blanks behind the colon, so "  Width: 480" gives 480.
        const auto value = [&] { return std::atoi(line.c_str() + colon + 1); };
        if (key.find("Absolute upper-left X") != std::string::npos) {
            place.x = value();
        } else if (key.find("Absolute upper-left Y") != std::string::npos) {
            place.y = value();
        } else if (key == "  Width") {
            place.width = value();
        } else if (key == "  Height") {
            place.height = value();
        }
    }
    return place;
}

std::vector<unsigned long> ShownWindowsOf(pid_t process) {
    std::vector<unsigned long> shown;
    for (const unsigned long window : WindowsOf(process)) {
        const Place place = PlaceOf(window);
        // A window gone since it was listed has a place of zeros and drops out here too.
        if (place.width > 1 || place.height > 1) {
            shown.push_back(window);
        }
    }
    return shown;
}

int StackIndex(unsigned long window) {
    // The root's children, the top one first.
    std::vector<unsigned long> stack;
    for (const std::string& line :
         Words(ui_testing::CommandOutput("xwininfo -root -children 2>/dev/null"), '\n')) {
        const std::size_t id = line.find("0x");
        if (id != std::string::npos && line.find("children") == std::string::npos &&
            line.find("root window") == std::string::npos) {
            stack.push_back(std::stoul(line.substr(id), nullptr, 16));
        }
    }
    const auto found = std::find(stack.begin(), stack.end(), window);
    // The distance to the list's end grows towards the top: of three windows the top one gives 3
    // and the bottom one 1, so -1 ranks below them all.
    return found == stack.end() ? -1 : static_cast<int>(stack.end() - found);
}

void TypeLogin(unsigned long window, const std::string& user, const std::string& password) {
    ui_testing::TypeLogin("xdotool", std::to_string(window), user, password);
}

bool WaitFor(int seconds, bool (*done)(void*), void* context) {
    // Ten rounds a second: 2 seconds make 20 checks with a pause after each, and the last check
    // follows the final pause. With 0 seconds that last check is the only one.
    for (int round = 0; round < seconds * 10; ++round) {
        if (done(context)) {
            return true;
        }
        platform::Event(true, false).Wait(100);
    }
    return done(context);
}

} // namespace panel_launch
