/*
 * Starts device programs as host child processes, and waits for, ends or finds them. Start
 * resolves the device path to a host file, splits the command line and spawns the child; from then
 * on Wait, GetExitCode, Terminate and the destructor learn of its end through Reap, which collects
 * the status once and keeps it. FindByName and TerminateById handle processes that need not be
 * children, so they read /proc instead of calling waitpid. Timed waits of both kinds share one
 * polling loop.
 */
#include "platform/os/process.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <utility>

#include "platform/os/clock.h"
#include "platform/os/file_internal.h"
#include "platform/os/host_path.h"
#include "platform/os/win_error.h"

extern char** environ;

namespace platform {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(2);

bool IsRegularFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The host executable of a device program path: "X.exe" is the file "X" of
// the folder, or "X.exe" itself when only that exists. Nothing (last error
// set) when neither exists.
std::optional<std::string> ResolveProgram(std::string_view program) {
    std::string_view bare = program;
    if (bare.size() > 4 && HostPath::Fold(bare.substr(bare.size() - 4)) == ".exe") {
        bare.remove_suffix(4);
    }
    // The bare name goes first: with both "X" and "X.exe" in the folder, "X" is taken. A path
    // without the suffix is merely tried twice.
    for (const std::string_view candidate : {bare, program}) {
        std::optional<std::string> host = file_internal::ResolveInExistingFolder(candidate);
        if (!host) {
            return std::nullopt;
        }
        if (IsRegularFile(*host)) {
            return host;
        }
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
}

// FindByName compares the result with the exe links in /proc, which hold resolved paths, so
// symbolic links must be resolved here too. If the file itself cannot be resolved, its parent
// folder is and the leaf is appended.
std::string CanonicalPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) != nullptr) {
        return buffer;
    }
    const std::string parent = file_internal::ParentOf(path);
    if (::realpath(parent.c_str(), buffer) != nullptr) {
        return std::string(buffer) + "/" + file_internal::LeafOf(path);
    }
    return path;
}

// True when a process (not necessarily our child) no longer runs: it is gone
// or a zombie waiting for its parent.
bool HasExited(ProcessId id) {
    // Signal 0 only tests for existence. Other errors, such as missing permission, still mean that
    // the process is there.
    if (::kill(id, 0) != 0 && errno == ESRCH) {
        return true;
    }
    std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return true;
    }
    // The program name stands in parentheses and may hold some itself, so the last one counts: in
    // "42 (a) b) S 1" the state is S, two places after it. A line too short for a state counts as
    // running.
    const std::size_t close = line.rfind(')');
    const char state = close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
    return state == 'Z' || state == 'X';
}

// A killed process cannot refuse to end; the wait after SIGKILL only covers
// the kernel tearing it down, which on a loaded host outlasts a short budget.
DWORD KilledWaitMs(DWORD waitMs) {
    constexpr DWORD kTeardownMs = 10000;
    // The part of the budget not spent on SIGTERM, but at least 10 seconds: 1000 gives 10000,
    // 30000 gives 15000.
    return std::max<DWORD>(waitMs - waitMs / 2, kTeardownMs);
}

