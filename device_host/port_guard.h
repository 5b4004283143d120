#pragma once

// What a connection may do on DeviceHost's ports before it has proven
// itself (a registered session, or a life line that has been answered), so
// that no peer that has not logged in can hold the ports or the memory:
// - its first whole request must arrive within kFirstFrameMs of the
//   connection on a PC's port (the panel connects its life line long before
//   its user logs in, so the panel's ports do not time the first request);
// - every request must arrive whole within kFrameMs of its first byte;
// - a request may be at most kFrameBytes long (every login request fits);
// - a PC's port serves at most kPerPeer such connections of one address at
//   once: further ones wait, unread, until one of those has proven itself
//   or ended (several PC programs behind one address log in one after the
//   other, the password checks being few at a time anyway);
// - when a PC's port serves all it may, such a connection gives way to a
//   newcomer, whatever it is doing: one of the address with most of them,
//   the one of it let in longest ago. No timer ends a connection that has
//   sent its first request: behind it a person may take their time at the
//   login.
// A registered session may send up to the transport's 16 MiB at its own pace;
// the memory of large requests is bounded by a budget of the whole process.
#include <cstddef>

#include "platform/os/wintypes.h"

namespace port_guard {

inline constexpr DWORD kFirstFrameMs = 15000;
inline constexpr DWORD kFrameMs = 15000;
inline constexpr DWORD kFrameBytes = 8 * 1024;
inline constexpr int kPerPeer = 8;

// Requests longer than kSmallFrameBytes are received and processed only
// while their lengths together stay within kLoadBudgetBytes (a request that
// would exceed it waits, unread, until others are done).
inline constexpr std::size_t kSmallFrameBytes = 64 * 1024;
inline constexpr std::size_t kLoadBudgetBytes = 32u * 1024u * 1024u;

// A part of the load budget, given back when it goes.
class Load {
public:
    Load() = default;
    // Waits until `frameBytes` fit the budget; small requests take nothing.
    static Load Reserve(std::size_t frameBytes);
    ~Load() { Release(); }
    Load(Load&& other) noexcept;
    Load& operator=(Load&& other) noexcept;
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;

    void Release();

private:
    explicit Load(std::size_t bytes) : m_bytes(bytes) {}
    std::size_t m_bytes = 0;
};

} // namespace port_guard
