/*
 * Measures how long the process's other threads were ready to run but kept on a run queue, from
 * their schedstat files. TakeLongestNs reads each open descriptor, compares the total with the one
 * kept from the previous reading and returns the largest growth. FindTasks, run at the first call
 * and at every tenth after it, opens files for new threads and closes those of ended ones. The map
 * owns the descriptors until a thread ends or the destructor runs.
 */
#include "platform/os/run_queue_wait.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

namespace platform::clock_detail {
namespace {

// Threads come and go rarely: the list is read again every tenth call.
constexpr int kCallsPerSearch = 10;

} // namespace

RunQueueWait::~RunQueueWait() {
    for (const auto& [tid, task] : m_tasks)
        ::close(task.fd);
}

// /proc/<pid>/task/<tid>/schedstat: time on a processor, time waited on a run
// queue (both in ns), time slices.
std::int64_t RunQueueWait::ReadWaitedNs(int fd) {
    char text[96];
    // Reading at offset 0 gets fresh figures from a descriptor that stays open between calls.
    const ssize_t length = ::pread(fd, text, sizeof text - 1, 0);
    if (length <= 0)
        return -1;
    text[length] = '\0';
    char* end = nullptr;
    std::strtoll(text, &end, 10);
    // The first number is only stepped over: "5000 1200 7" gives 1200. Without a second number end
    // stays at waited and the result is -1.
    const char* waited = end;
    const long long ns = std::strtoll(waited, &end, 10);
    return end == waited ? -1 : ns;
}

void RunQueueWait::FindTasks() {
    DIR* folder = ::opendir("/proc/self/task");
    if (folder == nullptr)
        return;
    const pid_t self = ::gettid();
    std::set<pid_t> alive;
    while (const dirent* entry = ::readdir(folder)) {
        const pid_t tid = static_cast<pid_t>(std::atoi(entry->d_name));
        // The entries "." and ".." become 0 in atoi and are skipped here.
        if (tid <= 0 || tid == self)
            continue;
        alive.insert(tid);
        if (m_tasks.count(tid) != 0)
            continue;
        const std::string path = "/proc/self/task/" + std::to_string(tid) + "/schedstat";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const std::int64_t waited = ReadWaitedNs(fd);
        if (waited < 0) {
            ::close(fd);
            continue;
        }
        // The present total is the baseline, so waiting done before the thread was found is not
        // counted.
        m_tasks[tid] = Task{fd, waited};
    }
    ::closedir(folder);
    for (auto task = m_tasks.begin(); task != m_tasks.end();) {
        if (alive.count(task->first) != 0) {
            ++task;
            continue;
        }
        ::close(task->second.fd);
        task = m_tasks.erase(task);
    }
}

std::int64_t RunQueueWait::TakeLongestNs() {
    if (m_untilSearch-- <= 0) {
        FindTasks();
        m_untilSearch = kCallsPerSearch - 1;
    }
    std::int64_t longest = 0;
    for (auto task = m_tasks.begin(); task != m_tasks.end();) {
        const std::int64_t waited = ReadWaitedNs(task->second.fd);
        if (waited < 0) { // ended: its number may come back for a new thread
            ::close(task->second.fd);
            task = m_tasks.erase(task);
            continue;
        }
        longest = std::max(longest, waited - task->second.waitedNs);
        task->second.waitedNs = waited;
        ++task;
    }
    return longest;
}

} // namespace platform::clock_detail
