// A recording stand-in for the programs the boot tools start and end: it
// appends its own path (relative to $QXCTOC_ROOT) and its arguments as one
// line of <root>/launches. With "--stay" it then runs until it is ended;
// with "--ignore-term" as well, SIGTERM does not end it.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    const char* root = std::getenv("QXCTOC_ROOT");
    if (root == nullptr) {
        return 2;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string base = std::filesystem::canonical(root).string();
    std::string line = self.starts_with(base + "/") ? self.substr(base.size() + 1) : self;
    bool stay = false;
    for (int i = 1; i < argc; ++i) {
        line += std::string(" ") + argv[i];
        stay = stay || std::strcmp(argv[i], "--stay") == 0;
        if (std::strcmp(argv[i], "--ignore-term") == 0) {
            ::signal(SIGTERM, SIG_IGN);
        }
    }
    line += "\n";
    const int fd = ::open((std::string(root) + "/launches").c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        return 1;
    }
    ::close(fd);
    while (stay) {
        ::pause();
    }
    return 0;
}
