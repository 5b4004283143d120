#pragma once

// Keeps a handler from running inside itself: a message box that the handler
// shows runs a message loop, in which the next life-line packet arrives. Such
// a packet waits until the running handler returns; of several that arrived
// meanwhile only the latest is handled, as each packet carries the whole
// status.
#include <optional>
#include <utility>

template <class Packet> class CLatestOnlyGate {
public:
    template <class Handler> void Run(Packet packet, Handler&& handle) {
        m_waiting = std::move(packet);
        if (m_running)
            return;
        m_running = true;
        while (m_waiting) {
            Packet next = std::move(*m_waiting);
            m_waiting.reset();
            handle(next);
        }
        m_running = false;
    }

private:
    bool m_running = false;
    std::optional<Packet> m_waiting;
};
