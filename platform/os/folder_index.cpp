#include "platform/os/folder_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <unordered_map>

#include "platform/os/host_path.h"

namespace platform::folder_index {

namespace {

// Enough for the folders one process works in; the least recently used is
// dropped beyond it (and simply listed again when it is needed once more).
constexpr std::size_t kMaxFolders = 64;

// Only changes of the names matter; the watch's own end (folder deleted or
// its file system gone) always arrives as IN_IGNORED.
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

// Folded name -> the entries that fold to it, in byte order.
using Names = std::unordered_map<std::string, std::set<std::string>>;

bool List(const std::string& folder, Names& names, struct stat& identity) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return false;
    }
    const bool ok = ::fstat(fd, &identity) == 0;
    names.clear();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names[HostPath::Fold(name)].insert(name);
        }
    }
    ::closedir(dir);
    return ok;
}

std::optional<std::string> Pick(const Names& names, const std::string& folded) {
    const auto found = names.find(folded);
    if (found == names.end() || found->second.empty()) {
        return std::nullopt;
    }
    return *found->second.begin();
}

struct Folder {
    dev_t device = 0;
    ino_t inode = 0;
    Names names;
    // Not listed yet, or a notification was lost: list before the next use.
    bool stale = true;
    std::uint64_t lastUse = 0;
};

class Index {
public:
    Index() {
        // A child forked without exec shares the parent's notification queue:
        // reading it there would steal the parent's events. The child starts
        // its own; the lock is held across fork so no half-made change is copied.
        ::pthread_atfork([] { Instance().m_mutex.lock(); }, [] { Instance().m_mutex.unlock(); },
                         [] { Instance().ResetInChild(); });
    }

    static Index& Instance() {
        // Never destroyed: lookups may still run while the process exits.
        static Index* const index = new Index;
        return *index;
    }

    std::optional<std::string> Find(const std::string& folder, const std::string& folded) {
        struct stat info;
        if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            return std::nullopt;
        }
        std::lock_guard lock(m_mutex);
        if (StartNotifications()) {
            Drain();
            if (const Folder* current = Current(folder, info)) {
                return Pick(current->names, folded);
            }
        }
        // Without notifications (or a watch) nothing can be kept: list each time.
        Names names;
        struct stat identity;
        return List(folder, names, identity) ? Pick(names, folded) : std::nullopt;
    }

private:
    bool StartNotifications() {
        if (m_notify < 0 && !m_notifyFailed) {
            m_notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            m_notifyFailed = m_notify < 0;
        }
        return m_notify >= 0;
    }

    // The index of `folder`, whose identity `info` has just been read; listed
    // and watched when new, replaced or stale. Null when it cannot be kept.
    const Folder* Current(const std::string& folder, const struct stat& info) {
        int watch = -1;
        const auto known = m_watchOf.find(folder);
        if (known != m_watchOf.end()) {
            watch = known->second;
        }
        auto found = m_folders.find(watch);
        if (found == m_folders.end() || found->second.device != info.st_dev ||
            found->second.inode != info.st_ino) {
            watch = ::inotify_add_watch(m_notify, folder.c_str(), kWatchMask);
            if (watch < 0) {
                return nullptr;
            }
            m_watchOf[folder] = watch;
            found = m_folders.try_emplace(watch).first;
            found->second.stale = found->second.stale || found->second.device != info.st_dev ||
                                  found->second.inode != info.st_ino;
        }
        Folder& current = found->second;
        current.lastUse = ++m_uses;
        if (current.stale) {
            // Watched before listing: what changes meanwhile is in the queue and
            // is applied on top, in order, so the last word on each name wins.
            struct stat identity;
            if (!List(folder, current.names, identity)) {
                Forget(watch, true);
                return nullptr;
            }
            current.device = identity.st_dev;
            current.inode = identity.st_ino;
            current.stale = false;
            Drain();
            DropLeastRecentlyUsed();
            // The folder may have gone while it was listed.
            found = m_folders.find(watch);
            return found != m_folders.end() && !found->second.stale ? &found->second : nullptr;
        }
        return &current;
    }

    void Drain() {
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t got = ::read(m_notify, buffer, sizeof buffer);
            if (got <= 0) {
                return;
            }
            for (ssize_t at = 0; at < got;) {
                inotify_event event;
                std::memcpy(&event, buffer + at, sizeof event);
                Apply(event, buffer + at + sizeof event);
                at += static_cast<ssize_t>(sizeof event + event.len);
            }
        }
    }

    void Apply(const inotify_event& event, const char* name) {
        if ((event.mask & IN_Q_OVERFLOW) != 0) {
            for (auto& [watch, folder] : m_folders) {
                folder.stale = true;
            }
            return;
        }
        if ((event.mask & IN_IGNORED) != 0) {
            Forget(event.wd, false);
            return;
        }
        const auto found = m_folders.find(event.wd);
        if (found == m_folders.end() || found->second.stale || event.len == 0) {
            return;
        }
        const std::string entry(name, ::strnlen(name, event.len));
        const std::string folded = HostPath::Fold(entry);
        if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
            found->second.names[folded].insert(entry);
        } else if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
            const auto same = found->second.names.find(folded);
            if (same != found->second.names.end() && same->second.erase(entry) != 0 && same->second.empty()) {
                found->second.names.erase(same);
            }
        }
    }

    void DropLeastRecentlyUsed() {
        while (m_folders.size() > kMaxFolders) {
            auto oldest = m_folders.begin();
            for (auto it = m_folders.begin(); it != m_folders.end(); ++it) {
                if (it->second.lastUse < oldest->second.lastUse) {
                    oldest = it;
                }
            }
            Forget(oldest->first, true);
        }
    }

    void Forget(int watch, bool removeWatch) {
        if (removeWatch) {
            ::inotify_rm_watch(m_notify, watch);
        }
        m_folders.erase(watch);
        std::erase_if(m_watchOf, [watch](const auto& entry) { return entry.second == watch; });
    }

    void ResetInChild() {
        if (m_notify >= 0) {
            ::close(m_notify);
        }
        m_notify = -1;
        m_notifyFailed = false;
        m_folders.clear();
        m_watchOf.clear();
        m_mutex.unlock();
    }

    std::mutex m_mutex;
    int m_notify = -1;
    bool m_notifyFailed = false;
    std::unordered_map<int, Folder> m_folders;      // by watch
    std::unordered_map<std::string, int> m_watchOf; // host folder -> watch
    std::uint64_t m_uses = 0;
};

} // namespace

std::optional<std::string> FindFolded(const std::string& folder, const std::string& folded) {
    return Index::Instance().Find(folder, folded);
}

} // namespace platform::folder_index
