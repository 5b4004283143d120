/*
 * Serves several clients from a single thread that sleeps in poll. Start makes the listening
 * socket and a wake pipe and launches Loop; Loop passes each ready client to Serve, which cuts the
 * bytes into lines, calls the handler and sends its answer through Reply. The handler runs on this
 * thread, so a slow one holds up the other clients. Stop joins the thread before it touches the
 * client list, which is why the list has no lock. Nothing sets m_stop back to false, so an object
 * serves for one Start.
 */
#include "sim/instrument/control/control_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sim/instrument/lines/host_wait.h"

namespace sim {

namespace {

// Limits how long one client can hold the only serving thread per reply, and with it the join in
// Stop.
constexpr DWORD kReplyGiveUpMs = 2000;

bool MakeAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // The >= leaves room for the closing NUL: with a 108-byte sun_path, 107 characters fit and 108
    // do not.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// True when a server already answers on the path.
bool SomeoneListens(const sockaddr_un& address) {
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    // Connecting fails when there is no file or when no process listens behind it, so a stale file
    // counts as free.
    const bool connected = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return connected;
}

} // namespace

ControlServer::ControlServer(Handler handler) : m_handler(std::move(handler)) {}

ControlServer::~ControlServer() {
    Stop();
    // The pipe is closed after Stop has joined the thread, which polls its read end until then.
    for (int fd : m_wake) {
        if (fd >= 0)
            ::close(fd);
    }
}

int ControlServer::Start(const std::string& path, std::string& error) {
    sockaddr_un address;
    if (!MakeAddress(path, address)) {
        error = "control socket path too long: " + path;
        return -1;
    }
    // Must precede the unlink, which would otherwise take the socket file away from a running
    // server.
    if (SomeoneListens(address)) {
        error = "another simulator answers on " + path;
        return -1;
    }
    ::unlink(path.c_str());
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // The file gets its owner-only mode before listen, and until listen no client can connect.
    if (m_listener < 0 ||
        ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(m_listener, 8) != 0 ||
        ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        // errno is read before Stop, whose own calls could change it.
        error = "cannot listen on " + path + ": " + std::strerror(errno);
        Stop();
        return -1;
    }
    // Set on success only; Stop takes a non-empty m_path as its sign to remove the file.
    m_path = path;
    m_thread = std::thread([this] { Loop(); });
    return 0;
}

void ControlServer::Stop() {
    // The flag goes up before the wake byte, so that the woken loop finds it set.
    m_stop = true;
    if (m_wake[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t ignored = ::write(m_wake[1], &byte, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    for (Client& client : m_clients)
        ::close(client.fd);
    m_clients.clear();
    if (m_listener >= 0) {
        ::close(m_listener);
        m_listener = -1;
    }
    if (!m_path.empty()) {
        ::unlink(m_path.c_str());
        m_path.clear();
    }
}

void ControlServer::Loop() {
    while (!m_stop) {
        // Rebuilt each round because clients come and go. The first two slots are fixed, so client
        // i sits at i + 2.
        std::vector<pollfd> entries{{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        for (const Client& client : m_clients)
            entries.push_back({client.fd, POLLIN, 0});
        // After EINTR the revents are still 0, so the round serves nobody and poll is called
        // again.
        if (::poll(entries.data(), entries.size(), -1) < 0 && errno != EINTR)
            return;
        if (m_stop)
            return;
        // Clients first: the indices of `entries` match m_clients before
        // anyone is added or removed.
        for (std::size_t i = m_clients.size(); i-- > 0;) {
            // Going from last to first keeps an erase from shifting clients not yet visited.
            // Hang-ups and errors also go to Serve, where recv reports them.
            if (entries[i + 2].revents == 0 || Serve(m_clients[i]))
                continue;
            ::close(m_clients[i].fd);
            m_clients.erase(m_clients.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (entries[1].revents & POLLIN) {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            // A client beyond the cap is accepted and closed at once; left waiting, it would keep
            // waking poll.
            if (fd >= 0 && m_clients.size() < kMaxClients)
                m_clients.push_back({fd, {}});
            else if (fd >= 0)
                ::close(fd);
        }
    }
}

bool ControlServer::Serve(Client& client) {
    char buffer[4096];
    // One read per round gives the other clients their turn; bytes left over wake poll again.
    const ssize_t count = ::recv(client.fd, buffer, sizeof buffer, 0);
    if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR))
        return false;
    if (count < 0)
        return true;
    client.pending.append(buffer, static_cast<std::size_t>(count));
    std::size_t end;
    // One read may hold several lines or part of one: "a\nb" answers "a" and keeps "b".
    while ((end = client.pending.find('\n')) != std::string::npos) {
        std::string line = client.pending.substr(0, end);
        client.pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string reply;
        try {
            reply = m_handler(line);
        } catch (...) {
            reply = std::string(R"({"ok":false,"error":"internal error"})");
        }
        Reply(client.fd, reply);
    }
    // Only an unfinished line is left here, so the cap measures that line.
    if (client.pending.size() > kMaxLine) {
        Reply(client.fd, R"({"ok":false,"error":"request line too long"})");
        return false;
    }
    return true;
}

void ControlServer::Reply(int fd, const std::string& text) {
    std::string line = text + "\n";
    std::size_t sent = 0;
    // The limit runs over the whole reply, not each send. The unsigned difference below stays
    // right when the tick count wraps.
    const DWORD start = platform::Clock::GetTickCount();
    while (sent < line.size()) {
        // MSG_NOSIGNAL turns a vanished client into an error instead of a SIGPIPE that would end
        // the process.
        const ssize_t count = ::send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (count > 0) {
            sent += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno != EAGAIN && errno != EINTR)
            return;
        // A client that does not read its replies is not waited for long.
        const DWORD waited = platform::Clock::GetTickCount() - start;
        if (waited >= kReplyGiveUpMs)
            return;
        pollfd entry{fd, POLLOUT, 0};
        ::poll(&entry, 1, PollTimeout(kReplyGiveUpMs - waited));
    }
}

} // namespace sim
