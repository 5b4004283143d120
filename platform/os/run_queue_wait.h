#pragma once

// How long the threads of this process have waited for a processor: the time
// the host kept them ready to run but on its run queue, which a scaled clock
// must not count as time in which they could act.
#include <sys/types.h>

#include <cstdint>
#include <map>

namespace platform::clock_detail {

class RunQueueWait {
public:
    RunQueueWait() = default;
    ~RunQueueWait();
    RunQueueWait(const RunQueueWait&) = delete;
    RunQueueWait& operator=(const RunQueueWait&) = delete;

    // The longest time in host nanoseconds one of the process's threads, but
    // the calling one, has waited on the run queue since the last call (the
    // threads' waits overlap on a busy host: added up, they would hold a
    // clock many times over); a thread's wait counts once it has got a
    // processor again. 0 where the host does not keep the figure.
    std::int64_t TakeLongestNs();

private:
    struct Task {
        int fd = -1;
        std::int64_t waitedNs = 0;
    };
    void FindTasks();
    static std::int64_t ReadWaitedNs(int fd);

    std::map<pid_t, Task> m_tasks;
    int m_untilSearch = 0;
};

} // namespace platform::clock_detail
