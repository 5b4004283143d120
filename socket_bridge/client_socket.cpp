/*
 * Carries whole messages over one TCP connection, each as a length-prefixed frame. Receiving fills
 * a buffer that may run past the current frame, and the surplus serves the next call.
 * PeekFrameLength and Receive both go through NextFrameLength, which consumes nothing, so a peeked
 * frame is still there to receive. Time limits are checked only when more bytes are needed; once
 * one runs out or a length is refused, failed_ makes every later receive fail.
 */
#include "socket_bridge/client_socket.h"

#include "platform/com/task_memory.h"
#include "platform/os/clock.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace socket_bridge {

namespace {

// Reads take what the socket has, at least this much room at a time.
constexpr std::size_t kMinReadBytes = 64 * 1024;

// Host milliseconds for a wait of `ms` platform milliseconds, at least 1.
int HostMs(DWORD ms) {
    // Rounding up keeps a remainder below one host millisecond from becoming a zero wait that
    // spins: at scale 2, 5 ms becomes 3. The upper clamp is needed because a DWORD can exceed what
    // an int holds.
    const double host = std::ceil(static_cast<double>(ms) / platform::Clock::Scale());
    return static_cast<int>(std::clamp(host, 1.0, static_cast<double>(INT_MAX)));
}

} // namespace

DWORD ClientSocket::Bound::Left() const {
    // Unsigned difference: right also across the tick count's wrap.
    const DWORD passed = platform::Clock::GetTickCount() - start;
    // With start 0xFFFFFFF0 and a tick count of 0x10, passed is 32, so a bound of 100 ms has 68
    // left.
    return passed < ms ? ms - passed : 0;
}

// Leaves `ppI` untouched on failure, so callers null it first. If the allocation fails,
// `connection` still owns the descriptor and closes it.
HRESULT ClientSocket::HandOut(platform::ComModule& module, SocketHandle connection, IUnknown** ppI) {
    connection.DisableSendDelay();
    auto* client = new (std::nothrow) ClientSocket(module, std::move(connection));
    if (client == nullptr) {
        return E_FAIL;
    }
    *ppI = static_cast<IClientSocket*>(client);
    return S_OK;
}

// Each interface is a separate base with its own vtable, so the casts must name the one asked for.
HRESULT ClientSocket::QueryInterface(REFIID iid, void** object) {
    if (object != nullptr && iid == IID_IClientSocketPeer) {
        AddRef();
        *object = static_cast<IClientSocketPeer*>(this);
        return S_OK;
    }
    if (object != nullptr && iid == IID_IClientSocketLimits) {
        AddRef();
        *object = static_cast<IClientSocketLimits*>(this);
        return S_OK;
    }
    return ComObject::QueryInterface(iid, object);
}

HRESULT ClientSocket::GetPeerAddress(ULONG* ipv4) {
    std::uint32_t address = 0;
    if (ipv4 == nullptr || !socket_.PeerAddress(address)) {
        return E_FAIL;
    }
    *ipv4 = address;
    return S_OK;
}

HRESULT ClientSocket::SetReceiveLimits(ULONG nextFrameMs, ULONG frameMs, ULONG maxFrameBytes) {
    const DWORD now = platform::Clock::GetTickCount();
    nextFrame_.reset();
    if (nextFrameMs != 0) {
        nextFrame_ = Bound{now, nextFrameMs};
    }
    frameMs_ = frameMs;
    // Clearing the old bound lets NoteFrameBegun start one with the new length if part of a frame
    // is already buffered.
    frame_.reset();
    NoteFrameBegun();
    maxFrameBytes_ =
        maxFrameBytes == 0 ? kMaxFrameBytes : std::min<std::size_t>(maxFrameBytes, kMaxFrameBytes);
    return S_OK;
}

HRESULT ClientSocket::Send(LPSTR Data, INT buflen) {
    // The negative test comes first, so the cast to size_t sees only real sizes.
    if (buflen < 0 || (Data == nullptr && buflen > 0) ||
        static_cast<std::size_t>(buflen) > kMaxMessageBytes || !socket_.IsOpen()) {
        return E_FAIL;
    }
    unsigned char header[kFrameHeaderBytes];
    // A 5-byte message gets the length 9, sent as 00 00 00 09.
    PutFrameLength(static_cast<std::uint32_t>(buflen) + kFrameHeaderBytes, header);
    return socket_.SendAll(header, sizeof header, Data, static_cast<std::size_t>(buflen)) ? S_OK : E_FAIL;
}

// `room` must be at least the held byte count. The old buffer is replaced only after the copy, so
// a failed allocation changes nothing.
bool ClientSocket::Reallocate(std::size_t room) {
    const std::size_t held = end_ - start_;
    std::unique_ptr<unsigned char[]> moved(new (std::nothrow) unsigned char[room]);
    if (moved == nullptr) {
        return false;
    }
    if (held > 0) {
        std::memcpy(moved.get(), received_.get() + start_, held);
    }
    received_ = std::move(moved);
    capacity_ = room;
    start_ = 0;
    end_ = held;
    return true;
}

