// Feeds arbitrary bytes to the connection's frame reader as a stream that
// arrives in pieces split at arbitrary points (one packet of a sequenced
// socket pair per piece, so every split really reaches the reader). The
// messages it returns must be exactly the frames of the stream, and a damaged
// or cut frame ends the connection.
//
// Input: the first byte gives how many of the following bytes are piece
// lengths (0 to 15, used in turn; none means one piece); the rest is the stream.
#include "platform/com/task_memory.h"
#include "socket_bridge/client_socket.h"
#include "socket_bridge/frame.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Message = std::vector<std::uint8_t>;

// The frames of the stream by the wire rule, up to the first bad or cut one.
std::vector<Message> FramesOf(const std::uint8_t* stream, std::size_t size) {
    std::vector<Message> frames;
    std::size_t at = 0;
    while (size - at >= socket_bridge::kFrameHeaderBytes) {
        const std::uint32_t length = (std::uint32_t{stream[at]} << 24) |
                                     (std::uint32_t{stream[at + 1]} << 16) |
                                     (std::uint32_t{stream[at + 2]} << 8) | stream[at + 3];
        if (length < 4 || length > socket_bridge::kMaxFrameBytes || length > size - at) {
            break;
        }
        frames.emplace_back(stream + at + 4, stream + at + length);
        at += length;
    }
    return frames;
}

// Sends the stream in pieces; stops when the reader has closed its end.
void SendInPieces(int socket, const std::uint8_t* stream, std::size_t size, const std::uint8_t* lengths,
                  std::size_t lengthCount) {
    std::size_t at = 0;
    for (std::size_t piece = 0; at < size; ++piece) {
        const std::size_t wanted = lengthCount == 0 ? size : std::size_t{lengths[piece % lengthCount]} + 1;
        const std::size_t length = std::min(wanted, size - at);
        if (::send(socket, stream + at, length, MSG_NOSIGNAL) != static_cast<ssize_t>(length)) {
            return;
        }
        at += length;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t lengthCount = std::min<std::size_t>(data[0] % 16, size - 1);
    const std::uint8_t* lengths = data + 1;
    const std::uint8_t* stream = lengths + lengthCount;
    // Below the reader's smallest buffer, so a piece always fits the room
    // the reader offers (a sequenced packet is never read in part).
    const std::size_t streamSize = std::min<std::size_t>(size - 1 - lengthCount, 32 * 1024);

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        std::abort();
    }
    std::thread writer([&] {
        SendInPieces(pair[1], stream, streamSize, lengths, lengthCount);
        ::close(pair[1]);
    });

    platform::ComModule module;
    auto* reader = new socket_bridge::ClientSocket(module, socket_bridge::SocketHandle(pair[0]));
    const std::vector<Message> expected = FramesOf(stream, streamSize);
    std::size_t received = 0;
    for (;;) {
        BYTE* message = nullptr;
        INT length = 0;
        if (reader->Receive(&message, &length) != S_OK) {
            break;
        }
        if (received >= expected.size() || expected[received].size() != static_cast<std::size_t>(length) ||
            (length > 0 &&
             std::memcmp(expected[received].data(), message, static_cast<std::size_t>(length)) != 0)) {
            std::abort();
        }
        CoTaskMemFree(message);
        ++received;
    }
    reader->Release(); // closes the reading end, which ends the writer too
    writer.join();
    if (received != expected.size()) {
        std::abort();
    }
    return 0;
}