// Polls `ended` until it holds or the platform-time deadline passes.
template <class Ended> bool WaitUntil(DWORD timeoutMs, Ended ended) {
    const auto deadline = Clock::HostDeadline(timeoutMs);
    for (;;) {
        // Tested before the deadline, so a timeout of 0 still makes one check.
        if (ended()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

} // namespace

Process::~Process() {
    if (IsValid() && !m_ended && !Reap(false)) {
        // Reap the child whenever it ends, so that it leaves no zombie.
        const ProcessId id = m_id;
        // The id is captured by value because this object is gone by the time the child ends.
        std::thread([id] {
            int status = 0;
            while (::waitpid(id, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
}

// The 0 left in the source makes it invalid, so its destructor does not reap a child that now
// belongs here.
Process::Process(Process&& other) noexcept
    : m_id(std::exchange(other.m_id, 0)), m_ended(other.m_ended), m_terminated(other.m_terminated),
      m_exitCode(other.m_exitCode) {}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        // Takes over the present child; its destructor, at the end of this block, reaps that child
        // or leaves it to a background thread.
        Process old(std::move(*this));
        m_id = std::exchange(other.m_id, 0);
        m_ended = other.m_ended;
        m_terminated = other.m_terminated;
        m_exitCode = other.m_exitCode;
    }
    return *this;
}

Process Process::Start(std::string_view program, std::string_view commandLine) {
    Process process;
    const std::optional<std::string> executable = ResolveProgram(program);
    if (!executable) {
        return process;
    }
    std::vector<std::string> arguments = SplitCommandLine(commandLine);
    // The command line holds arguments only, so argv[0] is added here. This must come before the
    // pointers are taken, since inserting moves the strings.
    arguments.insert(arguments.begin(), *executable);
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    // The child starts with default signal handling and nothing blocked,
    // whatever the starting thread had set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    // Without these flags the mask and the defaults set above would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t id = 0;
    const int error = ::posix_spawn(&id, executable->c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        // posix_spawn returns its error number instead of setting errno.
        SetLastErrorFromErrno(error);
        return process;
    }
    process.m_id = id;
    SetLastError(ERROR_SUCCESS);
    return process;
}

// Collects the child's status at most once. After that the kernel may give the id to another
// process, so m_ended bars further waitpid calls. False means that the child still runs or that
// waitpid failed.
bool Process::Reap(bool block) {
    if (m_ended) {
        return true;
    }
    int status = 0;
    pid_t result = 0;
    do {
        result = ::waitpid(m_id, &status, block ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result != m_id) {
        return false;
    }
    m_ended = true;
    if (m_terminated) {
        return true; // keeps the code given to Terminate()
    }
    if (WIFEXITED(status)) {
        // Only the low 8 bits of an exit status arrive: exit(300) is seen as 44.
        m_exitCode = static_cast<DWORD>(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        // A child killed by SIGKILL (9) gets 137.
        m_exitCode = static_cast<DWORD>(128 + WTERMSIG(status));
    }
    return true;
}

bool Process::Wait(DWORD timeoutMs) {
    if (!IsValid()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (timeoutMs == INFINITE) {
        return Reap(true);
    }
    return WaitUntil(timeoutMs, [this] { return Reap(false); });
}

bool Process::GetExitCode(DWORD& code) {
    if (!IsValid()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    code = Reap(false) ? m_exitCode : STILL_ACTIVE;
    return true;
}

bool Process::Terminate(DWORD exitCode, DWORD waitMs) {
    if (!IsValid()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // A child that has already ended keeps its own exit code.
    if (Reap(false)) {
        return true;
    }
    // Set before the signal is sent, so that the Reap which sees the end keeps this code.
    m_terminated = true;
    m_exitCode = exitCode;
    ::kill(m_id, SIGTERM);
    if (Wait(waitMs / 2)) {
        return true;
    }
    ::kill(m_id, SIGKILL);
    return Wait(KilledWaitMs(waitMs));
}

bool Process::Exists(std::string_view program) {
    return ResolveProgram(program).has_value();
}

std::vector<ProcessId> Process::FindByName(std::string_view program) {
    std::vector<ProcessId> found;
    const std::optional<std::string> executable = ResolveProgram(program);
    if (!executable) {
        return found;
    }
    const std::string wanted = CanonicalPath(*executable);
    const std::string deleted = " (deleted)";
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        SetLastErrorFromErrno();
        return found;
    }
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        // Skips entries that are not process ids, such as "self".
        if (id <= 0 || *end != '\0') {
            continue;
        }
        char target[PATH_MAX];
        const std::string link = std::string("/proc/") + entry->d_name + "/exe";
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        // Kernel threads and processes of other users may have no readable link.
        if (length <= 0) {
            continue;
        }
        std::string_view exe(target, static_cast<std::size_t>(length));
        // A program replaced on disk while running still counts as itself.
        if (exe.size() > deleted.size() && exe.substr(exe.size() - deleted.size()) == deleted) {
            exe.remove_suffix(deleted.size());
        }
        if (exe == wanted) {
            found.push_back(static_cast<ProcessId>(id));
        }
    }
    ::closedir(proc);
    std::sort(found.begin(), found.end());
    SetLastError(found.empty() ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS);
    return found;
}

bool Process::TerminateById(ProcessId id, DWORD waitMs) {
    // kill() takes 0 and negative ids as process groups, so these must not reach it.
    if (id <= 0 || id == CurrentId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (HasExited(id)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    ::kill(id, SIGTERM);
    if (WaitUntil(waitMs / 2, [id] { return HasExited(id); })) {
        return true;
    }
    ::kill(id, SIGKILL);
    return WaitUntil(KilledWaitMs(waitMs), [id] { return HasExited(id); });
}

ProcessId Process::CurrentId() {
    return static_cast<ProcessId>(::getpid());
}

std::vector<std::string> Process::SplitCommandLine(std::string_view line) {
    std::vector<std::string> arguments;
    std::string current;
    // Kept apart from current being non-empty, so that "" yields an empty argument instead of
    // none.
    bool inArgument = false;
    bool inQuotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\\') {
            std::size_t count = 0;
            while (i < line.size() && line[i] == '\\') {
                ++count;
                ++i;
            }
            const bool beforeQuote = i < line.size() && line[i] == '"';
            // Three backslashes and a quote give one backslash and a literal quote; two give one
            // backslash and leave the quote to open or close a group.
            current.append(beforeQuote ? count / 2 : count, '\\');
            if (beforeQuote && count % 2 == 1) {
                current += '"'; // an escaped quote
            } else {
                --i; // the quote (or other character) is handled next
            }
            inArgument = true;
        } else if (c == '"') {
            if (inQuotes && i + 1 < line.size() && line[i + 1] == '"') {
                current += '"';
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
            inArgument = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (inArgument) {
                arguments.push_back(std::move(current));
                current.clear();
                inArgument = false;
            }
        } else {
            current += c;
            inArgument = true;
        }
    }
    // The last argument has no blank after it to end it; an unclosed quote also ends here.
    if (inArgument) {
        arguments.push_back(std::move(current));
    }
    return arguments;
}

} // namespace platform
