#pragma once

// A Unix-domain stream socket that takes one request per line and writes
// one reply per line, from a thread of its own. The socket file is the
// owner's only (0600). A line longer than the cap gets an error reply and
// the connection is closed. Several clients may be connected at a time.
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace sim {

class ControlServer {
public:
    // The reply to one request line (without its LF); the server adds the LF.
    using Handler = std::function<std::string(std::string_view line)>;

    static constexpr std::size_t kMaxLine = 64 * 1024;
    static constexpr std::size_t kMaxClients = 16;

    explicit ControlServer(Handler handler);
    ~ControlServer(); // stops
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Listens on `path`. -1 with a text in `error` when the path is too long,
    // another server answers there, or the socket cannot be made. A stale
    // socket file left by a program that ended is replaced.
    int Start(const std::string& path, std::string& error);
    // Closes every connection and removes the socket file.
    void Stop();

private:
    struct Client {
        int fd = -1;
        std::string pending;
    };

    void Loop();
    // False when the client is to be closed.
    bool Serve(Client& client);
    void Reply(int fd, const std::string& text);

    Handler m_handler;
    std::string m_path;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::vector<Client> m_clients; // the server thread's only
};

} // namespace sim