void ClientSocket::NoteFrameBegun() {
    // A running bound is not restarted, so a slow trickle of bytes cannot stretch it.
    if (frameMs_ != 0 && !frame_ && end_ > start_) {
        frame_ = Bound{platform::Clock::GetTickCount(), frameMs_};
    }
}

// The tighter bound decides: with 500 ms and 200 ms left, the wait is 200. A wait that ends early,
// as on a signal, is repeated with the time that remains.
bool ClientSocket::AwaitBytes() {
    for (;;) {
        std::optional<DWORD> left;
        for (const std::optional<Bound>& bound : {nextFrame_, frame_}) {
            if (bound) {
                left = left ? std::min(*left, bound->Left()) : bound->Left();
            }
        }
        // Without a bound, the blocking read in ReceiveSome does the waiting.
        if (!left) {
            return true;
        }
        if (*left == 0) {
            failed_ = true;
            return false;
        }
        if (socket_.WaitReadable(HostMs(*left))) {
            return true;
        }
    }
}

bool ClientSocket::Buffer(std::size_t wanted) {
    const std::size_t held = end_ - start_;
    if (held >= wanted) {
        return true;
    }
    // Fewer than `wanted` bytes are held here, so they fit into `room` even when the buffer
    // shrinks.
    const std::size_t room = std::max(wanted, kMinReadBytes);
    // Grow for a large frame; shrink again once frames are small, so one
    // large message does not pin its memory for the life of the connection.
    if (capacity_ < room || (capacity_ > kMinReadBytes && room == kMinReadBytes)) {
        if (!Reallocate(room)) {
            return false;
        }
    } else if (start_ > 0) {
        std::memmove(received_.get(), received_.get() + start_, held);
        start_ = 0;
        end_ = held;
    }
    // Whichever branch ran, start_ is now 0 and capacity_ is at least `wanted`. So end_ is the
    // held count, and the read below has room for at least one byte; a result of 0 therefore means
    // the peer closed.
    while (end_ < wanted) {
        if (!AwaitBytes()) {
            return false;
        }
        const long got = socket_.ReceiveSome(received_.get() + end_, capacity_ - end_);
        if (got <= 0) {
            return false;
        }
        end_ += static_cast<std::size_t>(got);
        NoteFrameBegun();
    }
    return true;
}

std::optional<std::uint32_t> ClientSocket::NextFrameLength() {
    if (failed_ || !socket_.IsOpen() || !Buffer(kFrameHeaderBytes)) {
        return std::nullopt;
    }
    const std::uint32_t frameLength = FrameLengthOf(received_.get() + start_);
    // Checked before the whole frame is buffered, so that a refused length never sizes an
    // allocation.
    if (!IsValidFrameLength(frameLength) || frameLength > maxFrameBytes_) {
        failed_ = true;
        return std::nullopt;
    }
    return frameLength;
}

HRESULT ClientSocket::PeekFrameLength(ULONG* frameBytes) {
    if (frameBytes == nullptr) {
        return E_FAIL;
    }
    const std::optional<std::uint32_t> frameLength = NextFrameLength();
    if (!frameLength) {
        return E_FAIL;
    }
    *frameBytes = *frameLength;
    return S_OK;
}

HRESULT ClientSocket::Receive(BYTE** Data, INT* buflen) {
    if (Data == nullptr || buflen == nullptr) {
        return E_FAIL;
    }
    *Data = nullptr;
    *buflen = 0;
    const std::optional<std::uint32_t> frameLength = NextFrameLength();
    if (!frameLength || !Buffer(*frameLength)) {
        return E_FAIL;
    }
    const std::size_t messageLength = *frameLength - kFrameHeaderBytes;
    auto* message = static_cast<BYTE*>(CoTaskMemAlloc(messageLength));
    if (message == nullptr) {
        return E_FAIL;
    }
    std::memcpy(message, received_.get() + start_ + kFrameHeaderBytes, messageLength);
    // Moved on only after the copy: if the allocation above fails, the frame stays buffered. The
    // first-frame bound ends here, while the per-frame bound starts anew if bytes of the following
    // frame are already held.
    start_ += *frameLength;
    nextFrame_.reset();
    frame_.reset();
    NoteFrameBegun();
    // The large buffer goes as soon as its frame is out; a failed move keeps it.
    if (capacity_ > kMinReadBytes && end_ - start_ <= kMinReadBytes) {
        Reallocate(kMinReadBytes);
    }
    *Data = message;
    *buflen = static_cast<INT>(messageLength);
    return S_OK;
}

// Disconnects but keeps the descriptor until destruction, which lets a Receive blocked in another
// thread return. A second call gives E_FAIL.
HRESULT ClientSocket::Close() {
    return socket_.Shutdown() ? S_OK : E_FAIL;
}

} // namespace socket_bridge
