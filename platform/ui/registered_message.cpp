#include "platform/ui/registered_message.h"

#include "platform/os/host_path.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace {

constexpr UINT kFirst = 0xC000;
constexpr UINT kLast = 0xFFFF;
constexpr const char* kTableFile = "\\registered_messages.dat";
constexpr std::size_t kNumberDigits = 4;

// A name as the table keeps it: letter case folded, each UTF-16 unit as four
// hexadecimal digits, so that no name can break a line of the file.
std::string KeyOf(LPCTSTR name) {
    std::string key;
    for (; *name != 0; ++name) {
        char16_t unit = *name;
        if (unit >= u'a' && unit <= u'z')
            unit = static_cast<char16_t>(unit - 0x20);
        char digits[kNumberDigits + 1];
        std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(unit));
        key += digits;
    }
    return key;
}

// The table file of the root, locked against every other process for as
// long as the object lives. Its lines are "<number> <name key>"; a later
// line of a name replaces an earlier one.
class TableFile {
public:
    TableFile() {
        const auto host = platform::HostPath::Resolve(kTableFile);
        if (!host)
            return;
        m_fd = ::open(host->c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW,
                      platform::kHostFileMode);
        while (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(m_fd);
                m_fd = -1;
            }
        }
    }
    ~TableFile() {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;

    // The names and numbers of the table; empty when there is no file.
    std::map<std::string, UINT> Read() const {
        std::string text;
        char buffer[4096];
        ssize_t got = 0;
        for (off_t at = 0; m_fd >= 0 && (got = ::pread(m_fd, buffer, sizeof buffer, at)) != 0; at += got) {
            if (got < 0) {
                if (errno == EINTR) {
                    got = 0;
                    continue;
                }
                break;
            }
            text.append(buffer, static_cast<std::size_t>(got));
        }
        std::map<std::string, UINT> table;
        std::string_view rest(text);
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            if (end == std::string_view::npos)
                break; // a line still being written by a process that died
            const std::string_view line = rest.substr(0, end);
            rest.remove_prefix(end + 1);
            unsigned number = 0;
            if (line.size() > kNumberDigits + 1 && line[kNumberDigits] == ' ' &&
                std::sscanf(std::string(line.substr(0, kNumberDigits)).c_str(), "%4X", &number) == 1 &&
                number >= kFirst && number <= kLast)
                table[std::string(line.substr(kNumberDigits + 1))] = number;
        }
        return table;
    }

    void Append(UINT number, const std::string& key) {
        if (m_fd < 0)
            return;
        char digits[kNumberDigits + 2];
        // Registered numbers lie in 0xC000 to 0xFFFF: four digits.
        std::snprintf(digits, sizeof digits, "%04X ", number & 0xFFFFu);
        const std::string line = digits + key + "\n";
        // One write of the whole line: readers never see half of it.
        while (::write(m_fd, line.data(), line.size()) < 0 && errno == EINTR) {
        }
    }

private:
    int m_fd = -1;
};

// The names this process holds: once handed out, a number stays its name's
// for the whole process, whatever becomes of the file.
struct Held {
    std::mutex lock;
    std::map<std::string, UINT> byName;
    std::map<UINT, std::string> byNumber;
};

Held& TheHeld() {
    static Held held;
    return held;
}

} // namespace

UINT RegisterWindowMessage(LPCTSTR name) {
    if (name == nullptr || *name == 0)
        return 0;
    const std::string key = KeyOf(name);
    Held& held = TheHeld();
    std::lock_guard guard(held.lock);
    if (const auto found = held.byName.find(key); found != held.byName.end())
        return found->second;
    TableFile file;
    const std::map<std::string, UINT> table = file.Read();
    UINT number = 0;
    if (const auto listed = table.find(key); listed != table.end() && held.byNumber.count(listed->second) == 0) {
        number = listed->second;
    } else {
        // A new name (or one whose number this process gave another name
        // from an older table): the lowest number nobody holds.
        std::set<UINT> taken;
        for (const auto& entry : table)
            taken.insert(entry.second);
        for (UINT candidate = kFirst; candidate <= kLast && number == 0; ++candidate)
            if (taken.count(candidate) == 0 && held.byNumber.count(candidate) == 0)
                number = candidate;
        if (number == 0)
            return 0;
        file.Append(number, key);
    }
    held.byName[key] = number;
    held.byNumber[number] = key;
    return number;
}
